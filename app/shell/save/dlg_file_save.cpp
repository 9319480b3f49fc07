#include "app/shell/save/dlg_file_save.h"

#include <shlobj.h>

#include "app/shell/save/dlg_save_multiple.h"
#include "app/shell/settings/settings.h"
#include "clx/app.h"
#include "clx/help.h"
#include "clx/resources.h"
#include "port/port.h"

namespace {

constexpr UINT kFilterText = 16385;
constexpr UINT kTitleText = 16388;
constexpr UINT kOpenInText = 16397;
constexpr UINT kFirstLevelText = 16417;
constexpr UINT kNextWord = 9729;
constexpr UINT kLongNameForbidden = 9738;
constexpr UINT kShortNameForbidden = 9739;
constexpr UINT kNotWritable = 9741;

// Settings of the preferences and of section "SaveFinal".
constexpr shell::SettingId kOpenExternal = 1045;
constexpr shell::SettingId kOpenExternalName = 1048;
constexpr shell::SettingId kUseDatabase = 1069;
constexpr shell::SettingId kPath = 1185;
constexpr shell::SettingId kPrefix = 1186;
constexpr shell::SettingId kSuffix = 1187;
constexpr shell::SettingId kLength = 1188;
constexpr shell::SettingId kNextNumber = 1189;
constexpr shell::SettingId kSaveOpenExternal = 1190;
constexpr shell::SettingId kFileType = 1191;
constexpr shell::SettingId kCompression = 1192;
constexpr shell::SettingId kAddToDatabase = 1193;
constexpr shell::SettingId kBitDepth = 1196;
constexpr shell::SettingId kUseCompression = 1197;

// The system dialog's file name box and its label.
constexpr int kSystemNameBox = 1152;
constexpr int kSystemNameLabel = 1090;

// Help topics of the section: 0x80000000 + template id << 16 + control id.
constexpr DWORD kHelpPairs[] = {1007, 0x80B303EF, 1008, 0x80B303F0, 1019, 0x80B303FB, 1020, 0x80B303FC,
                                1021, 0x80B303FD, 1047, 0x80B30417, 1138, 0x80B30472, 1029, 0x80F70405,
                                1030, 0x80F70406, 0,    0};

int32_t IntSetting(shell::SettingId id, int32_t fallback = 0)
{
    int32_t value = fallback;
    return shell::GetIntSetting(id, &value) ? value : fallback;
}

std::string StringSetting(shell::SettingId id)
{
    CQzString text;
    shell::GetStringSetting(id, text);
    return static_cast<const char*>(text);
}

std::string LoadText(UINT id)
{
    return static_cast<const char*>(clx::LoadStr(id));
}

bool FolderExists(std::string folder)
{
    if (folder.size() > 1 && folder.back() == '\\')
        folder.pop_back();
    const DWORD attributes = ::GetFileAttributesA(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string DocumentsFolder()
{
    char path[MAX_PATH] = "";
    if (!::SHGetSpecialFolderPathA(nullptr, path, CSIDL_PERSONAL, FALSE))
        return {};
    return path;
}

// "C:\", or "\\server\share\" of a network path.
std::string VolumeRoot(const std::string& folder)
{
    if (folder.size() >= 2 && folder[1] == ':')
        return folder.substr(0, 2) + "\\";
    if (folder.rfind("\\\\", 0) == 0) {
        size_t at = folder.find('\\', 2);
        if (at != std::string::npos)
            at = folder.find('\\', at + 1);
        return at == std::string::npos ? folder + "\\" : folder.substr(0, at + 1);
    }
    return {};
}

// The edit that takes the typed text: the box itself, or the edit inside
// it where the box is a combo box (as under Wine).
HWND EditOf(HWND box)
{
    char name[16] = "";
    ::GetClassNameA(box, name, sizeof name);
    if (::lstrcmpiA(name, "Edit") == 0)
        return box;
    for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (HWND edit = EditOf(child))
            return edit;
    return nullptr;
}

bool IsChecked(HWND dialog, UINT id)
{
    return ::IsDlgButtonChecked(dialog, static_cast<int>(id)) == BST_CHECKED;
}

void Check(HWND dialog, UINT id, bool checked)
{
    ::CheckDlgButton(dialog, static_cast<int>(id), checked ? BST_CHECKED : BST_UNCHECKED);
}

void Enable(HWND dialog, UINT id, bool enabled)
{
    if (HWND control = ::GetDlgItem(dialog, static_cast<int>(id)))
        ::EnableWindow(control, enabled ? TRUE : FALSE);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgFileSave, CFileDialog)
    ON_BN_CLICKED(CDlgFileSave::kUseCompressionId, OnUseCompression)
    ON_BN_CLICKED(CDlgFileSave::kFileNamesId, OnFileNames)
    ON_WM_HELPINFO()
    ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CDlgFileSave::CDlgFileSave(const char* path, int typeIndex, bool sixteenBitCapable, DWORD flags, CWnd* parent,
                           bool rawOffered)
    : CFileDialog(FALSE, nullptr, nullptr, flags | OFN_ENABLETEMPLATE | OFN_PATHMUSTEXIST,
                  shell::OfferedSaveFilter(LoadText(kFilterText), rawOffered).c_str(), parent),
      m_bRawOffered(rawOffered)
{
    // The system would ask before the dialog could tell a camera original,
    // which is never replaced, from a file that may be.
    m_bAskReplace = (flags & OFN_OVERWRITEPROMPT) != 0;
    m_ofn.Flags &= ~static_cast<DWORD>(OFN_OVERWRITEPROMPT);
    m_strTitle = LoadText(kTitleText);
    m_ofn.lpstrTitle = m_strTitle.c_str();
    m_bEditorConfigured = IntSetting(kOpenExternal) != 0;
    m_bOpenInEditor = m_bEditorConfigured && IntSetting(kSaveOpenExternal) != 0;

    const std::string given = path ? path : "";
    const size_t slash = given.rfind('\\');
    m_strFolder = slash == std::string::npos ? std::string() : given.substr(0, slash);
    if (m_strFolder.empty())
        m_strFolder = StringSetting(kPath);
    if (!m_strFolder.empty() && !FolderExists(m_strFolder))
        m_strFolder = DocumentsFolder();

    m_strFilter = LoadText(kFilterText);
    m_extensions = shell::SaveExtensionTable(m_strFilter.c_str());

    const bool stored = typeIndex == kStoredType;
    const int32_t index = stored ? IntSetting(kFileType) : typeIndex;
    m_ofn.nFilterIndex = static_cast<DWORD>(shell::ListedIndexOfSaveType(index + 1, m_bRawOffered));
    std::string name;
    if (path) {
        m_bNamingMode = false;
        name = stored ? given + GetExtension() : shell::ReplaceExtension(given, GetExtension());
    } else {
        m_bNamingMode = true;
        name = "a.tmp";  // only its folder counts
    }
    // A name that does not fit the box is never cut (the file written would
    // not be the one named): the box starts empty in the stored folder.
    if (name.size() >= sizeof m_szPath) {
        name.clear();
        m_strFolder = StringSetting(kPath);
        if (!m_strFolder.empty() && !FolderExists(m_strFolder))
            m_strFolder = DocumentsFolder();
    }
    ::lstrcpynA(m_szPath, name.c_str(), static_cast<int>(sizeof m_szPath));
    m_ofn.lpstrFile = m_szPath;
    m_ofn.nMaxFile = sizeof m_szPath;
    m_ofn.lpstrInitialDir = m_strFolder.empty() ? nullptr : m_strFolder.c_str();
    m_ofn.lpTemplateName = MAKEINTRESOURCEA(m_bNamingMode ? kSeriesTemplate : kOneFileTemplate);

    m_bSixteenBitCapable = sixteenBitCapable;
    m_bSixteenBit = sixteenBitCapable;
}

std::string CDlgFileSave::GetExtension() const
{
    const auto found = m_extensions.find(GetFileType() - 1);
    return found == m_extensions.end() ? std::string() : found->second;
}

BOOL CDlgFileSave::OnInitDialog()
{
    m_levels.SubclassDlgItem(kLevelListId, this);
    for (int level = 1; level <= 5; ++level)
        m_levels.AddStringId(kFirstLevelText + static_cast<UINT>(level) - 1, level);
    Check(m_hWnd, kUseCompressionId, IntSetting(kUseCompression) != 0);
    m_levels.SetCurSel(IntSetting(kCompression, 2));
    const bool sixteen = IntSetting(kBitDepth, 1) != 0;
    Check(m_hWnd, kEightBitId, !sixteen);
    Check(m_hWnd, kSixteenBitId, sixteen);
    Check(m_hWnd, kOpenInId, m_bOpenInEditor);
    Check(m_hWnd, kAddToDatabaseId, IntSetting(kAddToDatabase) != 0);
    if (IntSetting(kUseDatabase) == 0) {
        Check(m_hWnd, kAddToDatabaseId, false);
        Enable(m_hWnd, kAddToDatabaseId, false);
    }
    CString openIn;
    AfxFormatString1(openIn, kOpenInText, StringSetting(kOpenExternalName).c_str());
    SetDlgItemText(kOpenInId, openIn);
    SetDlgItemText(kCaptionId, m_strCaption.c_str());
    return TRUE;
}

void CDlgFileSave::OnInitDone()
{
    const HWND focused = ::GetFocus();
    if (m_bNamingMode) {
        HideControl(kSystemNameBox);
        HideControl(FileNameControlId());
        HideControl(kSystemNameLabel);
    }
    ApplyType();
    // The proposed name, whether written here or by the system, is replaced
    // by what the user types, as in any save dialog.
    if (!m_bNamingMode)
        SelectName();
    KeepFocus(focused);
}

void CDlgFileSave::OnTypeChange()
{
    const HWND focused = ::GetFocus();
    ApplyType();
    KeepFocus(focused);
}

// A control that held the focus and was disabled here leaves the dialog
// with none; a hidden one keeps it, out of sight (the naming mode's name
// box): typed keys and Return would go nowhere the user sees. The focus goes
// to the name instead, or in the naming mode, which has none, to Save,
// where Return saves.
void CDlgFileSave::KeepFocus(HWND focused)
{
    CWindow dialog = GetParent();
    if (!focused || !::IsChild(dialog.m_hWnd, focused))
        return;
    // By the styles: the dialog itself is not shown yet when it opens.
    const HWND now = ::GetFocus();
    bool takesKeys = now && now != dialog.m_hWnd;
    for (HWND window = now; takesKeys && window != dialog.m_hWnd; window = ::GetParent(window))
        takesKeys = window && (::GetWindowLongA(window, GWL_STYLE) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE;
    if (takesKeys)
        return;
    const HWND name = dialog.GetDlgItem(m_bNamingMode ? IDOK : FileNameControlId()).m_hWnd;
    if (name)
        dialog.SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(name), TRUE);
}

void CDlgFileSave::ApplyType()
{
    const shell::SaveTypeControls state =
        shell::SaveTypeControlStates(GetFileType(), m_bSixteenBitCapable, m_bEditorConfigured);
    Check(m_hWnd, kUseCompressionId, state.compressionChecked);
    Enable(m_hWnd, kUseCompressionId, false);
    Enable(m_hWnd, kLevelListId, state.levelEnabled);
    Enable(m_hWnd, kOpenInId, state.openInEnabled);
    Enable(m_hWnd, kEightBitId, state.eightEnabled);
    Enable(m_hWnd, kSixteenBitId, state.sixteenEnabled);
    if (state.selection != shell::BitSelection::kKeep) {
        Check(m_hWnd, kEightBitId, state.selection == shell::BitSelection::kEight);
        Check(m_hWnd, kSixteenBitId, state.selection == shell::BitSelection::kSixteen);
    }
    Enable(m_hWnd, kCaptionId, state.captionEnabled);

    if (m_bNamingMode) {
        RefreshSample();
        return;
    }
    const int box = FileNameControlId();
    const std::string name = static_cast<const char*>(GetParent().GetDlgItemText(box));
    if (name.empty())
        return;
    const std::string renamed = shell::ReplaceExtension(name, GetExtension());
    if (renamed == name)
        return;
    // Setting the text leaves the caret before it: typing would join the
    // typed name to this one.
    SetControlText(box, renamed.c_str());
    SelectName();
}

void CDlgFileSave::SelectName()
{
    if (HWND edit = EditOf(GetParent().GetDlgItem(FileNameControlId()).m_hWnd))
        ::SendMessageA(edit, EM_SETSEL, 0, -1);
}

void CDlgFileSave::RefreshSample()
{
    const std::string sample =
        shell::SeriesSampleText(LoadText(kNextWord), StringSetting(kPrefix), static_cast<uint32_t>(IntSetting(kNextNumber)),
                                IntSetting(kLength, 3), StringSetting(kSuffix), GetExtension());
    SetDlgItemText(kSampleId, sample.c_str());
}

void CDlgFileSave::OnUseCompression()
{
    Enable(m_hWnd, kLevelListId, IsChecked(m_hWnd, kUseCompressionId));
}

void CDlgFileSave::OnFileNames()
{
    CDlgSaveMultiple names(this);
    names.SetExtension(GetExtension().c_str());
    names.SetSettingIds(kPrefix, kSuffix, kLength, kNextNumber);
    names.DoModal();
    RefreshSample();
}

bool CDlgFileSave::OnFileNameOK()
{
    // The system's own answer: asked while the dialog is up, a full path
    // typed into the name box comes back joined to the folder shown.
    const std::string path = m_ofn.lpstrFile[0] ? m_ofn.lpstrFile : static_cast<const char*>(GetPathName());
    size_t cut = path.rfind('\\');
    if (cut == std::string::npos)
        cut = path.rfind(':');
    const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    switch (TryNewFileIn(folder)) {
    case FolderWrite::kAccepted:
        break;
    case FolderWrite::kRefused:
        AfxMessageBox(kNotWritable, MB_OK);
        return true;
    case FolderWrite::kDiskFull:
        // The save's own words for a full disk, not those of a folder without write access.
        AfxMessageBox(("A disk-full error occurred while saving " + path + ".").c_str(), MB_OK | MB_ICONEXCLAMATION);
        return true;
    }
    if (m_bNamingMode && !SeriesNameAccepted(folder))
        return true;
    if (!m_bNamingMode && !ReplaceAccepted(path))
        return true;
    StoreChoices(folder);
    return false;
}

bool CDlgFileSave::ReplaceAccepted(const std::string& path) const
{
    if (::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return true;
    // Judged by what the file is, never by how its name is spelt: a drive
    // letter, a linked folder, a short name or a network path may lead to it.
    const bool ownOriginal = !m_strOriginal.empty() && port::SameFile(path.c_str(), m_strOriginal.c_str());
    const bool ownRawKept = ownOriginal && m_bOriginalRaw && GetFormatCode() == shell::kSaveCodeRaw;
    if (!ownRawKept && (ownOriginal || (m_pfnIsCameraOriginal && m_pfnIsCameraOriginal(path.c_str())))) {
        AfxMessageBox((path + " is a camera original, which is not replaced.  Please choose another name.").c_str(),
                      MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (!m_bAskReplace)
        return true;
    return AfxMessageBox((path + " already exists.\nDo you want to replace it?").c_str(),
                         MB_YESNO | MB_ICONWARNING) == IDYES;
}

// Makes, writes, closes and deletes a file of the system's unique temporary
// names in the folder. The file never stays: it is opened to be deleted on
// close, so that a failing close or delete still leaves nothing behind.
CDlgFileSave::FolderWrite CDlgFileSave::TryNewFileIn(const std::string& folder) const
{
    const auto diskFull = [] {
        const DWORD error = ::GetLastError();
        return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
    };
    char test[MAX_PATH + 16] = "";
    // Windows takes at most MAX_PATH - 14 characters of folder; Wine writes a
    // longer one's name past the buffer.
    if (folder.size() > MAX_PATH - 14)
        return FolderWrite::kRefused;
    if (!::GetTempFileNameA(folder.empty() ? "." : folder.c_str(), "Wrt", 0, test))
        return diskFull() ? FolderWrite::kDiskFull : FolderWrite::kRefused;
    bool ok = false;
    bool full = false;
    HANDLE file = ::CreateFileA(test, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        ok = ::WriteFile(file, "X", 1, &written, nullptr) && written == 1;
        full = !ok && diskFull();
        ok = ::CloseHandle(file) && ok;
    }
    // Closing removed it already when the system allowed the delete-on-close.
    if (!::DeleteFileA(test) && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
        ::SetFileAttributesA(test, FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileA(test);
    }
    if (::GetFileAttributesA(test) != INVALID_FILE_ATTRIBUTES)
        ok = false;
    return ok ? FolderWrite::kAccepted : full ? FolderWrite::kDiskFull : FolderWrite::kRefused;
}

bool CDlgFileSave::SeriesNameAccepted(const std::string& folder) const
{
    DWORD longestName = 255;
    const std::string root = VolumeRoot(folder);
    if (!::GetVolumeInformationA(root.empty() ? nullptr : root.c_str(), nullptr, 0, nullptr, &longestName, nullptr,
                                 nullptr, 0))
        longestName = 255;
    const bool longNames = longestName >= 13;
    std::string listed;
    const uint32_t message =
        shell::CheckSeriesName(StringSetting(kPrefix), StringSetting(kSuffix), IntSetting(kLength, 3), longNames,
                               LoadText(longNames ? kLongNameForbidden : kShortNameForbidden), &listed);
    if (message == 0)
        return true;
    if (listed.empty()) {
        AfxMessageBox(message, MB_OK | MB_ICONSTOP);
    } else {
        CString text;
        AfxFormatString1(text, message, listed.c_str());
        AfxMessageBox(text, MB_OK | MB_ICONSTOP);
    }
    return false;
}

void CDlgFileSave::StoreChoices(const std::string& folder)
{
    const bool compression = IsChecked(m_hWnd, kUseCompressionId);
    const int position = m_levels.GetCurSel();
    m_bSixteenBit = IsChecked(m_hWnd, kSixteenBitId);
    m_bAddToCatalogue = IsChecked(m_hWnd, kAddToDatabaseId);
    const bool openIn = IsChecked(m_hWnd, kOpenInId);
    shell::SetStringSetting(kPath, folder.c_str());
    shell::SetIntSetting(kUseCompression, compression ? 1 : 0);
    shell::SetIntSetting(kCompression, position < 0 ? 0 : position);
    shell::SetIntSetting(kBitDepth, m_bSixteenBit ? 1 : 0);
    shell::SetIntSetting(kFileType, GetFileType() - 1);
    shell::SetIntSetting(kAddToDatabase, m_bAddToCatalogue ? 1 : 0);
    shell::SetIntSetting(kSaveOpenExternal, openIn ? 1 : 0);
    m_nCompression = compression ? m_levels.GetSelectedData() : 0;
    m_bOpenInEditor = openIn && ::IsWindowEnabled(::GetDlgItem(m_hWnd, kOpenInId));
    m_strCaption = static_cast<const char*>(GetDlgItemText(kCaptionId));
}

BOOL CDlgFileSave::OnHelpInfo(HELPINFO* info)
{
    if (!info || info->iContextType != HELPINFO_WINDOW)
        return TRUE;
    for (size_t i = 0; kHelpPairs[i] != 0; i += 2)
        if (static_cast<DWORD>(info->iCtrlId) == kHelpPairs[i])
            AfxGetApp()->WinHelp(kHelpPairs[i + 1], HELP_CONTEXTPOPUP);
    return TRUE;
}

void CDlgFileSave::OnContextMenu(CWindow window, CPoint)
{
    clx::CallWinHelp(window.m_hWnd, AfxGetApp()->m_pszHelpFilePath, HELP_CONTEXTMENU,
                     reinterpret_cast<DWORD_PTR>(kHelpPairs));
}
