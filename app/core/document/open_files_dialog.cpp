#include "app/core/document/open_files_dialog.h"

#include <algorithm>

#include <cderr.h>

COpenFilesDialog::COpenFilesDialog(DWORD flags, const char* filter, CWnd* parent, size_t firstChars,
                                   size_t limitChars)
    : CFileDialog(TRUE, nullptr, nullptr, flags | OFN_ALLOWMULTISELECT, filter, parent),
      limit_(std::max(firstChars, limitChars))
{
    Grow(firstChars);
}

void COpenFilesDialog::Grow(size_t chars)
{
    // One more than the system is told of: a list cut at the end still ends in a NUL here.
    buffer_.assign(chars + 1, '\0');
    // The structure the system reads when it writes the answer.
    m_ofn.lpstrFile = buffer_.data();
    m_ofn.nMaxFile = static_cast<DWORD>(chars);
}

INT_PTR COpenFilesDialog::DoModal()
{
    answer_.clear();
    cut_ = false;
    const INT_PTR result = CFileDialog::DoModal();
    error_ = result == IDOK ? 0 : ::CommDlgExtendedError();
    if (result == IDOK)
        TakeAnswer();
    return result;
}

size_t COpenFilesDialog::NeededChars() const
{
    CWindow dialog = GetParent();
    const LRESULT folder = dialog.SendMessage(CDM_GETFOLDERPATH, 0, 0);
    const LRESULT names = dialog.SendMessage(CDM_GETSPEC, 0, 0);
    return static_cast<size_t>(std::max<LRESULT>(folder, 0)) + static_cast<size_t>(std::max<LRESULT>(names, 0)) + 2;
}

void COpenFilesDialog::OnFileNameChange()
{
    const size_t needed = NeededChars();
    if (needed > m_ofn.nMaxFile && needed <= limit_)
        Grow(needed);
}

bool COpenFilesDialog::OnFileNameOK()
{
    if (AnswerIsWhole() || m_ofn.nMaxFile >= limit_)
        return false;
    // The system cut the list at the buffer's end and would close with it:
    // refuse, and confirm the same choice again with room for all of it.
    Grow(std::min(limit_, std::max(NeededChars(), 2 * static_cast<size_t>(m_ofn.nMaxFile))));
    GetParent().PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return true;
}

namespace {

// Parts end in a NUL and an empty part ends the list: without that empty part
// inside the buffer, the system ran out of room. `wholeEnd` is where the last
// part that has its NUL ends.
bool ScanAnswer(const char* text, size_t size, size_t* wholeEnd)
{
    *wholeEnd = 0;
    size_t at = 0;
    while (at < size) {
        const size_t end = static_cast<size_t>(std::find(text + at, text + size, '\0') - text);
        if (end == size)
            return false;  // a part without its NUL was cut
        if (end == at)
            return true;
        *wholeEnd = end;
        at = end + 1;
    }
    return false;
}

}  // namespace

bool COpenFilesDialog::AnswerIsWhole() const
{
    size_t wholeEnd = 0;
    return ScanAnswer(buffer_.data(), m_ofn.nMaxFile, &wholeEnd);
}

void COpenFilesDialog::TakeAnswer()
{
    size_t wholeEnd = 0;
    cut_ = !ScanAnswer(buffer_.data(), m_ofn.nMaxFile, &wholeEnd);
    answer_.assign(buffer_.data(), wholeEnd);
}
