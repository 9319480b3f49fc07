/*
 * Implements the Curves palette: a channel list, a curve editor, five fields for the levels and
 * gamma, a column of seven buttons and the Input and Output readouts. Edits come from the editor
 * through its container callbacks, from the fields and from the buttons; each one writes into the
 * edited group, OwnFollows copies that group into own_, and RequestApply asks the base to apply
 * it. updatingControls_ stops the fields' change handler from acting while the code refills them
 * itself. A dropper works as a mouse capture on this window: it changes the host's cursor mode,
 * passes mouse moves to the remembered view, samples on a click, and EndDropper restores the mode
 * whenever the capture ends.
 */
#include "app/palettes/tool_curves.h"

#include <algorithm>
#include <cstdio>

#include "app/core/docview/image_display_view.h"
#include "app/core/palette_model/curves_values.h"
#include "app/core/procset/record_settings.h"
#include "app/core/record/image_record.h"
#include "app/palettes/base/apply_flags.h"
#include "app/palettes/base/palette_host.h"
#include "app/shell/dialogs/layout_metrics.h"
#include "app/shell/dialogs/ui_font.h"
#include "app/shell/format/number_text.h"
#include "app/shell/settings/settings.h"
#include "app/shell/util/text_measure.h"
#include "clx/resources.h"

namespace {

constexpr UINT kChannelNames = 9217;      // "RGB", "Red", "Green", "Blue"
constexpr UINT kInputLabel = 9221;        // "Input:"
constexpr UINT kOutputLabel = 9222;       // "Output:"
constexpr UINT kChannelShortcuts = 9226;  // "Ctrl+~", "Ctrl+1", "Ctrl+2", "Ctrl+3"
// The seven buttons' captions, in the column's order.
constexpr UINT kButtonCaptions = 9200;
constexpr UINT kApplyCaption = 9207;

// These preference ids are read through IntSetting; the fallback for each one is given where it is
// read.
constexpr shell::SettingId kAutoContrastClip = 1054;
constexpr shell::SettingId kBlackDropperValue = 1055;
constexpr shell::SettingId kWhiteDropperValue = 1057;

// The application's mouse tools of the three droppers.
constexpr int32_t kToolWhiteDropper = 4;
// The dropper tools run from white at 4 to black at 6, so OnMouseMove's single range test covers
// all three.
constexpr int32_t kToolGrayDropper = 5;
constexpr int32_t kToolBlackDropper = 6;
// DropperCursor picks one of these cursors by the dropper button that is active.
constexpr UINT kCursorBlack = 217;
constexpr UINT kCursorGray = 218;
constexpr UINT kCursorWhite = 210;
// The stage of the display chain the droppers sample: the developed colour
// before the curves.
constexpr int32_t kDropperStage = 3;

// The editor side used for the first layout, whose size also becomes the smallest size the window
// can take.
constexpr int kInitialEditorSide = 200;

// The order of fields_; FieldIndex needs kFields[i] to equal kFieldOutputWhite + i, so the ids
// must be consecutive and listed in this order.
constexpr UINT kFields[5] = {curves::kFieldOutputWhite, curves::kFieldOutputBlack, curves::kFieldInputBlack,
                             curves::kFieldGamma, curves::kFieldInputWhite};

// Turns a field's control id into its index in fields_, subtracting the first id.
int FieldIndex(UINT id)
{
    return static_cast<int>(id - curves::kFieldOutputWhite);
}

// The widest of the string-table texts in the program's dialog font.
int TextWidth(HWND wnd, const uint32_t* ids)
{
    // The font is selected for the measurement and the previous one is restored before the display
    // context is released.
    HDC dc = ::GetDC(wnd);
    HGDIOBJ previous = ::SelectObject(dc, shell::GetUiFont());
    const int width = shell::GetMaxStringWidth(dc, ids);
    ::SelectObject(dc, previous);
    ::ReleaseDC(wnd, dc);
    return width;
}

// Every control takes the program's dialog font.
BOOL CALLBACK SetControlFont(HWND control, LPARAM font)
{
    ::SendMessageA(control, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
    // Returning TRUE keeps the enumeration going over every child.
    return TRUE;
}

bool ModifierDown()
{
    // GetKeyState sets the high bit while a key is down, which makes the result negative, so this
    // is true while Shift or Ctrl is held.
    return ::GetKeyState(VK_SHIFT) < 0 || ::GetKeyState(VK_CONTROL) < 0;
}

int32_t IntSetting(shell::SettingId id, int32_t fallback)
{
    // The value starts as the fallback, so the fallback stands if GetIntSetting leaves it
    // unchanged.
    int32_t value = fallback;
    shell::GetIntSetting(id, &value);
    return value;
}

}  // namespace

// The EN_CHANGE and EN_KILLFOCUS ranges need the field ids to be consecutive, and the dropper
// range needs the three dropper ids to be consecutive from black to white.
BEGIN_MESSAGE_MAP(CToolCurves, CAdjustmentPalette)
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_SIZING()
    ON_WM_GETMINMAXINFO()
    ON_WM_NCHITTEST()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_CAPTURECHANGED()
    ON_WM_SETCURSOR()
    ON_WM_GETDLGCODE()
    ON_BN_CLICKED(kApplyCheckId, OnApplyClicked)
    ON_CBN_SELCHANGE(CToolCurves::kChannelList, OnChannelChange)
    ON_CONTROL_RANGE(EN_CHANGE, curves::kFieldOutputWhite, curves::kFieldInputWhite, OnFieldChange)
    ON_CONTROL_RANGE(EN_KILLFOCUS, curves::kFieldOutputWhite, curves::kFieldInputWhite, OnFieldKillFocus)
    ON_BN_CLICKED(CToolCurves::kHistogramMode, OnHistogramModeClicked)
    ON_BN_CLICKED(CToolCurves::kAutoLevels, OnAutoLevelsClicked)
    ON_CONTROL_RANGE(BN_CLICKED, CToolCurves::kBlackDropper, CToolCurves::kWhiteDropper, OnDropperClicked)
    ON_BN_CLICKED(CToolCurves::kResetChannel, OnResetChannelClicked)
    ON_BN_CLICKED(CToolCurves::kResetAll, OnResetAllClicked)
END_MESSAGE_MAP()

CToolCurves::GammaRangeFirst::GammaRangeFirst()
{
    curves::UseGammaFieldRange();
}

CToolCurves::CToolCurves()
    : CAdjustmentPalette(PaletteId::Curves, PaletteKind::Curves, SettingsFileKind::Curves, own_)
{
    own_.SetKind(1);
    // The master channel, id 0, keeps its curve colour and gets black and white as its other two
    // colours.
    if (auto* master = own_.GetToneChannelById(0))
        master->SetColours(master->GetCurveColour(), {0, 0, 0}, {255, 255, 255});
    AddRecordCurveChannels(own_);
}

CToolCurves::~CToolCurves() = default;

BOOL CToolCurves::Create(CWnd* parent)
{
    const PaletteInfo& info = PaletteInfoOf(PaletteId::Curves);
    if (!CreatePalette(info.titleStringId, info.resizable, parent, kPaletteStyle))
        return FALSE;
    // If the controls cannot be built, the half-built window is destroyed and Create reports
    // failure.
    if (!BuildControls()) {
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

CQzLutChannel* CToolCurves::CurrentChannel() const
{
    // GetSettings is not const, hence the cast; CurrentChannel returns null for a hue channel or
    // no channel, so the field and reset code skips those.
    CQzLutGroup& group = const_cast<CToolCurves*>(this)->GetSettings();
    CQzLutChannelBase* channel = group.GetChannel(-1);
    return channel && !channel->IsHueChannel() ? static_cast<CQzLutChannel*>(channel) : nullptr;
}

void CToolCurves::OwnFollows()
{
    // Copies the whole edited group into own_ when they are different objects; when own_ is itself
    // the edited group there is nothing to copy.
    CQzLutGroup* edited = Edited();
    if (edited && edited != &own_)
        own_ = *edited;
}

// ---------------------------------------------------------------- window and layout

curves::LayoutMetrics CToolCurves::MeasureLayout()
{
    // Every size is derived from the dialog font, so the layout follows the system's font and
    // metrics.
    curves::LayoutMetrics m;
    const int fontHeight = shell::GetUiFontHeight();
    const int charWidth = shell::GetUiCharWidth();
    m.margin = shell::LayoutGapSmall() + 1;
    m.checkHeight = shell::LayoutEditHeight();
    const uint32_t apply[] = {kApplyCaption, 0};
    m.checkWidth = TextWidth(m_hWnd, apply) + shell::kLayoutCheckPadding;
    m.editHeight = shell::LayoutEditHeight();
    m.editWidth = 5 * charWidth + 8;
    m.listHeight = shell::LayoutEditHeight() + 2;
    const uint32_t names[] = {kChannelNames, kChannelNames + 1, kChannelNames + 2, kChannelNames + 3, 0};
    const uint32_t shortcuts[] = {kChannelShortcuts, kChannelShortcuts + 1, kChannelShortcuts + 2,
                                  kChannelShortcuts + 3, 0};
    // The list has to hold a channel name and its shortcut side by side, plus two characters of
    // space and the combo box's extra width.
    m.listWidth = TextWidth(m_hWnd, names) + TextWidth(m_hWnd, shortcuts) + 2 * charWidth +
                  shell::LayoutComboExtraWidth();
    m.labelHeight = fontHeight + 2;
    const uint32_t labels[] = {kInputLabel, kOutputLabel, 0};
    m.labelWidth = TextWidth(m_hWnd, labels) + 4;
    m.readoutWidth = 4 * charWidth;
    // Seven captions and a zero at the end of the list.
    uint32_t captions[8] = {};
    for (int i = 0; i < 7; ++i)
        captions[i] = kButtonCaptions + static_cast<uint32_t>(i);
    // The widest of the seven captions plus two characters, but never less than LayoutMinSize
    // allows.
    m.buttonWidth = shell::LayoutMinSize(TextWidth(m_hWnd, captions) + 2 * charWidth);
    m.buttonHeight = shell::LayoutEditHeight() + 2;
    m.gripSize = ::GetSystemMetrics(SM_CXVSCROLL);
    return m;
}

// The controls, then the layout; the window shows itself once it has its size.
bool CToolCurves::BuildControls()
{
    // The metrics are measured first, because the client size and LayOut below both use them.
    metrics_ = MeasureLayout();
    const DWORD child = shell::kChildWindowStyle | WS_TABSTOP;
    // The controls are created with an empty rectangle; LayOut places them once the window's size
    // is known.
    const RECT none{0, 0, 0, 0};

    if (!applyCheck_.Create(clx::LoadStr(kApplyCaption), child | BS_AUTOCHECKBOX, none, this, kApplyCheckId))
        return false;
    // The item height is set before Create, so the fixed-height, owner-drawn items use it.
    channelList_.m_itemHeight = shell::GetUiFontHeight() + 2;
    if (!channelList_.Create(child | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL, none, this,
                             kChannelList))
        return false;
    // Each entry's item data is its channel index, which matches the index passed to SetCurSel.
    for (int i = 0; i < 4; ++i)
        channelList_.AddItemWithLabel(clx::LoadStr(kChannelNames + static_cast<UINT>(i)),
                                      clx::LoadStr(kChannelShortcuts + static_cast<UINT>(i)), i);
    if (!editor_.Create(shell::kChildWindowStyle | WS_TABSTOP, none, this, kEditor))
        return false;
    // This palette becomes the editor's container and receives its GetStyle, ShowValue, OnChanging
    // and OnChanged callbacks.
    editor_.SetLutContainer(this);
    for (int i = 0; i < 5; ++i) {
        if (!fields_[i].Create(child | ES_AUTOHSCROLL, none, this, kFields[i]))
            return false;
        // The gamma field takes a decimal range with 2 decimals; the level fields take whole
        // numbers from 0 to 255.
        if (kFields[i] == curves::kFieldGamma)
            fields_[i].SetFloatRange(curves::kGammaMinimum, curves::kGammaMaximum, 2, false);
        else
            fields_[i].SetIntRange(0, 255, false);
    }
    for (int i = 0; i < 7; ++i) {
        const UINT id = curves::kButtonColumn[i];
        // The histogram mode and the droppers stay pressed in while they are on.
        const bool toggle = id == kHistogramMode || (id >= kBlackDropper && id <= kWhiteDropper);
        // The toggles use BS_CHECKBOX rather than an automatic style, so their checked state
        // changes only where this code sets it.
        const DWORD style = child | (toggle ? BS_CHECKBOX | BS_PUSHLIKE : BS_PUSHBUTTON);
        if (!buttons_[i].Create(clx::LoadStr(kButtonCaptions + static_cast<UINT>(i)), style, none, this, id))
            return false;
    }
    inputLabel_.Create(clx::LoadStr(kInputLabel), shell::kChildWindowStyle | SS_NOPREFIX, none, this);
    inputReadout_.Create("", shell::kChildWindowStyle | SS_NOPREFIX, none, this);
    outputLabel_.Create(clx::LoadStr(kOutputLabel), shell::kChildWindowStyle | SS_NOPREFIX, none, this);
    outputReadout_.Create("", shell::kChildWindowStyle | SS_NOPREFIX, none, this);
    grip_.Create(shell::kChildWindowStyle | SBS_SIZEGRIP | SBS_SIZEBOXBOTTOMRIGHTALIGN, none, this, 0xFFFF);
    ::EnumChildWindows(m_hWnd, SetControlFont, reinterpret_cast<LPARAM>(shell::GetUiFont()));

    // The initial layout is the smallest size; a smaller restored window grows to it.
    int clientWidth = 0;
    int clientHeight = 0;
    // Works out the client size for an editor side of kInitialEditorSide, turns it into a window
    // size, and keeps that as the minimum tracking size.
    curves::CurvesClientSize(kInitialEditorSide, metrics_, &clientWidth, &clientHeight);
    RECT frame{0, 0, clientWidth, clientHeight};
    ::AdjustWindowRectEx(&frame, static_cast<DWORD>(CWnd::GetStyle()), FALSE, static_cast<DWORD>(GetExStyle()));
    minTrack_ = {frame.right - frame.left, frame.bottom - frame.top};
    const CRect window = GetWindowRect();
    // The window only grows here: a restored window larger than the minimum keeps its size.
    if (window.Width() < minTrack_.cx || window.Height() < minTrack_.cy)
        SetWindowPos(nullptr, 0, 0, std::max<int>(window.Width(), minTrack_.cx),
                     std::max<int>(window.Height(), minTrack_.cy), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    LayOut();

    ::SendMessageA(applyCheck_.m_hWnd, BM_SETCHECK, GetApplyFlag() ? BST_CHECKED : BST_UNCHECKED, 0);
    UpdateEnableCheck();
    UpdateControls();
    // The window is shown without being activated, and only after it has its size and layout.
    ShowWindow(SW_SHOWNA);
    return true;
}

void CToolCurves::OnDestroy()
{
    // A dropper ends with the window: the mouse tool goes back.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    EndDropper();
    CAdjustmentPalette::OnDestroy();
}

void CToolCurves::LayOut()
{
    // Sizing messages that arrive before BuildControls has created the editor are ignored.
    if (!editor_.m_hWnd)
        return;
    const CRect client = GetClientRect();
    const curves::CurvesLayout layout = curves::LayOutCurves(client.Width(), client.Height(), metrics_);
    const auto place = [](CWnd& wnd, const curves::Box& box) {
        if (wnd.m_hWnd)
            wnd.SetWindowPos(nullptr, box.left, box.top, box.Width(), box.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    };
    place(applyCheck_, layout.check);
    curves::Box list = layout.list;
    // A combo box's height includes its dropped list, here six items tall.
    list.bottom = list.top + 6 * metrics_.listHeight;  // the open list's height
    place(channelList_, list);
    place(editor_, layout.editor);
    const curves::Box fieldBoxes[5] = {layout.outputWhite, layout.outputBlack, layout.inputBlack, layout.gamma,
                                       layout.inputWhite};
    for (int i = 0; i < 5; ++i)
        place(fields_[i], fieldBoxes[i]);
    for (int i = 0; i < 7; ++i)
        place(buttons_[i], layout.buttons[i]);
    place(inputLabel_, layout.inputLabel);
    place(inputReadout_, layout.inputReadout);
    place(outputLabel_, layout.outputLabel);
    place(outputReadout_, layout.outputReadout);
    place(grip_, layout.grip);
    Invalidate(TRUE);
}

void CToolCurves::OnSize(UINT, int, int)
{
    // The default handling runs first, then the controls are placed again for the new client size.
    Default();
    LayOut();
}

void CToolCurves::OnSizing(UINT edge, RECT* rect)
{
    curves::Box box{rect->left, rect->top, rect->right, rect->bottom};
    // Changes the rectangle being dragged in place, keeping it between the minimum track size and
    // the largest window size.
    curves::KeepAspectWhileSizing(static_cast<int32_t>(edge), box, minTrack_.cx, minTrack_.cy,
                                  curves::kMaxWindowWidth, curves::kMaxWindowHeight);
    *rect = {box.left, box.top, box.right, box.bottom};
}

void CToolCurves::OnGetMinMaxInfo(MINMAXINFO* info)
{
    Default();
    // minTrack_ stays zero until BuildControls sets it, so until then the default limits stand;
    // the maximum is never allowed below the minimum.
    if (minTrack_.cx > 0) {
        info->ptMinTrackSize = {minTrack_.cx, minTrack_.cy};
        info->ptMaxTrackSize = {std::max<LONG>(curves::kMaxWindowWidth, minTrack_.cx),
                                std::max<LONG>(curves::kMaxWindowHeight, minTrack_.cy)};
    }
}

// The grip counts as the bottom-right sizing border.
LRESULT CToolCurves::OnNcHitTest(CPoint screen)
{
    // Reporting the grip as the bottom-right border lets a drag on the grip resize the frame.
    if (grip_.m_hWnd && grip_.GetWindowRect().PtInRect(screen))
        return HTBOTTOMRIGHT;
    return Default();
}

void CToolCurves::EnableControls(bool on)
{
    if (!IsOpen())
        return;
    const BOOL edit = on ? TRUE : FALSE;
    // The buttons that work on the image need one.
    const BOOL image = on && GetTargetCount() == 1 ? TRUE : FALSE;
    channelList_.EnableWindow(edit);
    editor_.EnableWindow(edit);
    for (CQzEdit& field : fields_)
        field.EnableWindow(edit);
    for (int i = 0; i < 7; ++i) {
        const UINT id = curves::kButtonColumn[i];
        buttons_[i].EnableWindow(id == kResetChannel || id == kResetAll ? edit : image);
    }
}

// ---------------------------------------------------------------- target and controls

void CToolCurves::SetTarget(int32_t count, CImageRecord* record)
{
    // The base changes the target first, so GetSettings below returns the group for the new
    // target.
    CAdjustmentPalette::SetTarget(count, record);
    CQzLutGroup& group = GetSettings();
    // No single image: no histogram to draw.
    if (GetTargetCount() != 1)
        for (int32_t i = 0; i < group.GetChannelCount(); ++i)
            if (CQzLutChannel* channel = group.GetToneChannelById(static_cast<uint32_t>(i)))
                channel->SetHistogram(nullptr, 0);
    if (IsOpen()) {
        // The editor is pointed at the group again, since the settings object can change with the
        // target; it is redrawn here only when there are several targets.
        editor_.SetLutGroup(&group);
        if (GetTargetCount() > 1)
            editor_.Redraw(true);
    }
}

void CToolCurves::UpdateControls()
{
    if (!IsOpen())
        return;
    CQzLutGroup& group = GetSettings();
    editor_.SetLutGroup(&group);
    const int32_t index = group.GetCurrentIndex();
    // An index outside 0 to 3, such as a hue channel's or -1, shows RGB, and ChannelChanged then
    // selects channel 0 in the group.
    channelList_.SetCurSel(index >= 0 && index <= 3 ? index : 0);
    ChannelChanged();
}

void CToolCurves::SelectChannel(int channel)
{
    // Channels outside 0 to 3 are ignored; with the window closed only the group's selection
    // changes.
    if (channel < 0 || channel > 3)
        return;
    if (IsOpen()) {
        channelList_.SetCurSel(channel);
        ChannelChanged();
    } else if (const CQzLutChannelBase* chosen = GetSettings().GetChannel(channel)) {
        GetSettings().SelectChannel(chosen->GetChannelId());
    }
}

void CToolCurves::OnChannelChange()
{
    ChannelChanged();
}

void CToolCurves::ChannelChanged()
{
    CQzLutGroup& group = GetSettings();
    // With no selection, GetCurSel returns -1, which is treated as the first channel.
    const int index = std::max(channelList_.GetCurSel(), 0);
    const CQzLutChannelBase* chosen = group.GetChannel(index);
    if (!chosen)
        return;
    group.SelectChannel(chosen->GetChannelId());
    const bool master = chosen->GetChannelId() == 0;
    // Only the master channel shows the other channels' curves.
    editor_.SetDisplayFlags((editor_.GetDisplayFlags() & ~kLutShowOtherCurves) | (master ? kLutShowOtherCurves : 0));
    editor_.Redraw(true);
    RefillFields(~0u);
    // own_ keeps the same channel selected as the edited group.
    if (&group != &own_)
        own_.SelectChannel(chosen->GetChannelId());
}

void CToolCurves::RefillFields(uint32_t changeBits)
{
    if (!IsOpen())
        return;
    CQzLutChannel* channel = CurrentChannel();
    const bool previous = updatingControls_;
    updatingControls_ = true;
    for (int i = 0; i < 5; ++i) {
        const UINT field = kFields[i];
        // Only the fields whose change bit is set in changeBits are rewritten; ~0u rewrites all
        // five.
        if (!(changeBits & curves::FieldChangeBit(field)))
            continue;
        CQzString text;
        // With no tone channel selected, the text stays empty, so every field shows blank.
        if (channel) {
            const double value = curves::FieldValue(*channel, field);
            if (field == curves::kFieldGamma) {
                shell::FormatNumber(text, curves::ShownGamma(value), shell::kDecimalsLocaleNegated, 0);
            } else {
                const bool whiteEnd = field == curves::kFieldOutputWhite || field == curves::kFieldInputWhite;
                // The white-end fields pass 1.0 to ShownLevel and the black-end fields pass 0.0.
                shell::FormatNumber(text, curves::ShownLevel(value, whiteEnd ? 1.0 : 0.0), 0, 0);
            }
        }
        fields_[i].SetWindowText(static_cast<const char*>(text));
        fields_[i].SetValid(true);
    }
    // The previous guard value comes back, rather than false, so an outer caller's guard survives.
    updatingControls_ = previous;
}

void CToolCurves::OnFieldChange(UINT id)
{
    CQzLutChannel* channel = CurrentChannel();
    // Ignored while the fields are being refilled, when nothing is being edited, or when a hue
    // channel is selected.
    if (updatingControls_ || !Edited() || !channel)
        return;
    CQzEdit& field = fields_[FieldIndex(id)];
    int32_t ok = 0;
    // The last argument is true only for the gamma field; text that cannot be parsed marks the
    // field invalid and leaves the curve as it is.
    const double number = shell::ParseNumber(field.GetWindowText(), &ok, id == curves::kFieldGamma);
    if (!ok) {
        field.SetValid(false);
        return;
    }
    const curves::FieldEdit edit = curves::StoreTypedField(*channel, id, number);
    // A clamped value marks the field invalid but keeps the typed text until focus leaves the
    // field, when OnFieldKillFocus shows the stored value.
    field.SetValid(!edit.clamped);
    editor_.Redraw(true);
    OwnFollows();
    if (edit.changed)
        RequestApply(false);
}

// Leaving a field shows the value in force.
void CToolCurves::OnFieldKillFocus(UINT id)
{
    // Rewrites only the field that lost focus, using its own change bit.
    RefillFields(curves::FieldChangeBit(id));
}

// ---------------------------------------------------------------- the editor's container

void CToolCurves::GetStyle(CQzLutEdit&, LutEditStyle& style)
{
    // The editor's background matches the palette's button-face colour.
    style.windowBackground = ::GetSysColor(COLOR_BTNFACE);
}

void CToolCurves::ShowValue(CQzLutEdit&, uint32_t)
{
    CQzLutChannel* channel = CurrentChannel();
    double x = -1.0;
    double y = -1.0;
    // Without a channel, x and y stay -1; a negative readout for either one blanks both readouts.
    if (channel)
        channel->GetEditedValue(&x, &y);
    const int32_t input = curves::PointReadout(x);
    const int32_t output = curves::PointReadout(y);
    if (input < 0 || output < 0) {
        ShowReadouts("", "");
        return;
    }
    // 16 characters hold any int32_t written in decimal.
    char inputText[16];
    char outputText[16];
    std::snprintf(inputText, sizeof inputText, "%d", input);
    std::snprintf(outputText, sizeof outputText, "%d", output);
    ShowReadouts(inputText, outputText);
}

void CToolCurves::ShowReadouts(const char* input, const char* output)
{
    if (inputReadout_.m_hWnd)
        inputReadout_.SetWindowText(input);
    if (outputReadout_.m_hWnd)
        outputReadout_.SetWindowText(output);
}

void CToolCurves::OnChanging(CQzLutEdit&, uint32_t code)
{
    // The guard stops re-entry while the fields are refilled; unlike RefillFields, it is then
    // cleared rather than restored.
    if (updatingControls_)
        return;
    updatingControls_ = true;
    RefillFields(code);
    editor_.Redraw(true);
    RequestApply(true);
    updatingControls_ = false;
}

void CToolCurves::OnChanged(CQzLutEdit&, uint32_t)
{
    // The edit is over, so own_ takes the result and a final apply is requested.
    OwnFollows();
    RequestApply(false);
}

void CToolCurves::OnHistogramChanged()
{
    if (IsOpen())
        editor_.Redraw(true);
}

// ---------------------------------------------------------------- buttons

void CToolCurves::OnApplyClicked()
{
    SetEnabled(applyCheck_.GetCheck() == BST_CHECKED, nullptr);
}

void CToolCurves::OnHistogramModeClicked()
{
    // The histogram mode toggle is the first button in the column; its style does not toggle by
    // itself, so the check is flipped here.
    CButton& button = buttons_[0];
    const bool after = button.GetCheck() != BST_CHECKED;
    button.SetCheck(after ? BST_CHECKED : BST_UNCHECKED);
    editor_.SetDisplayFlags((editor_.GetDisplayFlags() & ~kLutShowOutputHistogram) |
                            (after ? kLutShowOutputHistogram : 0));
    editor_.Redraw(true);
}

void CToolCurves::OnAutoLevelsClicked()
{
    CQzLutGroup* group = Edited();
    if (!group)
        return;
    // The active view's chain is asked to complete its histogram before auto levels are worked
    // out.
    if (CImageDisplayView* view = GetPaletteHost().GetActiveImageView())
        view->GetChain().CompleteHistogram(false);
    // Holding Shift or Ctrl applies auto levels to a single channel.
    const bool oneChannel = ModifierDown();
    // The clip comes from the preference, with 50 as the fallback; if ApplyAutoLevels reports
    // false, nothing more is done.
    if (!curves::ApplyAutoLevels(*group, curves::AutoLevelsClip(IntSetting(kAutoContrastClip, 50)), oneChannel))
        return;
    OwnFollows();
    // After a one-channel change, the editor is redrawn and the input-end fields are refilled;
    // otherwise selecting the master channel redraws and refills everything through
    // ChannelChanged.
    if (oneChannel) {
        editor_.Redraw(true);
        RefillFields(kLutInputBlack | kLutInputWhite);
    } else {
        SelectChannel(0);
    }
    RequestApply(false);
}

void CToolCurves::OnResetChannelClicked()
{
    CQzLutChannel* channel = CurrentChannel();
    if (!Edited() || !channel)
        return;
    // The channel is reset only if it was modified, but the redraw, refill and apply request
    // happen either way.
    if (channel->GetModifiedFlags(~0u))
        channel->Reset(true);
    editor_.Redraw(true);
    RefillFields(~0u);
    OwnFollows();
    RequestApply(false);
}

void CToolCurves::OnResetAllClicked()
{
    CQzLutGroup* group = Edited();
    // The group is reset only if it was modified, and the master channel is selected in every
    // case.
    if (group && group->GetModifiedFlags(~0u)) {
        group->Reset(true);
        OwnFollows();
        RequestApply(false);
    }
    SelectChannel(0);
}

// ---------------------------------------------------------------- droppers

HCURSOR CToolCurves::DropperCursor() const
{
    // Any button other than the black or gray dropper gets the white cursor.
    const UINT id = dropperButton_ == kBlackDropper  ? kCursorBlack
                    : dropperButton_ == kGrayDropper ? kCursorGray
                                                     : kCursorWhite;
    return clx::LoadAppCursor(id);
}

void CToolCurves::OnDropperClicked(UINT id)
{
    IPaletteHost& host = GetPaletteHost();
    CImageDisplayView* view = host.GetActiveImageView();
    // Sampling needs an image to sample: without a view the button stays up.
    if (!view || !Edited()) {
        ::CheckDlgButton(m_hWnd, static_cast<int>(id), BST_UNCHECKED);
        return;
    }
    if (dropperView_) {
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        EndDropper();
    }
    // The gray dropper always works on every channel; the black and white droppers work on one
    // channel when Shift or Ctrl is held.
    dropperOneChannel_ = id != kGrayDropper && ModifierDown();
    dropperView_ = view;
    dropperButton_ = id;
    savedCursorMode_ = host.GetCursorMode();
    host.SetCursorMode(id == kBlackDropper ? kToolBlackDropper : id == kGrayDropper ? kToolGrayDropper
                                                                                    : kToolWhiteDropper);
    ::CheckDlgButton(m_hWnd, static_cast<int>(id), BST_CHECKED);
    ::SetCursor(DropperCursor());
    // With the capture, this window receives the mouse everywhere until the click or until the
    // capture is lost.
    SetCapture();
}

void CToolCurves::OnMouseMove(UINT flags, CPoint point)
{
    if (!dropperView_ || ::GetCapture() != m_hWnd) {
        Default();
        return;
    }
    // The readouts are cleared while sampling, since the editor's point no longer applies.
    ShowReadouts("", "");
    const int32_t tool = GetPaletteHost().GetCursorMode();
    // If the host's cursor mode was changed away from a dropper, the move is ignored.
    if (tool < kToolWhiteDropper || tool > kToolBlackDropper)
        return;
    CPoint screen = point;
    ClientToScreen(&screen);
    HWND under = ::WindowFromPoint(screen);
    // Over the remembered view, the move is passed on in that view's coordinates so the view can
    // show information for it; over the palette, the dropper cursor shows; elsewhere, the arrow
    // shows and the information is cleared.
    if (under == dropperView_->m_hWnd) {
        CPoint inView = screen;
        dropperView_->ScreenToClient(&inView);
        dropperView_->SendMessage(WM_MOUSEMOVE, flags, MAKELPARAM(inView.x, inView.y));
    } else if (under == m_hWnd || ::IsChild(m_hWnd, under)) {
        ::SetCursor(DropperCursor());
    } else {
        ::SetCursor(clx::LoadSystemCursor(IDC_ARROW));
        GetImageViewHost().ClearInformation();
    }
}

void CToolCurves::OnLButtonDown(UINT, CPoint point)
{
    if (!dropperView_ || ::GetCapture() != m_hWnd) {
        Default();
        return;
    }
    CPoint screen = point;
    ClientToScreen(&screen);
    // Samples first; releasing the capture then ends the dropper through OnCaptureChanged, whether
    // or not the sample was used.
    ApplyDropperAt(screen);
    ::ReleaseCapture();
}

// A click over the remembered view samples it; a click elsewhere, or a
// sample that cannot be taken, changes nothing.
void CToolCurves::ApplyDropperAt(CPoint screen)
{
    CQzLutGroup* group = Edited();
    if (!group || ::WindowFromPoint(screen) != dropperView_->m_hWnd)
        return;
    CPoint inView = screen;
    dropperView_->ScreenToClient(&inView);
    VorlatPixel pixel{};
    curves::Rgb sample;
    // Samples the chain at kDropperStage; if sampling or the conversion to fractions fails,
    // nothing changes.
    if (!dropperView_->SampleDevelopedColor(inView, kDropperStage, &pixel) ||
        !curves::SampleFractions(pixel, &sample))
        return;
    const curves::Dropper kind = dropperButton_ == kBlackDropper  ? curves::Dropper::Black
                                 : dropperButton_ == kGrayDropper ? curves::Dropper::Gray
                                                                  : curves::Dropper::White;
    // The gray dropper leaves target as constructed; black and white read their preferences, with
    // 0 and 0xFFFFFF as the fallbacks.
    curves::Rgb target;
    if (kind == curves::Dropper::Black)
        target = curves::PackedColourFractions(static_cast<uint32_t>(IntSetting(kBlackDropperValue, 0)));
    else if (kind == curves::Dropper::White)
        target = curves::PackedColourFractions(static_cast<uint32_t>(IntSetting(kWhiteDropperValue, 0xFFFFFF)));
    if (!curves::ApplyDropper(*group, kind, sample, target, dropperOneChannel_))
        return;
    OwnFollows();
    if (dropperOneChannel_) {
        editor_.Redraw(true);
        // A one-channel change refills only the black or only the white input and output fields;
        // otherwise selecting the master channel refreshes everything.
        RefillFields(kind == curves::Dropper::Black ? kLutInputBlack | kLutOutputBlack
                                                    : kLutInputWhite | kLutOutputWhite);
    } else {
        SelectChannel(0);
    }
    RequestApply(false);
}

// However the capture goes, the dropper ends.
void CToolCurves::OnCaptureChanged(CWindow)
{
    // Whatever takes the capture away, including this window's own ReleaseCapture, ends the
    // dropper.
    EndDropper();
    Default();
}

void CToolCurves::EndDropper()
{
    // Returns at once when no dropper is active, so repeated calls are harmless.
    if (!dropperView_)
        return;
    GetPaletteHost().SetCursorMode(savedCursorMode_);
    savedCursorMode_ = 0;
    dropperView_ = nullptr;
    // The dropper buttons are unchecked only while the window exists.
    if (IsOpen())
        for (UINT id = kBlackDropper; id <= kWhiteDropper; ++id)
            ::CheckDlgButton(m_hWnd, static_cast<int>(id), BST_UNCHECKED);
}

BOOL CToolCurves::OnSetCursor(CWindow, UINT, UINT)
{
    if (dropperView_ && ::GetCapture() == m_hWnd)
        return TRUE;  // the move handler shows the dropper's cursor
    return static_cast<BOOL>(Default());
}

UINT CToolCurves::OnGetDlgCode()
{
    // DLGC_WANTALLKEYS makes every key reach the palette rather than being taken by dialog
    // navigation.
    return static_cast<UINT>(Default()) | DLGC_WANTALLKEYS;
}

BOOL CToolCurves::PreTranslateMessage(MSG* msg)
{
    // Escape, Space and Ctrl+Break cancel the dropper and the key is consumed; Tab ends the
    // dropper but is still passed on so focus can move.
    if (dropperView_ && ::GetCapture() == m_hWnd && msg->message == WM_KEYDOWN) {
        // Ctrl+Break arrives as VK_CANCEL.
        if (msg->wParam == VK_ESCAPE || msg->wParam == VK_SPACE || msg->wParam == VK_CANCEL) {
            ::ReleaseCapture();
            return TRUE;
        }
        if (msg->wParam == VK_TAB)
            ::ReleaseCapture();
    }
    return CAdjustmentPalette::PreTranslateMessage(msg);
}

void CToolCurves::AddContextMenuItems(CMenu& menu)
{
    // A separator and then the colour preferences command are added after the base's items.
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, kColorPreferencesCommand, clx::LoadStr(kColorPreferencesTextId));
}

// ---------------------------------------------------------------- settings files

void CToolCurves::ResetSettings()
{
    // After the base reset, the master channel is selected, which refreshes the list, editor and
    // fields.
    CAdjustmentPalette::ResetSettings();
    SelectChannel(0);
}

BOOL CToolCurves::LoadSettings(const char* path, const IQzState* source, bool enable)
{
    if (!CAdjustmentPalette::LoadSettings(path, source, enable))
        return FALSE;
    // With one target or none, the active view's chain completes a histogram for the new curve;
    // with several targets, own_'s histograms are cleared.
    if (GetTargetCount() < 2) {
        // The editor shows the new curve over a histogram measured for it.
        if (CImageDisplayView* view = GetPaletteHost().GetActiveImageView())
            view->GetChain().CompleteHistogram(true);
    } else {
        for (int32_t i = 0; i < own_.GetChannelCount(); ++i)
            if (CQzLutChannel* channel = own_.GetToneChannelById(static_cast<uint32_t>(i)))
                channel->SetHistogram(nullptr, 0);
    }
    SelectChannel(0);
    return TRUE;
}

IQzState& CToolCurves::RecordMember(CImageRecord& record)
{
    // The record's curves member is the state the base class loads from and stores to for this
    // palette.
    return record.curves;
}

void CToolCurves::CopySettings(IQzState& to, const IQzState& from)
{
    // Both casts assume that every state passed to this palette is a CQzLutGroup.
    static_cast<CQzLutGroup&>(to) = static_cast<const CQzLutGroup&>(from);
}

void CToolCurves::ResetToNeutral(IQzState& settings)
{
    static_cast<CQzLutGroup&>(settings).Reset(true);
}

bool CToolCurves::IsNeutral(const IQzState& settings) const
{
    // A group counts as neutral only when no modified flag is set in any bit.
    return static_cast<const CQzLutGroup&>(settings).GetModifiedFlags(0xFFFFFFFF) == 0;
}
