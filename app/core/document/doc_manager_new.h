// CDocManagerNew: the program's document manager. Its File Open prompt starts
// in the folder last used for opening, remembers the chosen file type, and
// opens every file selected in one go.
#pragma once

#include <cstddef>
#include <string>

#include "clx/docmanager.h"

class CDocManagerNew : public CDocManager {
    DECLARE_DYNAMIC(CDocManagerNew)
public:
    CDocManagerNew();

    // Open dialogs only: a save prompt answers false without a dialog.
    // `fileName` gets the first part of the dialog's answer.
    BOOL DoPromptFileName(CString& fileName, UINT titleId, DWORD flags, BOOL openFileDialog,
                          CDocTemplate* tmpl) override;
    void OnFileOpen() override;

protected:
    // The open dialog's first and largest buffer, in characters.
    size_t openFirstChars_;
    size_t openLimitChars_;

private:
    // The dialog's answer (folder and names split by NULs when several were
    // chosen), only the names that arrived whole; `cut` when the system could
    // not return them all. False on Cancel, and when the choice was lost
    // (said to the user).
    bool PromptForFiles(std::string& result, bool& cut, UINT titleId, DWORD flags);
};
