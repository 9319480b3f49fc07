/*
 * Implements the colour-management preferences page. It has two profile paths, for the monitor and
 * for CMYK, each shown in a path field and picked with a file dialog. It also has a drop list of
 * working RGB spaces built from a range of string resources, where an entry without a line feed is
 * a separator. MeasureLayout computes the column widths that OnCreate then uses to place the
 * controls row by row. LoadFromSettings fills the controls and marks the page as loaded, and
 * Validate and StoreToSettings do nothing until that has happened. StoreToSettings shows a note
 * once whenever any stored profile value changes.
 */
#include "app/shell/preferences/pref_page_cms.h"

#include <algorithm>

#include "app/shell/preferences/page_metrics.h"
#include "app/shell/preferences/path_limits.h"
#include "app/shell/preferences/preference_lists.h"
#include "app/shell/preferences/profile_file_dialog.h"
#include "app/shell/settings/settings.h"
#include "app/shell/util/text_measure.h"
#include "clx/app.h"
#include "clx/resources.h"

namespace {

constexpr shell::SettingId kMonitorProfile = 1064;
constexpr shell::SettingId kRgbProfile = 1065;
constexpr shell::SettingId kCmykProfile = 1047;

constexpr UINT kMonitorCaption = 8321;
constexpr UINT kWorkingSpaceCaption = 8322;
constexpr UINT kCmykCaption = 8323;
constexpr UINT kNextStartNote = 8333;
constexpr UINT kBrowseText = 16538;

std::string ReadString(shell::SettingId id)
{
    // The setting is read into a CQzString and copied out, so callers can compare it as a
    // std::string.
    CQzString text;
    shell::GetStringSetting(id, text);
    return std::string(static_cast<const char*>(text));
}

// "caption\nfile": the caption, or the file name (the whole text when it has no line feed).
std::string Caption(const std::string& entry)
{
    // Example: for "Name\nfile.icc", Caption gives "Name" and FileName gives "file.icc". For
    // "Name" alone, both give "Name".
    return entry.substr(0, entry.find('\n'));
}
std::string FileName(const std::string& entry)
{
    const size_t newline = entry.find('\n');
    return newline == std::string::npos ? entry : entry.substr(newline + 1);
}

bool SameText(const std::string& a, const std::string& b)
{
    // Lengths are compared first, so texts of different length are never passed to the
    // case-insensitive comparison.
    return a.size() == b.size() &&
           ::CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()), b.data(),
                            static_cast<int>(b.size())) == CSTR_EQUAL;
}

// The current directory, put back when the scope ends.
class CurrentDirectoryKeeper {
public:
    CurrentDirectoryKeeper()
    {
        // Asked with a size of 0, the call returns the size the buffer needs, null included. The
        // second call returns the length without the null, which is less than the buffer, so the
        // resize drops the null. If the two calls disagree, the folder is left empty and nothing
        // is restored.
        const DWORD length = ::GetCurrentDirectoryA(0, nullptr);
        m_folder.resize(length);
        const DWORD got = length ? ::GetCurrentDirectoryA(length, m_folder.data()) : 0;
        m_folder.resize(got < length ? got : 0);
    }
    ~CurrentDirectoryKeeper()
    {
        if (!m_folder.empty())
            ::SetCurrentDirectoryA(m_folder.c_str());
    }
    CurrentDirectoryKeeper(const CurrentDirectoryKeeper&) = delete;
    CurrentDirectoryKeeper& operator=(const CurrentDirectoryKeeper&) = delete;

private:
    std::string m_folder;
};

}  // namespace

BEGIN_MESSAGE_MAP(CPrefPageCMS, CTabPageBase)
    ON_WM_CREATE()
    ON_CBN_SELCHANGE(CPrefPageCMS::kWorkingSpaceId, OnSelChangeWorkingSpace)
    ON_BN_CLICKED(CPrefPageCMS::kMonitorBrowseId, OnBrowseMonitor)
    ON_BN_CLICKED(CPrefPageCMS::kCmykBrowseId, OnBrowseCmyk)
END_MESSAGE_MAP()

SIZE CPrefPageCMS::MeasureLayout(HDC dc)
{
    const PageMetrics m;
    m_captionWidth = std::max({TextWidth(dc, kMonitorCaption), TextWidth(dc, kWorkingSpaceCaption),
                               TextWidth(dc, kCmykCaption)});
    // A path field is at least 60 characters wide, and never narrower than the captions.
    m_pathWidth = std::max(60 * m.charWidth, m_captionWidth);
    m_buttonWidth = TextWidth(dc, kBrowseText) + 12;
    int widest = 0;
    // The list is as wide as its widest caption over the whole resource range, plus the room the
    // combo box needs for its own parts.
    for (UINT id = shell::kWorkingSpaceFirst; id <= shell::kWorkingSpaceLast; ++id)
        widest = std::max(widest, TextWidth(dc, Caption(std::string(clx::LoadStr(id))).c_str()));
    m_listWidth = widest + m.comboExtra;
    const int width = std::max(m_captionWidth, kIndent + std::max(m_pathWidth + m.gap + m_buttonWidth, m_listWidth));
    // Height example: the rows advance 5 row steps and 2 gaps before the last row starts, and that
    // row then adds one row height. This matches the y steps in OnCreate, where each path row and
    // the list add an extra gap.
    return SIZE{2 * m.margin + width, 2 * m.margin + 5 * m.rowStep + 2 * m.gap + m.rowHeight};
}

int CPrefPageCMS::OnCreate(CREATESTRUCT*)
{
    if (Default() == -1)
        return -1;
    // The width fields that the lambdas below read are set by measuring; this call comes before
    // any of them is used.
    GetLayoutSize(nullptr);
    const PageMetrics m;
    const int fieldX = m.margin + kIndent;
    int y = m.margin;
    bool made = true;
    // made is chained, so after the first failed control no further controls are created. y still
    // advances, and the page fails as a whole at the check below.
    auto caption = [&](UINT text) {
        made = made && AddControl("STATIC", text, shell::kLabelStyle, m.margin, y + m.labelOffset, m_captionWidth,
                                  m.rowHeight);
        y += m.rowStep;
    };
    auto pathRow = [&](UINT fieldId, UINT buttonId) {
        made = made &&
               AddControl("STATIC", "", shell::kPathDisplayStyle, fieldX, y, m_pathWidth, m.rowHeight, fieldId) &&
               AddControl("BUTTON", kBrowseText, shell::kPushButtonStyle, fieldX + m_pathWidth + m.gap, y,
                          m_buttonWidth, m.rowHeight, buttonId);
        y += m.rowStep + m.gap;
    };
    caption(kMonitorCaption);
    pathRow(kMonitorPathId, kMonitorBrowseId);
    caption(kWorkingSpaceCaption);
    made = made && AddDropList(m_workingSpace, fieldX, y, m_listWidth, 10, kWorkingSpaceId);
    y += m.rowStep + m.gap;
    caption(kCmykCaption);
    pathRow(kCmykPathId, kCmykBrowseId);
    if (!made)
        return -1;
    for (UINT id = shell::kWorkingSpaceFirst; id <= shell::kWorkingSpaceLast; ++id) {
        const std::string entry(clx::LoadStr(id));
        // A separator entry gets kWorkingSpaceSeparatorData as its item data. Every other entry
        // keeps its resource id, so LoadFromSettings and StoreToSettings can reload the full
        // "caption\nfile" text from the item data.
        m_workingSpace.AddItem(Caption(entry).c_str(), entry.find('\n') == std::string::npos
                                                           ? shell::kWorkingSpaceSeparatorData
                                                           : static_cast<int>(id));
    }
    return 0;
}

void CPrefPageCMS::LoadFromSettings()
{
    m_loaded = true;
    m_monitorPath = ReadString(kMonitorProfile);
    shell::SetPathTextWithEllipsis(::GetDlgItem(m_hWnd, kMonitorPathId), m_monitorPath.c_str());
    const std::string rgb = ReadString(kRgbProfile);
    const size_t slash = rgb.rfind('\\');
    // The stored RGB path is matched only when its folder equals m_profileFolder, ignoring case.
    // Example: with folder "C:\\Prof\\", the path "C:\\Prof\\x.icc" is matched by the file name
    // "x.icc". With no match, nothing is selected and m_lastWorkingSpace becomes -1.
    if (slash != std::string::npos && SameText(rgb.substr(0, slash + 1), m_profileFolder)) {
        const std::string file = rgb.substr(slash + 1);
        for (int i = 0; i < m_workingSpace.GetCount(); ++i) {
            const std::string entry(clx::LoadStr(static_cast<UINT>(m_workingSpace.GetItemData(i))));
            if (entry.find('\n') != std::string::npos && SameText(FileName(entry), file)) {
                m_workingSpace.SetCurSel(i);
                break;
            }
        }
    }
    // The selection is remembered so that OnSelChangeWorkingSpace can tell which way the user
    // moved onto a separator.
    m_lastWorkingSpace = m_workingSpace.GetCurSel();
    m_cmykPath = ReadString(kCmykProfile);
    shell::SetPathTextWithEllipsis(::GetDlgItem(m_hWnd, kCmykPathId), m_cmykPath.c_str());
}

void CPrefPageCMS::OnSelChangeWorkingSpace()
{
    const int selected = m_workingSpace.GetCurSel();
    // A separator cannot stay selected. StepOverSeparator picks the neighbour from the direction
    // of the last move. If it finds none, or the selection fails, the first entry is selected.
    if (selected >= 0 && static_cast<int>(m_workingSpace.GetItemData(selected)) == shell::kWorkingSpaceSeparatorData) {
        const int next = shell::StepOverSeparator(selected, m_lastWorkingSpace, m_workingSpace.GetCount());
        if (next < 0 || m_workingSpace.SetCurSel(next) == CB_ERR)
            m_workingSpace.SetCurSel(0);
    }
    m_lastWorkingSpace = m_workingSpace.GetCurSel();
}

void CPrefPageCMS::Browse(int kind, std::string& path, UINT fieldId)
{
    const std::string colourFolder = shell::SystemColourFolder();
    // The current directory is the system colour folder only while the file dialog runs. The
    // keeper puts the earlier directory back when Browse returns, on every path out.
    CurrentDirectoryKeeper keep;
    ::SetCurrentDirectoryA(colourFolder.c_str());
    CProfileFileDialog dialog(static_cast<shell::ProfileKind>(kind), path.c_str(), m_profileFolder, this);
    if (dialog.DoModal() != IDOK)
        return;
    // The stored path and its field change only when the dialog ends with OK; Cancel leaves both
    // as they were.
    path = static_cast<const char*>(dialog.GetPathName());
    shell::SetPathTextWithEllipsis(::GetDlgItem(m_hWnd, static_cast<int>(fieldId)), path.c_str());
}

void CPrefPageCMS::OnBrowseMonitor()
{
    Browse(static_cast<int>(shell::ProfileKind::kMonitor), m_monitorPath, kMonitorPathId);
}

void CPrefPageCMS::OnBrowseCmyk()
{
    Browse(static_cast<int>(shell::ProfileKind::kCmyk), m_cmykPath, kCmykPathId);
}

BOOL CPrefPageCMS::Validate()
{
    // A page that was never loaded has nothing of its own to check, so it accepts.
    return !m_loaded || (shell::AcceptPathLength(m_monitorPath) && shell::AcceptPathLength(m_cmykPath));
}

void CPrefPageCMS::StoreToSettings()
{
    if (!m_loaded)
        return;
    bool changed = false;
    const std::pair<shell::SettingId, const std::string*> paths[] = {{kMonitorProfile, &m_monitorPath},
                                                                     {kCmykProfile, &m_cmykPath}};
    for (const auto& [setting, path] : paths) {
        // Each value is compared with the stored one before it is written, so changed is true only
        // when some profile really differs.
        changed |= ReadString(setting) != *path;
        shell::SetStringSetting(setting, path->c_str());
    }
    // With no entry chosen the working space stays as stored: the folder alone
    // would name no profile, and the next start would refuse every image.
    const int selected = m_workingSpace.GetCurSel();
    if (selected >= 0) {
        const std::string entry(clx::LoadStr(static_cast<UINT>(m_workingSpace.GetItemData(selected))));
        // The working space is stored as the profile folder followed by the entry's file name.
        const std::string rgb = m_profileFolder + FileName(entry);
        changed |= ReadString(kRgbProfile) != rgb;
        shell::SetStringSetting(kRgbProfile, rgb.c_str());
    }
    // The note appears once per store, however many values changed.
    if (changed)
        AfxMessageBox(kNextStartNote, MB_OK);
}
