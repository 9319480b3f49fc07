/*
 * Builds the Thumbnails preference page: three check boxes and a read-only display of the next
 * thumbnail number with a button that resets it. MeasureLayout fixes the widths OnCreate places
 * controls with, LoadFromSettings fills the controls once, and StoreToSettings writes them back
 * only after that load. The number is shown and read back as an unsigned 32-bit value, though the
 * setting is a signed integer.
 */
#include "app/shell/preferences/pref_page_thumb.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/shell/preferences/page_metrics.h"
#include "app/shell/settings/settings.h"

namespace {

constexpr shell::SettingId kClearOnExit = 1050;
constexpr shell::SettingId kAutoRemove = 1043;
constexpr shell::SettingId kConfirmDelete = 1052;
constexpr shell::SettingId kNextThumbnailId = 1058;

constexpr UINT kClearOnExitText = 8257;
constexpr UINT kAutoRemoveText = 8258;
constexpr UINT kConfirmDeleteText = 8262;
constexpr UINT kNextIdText = 8265;
constexpr UINT kResetIdText = 8266;

}  // namespace

BEGIN_MESSAGE_MAP(CPrefPageThumb, CTabPageBase)
    ON_WM_CREATE()
    ON_BN_CLICKED(CPrefPageThumb::kResetIdButtonId, OnResetId)
END_MESSAGE_MAP()

SIZE CPrefPageThumb::MeasureLayout(HDC dc)
{
    const PageMetrics m;
    // The box column fits the longest caption plus the room the box itself takes.
    m_checkWidth = std::max({TextWidth(dc, kClearOnExitText), TextWidth(dc, kAutoRemoveText),
                             TextWidth(dc, kConfirmDeleteText)}) +
                   shell::kLayoutCheckPadding;
    m_labelWidth = TextWidth(dc, kNextIdText) + m.gap;
    // Ten digits fit any unsigned 32-bit number.
    m_numberWidth = TextWidth(dc, "1234567890") + 2 * m.charWidth;
    m_buttonWidth = shell::LayoutMinSize(TextWidth(dc, kResetIdText) + 2 * shell::kLayoutMargin);
    const int rowWidth = m_labelWidth + m_numberWidth + m.gap + m_buttonWidth;
    // Three check-box rows, a gap, then the number row.
    return SIZE{2 * m.margin + std::max(m_checkWidth, rowWidth), 2 * m.margin + 3 * m.rowStep + m.gap + m.rowHeight};
}

int CPrefPageThumb::OnCreate(CREATESTRUCT*)
{
    if (Default() == -1)
        return -1;
    GetLayoutSize(nullptr);
    const PageMetrics m;
    int y = m.margin;
    // Each pair is a caption resource and the control identifier it gets.
    const UINT boxes[][2] = {
        {kClearOnExitText, kClearOnExitId}, {kAutoRemoveText, kAutoRemoveId}, {kConfirmDeleteText, kConfirmDeleteId}};
    for (const auto& box : boxes) {
        if (!AddControl("BUTTON", box[0], shell::kCheckBoxStyle, m.margin, y, m_checkWidth, m.rowHeight, box[1]))
            return -1;
        y += m.rowStep;
    }
    // The extra gap separates the number row from the check boxes.
    y += m.gap;
    int x = m.margin;
    const bool made =
        AddControl("STATIC", kNextIdText, shell::kLabelStyle, x, y + m.labelOffset, m_labelWidth, m.rowHeight) &&
        AddControl("STATIC", "", shell::kPathDisplayStyle, x += m_labelWidth, y, m_numberWidth, m.rowHeight,
                   kNextIdFieldId) &&
        AddControl("BUTTON", kResetIdText, shell::kPushButtonStyle, x + m_numberWidth + m.gap, y, m_buttonWidth,
                   m.rowHeight, kResetIdButtonId);
    return made ? 0 : -1;
}

void CPrefPageThumb::LoadFromSettings()
{
    m_loaded = true;
    const std::pair<shell::SettingId, UINT> boxes[] = {
        {kClearOnExit, kClearOnExitId}, {kAutoRemove, kAutoRemoveId}, {kConfirmDelete, kConfirmDeleteId}};
    for (const auto& [setting, box] : boxes) {
        int32_t value = 0;
        shell::GetIntSetting(setting, &value);
        // Any non-zero stored value shows as ticked.
        SetChecked(box, value != 0);
    }
    int32_t next = 0;
    shell::GetIntSetting(kNextThumbnailId, &next);
    char text[16];
    // The signed setting is shown as unsigned: -1 reads "4294967295", ten digits, within the
    // buffer and the measured field.
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(static_cast<uint32_t>(next)));
    ::SetDlgItemTextA(m_hWnd, kNextIdFieldId, text);
}

void CPrefPageThumb::StoreToSettings()
{
    if (!m_loaded)
        return;
    shell::SetIntSetting(kClearOnExit, IsChecked(kClearOnExitId) ? 1 : 0);
    shell::SetIntSetting(kAutoRemove, IsChecked(kAutoRemoveId) ? 1 : 0);
    shell::SetIntSetting(kConfirmDelete, IsChecked(kConfirmDeleteId) ? 1 : 0);
    char text[16] = {};
    ::GetDlgItemTextA(m_hWnd, kNextIdFieldId, text, sizeof text);
    // strtoul reads the display back and the cast returns it to the signed setting, so a value
    // shown as "4294967295" is stored as -1 again.
    shell::SetIntSetting(kNextThumbnailId, static_cast<int32_t>(std::strtoul(text, nullptr, 10)));
}

// Changes only the display; the setting changes when the host stores the page, and not at all on
// Cancel.
void CPrefPageThumb::OnResetId()
{
    ::SetDlgItemTextA(m_hWnd, kNextIdFieldId, "1");
}
