/*
 * Builds the multiple-file-names dialog in code, keeps its number field and length slider in step,
 * draws the live sample and stores the four settings on OK. SetSettingIds must be called before
 * the dialog opens, because OnInitDialog reads the four settings by those ids and OnOK writes them
 * back. The slider and the number field correct each other. LengthMoved trims the number to the
 * chosen length, and OnNumberChange moves the slider to the length a typed number needs.
 * m_bUpdating stops the dialog's own rewrites of the number from running OnNumberChange again.
 * Each change invalidates the sample, which OnDrawItem rebuilds from the fields.
 */
#include "app/shell/save/dlg_save_multiple.h"

#include <algorithm>
#include <cstdio>

#include "app/shell/dialogs/layout_metrics.h"
#include "app/shell/dialogs/ui_font.h"
#include "app/shell/save/file_save_rules.h"
#include "app/shell/settings/settings.h"
#include "clx/resources.h"

namespace {

// String resource ids of the title, the four row labels, the sample's group box and the three
// buttons. The sample label's text is also handed to SeriesSampleText in GetSampleText.
constexpr uint32_t kTitle = 16722;
constexpr uint32_t kPrefixLabel = 16723;
constexpr uint32_t kSuffixLabel = 16724;
constexpr uint32_t kLengthLabel = 16725;
constexpr uint32_t kNumberLabel = 16726;
constexpr uint32_t kSampleLabel = 16727;
constexpr uint32_t kOkText = 16528;
constexpr uint32_t kCancelText = 16529;
constexpr uint32_t kHelpText = 16530;

// Copies a loaded resource string into a std::string.
std::string LoadText(UINT id)
{
    return static_cast<const char*>(clx::LoadStr(id));
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgSaveMultiple, CDlgBase)
    ON_WM_CREATE()
    ON_WM_HSCROLL()
    ON_WM_DRAWITEM()
    ON_EN_CHANGE(CDlgSaveMultiple::kPrefixId, OnPrefixOrSuffixChange)
    ON_EN_CHANGE(CDlgSaveMultiple::kSuffixId, OnPrefixOrSuffixChange)
    ON_EN_CHANGE(CDlgSaveMultiple::kNumberId, OnNumberChange)
END_MESSAGE_MAP()

CDlgSaveMultiple::CDlgSaveMultiple(CWnd* parent) : CDlgBase(parent) {}

// Only records the ids. The settings are read in OnInitDialog and written in OnOK, so this call
// must come before the dialog opens.
void CDlgSaveMultiple::SetSettingIds(uint32_t prefixId, uint32_t suffixId, uint32_t lengthId, uint32_t nextNumberId)
{
    m_prefixId = prefixId;
    m_suffixId = suffixId;
    m_lengthId = lengthId;
    m_nextNumberId = nextNumberId;
}

// Labels in a column, the fields beside them; the sample under them; the
// buttons at the bottom right.
int CDlgSaveMultiple::OnCreate(CREATESTRUCT* cs)
{
    if (CDlgBase::OnCreate(cs) == -1)
        return -1;
    const int margin = shell::LayoutGapLarge();
    const int gap = shell::LayoutGapSmall();
    const int rowHeight = shell::LayoutEditHeight();
    const int rowStep = shell::LayoutLineSpacing() + gap;
    const uint32_t labels[] = {kPrefixLabel, kSuffixLabel, kLengthLabel, kNumberLabel, 0};
    const int labelWidth = GetMaxStringWidth(labels);
    const uint32_t buttons[] = {kOkText, kCancelText, kHelpText, 0};
    const int buttonWidth = shell::LayoutMinSize(GetMaxStringWidth(buttons) + 2 * shell::kLayoutMargin);
    // The fields end where the button row ends: fieldX + fieldWidth = margin + 3 buttons + 2 gaps.
    // The right-aligned buttons therefore start at the left margin. A short button row still gets
    // fields 24 average characters wide.
    const int fieldWidth = std::max(3 * buttonWidth + 2 * gap - labelWidth - gap, 24 * shell::GetUiCharWidth());
    const int fieldX = margin + labelWidth + gap;
    // Room beside the slider for one digit's width plus a gap on each side.
    const int lengthTextWidth = MeasureText("8").cx + 2 * gap;
    const int width = fieldX + fieldWidth + margin;

    int y = margin;
    // The labels share the id 0xFFFF, since none of them is addressed afterwards.
    AddControl("STATIC", kPrefixLabel, shell::kLabelStyle, margin, y, labelWidth, rowHeight, 0xFFFF);
    AddControl("EDIT", "", shell::kEditStyle | ES_AUTOHSCROLL, fieldX, y, fieldWidth, rowHeight, kPrefixId,
               WS_EX_CLIENTEDGE);
    y += rowStep;
    AddControl("STATIC", kSuffixLabel, shell::kLabelStyle, margin, y, labelWidth, rowHeight, 0xFFFF);
    AddControl("EDIT", "", shell::kEditStyle | ES_AUTOHSCROLL, fieldX, y, fieldWidth, rowHeight, kSuffixId,
               WS_EX_CLIENTEDGE);
    y += rowStep;
    AddControl("STATIC", kLengthLabel, shell::kLabelStyle, margin, y, labelWidth, rowHeight, 0xFFFF);
    // The slider stops short of the field's right edge by a gap and the digit column that shows
    // the current length.
    const CRect sliderRect(fieldX, y, fieldX + fieldWidth - lengthTextWidth - gap, y + rowHeight);
    if (!m_slider.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_HORZ | TBS_BOTH | TBS_NOTICKS, sliderRect, this,
                         kLengthSliderId))
        return -1;
    AddControl("STATIC", "", shell::kLabelStyle, sliderRect.right + gap, y, lengthTextWidth, rowHeight,
               kLengthTextId);
    y += rowStep;
    AddControl("STATIC", kNumberLabel, shell::kLabelStyle, margin, y, labelWidth, rowHeight, 0xFFFF);
    AddControl("EDIT", "", shell::kEditStyle | ES_AUTOHSCROLL | ES_NUMBER, fieldX, y, fieldWidth, rowHeight,
               kNumberId, WS_EX_CLIENTEDGE);
    y += rowStep;
    // The box fits the sample row, with a margin plus a gap above it and a margin below it.
    const int boxHeight = rowHeight + 2 * margin + gap;
    AddControl("BUTTON", kSampleLabel, shell::kGroupBoxStyle, margin, y, width - 2 * margin, boxHeight, 0xFFFF);
    AddControl("STATIC", "", shell::kChildWindowStyle | SS_OWNERDRAW, 2 * margin, y + margin + gap,
               width - 4 * margin, rowHeight, kSampleId);
    y += boxHeight + margin;

    // The three buttons and their two gaps end one margin before the right edge.
    int x = width - margin - 3 * buttonWidth - 2 * gap;
    AddControl("BUTTON", kOkText, shell::kPushButtonStyle | BS_DEFPUSHBUTTON, x, y, buttonWidth, rowHeight, IDOK);
    x += buttonWidth + gap;
    AddControl("BUTTON", kCancelText, shell::kPushButtonStyle, x, y, buttonWidth, rowHeight, IDCANCEL);
    x += buttonWidth + gap;
    AddControl("BUTTON", kHelpText, shell::kPushButtonStyle, x, y, buttonWidth, rowHeight, kHelpButtonId);
    FitClientSize(width, y + rowHeight + margin);
    SetWindowText(clx::LoadStr(kTitle));
    return 0;
}

BOOL CDlgSaveMultiple::OnInitDialog()
{
    m_slider.SetRange(shell::kSeriesLengthMin, shell::kSeriesLengthMax, true);
    m_slider.SetLineSize(1);
    m_slider.SetPageSize(1);
    // At most as many digits as the longest sequence: the number always fits 32 bits.
    ::SendDlgItemMessageA(m_hWnd, kNumberId, EM_LIMITTEXT, shell::kSeriesLengthMax, 0);

    CQzString text;
    shell::GetStringSetting(m_prefixId, text);
    SetDlgItemText(kPrefixId, text);
    // Cleared before the suffix read, so the prefix's text cannot carry over into the suffix
    // field.
    text = "";
    shell::GetStringSetting(m_suffixId, text);
    SetDlgItemText(kSuffixId, text);
    int32_t length = 3;
    shell::GetIntSetting(m_lengthId, &length);
    // Clamped, so a stored length outside the slider's range cannot reach the slider.
    m_slider.SetPos(std::clamp(length, shell::kSeriesLengthMin, shell::kSeriesLengthMax));
    int32_t next = 1;
    shell::GetIntSetting(m_nextNumberId, &next);
    char number[16];
    // Shown through uint32, the reverse of OnOK's int32 cast; for example, a stored -1 appears as
    // 4294967295.
    std::snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(static_cast<uint32_t>(next)));
    // Guarded, so the EN_CHANGE this raises skips OnNumberChange's slider adjustment.
    m_bUpdating = true;
    SetDlgItemText(kNumberId, number);
    m_bUpdating = false;
    // Fills the length text, trims the number to the length and invalidates the sample.
    LengthMoved();
    CenterWindow();
    return TRUE;
}

std::string CDlgSaveMultiple::FieldText(UINT id) const
{
    return static_cast<const char*>(GetDlgItemText(static_cast<int>(id)));
}

std::string CDlgSaveMultiple::GetSampleText() const
{
    return shell::SeriesSampleText(LoadText(kSampleLabel), FieldText(kPrefixId),
                                   shell::SeriesNumberValue(FieldText(kNumberId)), m_slider.GetPos(),
                                   FieldText(kSuffixId), m_extension);
}

void CDlgSaveMultiple::LengthMoved()
{
    const int length = m_slider.GetPos();
    char text[16];
    std::snprintf(text, sizeof text, "%d", length);
    SetDlgItemText(kLengthTextId, text);
    const std::string digits = FieldText(kNumberId);
    const std::string kept = shell::KeepRightmostDigits(digits, length);
    // The field is rewritten only when trimming changed it. The guard keeps OnNumberChange from
    // resizing the slider back to the old number's length.
    if (kept != digits) {
        m_bUpdating = true;
        SetDlgItemText(kNumberId, kept.c_str());
        m_bUpdating = false;
    }
    GetDlgItem(kSampleId).Invalidate();
}

void CDlgSaveMultiple::OnHScroll(UINT, UINT, CWindow bar)
{
    // Only the length slider, or its Track window, moves the length; any other scroll bar is
    // ignored.
    if (bar.m_hWnd == m_slider.m_hWnd || bar.m_hWnd == m_slider.Track().m_hWnd)
        LengthMoved();
}

void CDlgSaveMultiple::OnPrefixOrSuffixChange()
{
    GetDlgItem(kSampleId).Invalidate();
}

void CDlgSaveMultiple::OnNumberChange()
{
    if (m_bUpdating)
        return;
    const int length = m_slider.GetPos();
    // A typed number may need a different length than the slider shows. Moving the slider then
    // runs LengthMoved, whose own rewrite of the number is guarded.
    const int wanted = shell::LengthForNumber(FieldText(kNumberId), length);
    if (wanted != length) {
        m_slider.SetPos(wanted);
        LengthMoved();
    }
    GetDlgItem(kSampleId).Invalidate();
}

void CDlgSaveMultiple::OnDrawItem(int id, DRAWITEMSTRUCT* item)
{
    // Only the owner-drawn sample is painted here.
    if (id != static_cast<int>(kSampleId) || !item)
        return;
    HDC dc = item->hDC;
    const RECT bounds = item->rcItem;
    ::FillRect(dc, &bounds, ::GetSysColorBrush(COLOR_BTNFACE));
    HFONT font = reinterpret_cast<HFONT>(::SendMessageA(item->hwndItem, WM_GETFONT, 0, 0));
    // The control's font is selected so that measuring and drawing use the same widths, and the
    // previous font is restored at the end.
    HGDIOBJ previous = font ? ::SelectObject(dc, font) : nullptr;
    const auto measure = [dc](const std::string& text) {
        SIZE size{};
        ::GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
        return static_cast<int32_t>(size.cx);
    };
    // The sample is cut to the item's width with an ellipsis, measured with the selected font.
    const std::string shown = shell::FitWithEllipsis(GetSampleText(), bounds.right - bounds.left, measure);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    RECT text = bounds;
    ::DrawTextA(dc, shown.c_str(), static_cast<int>(shown.size()), &text,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (previous)
        ::SelectObject(dc, previous);
}

void CDlgSaveMultiple::OnOK()
{
    shell::SetStringSetting(m_prefixId, FieldText(kPrefixId).c_str());
    shell::SetStringSetting(m_suffixId, FieldText(kSuffixId).c_str());
    shell::SetIntSetting(m_lengthId, m_slider.GetPos());
    // The number is stored as int32, and OnInitDialog shows it back through uint32.
    shell::SetIntSetting(m_nextNumberId, static_cast<int32_t>(shell::SeriesNumberValue(FieldText(kNumberId))));
    // Ends with IDOK once the four settings are stored.
    EndDialog(IDOK);
}
