/*
 * Builds the General tab: three check boxes, a group box whose two radio buttons choose between
 * current settings and a settings file for the next image, that file's path with a browse button,
 * and drop lists for the save format and the camera's keep-awake time. The auto-open box depends
 * on the display box, and the path and browse button depend on the file radio button; the same
 * rules are applied on load, on click and on store. MeasureLayout sets the widths OnCreate uses.
 * StoreToSettings writes every value and then passes the keep-awake choice to the camera callback.
 */
#include "app/shell/preferences/pref_page_general.h"

#include <algorithm>

#include "app/shell/preferences/page_metrics.h"
#include "app/shell/preferences/path_limits.h"
#include "app/shell/preferences/preference_lists.h"
#include "app/shell/settings/settings.h"
#include "app/shell/util/text_measure.h"
#include "clx/filedialog.h"
#include "clx/resources.h"

namespace {

constexpr shell::SettingId kDisplaySettingsSection = 1041;
constexpr shell::SettingId kAutoOpenSettingsSection = 1042;
constexpr shell::SettingId kNextImageSettings = 1044;  // 1 current settings, 0 the file's
constexpr shell::SettingId kNextImageSettingsFile = 1053;
constexpr shell::SettingId kCameraAwakeTime = 1066;  // 0 for 15 minutes, 1 always
constexpr shell::SettingId kCopyShootingData = 1067;
constexpr shell::SettingId kDefaultFileSaveFormat = 1071;

constexpr UINT kDisplaySectionText = 8194;
constexpr UINT kAutoOpenSectionText = 8195;
constexpr UINT kCopyShootingDataText = 8196;
constexpr UINT kNextImageGroupText = 8201;
constexpr UINT kUseFileText = 8202;
constexpr UINT kUseCurrentText = 8203;
constexpr UINT kAwakeTimeText = 8204;
constexpr UINT kSaveFormatText = 8207;
constexpr UINT kBrowseText = 16538;
constexpr UINT kSettingsFileFilter = 16466;

// The camera's keep-awake modes.
constexpr uint16_t kAwakeFor15Minutes = 1;
constexpr uint16_t kAwakeAlways = 2;

// Shared reader for the integer settings; the value starts at 0 before the read.
int32_t ReadInt(shell::SettingId id)
{
    int32_t value = 0;
    shell::GetIntSetting(id, &value);
    return value;
}

}  // namespace

// Both radio buttons share one handler, since a click on either changes which one is selected.
BEGIN_MESSAGE_MAP(CPrefPageGeneral, CTabPageBase)
    ON_WM_CREATE()
    ON_BN_CLICKED(CPrefPageGeneral::kDisplaySectionId, OnDisplaySection)
    ON_BN_CLICKED(CPrefPageGeneral::kUseCurrentId, OnNextImageChoice)
    ON_BN_CLICKED(CPrefPageGeneral::kUseFileId, OnNextImageChoice)
    ON_BN_CLICKED(CPrefPageGeneral::kBrowseId, OnBrowse)
END_MESSAGE_MAP()

SIZE CPrefPageGeneral::MeasureLayout(HDC dc)
{
    const PageMetrics m;
    m_checkWidth = std::max({TextWidth(dc, kDisplaySectionText), TextWidth(dc, kAutoOpenSectionText),
                             TextWidth(dc, kCopyShootingDataText)}) +
                   shell::kLayoutCheckPadding;
    m_radioWidth = std::max(TextWidth(dc, kUseFileText), TextWidth(dc, kUseCurrentText)) + shell::kLayoutCheckPadding;
    m_pathWidth = 40 * m.charWidth;
    m_buttonWidth = shell::LayoutMinSize(TextWidth(dc, kBrowseText) + 12);
    // The group's contents sit at twice the margin, one margin inside the group frame, so the
    // frame is as wide as its widest contents plus a margin on each side.
    m_groupWidth = 2 * m.margin + std::max(m_radioWidth, m_pathWidth + m.gap + m_buttonWidth);
    // One label column serves both drop lists, so both lists start at the same x.
    m_labelWidth = std::max(TextWidth(dc, kSaveFormatText), TextWidth(dc, kAwakeTimeText)) + m.gap;
    int widest = 0;
    for (const shell::ListEntry& entry : shell::kSaveFormatList)
        widest = std::max(widest, TextWidth(dc, entry.caption));
    m_formatWidth = widest + m.comboExtra;
    widest = 0;
    for (const shell::ListEntry& entry : shell::kAwakeTimeList)
        widest = std::max(widest, TextWidth(dc, entry.caption));
    m_awakeWidth = widest + m.comboExtra;
    // The page is as wide as the widest of the check box column, the group, and the label column
    // with the wider list.
    const int width = std::max({m_checkWidth, m_groupWidth, m_labelWidth + std::max(m_formatWidth, m_awakeWidth)});
    // Three boxes, the group (caption, two radio buttons, the path row) and two lists.
    const int groupHeight = 4 * m.rowStep + m.gap;
    return SIZE{2 * m.margin + width, 2 * m.margin + 3 * m.rowStep + groupHeight + m.gap + m.rowStep + m.rowHeight};
}

int CPrefPageGeneral::OnCreate(CREATESTRUCT*)
{
    if (Default() == -1)
        return -1;
    // Comes before any control is placed, since the m_ widths read below are only set in
    // MeasureLayout.
    GetLayoutSize(nullptr);
    const PageMetrics m;
    int y = m.margin;
    bool made = true;
    const UINT boxes[][2] = {{kDisplaySectionText, kDisplaySectionId},
                             {kAutoOpenSectionText, kAutoOpenSectionId},
                             {kCopyShootingDataText, kCopyShootingDataId}};
    for (const auto& box : boxes) {
        made = made && AddControl("BUTTON", box[0], shell::kCheckBoxStyle, m.margin, y, m_checkWidth, m.rowHeight,
                                  box[1]);
        y += m.rowStep;
    }
    // Must stay equal to groupHeight in MeasureLayout, or the page height and the group frame
    // disagree.
    const int groupHeight = 4 * m.rowStep + m.gap;
    const int groupTop = y;
    const int inner = 2 * m.margin;
    // Skips the row the group box caption takes.
    y += m.rowStep;
    // WS_GROUP on the first radio button marks the start of the radio group.
    made = made && AddControl("BUTTON", kUseCurrentText, shell::kRadioButtonStyle | WS_GROUP, inner, y,
                              m_radioWidth, m.rowHeight, kUseCurrentId);
    y += m.rowStep;
    made = made && AddControl("BUTTON", kUseFileText, shell::kRadioButtonStyle, inner, y, m_radioWidth, m.rowHeight,
                              kUseFileId);
    y += m.rowStep;
    // The path field has no id, so its window handle is kept for enabling it and setting its text
    // later.
    m_pathField = AddControl("STATIC", "", shell::kPathDisplayStyle, inner, y, m_pathWidth, m.rowHeight);
    made = made && m_pathField &&
           AddControl("BUTTON", kBrowseText, shell::kPushButtonStyle, inner + m_pathWidth + m.gap, y, m_buttonWidth,
                      m.rowHeight, kBrowseId);
    // The group box after its contents: lower in the z-order, its frame does not paint over them.
    made = made && AddControl("BUTTON", kNextImageGroupText, shell::kGroupBoxStyle, m.margin, groupTop, m_groupWidth,
                              groupHeight);
    // The lists start one gap below the group frame.
    y = groupTop + groupHeight + m.gap;
    const int listX = m.margin + m_labelWidth;
    made = made &&
           AddControl("STATIC", kSaveFormatText, shell::kLabelStyle, m.margin, y + m.labelOffset, m_labelWidth,
                      m.rowHeight) &&
           AddDropList(m_saveFormat, listX, y, m_formatWidth, 7, kSaveFormatId);
    y += m.rowStep;
    made = made &&
           AddControl("STATIC", kAwakeTimeText, shell::kLabelStyle, m.margin, y + m.labelOffset, m_labelWidth,
                      m.rowHeight) &&
           AddDropList(m_awakeTime, listX, y, m_awakeWidth, 2, kAwakeTimeId);
    // List entries are added only once every control exists.
    if (!made)
        return -1;
    for (const shell::ListEntry& entry : shell::kSaveFormatList)
        m_saveFormat.AddStringId(entry.caption, entry.data);
    for (const shell::ListEntry& entry : shell::kAwakeTimeList)
        m_awakeTime.AddStringId(entry.caption, entry.data);
    return 0;
}

void CPrefPageGeneral::OnDisplaySection()
{
    const bool on = IsChecked(kDisplaySectionId);
    // Turning the display box off also clears auto-open; turning it back on enables auto-open but
    // leaves it unticked.
    if (!on)
        SetChecked(kAutoOpenSectionId, false);
    EnableItem(kAutoOpenSectionId, on);
}

void CPrefPageGeneral::OnNextImageChoice()
{
    // Anything but the current-settings button counts as the file choice, so the path and browse
    // button are enabled only for that choice.
    const bool fromFile = !IsChecked(kUseCurrentId);
    ::EnableWindow(m_pathField, fromFile);
    EnableItem(kBrowseId, fromFile);
}

void CPrefPageGeneral::LoadFromSettings()
{
    m_loaded = true;
    const bool display = ReadInt(kDisplaySettingsSection) != 0;
    SetChecked(kDisplaySectionId, display);
    // Auto-open shows as ticked only when display is on, whatever its own setting holds, and stays
    // disabled otherwise.
    SetChecked(kAutoOpenSectionId, display && ReadInt(kAutoOpenSettingsSection) != 0);
    EnableItem(kAutoOpenSectionId, display);
    SetChecked(kCopyShootingDataId, ReadInt(kCopyShootingData) != 0);
    // OnNextImageChoice is called after the radio button is set, so the path field and browse
    // button match the loaded choice.
    CheckRadioButton(kUseCurrentId, kUseFileId, ReadInt(kNextImageSettings) ? kUseCurrentId : kUseFileId);
    OnNextImageChoice();
    CQzString file;
    shell::GetStringSetting(kNextImageSettingsFile, file);
    m_settingsFile = static_cast<const char*>(file);
    shell::SetPathTextWithEllipsis(m_pathField, m_settingsFile.c_str());
    m_saveFormat.SelectByData(ReadInt(kDefaultFileSaveFormat));
    m_awakeTime.SelectByData(ReadInt(kCameraAwakeTime));
}

BOOL CPrefPageGeneral::Validate()
{
    // Before loading there is nothing to check; after it, only the length of the file path is
    // tested.
    return !m_loaded || shell::AcceptPathLength(m_settingsFile);
}

void CPrefPageGeneral::StoreToSettings()
{
    if (!m_loaded)
        return;
    const bool display = IsChecked(kDisplaySectionId);
    shell::SetIntSetting(kDisplaySettingsSection, display ? 1 : 0);
    // Auto-open is stored as 0 whenever display is off, matching how LoadFromSettings shows it.
    shell::SetIntSetting(kAutoOpenSettingsSection, display && IsChecked(kAutoOpenSectionId) ? 1 : 0);
    shell::SetIntSetting(kCopyShootingData, IsChecked(kCopyShootingDataId) ? 1 : 0);
    shell::SetIntSetting(kNextImageSettings, IsChecked(kUseCurrentId) ? 1 : 0);
    shell::SetStringSetting(kNextImageSettingsFile, m_settingsFile.c_str());
    shell::SetIntSetting(kDefaultFileSaveFormat, m_saveFormat.GetSelectedData());
    const int awake = m_awakeTime.GetSelectedData();
    shell::SetIntSetting(kCameraAwakeTime, awake);
    // The callback may be empty and is called only when it is set. List data 0 maps to
    // kAwakeFor15Minutes (1), and any other value, such as 1, maps to kAwakeAlways (2).
    if (m_setCameraKeepAwake)
        m_setCameraKeepAwake(awake == 0 ? kAwakeFor15Minutes : kAwakeAlways);
}

void CPrefPageGeneral::OnBrowse()
{
    // Opens at the current file; on cancel the path and its display stay unchanged.
    CFileDialog dialog(TRUE, nullptr, m_settingsFile.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       clx::LoadStr(kSettingsFileFilter), this);
    if (dialog.DoModal() != IDOK)
        return;
    m_settingsFile = static_cast<const char*>(dialog.GetPathName());
    shell::SetPathTextWithEllipsis(m_pathField, m_settingsFile.c_str());
}
