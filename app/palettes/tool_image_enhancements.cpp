/*
 * Runs the Image Enhancements panel: for each adjustment, a link that brings its palette forward
 * and a check box for its apply flag, laid out in rows and sized once in OnCreate. A check click
 * updates the global flag, the target record's flag and the palette's own box. If the adjustment
 * excludes another one, the partner is switched off in all three places. SetTarget keeps the
 * target count and a record only when exactly one image is selected, and UpdateControls derives
 * the boxes from these. The same class writes all palettes' settings to one adjustment file and
 * reads such a file back, handing each present component to its palette in kLoadOrder.
 */
#include "app/palettes/tool_image_enhancements.h"

#include "app/core/docview/image_display_view.h"
#include "app/core/procset/palette_settings_file.h"
#include "app/core/record/image_record.h"
#include "app/palettes/base/adjustment_palette.h"
#include "app/palettes/base/apply_flags.h"
#include "app/palettes/base/palette_host.h"
#include "app/palettes/base/palette_table.h"
#include "app/palettes/base/settings_file_ui.h"
#include "app/palettes/tool_color_adjust.h"
#include "app/palettes/tool_curves.h"
#include "app/palettes/tool_exposure_adjust.h"
#include "app/palettes/tool_size_res.h"
#include "app/palettes/tool_unsharp_mask.h"
#include "app/palettes/tool_wb_adjust.h"
#include "app/shell/dialogs/layout_metrics.h"
#include "app/shell/dialogs/ui_font.h"
#include "app/shell/util/text_measure.h"
#include "clx/resources.h"

namespace {

// The update hints of every adjustment.
constexpr uint32_t kAllHints = 32767;

// Pairs a palette with its bit in the components a read file reports as present.
struct Component {
    PaletteKind kind;
    uint32_t bit;
};
// The order in which a loaded file reaches the palettes.
constexpr Component kLoadOrder[] = {
    {PaletteKind::Curves, kProcCurves},          {PaletteKind::ColourBalance, kProcColourBalance},
    {PaletteKind::UnsharpMask, kProcUsm},        {PaletteKind::AdvancedRaw, kProcExposure},
    {PaletteKind::WhiteBalance, kProcWhiteBalance}, {PaletteKind::SizeRes, kProcSizeRes},
};

// The palette of each row, top to bottom.
constexpr PaletteKind kRowPalettes[panel::kRowCount] = {PaletteKind::WhiteBalance, PaletteKind::AdvancedRaw,
                                                      PaletteKind::Curves,       PaletteKind::ColourBalance,
                                                      PaletteKind::UnsharpMask,  PaletteKind::SizeRes};

constexpr COLORREF kLinkColour = 0xFF0000;  // blue

// A palette with no global flag counts as not applied.
bool RowFlag(int32_t row)
{
    const bool* flag = GlobalApplyFlag(kRowPalettes[row]);
    return flag && *flag;
}

}  // namespace

BEGIN_MESSAGE_MAP(CToolImageEnhancements, CToolBase)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_MESSAGE(kHyperLinkClickMessage, OnLinkClicked)
    ON_CONTROL_RANGE(BN_CLICKED, 1201, 1205, OnCheckClicked)
    ON_CONTROL_RANGE(BN_SETFOCUS, 1201, 1206, OnCheckFocus)
    ON_CONTROL_RANGE(BN_KILLFOCUS, 1201, 1206, OnCheckBlur)
END_MESSAGE_MAP()

CToolImageEnhancements::CToolImageEnhancements()
    : CToolBase(PaletteInfoOf(PaletteId::ImageEnhancements).positionSettingId,
                PaletteInfoOf(PaletteId::ImageEnhancements).loadCommandId,
                PaletteInfoOf(PaletteId::ImageEnhancements).helpId)
{
}

// The child controls are built in OnCreate, which window creation triggers.
BOOL CToolImageEnhancements::Create(CWnd* parent)
{
    const PaletteInfo& info = PaletteInfoOf(PaletteId::ImageEnhancements);
    return CreatePalette(info.titleStringId, info.resizable, parent, kPaletteStyle);
}

// The "Applied" caption over the check boxes, then a row per adjustment: its
// link, and right of it its box.
int CToolImageEnhancements::OnCreate(CREATESTRUCT* cs)
{
    // Text widths are measured with the UI font before any control exists, so the link column fits
    // its longest text and the check column fits the caption.
    if (CToolBase::OnCreate(cs) == -1)
        return -1;
    const int margin = shell::LayoutGapLarge();
    const int gap = shell::LayoutGapSmall();
    const int rowHeight = shell::LayoutEditHeight();
    const int rowStep = shell::LayoutLineSpacing();
    // One spare slot stays zero to end the list for GetMaxStringWidth.
    uint32_t texts[panel::kRowCount + 1] = {};
    for (int row = 0; row < panel::kRowCount; ++row)
        texts[row] = panel::RowOf(row).linkText;
    const uint32_t caption[] = {panel::kCaptionString, 0};
    HDC dc = ::GetDC(m_hWnd);
    // The UI font is selected into the window DC only for measuring, and the old object is put
    // back before the DC is released.
    HGDIOBJ previous = ::SelectObject(dc, shell::GetUiFont());
    const int linkWidth = shell::GetMaxStringWidth(dc, texts) + 2;
    const int captionWidth = shell::GetMaxStringWidth(dc, caption) + 2;
    ::SelectObject(dc, previous);
    ::ReleaseDC(m_hWnd, dc);
    // The check column is at least one row high in width, so a box always fits even under a short
    // caption.
    const int checkColumn = std::max(captionWidth, rowHeight);

    const int checkLeft = margin + linkWidth + 2 * gap;
    AddLabel(panel::kCaptionString, CRect(checkLeft, margin, checkLeft + checkColumn, margin + rowHeight),
             0x10000000 | 0x80 | 0x200 | 1);
    // Rows start one line spacing below the caption.
    int y = margin + rowStep;
    HFONT font = shell::GetUiFont();
    for (int row = 0; row < panel::kRowCount; ++row) {
        const panel::RowInfo& info = panel::RowOf(row);
        links_[row].SetColours(kLinkColour, ::GetSysColor(COLOR_BTNFACE));
        if (!links_[row].Create(clx::LoadStr(info.linkText), shell::kChildWindowStyle | SS_NOPREFIX,
                                CRect(margin, y, margin + linkWidth, y + rowHeight), this, info.linkId))
            return -1;
        links_[row].SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // Centres the square box in the check column. For example, a column 60 wide with rowHeight
        // 20 puts the box 20 pixels in.
        const int boxLeft = checkLeft + (checkColumn - rowHeight) / 2;
        const DWORD style = shell::kChildWindowStyle | WS_TABSTOP | BS_AUTOCHECKBOX | BS_NOTIFY;
        if (!checks_[row].Create("", style, CRect(boxLeft, y, boxLeft + rowHeight, y + rowHeight), this,
                                 info.checkId))
            return -1;
        y += rowStep;
    }
    // Size/Resolution always applies.
    checks_[panel::kSizeRes].SetCheck(BST_CHECKED);
    // The size/resolution box stays checked and cannot be clicked, and UpdateControls never
    // enables it.
    checks_[panel::kSizeRes].EnableWindow(FALSE);

    // Client height runs from 0 to the last row's bottom plus the margin. AdjustWindowRectEx turns
    // that into a window size for the palette's styles.
    RECT frame{0, 0, checkLeft + checkColumn + margin, y - rowStep + rowHeight + margin};
    ::AdjustWindowRectEx(&frame, static_cast<DWORD>(GetStyle()), FALSE, static_cast<DWORD>(GetExStyle()));
    SetWindowPos(nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateControls();
    return 0;
}

// count may be kTargetUnread. A record is kept only for exactly one image, so multiple selections
// act without a record.
void CToolImageEnhancements::SetTarget(int32_t count, CImageRecord* record)
{
    targetCount_ = count;
    targetRecord_ = count == 1 ? record : nullptr;
    UpdateControls();
}

void CToolImageEnhancements::UpdateControls()
{
    if (!IsOpen())
        return;
    // Without a single record, kind 0 goes to CheckEnabled.
    const int32_t kind = targetRecord_ ? GetPaletteHost().GetImageKind(*targetRecord_) : 0;
    // Nothing is applied to a picture whose settings could not be read.
    const bool unread = targetCount_ == kTargetUnread;
    // Every row except size/resolution follows its global apply flag, and every box shows
    // unchecked while the target is unread.
    for (int row = 0; row < panel::kSizeRes; ++row) {
        checks_[row].EnableWindow(panel::CheckEnabled(row, targetCount_, targetRecord_ != nullptr, kind));
        checks_[row].SetCheck(!unread && RowFlag(row) ? BST_CHECKED : BST_UNCHECKED);
    }
    checks_[panel::kSizeRes].SetCheck(unread ? BST_UNCHECKED : BST_CHECKED);
}

// Returns true when the target could not be read, after SaveSelectedImageSettings has run; callers
// stop there.
bool CToolImageEnhancements::RefusesUnreadTarget()
{
    if (targetCount_ != kTargetUnread)
        return false;
    // The camera image window names the picture and its settings file.
    SaveSelectedImageSettings();
    return true;
}

// The row's palette comes to the front where it is open, else the main
// frame shows it.
LRESULT CToolImageEnhancements::OnLinkClicked(WPARAM id, LPARAM)
{
    // Ids that match no link are ignored.
    const int32_t row = panel::RowOfLink(static_cast<uint32_t>(id));
    if (row < 0)
        return 0;
    IPaletteHost& host = GetPaletteHost();
    CAdjustmentPalette* palette = host.GetAdjustmentPalette(kRowPalettes[row]);
    if (palette && palette->IsOpen())
        palette->SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    else
        host.ShowPalette(kRowPalettes[row]);
    return 0;
}

void CToolImageEnhancements::OnCheckClicked(UINT id)
{
    const int32_t row = panel::RowOfCheck(id);
    // Clicks on the size/resolution box, and any click while the target is unread, change no flag.
    if (row < 0 || row >= panel::kSizeRes || targetCount_ == kTargetUnread)
        return;
    IPaletteHost& host = GetPaletteHost();
    const PaletteKind kind = kRowPalettes[row];
    const bool checked = checks_[row].GetCheck() == BST_CHECKED;
    PaletteKind otherKind{};
    const bool excludes = ExcludedPalette(kind, &otherKind);
    // When the clicked adjustment excludes another, the partner row is colour balance for the
    // curves row and curves for any other row.
    const int32_t other = excludes ? (row == panel::kCurves ? panel::kColourBalance : panel::kCurves) : -1;
    const bool shows = targetRecord_ && panel::ShowsOnImage(row, *targetRecord_);
    // DecideCheckClick turns the old flag, the new box state, the partner's flag and whether the
    // image shows the adjustment into the new flag, a row to uncheck (negative for none) and
    // whether to redraw.
    const panel::CheckClick click =
        panel::DecideCheckClick(row, RowFlag(row), checked, other >= 0 && RowFlag(other), shows);

    *GlobalApplyFlag(kind) = click.flag;
    // The record stores the flag as 1 or 0, unlike the bool global.
    if (targetRecord_)
        *RecordApplyFlag(kind, *targetRecord_) = click.flag ? 1 : 0;
    // The palette's own apply box is refreshed so that it agrees with the panel.
    if (CAdjustmentPalette* palette = host.GetAdjustmentPalette(kind))
        palette->UpdateEnableCheck();
    // The excluded partner is cleared in all places the clicked one was set: global flag, record,
    // its palette's box and this panel's box.
    if (click.excluded >= 0) {
        *GlobalApplyFlag(otherKind) = false;
        if (targetRecord_)
            *RecordApplyFlag(otherKind, *targetRecord_) = 0;
        if (CAdjustmentPalette* palette = host.GetAdjustmentPalette(otherKind))
            palette->UpdateEnableCheck();
        checks_[click.excluded].SetCheck(BST_UNCHECKED);
    }
    // The view is redrawn only with this row's hint, and only when the decision asks for it.
    if (click.update && targetRecord_ && targetRecord_->view)
        targetRecord_->view->UpdateAdjustments(panel::RowOf(row).hint, false, nullptr);
}

// The union of the row's link and box, in client coordinates and grown by one pixel, so the focus
// frame sits just outside both.
CRect CToolImageEnhancements::RowFrame(int32_t row) const
{
    CRect link = links_[row].GetWindowRect();
    const CRect box = checks_[row].GetWindowRect();
    CRect frame(std::min(link.left, box.left), std::min(link.top, box.top), std::max(link.right, box.right),
                std::max(link.bottom, box.bottom));
    ScreenToClient(&frame);
    frame.InflateRect(1, 1);
    return frame;
}

// Invalidating the row makes OnPaint draw the frame around it.
void CToolImageEnhancements::OnCheckFocus(UINT id)
{
    focusedRow_ = panel::RowOfCheck(id);
    if (focusedRow_ >= 0)
        InvalidateRect(RowFrame(focusedRow_), TRUE);
}

void CToolImageEnhancements::OnCheckBlur(UINT id)
{
    const int32_t row = panel::RowOfCheck(id);
    // The row is cleared before the repaint, so OnPaint draws no frame and the erase removes the
    // old one.
    focusedRow_ = -1;
    if (row >= 0)
        InvalidateRect(RowFrame(row), TRUE);
}

// The labels, then the focus frame around the row whose box has the focus.
void CToolImageEnhancements::OnPaint()
{
    // The base paint runs first. The frame is then drawn over it through a separate window DC.
    CToolBase::OnPaint();
    if (focusedRow_ < 0)
        return;
    HDC dc = ::GetDC(m_hWnd);
    // DrawFocusRect inverts pixels, so the frame is first filled with the face colour to give the
    // inversion a known background.
    const CRect frame = RowFrame(focusedRow_);
    ::FrameRect(dc, &frame, ::GetSysColorBrush(COLOR_BTNFACE));
    ::DrawFocusRect(dc, &frame);
    ::ReleaseDC(m_hWnd, dc);
}

// With no record passed, the file's components go to the palettes. For more than one selected
// image, the selection's settings are then saved.
void CToolImageEnhancements::LoadSettingsFile()
{
    if (RefusesUnreadTarget())
        return;
    CString path;
    if (!AskSettingsFilePath(GetDialogOwner(), true, SettingsFileInfo(SettingsFileKind::ImageAdjustment).loadFilter, &path))
        return;
    // The selected thumbnails took the file: their sidecars keep it.
    if (LoadImageAdjustmentFile(path, nullptr, 0, 0) && targetCount_ > 1)
        SaveSelectedImageSettings();
}

void CToolImageEnhancements::SaveSettingsFile()
{
    // Saving is refused for multiple targets as well as for an unread one.
    if (targetCount_ > 1 || RefusesUnreadTarget())
        return;
    CString path;
    if (AskSettingsFilePath(GetDialogOwner(), false, SettingsFileInfo(SettingsFileKind::ImageAdjustment).saveFilter, &path))
        SaveImageAdjustmentFile(path);
}

// Every outcome is reported to the user. Only message id 0 counts as success.
BOOL CToolImageEnhancements::SaveImageAdjustmentFile(const char* path)
{
    const SettingsFileMessage message = WriteCurrentSettings(path);
    ShowSettingsFileMessage(message);
    return message.id == 0;
}

// Each palette that exists contributes its current settings; components of missing palettes keep
// CQzRecordSettings' defaults. The apply flags come from the globals, and size/resolution has no
// flag.
SettingsFileMessage CToolImageEnhancements::WriteCurrentSettings(const char* path)
{
    IPaletteHost& host = GetPaletteHost();
    CQzRecordSettings settings;
    if (auto* curves = dynamic_cast<CToolCurves*>(host.GetAdjustmentPalette(PaletteKind::Curves)))
        settings.curves = curves->GetSettings();
    if (auto* colour = dynamic_cast<CToolColorAdjust*>(host.GetAdjustmentPalette(PaletteKind::ColourBalance)))
        settings.colourBalance = colour->GetSettings();
    if (auto* usm = dynamic_cast<CToolUnsharpMask*>(host.GetAdjustmentPalette(PaletteKind::UnsharpMask)))
        settings.usm = usm->GetSettings();
    if (auto* sizeRes = dynamic_cast<CToolSizeRes*>(host.GetAdjustmentPalette(PaletteKind::SizeRes)))
        settings.sizeRes = sizeRes->GetSettings();
    if (auto* exposure = dynamic_cast<CToolExposureAdjust*>(host.GetAdjustmentPalette(PaletteKind::AdvancedRaw)))
        settings.exposure = exposure->GetSettings();
    if (auto* wb = dynamic_cast<CToolWBAdjust*>(host.GetAdjustmentPalette(PaletteKind::WhiteBalance)))
        settings.whiteBalance = wb->GetSettings();
    settings.curvesOn = CurvesApplyFlag;
    settings.colourBalanceOn = ColorBalanceApplyFlag;
    settings.usmOn = UnsharpMaskApplyFlag;
    settings.exposureOn = AdvancedRawApplyFlag;
    settings.whiteBalanceOn = WhiteBalanceApplyFlag;
    return ::WriteImageAdjustmentFile(path, settings);
}

// With a record, the file is read straight into that record and no palette is touched.
BOOL CToolImageEnhancements::LoadImageAdjustmentFile(const char* path, CImageRecord* record, int32_t width,
                                                     int32_t height)
{
    if (record)
        return ::LoadImageAdjustmentFile(path, *record, width, height) ? TRUE : FALSE;

    // Temporary objects: a failed read leaves every palette as it was.
    CQzRecordSettings file;
    CQzImageProcSet set;
    file.FillProcSet(set);
    // No noise reduction object is given to the read, and the masks limit it to the image
    // adjustment components.
    set.noiseReduction = nullptr;
    set.componentMask = kImageAdjustmentComponents;
    set.enableMask = kImageAdjustmentEnables;
    const int32_t result = ReadImageAdjustmentFile(path, set, width, height);
    if (result != kSettingsFileOk) {
        ShowSettingsFileMessage(ImageAdjustmentReadMessage(result, path));
        return FALSE;
    }
    file.TakeFromProcSet(set);
    // Only the components whose bits the read set are passed on below.
    const uint32_t present = set.componentsDone;

    IPaletteHost& host = GetPaletteHost();
    // Must follow kLoadOrder entry by entry, because objects[i] is handed to the palette of
    // kLoadOrder[i].
    const IQzState* objects[] = {&file.curves, &file.colourBalance, &file.usm,
                                 &file.exposure, &file.whiteBalance, &file.sizeRes};
    for (size_t i = 0; i < std::size(kLoadOrder); ++i) {
        if (!(present & kLoadOrder[i].bit))
            continue;
        if (CAdjustmentPalette* palette = host.GetAdjustmentPalette(kLoadOrder[i].kind))
            palette->LoadSettings(nullptr, objects[i], true);
    }
    // A component the file lacks counts as off.
    const auto flagOf = [&](uint32_t bit, uint32_t on) { return (present & bit) != 0 && on != 0; };
    // In kLoadOrder's first five kinds, so flags[i] pairs with kLoadOrder[i] below.
    // Size/resolution is sixth and has no flag.
    const bool flags[] = {flagOf(kProcCurves, file.curvesOn), flagOf(kProcColourBalance, file.colourBalanceOn),
                          flagOf(kProcUsm, file.usmOn), flagOf(kProcExposure, file.exposureOn),
                          flagOf(kProcWhiteBalance, file.whiteBalanceOn)};
    if (targetCount_ > 1) {
        CImageRecord* selected = nullptr;
        // Walks the selection until the host reports no record at index n.
        for (int n = 0; host.GetSelectedImageSettings(n, &selected); ++n) {
            selected->curvesOn = flags[0];
            selected->colourBalanceOn = flags[1];
            selected->usmOn = flags[2];
            selected->exposureOn = flags[3];
            selected->whiteBalanceOn = flags[4];
        }
    }
    // Each of the five palettes takes its flag, which also switches off any whose component the
    // file lacked.
    for (size_t i = 0; i < std::size(flags); ++i)
        if (CAdjustmentPalette* palette = host.GetAdjustmentPalette(kLoadOrder[i].kind))
            palette->SetEnabled(flags[i], nullptr);
    // A single target's view is redrawn with every adjustment's hint, since any of them may have
    // changed.
    if (targetRecord_ && targetRecord_->view)
        targetRecord_->view->UpdateAdjustments(kAllHints, false, nullptr);
    return TRUE;
}
