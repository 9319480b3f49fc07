/*
 * Fills a modal list dialog with the error log's lines and ends it with a summary of the images
 * attempted and saved, taking each text from the string table or from a built-in fallback. DoModal
 * marks the summary as shown before the window exists. OnCreate lays out the list and a centred OK
 * button. OnInitDialog chooses the lines: if the log file is stale or could not be written, the
 * run's own kept entries are listed under notices that say so. Otherwise the file is read up to a
 * limit, and the result is replaced or headed by a notice when it was not read whole or was cut.
 * With no lines the dialog ends at once with IDOK.
 */
#include "app/shell/dialogs/dlg_error_log.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/shell/dialogs/layout_metrics.h"
#include "app/shell/dialogs/ui_font.h"
#include "app/shell/errorlog/error_log.h"
#include "clx/resources.h"

namespace {

constexpr UINT kCaption = 9984;
constexpr UINT kOk = 16528;
constexpr UINT kNotReadWhole = 27100;
constexpr UINT kNotWritten = 27101;
constexpr UINT kNotEmptied = 27102;
constexpr UINT kLeftOutInFile = 27103;
constexpr UINT kLeftOutUnwritten = 27104;
constexpr UINT kOnlyItsEnd = 27105;

// A text of the string table, or the program's own where the table has none.
void LoadText(UINT id, std::string& text)
{
    // Only a found entry replaces text, so a fallback already in text survives when the table
    // lacks the id.
    bool found = false;
    const CString loaded = clx::LoadStr(id, &found);
    if (found)
        text = static_cast<const char*>(loaded);
}

// Each field keeps ErrorSummaryTexts' own value unless the table has the matching entry.
shell::ErrorSummaryTexts SummaryTexts()
{
    shell::ErrorSummaryTexts texts;
    LoadText(9990, texts.attemptedOne);
    LoadText(9991, texts.attemptedMany);
    LoadText(9992, texts.savedOne);
    LoadText(9993, texts.savedMany);
    return texts;
}

// A text of the string table with its %1, %2 ... in place.
std::string FilledText(UINT id, const char* fallback, const std::vector<std::string>& arguments)
{
    // The fallback goes in first so that LoadText can override it.
    std::string text = fallback;
    LoadText(id, text);
    std::string filled;
    for (size_t at = 0; at < text.size(); ++at) {
        // n is the argument index for the next character: "%2" gives 1. At the last character n is
        // set to arguments.size(). A non-digit such as 'x', or the digit '0', wraps around to a
        // huge size_t. Both fail the check below, so the '%' is copied as it is.
        const size_t n = at + 1 < text.size() ? static_cast<size_t>(text[at + 1] - '1') : arguments.size();
        if (text[at] == '%' && n < arguments.size()) {
            filled += arguments[n];
            // Skips the digit just replaced. For example, "in %1." with {"C:\\log"} becomes "in
            // C:\\log.".
            ++at;
        } else {
            filled += text[at];
        }
    }
    return filled;
}

std::string PathText(UINT id, const char* fallback, const std::string& path)
{
    // The path is the only argument, so only %1 is filled.
    return FilledText(id, fallback, {path});
}

// This run's entries as the run kept them, the room they lacked said where
// they would stand.
std::vector<std::string> KeptLines(const std::string& shownPath)
{
    // The run keeps its first and last entries apart; leftOut counts the ones between them that
    // were dropped from memory.
    shell::ErrorLogEntries entries = shell::GetErrorLogEntries();
    std::vector<std::string> lines = std::move(entries.first);
    if (entries.leftOut > 0) {
        const std::string count = std::to_string(entries.leftOut);
        // When every left-out entry reached the file, the notice points there. Otherwise %3 says
        // how many of them are lost from both memory and the file.
        if (entries.leftOutUnwritten == 0)
            lines.push_back(FilledText(kLeftOutInFile,
                                       "Between the lines above and below, errors of this run not listed for want "
                                       "of room: %1. They are in %2.",
                                       {count, shownPath}));
        else
            lines.push_back(FilledText(kLeftOutUnwritten,
                                       "Between the lines above and below, errors of this run not listed for want "
                                       "of room: %1. %3 of them could not be written to %2 either.",
                                       {count, shownPath, std::to_string(entries.leftOutUnwritten)}));
    }
    // The newer kept entries follow the gap notice, so the list reads oldest, gap notice, newest.
    lines.insert(lines.end(), std::make_move_iterator(entries.last.begin()),
                 std::make_move_iterator(entries.last.end()));
    return lines;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgErrorLog, CDlgBase)
    ON_WM_CREATE()
END_MESSAGE_MAP()

CDlgErrorLog::CDlgErrorLog(CWnd* parent) : CDlgBase(parent) {}

INT_PTR CDlgErrorLog::DoModal()
{
    // Set before the base DoModal, so the flag holds even when OnInitDialog ends the dialog at
    // once.
    shell::SetErrorSummaryShown();
    return CDlgBase::DoModal();
}

int CDlgErrorLog::OnCreate(CREATESTRUCT* cs)
{
    if (CDlgBase::OnCreate(cs) == -1)
        return -1;
    // The list is 80 character widths by 11 font heights. With a margin of 10, characters 8 wide
    // and a font 16 high, the list is 640 by 176, the button row starts at y 196 and the client
    // area is 660 wide.
    const int margin = shell::LayoutGapLarge();
    const int listWidth = 80 * shell::GetUiCharWidth();
    const int listHeight = 11 * shell::GetUiFontHeight();
    AddControl("LISTBOX", "", shell::kListBoxStyle | WS_HSCROLL | LBS_NOSEL, margin, margin, listWidth, listHeight,
               kListId, WS_EX_CLIENTEDGE);

    const int y = margin + listHeight + margin;
    const int rowHeight = shell::LayoutEditHeight();
    const uint32_t ok[] = {kOk, 0};
    // The button is as wide as its text plus padding on both sides, never under the layout
    // minimum, and is centred under the list.
    const int buttonWidth = shell::LayoutMinSize(GetMaxStringWidth(ok) + 2 * shell::kLayoutMargin);
    AddControl("BUTTON", kOk, shell::kPushButtonStyle | BS_DEFPUSHBUTTON, margin + (listWidth - buttonWidth) / 2, y,
               buttonWidth, rowHeight, IDOK);

    FitClientSize(listWidth + 2 * margin, y + rowHeight + margin);
    SetWindowText(clx::LoadStr(kCaption));
    return 0;
}

BOOL CDlgErrorLog::OnInitDialog()
{
    HWND list = ::GetDlgItem(m_hWnd, kListId);
    const std::string path = shell::GetErrorLogPath();
    // shownPath appears only inside notices, so an unset path still names a file there.
    const std::string shownPath = path.empty() ? std::string("ErrorLog.txt") : path;
    bool whole = true;
    std::vector<std::string> lines;
    if (shell::IsErrorLogStale() || shell::IsErrorLogUnwritten()) {
        // The file holds earlier runs' entries, or lacks some of this run's:
        // the run's own are listed as the run kept them, under what the file
        // could not do.
        lines = KeptLines(shownPath);
        // A run with no failure of its own lists nothing, whatever the file holds.
        if (!lines.empty() && shell::IsErrorLogUnwritten())
            lines.insert(lines.begin(),
                         PathText(kNotWritten,
                                  "The error log could not be written to %1; the errors of this run are listed below.",
                                  shownPath));
        // This is also inserted at the front, after the not-written notice, so when both apply the
        // not-emptied notice comes first and the not-written one second.
        if (!lines.empty() && shell::IsErrorLogStale())
            lines.insert(lines.begin(), PathText(kNotEmptied,
                                                 "The error log %1 could not be emptied when this run began: the "
                                                 "errors of earlier runs that it still holds are not listed here.",
                                                 shownPath));
    } else {
        // whole turns false when the read stopped early; cut turns true when only the end of a
        // longer file came back within kErrorLogReadLimit.
        bool cut = false;
        lines = shell::ReadErrorLogLines(path, shell::kErrorLogReadLimit, &whole, &cut);
        // Never a part of the log as if it were all of it.
        if (!whole)
            lines = {PathText(kNotReadWhole, "The error log could not be read in full: %1", path)};
        else if (cut)
            lines.insert(lines.begin(), PathText(kOnlyItsEnd,
                                                 "The error log %1 is longer than can be listed: only its last lines "
                                                 "are shown.",
                                                 path));
    }
    // With nothing to list, the dialog ends before it is shown; the summary alone never opens it.
    if (lines.empty()) {
        EndDialog(IDOK);
        return FALSE;
    }
    // Each line is measured in the UI font, and the widest plus 4 pixels becomes the list's
    // horizontal extent, so the scroll bar can reach the end of the longest line.
    int widest = 0;
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ previous = ::SelectObject(dc, shell::GetUiFont());
    for (const std::string& line : lines) {
        ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        SIZE extent{};
        ::GetTextExtentPoint32A(dc, line.c_str(), static_cast<int>(line.size()), &extent);
        widest = std::max(widest, static_cast<int>(extent.cx) + 4);
    }
    ::SelectObject(dc, previous);
    ::ReleaseDC(m_hWnd, dc);
    ::SendMessageA(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest), 0);
    // Added after every log line, so the summary is always the last item.
    const std::string summary =
        shell::ErrorSummaryLine(shell::GetImagesAttempted(), shell::GetImagesSaved(), SummaryTexts());
    ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(summary.c_str()));
    GotoDlgCtrl(::GetDlgItem(m_hWnd, IDOK));
    // Returns FALSE because GotoDlgCtrl has already put the focus on OK; TRUE would let the dialog
    // manager choose the focus instead.
    return FALSE;
}
