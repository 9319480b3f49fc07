/*
 * Builds the tab that holds the thumbnail and temporary folders, an outside application with its
 * display name, and a catalogue file, each with a browse button. The four paths are kept in string
 * members, not read from controls. LoadFromSettings fills them, the browse handlers replace them,
 * and the static fields only show them, shortened with an ellipsis or as a none text when blank.
 * Two check boxes enable or disable their application and catalogue controls, both when clicked
 * and after loading. Validate accepts the paths before StoreToSettings writes them, and m_loaded
 * stops both from touching the settings of a page that was never filled.
 */
#include "app/shell/preferences/pref_page_files.h"

#include <algorithm>

#include "app/shell/preferences/page_metrics.h"
#include "app/shell/preferences/path_limits.h"
#include "app/shell/settings/settings.h"
#include "app/shell/util/text_measure.h"
#include "clx/app.h"
#include "clx/filedialog.h"
#include "clx/folderbrowser.h"
#include "clx/resources.h"

namespace {

constexpr shell::SettingId kThumbnailFolder = 1046;
constexpr shell::SettingId kTempFolder = 1051;
constexpr shell::SettingId kOpenExternal = 1045;
constexpr shell::SettingId kOpenExternalName = 1048;
constexpr shell::SettingId kOpenExternalPath = 1049;
constexpr shell::SettingId kAddToDatabase = 1069;
constexpr shell::SettingId kDatabaseFile = 1070;

constexpr UINT kThumbCaption = 8225;
constexpr UINT kTempCaption = 8232;
constexpr UINT kOpenExternalText = 8227;
constexpr UINT kNameText = 8228;
constexpr UINT kDefaultAppName = 8229;
constexpr UINT kNoneText = 8230;
constexpr UINT kThumbBrowseTitle = 8231;
constexpr UINT kTempBrowseTitle = 8233;
constexpr UINT kAppPathInvalid = 8235;
constexpr UINT kTempFolderNote = 8236;
constexpr UINT kAddToCatalogueText = 8237;
constexpr UINT kCataloguePathInvalid = 8238;
constexpr UINT kBrowseText = 16538;
constexpr UINT kApplicationFilter = 16448;
constexpr UINT kCatalogueFilter = 16459;
constexpr DWORD kApplicationFlags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;  // 0x1804
constexpr DWORD kCatalogueFlags =
    OFN_NOREADONLYRETURN | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOVALIDATE | OFN_HIDEREADONLY;  // 0x9904

// Copies a string setting into a std::string, so the members can be compared and trimmed with
// standard operations.
std::string ReadString(shell::SettingId id)
{
    CQzString text;
    shell::GetStringSetting(id, text);
    return std::string(static_cast<const char*>(text));
}

int32_t ReadFlag(shell::SettingId id)
{
    int32_t value = 0;
    shell::GetIntSetting(id, &value);
    return value;
}

// Removes leading and trailing spaces, tabs and line breaks. For "  a.exe \n", first is 2 and last
// is 6, so substr(2, 5) gives "a.exe". A string of blanks alone returns empty, since
// find_first_not_of gives npos.
std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool FileExists(const std::string& path)
{
    // A directory counts as missing, so a ticked box that points at a folder fails Validate.
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Message `id` with the caption of check box `boxTextId` as %1.
void ShowBoxMessage(UINT id, UINT boxTextId)
{
    CString text;
    AfxFormatString1(text, id, clx::LoadStr(boxTextId));
    AfxMessageBox(text, MB_OK);
}

}  // namespace

// Each browse button and both check boxes have their own click handler; the check box handlers
// only change which controls are enabled.
BEGIN_MESSAGE_MAP(CPrefPageFiles, CTabPageBase)
    ON_WM_CREATE()
    ON_BN_CLICKED(CPrefPageFiles::kThumbBrowseId, OnBrowseThumbFolder)
    ON_BN_CLICKED(CPrefPageFiles::kTempBrowseId, OnBrowseTempFolder)
    ON_BN_CLICKED(CPrefPageFiles::kAppBrowseId, OnBrowseApplication)
    ON_BN_CLICKED(CPrefPageFiles::kCatalogueBrowseId, OnBrowseCatalogue)
    ON_BN_CLICKED(CPrefPageFiles::kOpenExternalId, OnOpenExternal)
    ON_BN_CLICKED(CPrefPageFiles::kAddToCatalogueId, OnAddToCatalogue)
END_MESSAGE_MAP()

SIZE CPrefPageFiles::MeasureLayout(HDC dc)
{
    const PageMetrics m;
    // Fixed indent of the path fields under their captions.
    m_indent = 20;
    m_captionWidth = std::max({TextWidth(dc, kThumbCaption), TextWidth(dc, kTempCaption),
                               TextWidth(dc, kOpenExternalText) + shell::kLayoutCheckPadding,
                               TextWidth(dc, kAddToCatalogueText) + shell::kLayoutCheckPadding});
    m_nameLabelWidth = TextWidth(dc, kNameText) + m.gap;
    // At least 50 characters wide, and never narrower than the widest caption less the indent, so
    // the path fields reach at least to the captions' right edge.
    m_pathWidth = std::max(50 * m.charWidth, m_captionWidth - m_indent);
    m_buttonWidth = shell::LayoutMinSize(TextWidth(dc, kBrowseText) + 12);
    // The wider of the caption column and an indented path field with its browse button beside it.
    const int width = std::max(m_captionWidth, m_indent + m_pathWidth + m.gap + m_buttonWidth);
    // Seven rows, and a little space between the four groups.
    return SIZE{2 * m.margin + width, 2 * m.margin + 8 * m.rowStep + 3 * m.gap + m.rowHeight};
}

int CPrefPageFiles::OnCreate(CREATESTRUCT*)
{
    if (Default() == -1)
        return -1;
    GetLayoutSize(nullptr);
    const PageMetrics m;
    // The path fields, the name label and the browse buttons all line up at these two x positions.
    const int fieldX = m.margin + m_indent;
    const int buttonX = fieldX + m_pathWidth + m.gap;
    int y = m.margin;
    bool made = true;
    // Captures y and made by reference: each path row moves y on by itself and is skipped once an
    // earlier control has failed.
    auto pathRow = [&](UINT fieldId, UINT buttonId) {
        made = made &&
               AddControl("STATIC", "", shell::kPathDisplayStyle, fieldX, y, m_pathWidth, m.rowHeight, fieldId) &&
               AddControl("BUTTON", kBrowseText, shell::kPushButtonStyle, buttonX, y, m_buttonWidth, m.rowHeight,
                          buttonId);
        y += m.rowStep;
    };
    const std::pair<UINT, std::pair<UINT, UINT>> folders[] = {{kThumbCaption, {kThumbFolderId, kThumbBrowseId}},
                                                              {kTempCaption, {kTempFolderId, kTempBrowseId}}};
    // Each folder takes a caption row, then its path row, then a gap before the next group.
    for (const auto& [caption, ids] : folders) {
        made = made && AddControl("STATIC", caption, shell::kLabelStyle, m.margin, y + m.labelOffset, m_captionWidth,
                                  m.rowHeight);
        y += m.rowStep;
        pathRow(ids.first, ids.second);
        y += m.gap;
    }
    made = made && AddControl("BUTTON", kOpenExternalText, shell::kCheckBoxStyle, m.margin, y, m_captionWidth,
                              m.rowHeight, kOpenExternalId);
    y += m.rowStep;
    // The name edit runs from the end of its label to the same right edge as the path fields.
    made = made &&
           AddControl("STATIC", kNameText, shell::kLabelStyle, fieldX, y + m.labelOffset, m_nameLabelWidth,
                      m.rowHeight) &&
           m_appName.Create(shell::kEditStyle,
                            CRect(fieldX + m_nameLabelWidth, y, fieldX + m_pathWidth, y + m.rowHeight), this,
                            kAppNameId);
    // The edit is made with Create rather than AddControl, so its font is set here.
    UseUiFont(m_appName.m_hWnd);
    y += m.rowStep;
    pathRow(kAppPathId, kAppBrowseId);
    y += m.gap;
    made = made && AddControl("BUTTON", kAddToCatalogueText, shell::kCheckBoxStyle, m.margin, y, m_captionWidth,
                              m.rowHeight, kAddToCatalogueId);
    y += m.rowStep;
    pathRow(kCataloguePathId, kCatalogueBrowseId);
    return made ? 0 : -1;
}

void CPrefPageFiles::ShowFolder(UINT id, const std::string& path) const
{
    // Shows the path untrimmed; ShowFile adds the trimming and the none text for file paths.
    shell::SetPathTextWithEllipsis(::GetDlgItem(m_hWnd, static_cast<int>(id)), path.c_str());
}

void CPrefPageFiles::ShowFile(UINT id, const std::string& path) const
{
    // Only the display is trimmed; the member keeps the text as it was read or chosen.
    const std::string shown = Trimmed(path);
    if (shown.empty())
        ::SetDlgItemTextA(m_hWnd, static_cast<int>(id), clx::LoadStr(kNoneText));
    else
        ShowFolder(id, shown);
}

void CPrefPageFiles::LoadFromSettings()
{
    m_loaded = true;
    m_tempFolder = ReadString(kTempFolder);
    m_thumbFolder = ReadString(kThumbnailFolder);
    ShowFolder(kTempFolderId, m_tempFolder);
    ShowFolder(kThumbFolderId, m_thumbFolder);
    // The click handler is called directly after the box is set, so the name, path and browse
    // controls match the loaded state.
    SetChecked(kOpenExternalId, ReadFlag(kOpenExternal) != 0);
    OnOpenExternal();
    const std::string name = Trimmed(ReadString(kOpenExternalName));
    // An empty or all-blank stored name shows the default application name instead.
    m_appName.SetWindowText(name.empty() ? static_cast<const char*>(clx::LoadStr(kDefaultAppName)) : name.c_str());
    m_appPath = ReadString(kOpenExternalPath);
    ShowFile(kAppPathId, m_appPath);
    SetChecked(kAddToCatalogueId, ReadFlag(kAddToDatabase) != 0);
    OnAddToCatalogue();
    m_cataloguePath = ReadString(kDatabaseFile);
    ShowFile(kCataloguePathId, m_cataloguePath);
}

BOOL CPrefPageFiles::Validate()
{
    if (!m_loaded)
        return TRUE;
    // Every path has its length checked first, whether or not its box is ticked.
    for (const std::string* path : {&m_thumbFolder, &m_tempFolder, &m_appPath, &m_cataloguePath})
        if (!shell::AcceptPathLength(*path))
            return FALSE;
    // An unticked box skips the existence test, so an empty application or catalogue path is
    // accepted while its box is off; the message names the box by its caption.
    if (IsChecked(kOpenExternalId) && !FileExists(m_appPath)) {
        ShowBoxMessage(kAppPathInvalid, kOpenExternalText);
        return FALSE;
    }
    if (IsChecked(kAddToCatalogueId) && !FileExists(m_cataloguePath)) {
        ShowBoxMessage(kCataloguePathInvalid, kAddToCatalogueText);
        return FALSE;
    }
    return TRUE;
}

void CPrefPageFiles::StoreToSettings()
{
    if (!m_loaded)
        return;
    shell::SetStringSetting(kThumbnailFolder, m_thumbFolder.c_str());
    shell::SetIntSetting(kOpenExternal, IsChecked(kOpenExternalId) ? 1 : 0);
    // Read before the new folder is written; a comparison made afterwards would always find them
    // equal, and the note would never show.
    const bool tempChanged = ReadString(kTempFolder) != m_tempFolder;
    shell::SetStringSetting(kTempFolder, m_tempFolder.c_str());
    // The name is trimmed on the way out, so the setting never keeps surrounding blanks.
    shell::SetStringSetting(kOpenExternalName, Trimmed(std::string(m_appName.GetWindowText())).c_str());
    shell::SetStringSetting(kOpenExternalPath, m_appPath.c_str());
    shell::SetIntSetting(kAddToDatabase, IsChecked(kAddToCatalogueId) ? 1 : 0);
    shell::SetStringSetting(kDatabaseFile, m_cataloguePath.c_str());
    // The note about the temporary folder comes only after every setting has been written.
    if (tempChanged)
        AfxMessageBox(kTempFolderNote, MB_OK);
}

void CPrefPageFiles::OnOpenExternal()
{
    const bool on = IsChecked(kOpenExternalId);
    // Name, path and browse are enabled only while the box is ticked.
    for (UINT id : {kAppNameId, kAppPathId, kAppBrowseId})
        EnableItem(id, on);
}

void CPrefPageFiles::OnAddToCatalogue()
{
    const bool on = IsChecked(kAddToCatalogueId);
    for (UINT id : {kCataloguePathId, kCatalogueBrowseId})
        EnableItem(id, on);
}

void CPrefPageFiles::BrowseFolder(std::string& folder, UINT id, UINT titleId)
{
    CString chosen;
    // The current folder is offered as the starting place; on cancel the member and its display
    // stay as they were.
    if (!clx::BrowseForFolder(m_hWnd, clx::LoadStr(titleId), folder.c_str(), chosen))
        return;
    folder = static_cast<const char*>(chosen);
    ShowFolder(id, folder);
}

void CPrefPageFiles::OnBrowseThumbFolder()
{
    BrowseFolder(m_thumbFolder, kThumbFolderId, kThumbBrowseTitle);
}

void CPrefPageFiles::OnBrowseTempFolder()
{
    BrowseFolder(m_tempFolder, kTempFolderId, kTempBrowseTitle);
}

void CPrefPageFiles::BrowseFile(std::string& path, UINT id, DWORD flags, UINT filterId)
{
    // Opens with the current path as the initial file name and a filter string loaded from
    // resources.
    CFileDialog dialog(TRUE, nullptr, path.c_str(), flags, clx::LoadStr(filterId), this);
    if (dialog.DoModal() != IDOK)
        return;
    // On OK the member takes the dialog's full path, and ShowFile redraws the field, showing the
    // none text if the path is blank.
    path = static_cast<const char*>(dialog.GetPathName());
    ShowFile(id, path);
}

void CPrefPageFiles::OnBrowseApplication()
{
    BrowseFile(m_appPath, kAppPathId, kApplicationFlags, kApplicationFilter);
}

void CPrefPageFiles::OnBrowseCatalogue()
{
    // The catalogue dialog adds OFN_NOREADONLYRETURN and OFN_NOVALIDATE to the flags the
    // application dialog uses.
    BrowseFile(m_cataloguePath, kCataloguePathId, kCatalogueFlags, kCatalogueFilter);
}
