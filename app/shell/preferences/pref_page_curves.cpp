/*
 * Builds the preferences tab for the auto-contrast clip, the black and white dropper colours, the
 * dropper sample size and a Kelvin display box. MeasureLayout sets every column width, and
 * OnCreate places the controls row by row from those widths. LoadFromSettings fills the controls,
 * Validate checks the dropper order and StoreToSettings writes the values back. Each dropper
 * colour is one packed integer setting, edited as three 0 to 255 fields whose ids run on from a
 * first id; ReadWhole and ReadPacked rely on that order. The m_loaded flag keeps Validate and
 * StoreToSettings from acting on a page whose fields were never filled.
 */
#include "app/shell/preferences/pref_page_curves.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/shell/format/number_text.h"
#include "app/shell/preferences/hundredths.h"
#include "app/shell/preferences/page_metrics.h"
#include "app/shell/preferences/preference_lists.h"
#include "app/shell/settings/settings.h"
#include "clx/app.h"

namespace {

constexpr shell::SettingId kAutoContrastClip = 1054;  // hundredths of a percent
constexpr shell::SettingId kBlackDropper = 1055;      // red in bits 0-7, green 8-15, blue 16-23
constexpr shell::SettingId kWhiteDropper = 1057;
constexpr shell::SettingId kDropperSampleSize = 1068;
constexpr shell::SettingId kShowKelvin = 1072;

constexpr UINT kClipText = 8273;
constexpr UINT kBlackText = 8274;
constexpr UINT kWhiteText = 8276;
constexpr UINT kResetText = 8277;
constexpr UINT kChannelTexts[3] = {8278, 8279, 8280};  // "R", "G", "B"
constexpr UINT kSampleSizeText = 8282;
constexpr UINT kKelvinText = 8286;
constexpr UINT kDropperOrderMessage = 8281;

// Turns a percentage such as 0.5 into the text for the clip field; load and reset both use it, so
// both display the value the same way.
CQzString ClipText(double percent)
{
    CQzString text;
    return shell::FormatNumber(text, percent, 2, shell::kGroup);
}

}  // namespace

// Routes WM_CREATE to OnCreate and the reset button's click to OnReset.
BEGIN_MESSAGE_MAP(CPrefPageCurves, CTabPageBase)
    ON_WM_CREATE()
    ON_BN_CLICKED(CPrefPageCurves::kResetId, OnReset)
END_MESSAGE_MAP()

SIZE CPrefPageCurves::MeasureLayout(HDC dc)
{
    const PageMetrics m;
    // The label column is as wide as the widest of the four row captions plus a gap, so every
    // field in the right column starts at the same x.
    m_labelWidth = std::max({TextWidth(dc, kClipText), TextWidth(dc, kBlackText), TextWidth(dc, kWhiteText),
                             TextWidth(dc, kSampleSizeText)}) +
                   m.gap;
    m_clipWidth = TextWidth(dc, "9.99") + 3 * m.charWidth;
    m_channelLabelWidth =
        std::max({TextWidth(dc, kChannelTexts[0]), TextWidth(dc, kChannelTexts[1]), TextWidth(dc, kChannelTexts[2])}) +
        m.gap;
    m_channelWidth = TextWidth(dc, "256") + 3 * m.charWidth;
    int widest = 0;
    for (const shell::ListEntry& entry : shell::kSampleSizeList)
        widest = std::max(widest, TextWidth(dc, entry.caption));
    m_listWidth = widest + m.comboExtra;
    m_checkWidth = TextWidth(dc, kKelvinText) + shell::kLayoutCheckPadding;
    m_buttonWidth = shell::LayoutMinSize(TextWidth(dc, kResetText) + 2 * shell::kLayoutMargin);
    // Three label-and-field pairs with a gap between neighbours, matching the x step in OnCreate's
    // channel loop.
    const int channels = 3 * (m_channelLabelWidth + m_channelWidth) + 2 * m.gap;
    const int fields = m_labelWidth + std::max({m_clipWidth + m.gap + TextWidth(dc, "%"), channels, m_listWidth});
    const int width = std::max({fields, m_checkWidth, m_buttonWidth});
    // Five row steps cover the clip, two dropper, sample size and Kelvin rows; the extra gap and
    // one row height hold the reset button, which OnCreate places a gap lower than the rest.
    return SIZE{2 * m.margin + width, 2 * m.margin + 5 * m.rowStep + m.gap + m.rowHeight};
}

int CPrefPageCurves::OnCreate(CREATESTRUCT*)
{
    // Default() runs the standard creation; -1 from it aborts creation of the page.
    if (Default() == -1)
        return -1;
    // Comes before any control is placed, since the m_ widths read below are only set in
    // MeasureLayout.
    GetLayoutSize(nullptr);
    const PageMetrics m;
    const int fieldX = m.margin + m_labelWidth;
    int y = m.margin;
    // Each result is chained with &&, so after the first failure no further control is made and
    // OnCreate returns -1.
    bool made = AddControl("STATIC", kClipText, shell::kLabelStyle, m.margin, y + m.labelOffset, m_labelWidth,
                           m.rowHeight) &&
                AddNumberField(m_clip, fieldX, y, m_clipWidth, kClipId) &&
                AddControl("STATIC", "%", shell::kLabelStyle, fieldX + m_clipWidth + m.gap, y + m.labelOffset,
                           m.margin + m.charWidth, m.rowHeight);
    const UINT dropperTexts[2] = {kBlackText, kWhiteText};
    CQzEdit* fields[2] = {m_black, m_white};
    const UINT firstIds[2] = {kBlackFirstId, kWhiteFirstId};
    // Row 0 fills m_black with ids kBlackFirstId to kBlackFirstId + 2, and row 1 fills m_white;
    // channel c takes id firstIds[row] + c, the layout ReadWhole and ReadPacked read back.
    for (int row = 0; row < 2 && made; ++row) {
        y += m.rowStep;
        made = AddControl("STATIC", dropperTexts[row], shell::kLabelStyle, m.margin, y + m.labelOffset,
                          m_labelWidth, m.rowHeight);
        int x = fieldX;
        for (int c = 0; c < 3 && made; ++c) {
            made = AddControl("STATIC", kChannelTexts[c], shell::kLabelStyle, x, y + m.labelOffset,
                              m_channelLabelWidth, m.rowHeight) &&
                   AddNumberField(fields[row][c], x + m_channelLabelWidth, y, m_channelWidth, firstIds[row] + c);
            if (made)
                fields[row][c].SetIntRange(0, 255, false);
            x += m_channelLabelWidth + m_channelWidth + m.gap;
        }
    }
    y += m.rowStep;
    made = made &&
           AddControl("STATIC", kSampleSizeText, shell::kLabelStyle, m.margin, y + m.labelOffset, m_labelWidth,
                      m.rowHeight) &&
           AddDropList(m_sampleSize, fieldX, y, m_listWidth, 3, kSampleSizeId);
    y += m.rowStep;
    made = made && AddControl("BUTTON", kKelvinText, shell::kCheckBoxStyle, m.margin, y, m_checkWidth, m.rowHeight,
                              kKelvinId);
    y += m.rowStep + m.gap;
    made = made && AddControl("BUTTON", kResetText, shell::kPushButtonStyle | WS_GROUP, m.margin, y, m_buttonWidth,
                              m.rowHeight, kResetId);
    if (!made)
        return -1;
    // Ranges and list entries are set only once every control exists.
    m_clip.SetFloatRange(0.01, 9.99, 2, true);
    for (const shell::ListEntry& entry : shell::kSampleSizeList)
        m_sampleSize.AddStringId(entry.caption, entry.data);
    return 0;
}

void CPrefPageCurves::LoadFromSettings()
{
    // Set first, so Validate and StoreToSettings start acting on the values filled in here.
    m_loaded = true;
    int32_t clip = 0;
    shell::GetIntSetting(kAutoContrastClip, &clip);
    // The setting holds hundredths, so a stored 50 is shown as 0.5.
    m_clip.SetWindowText(ClipText(clip * 0.01));
    m_clip.SetValid(true);
    const std::pair<shell::SettingId, CQzEdit*> droppers[] = {{kBlackDropper, m_black}, {kWhiteDropper, m_white}};
    for (const auto& [setting, fields] : droppers) {
        int32_t packed = 0;
        shell::GetIntSetting(setting, &packed);
        for (int c = 0; c < 3; ++c) {
            char text[8];
            // Channel c is byte c of the packed value: for 0x203040, red is 64, green 48 and blue
            // 32.
            std::snprintf(text, sizeof text, "%d", (packed >> (8 * c)) & 0xFF);
            fields[c].SetWindowText(text);
            fields[c].SetValid(true);
        }
    }
    int32_t sampleSize = 0;
    shell::GetIntSetting(kDropperSampleSize, &sampleSize);
    m_sampleSize.SelectByData(sampleSize);
    int32_t kelvin = 0;
    shell::GetIntSetting(kShowKelvin, &kelvin);
    SetChecked(kKelvinId, kelvin != 0);
}

int32_t CPrefPageCurves::ReadWhole(UINT id) const
{
    // Zero-filled, so a failed read parses as 0; strtol also yields 0 for text with no digits.
    char text[16] = {};
    ::GetDlgItemTextA(m_hWnd, static_cast<int>(id), text, sizeof text);
    return static_cast<int32_t>(std::strtol(text, nullptr, 10));
}

int32_t CPrefPageCurves::ReadPacked(UINT firstId) const
{
    // Reverses the unpacking in LoadFromSettings: red 10, green 20 and blue 30 pack to 30<<16 |
    // 20<<8 | 10 = 1971210. Masking keeps each channel in its own byte.
    return ((ReadWhole(firstId + 2) & 0xFF) << 16) | ((ReadWhole(firstId + 1) & 0xFF) << 8) |
           (ReadWhole(firstId) & 0xFF);
}

BOOL CPrefPageCurves::Validate()
{
    // A page that was never loaded has empty fields, which read as 0 for both droppers and would
    // fail the check below.
    if (!m_loaded)
        return TRUE;
    for (UINT c = 0; c < 3; ++c) {
        // Equal values fail too: black red 200 with white red 200 shows the message and returns
        // FALSE.
        if (ReadWhole(kBlackFirstId + c) >= ReadWhole(kWhiteFirstId + c)) {
            AfxMessageBox(kDropperOrderMessage, MB_OK);
            return FALSE;
        }
    }
    return TRUE;
}

void CPrefPageCurves::StoreToSettings()
{
    if (!m_loaded)
        return;
    const CString clip = m_clip.GetWindowText();
    // The displayed percentage goes back to hundredths, the scale LoadFromSettings divided by.
    shell::SetIntSetting(kAutoContrastClip, shell::ToHundredths(shell::ParseNumber(clip, nullptr, true)));
    shell::SetIntSetting(kBlackDropper, ReadPacked(kBlackFirstId));
    shell::SetIntSetting(kWhiteDropper, ReadPacked(kWhiteFirstId));
    shell::SetIntSetting(kDropperSampleSize, m_sampleSize.GetSelectedData());
    shell::SetIntSetting(kShowKelvin, IsChecked(kKelvinId) ? 1 : 0);
}

void CPrefPageCurves::OnReset()
{
    // Only the controls change; nothing reaches the settings until StoreToSettings runs.
    m_clip.SetWindowText(ClipText(0.5));
    for (int c = 0; c < 3; ++c) {
        m_black[c].SetWindowText("0");
        m_white[c].SetWindowText("255");
    }
    m_sampleSize.SelectByData(0);
    SetChecked(kKelvinId, false);
}
