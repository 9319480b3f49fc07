// COpenFilesDialog: the system's open dialog for choosing many files at once.
// The system writes the whole selection into one buffer of characters; one
// that does not fit is lost (an error, or on some systems a list cut at the
// buffer's end). So the buffer starts large enough for any selection a user
// is likely to make, and grows before the dialog closes wherever the system
// lets it: when the selection changes (names picked in the list), and when the
// system asks whether it may close with an answer it had to cut (names typed
// into the File name box), the dialog is confirmed again with room for all of
// it. An answer cut all the same comes back as the names that arrived whole
// and the mark that more were chosen.
//
// Lives on the caller's stack for one prompt.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "clx/filedialog.h"

class COpenFilesDialog : public CFileDialog {
public:
    // 64 Ki characters: a folder and some hundreds of long names.
    static constexpr size_t kFirstChars = size_t{1} << 16;
    // The buffer grows no further (several thousand files).
    static constexpr size_t kLimitChars = size_t{1} << 22;

    // `filter` as CFileDialog takes it; the buffer's first and largest sizes in characters.
    COpenFilesDialog(DWORD flags, const char* filter, CWnd* parent, size_t firstChars = kFirstChars,
                     size_t limitChars = kLimitChars);

    INT_PTR DoModal() override;

    // After IDOK: the answer's whole parts (a folder and names, or one path),
    // each ended by a NUL except the last, and whether the system cut the list.
    const std::string& GetAnswer() const { return answer_; }
    bool IsCut() const { return cut_; }
    // After IDCANCEL: the system's extended error, 0 for Cancel
    // (FNERR_BUFFERTOOSMALL: the selection did not fit and was lost).
    DWORD GetError() const { return error_; }

protected:
    void OnFileNameChange() override;
    bool OnFileNameOK() override;

private:
    // At least the characters the current choice needs: the folder, the names
    // (the File name box shows them quoted, which is never shorter) and the NULs.
    size_t NeededChars() const;
    void Grow(size_t chars);
    bool AnswerIsWhole() const;
    void TakeAnswer();

    std::vector<char> buffer_;
    size_t limit_;
    std::string answer_;
    bool cut_ = false;
    DWORD error_ = 0;
};
