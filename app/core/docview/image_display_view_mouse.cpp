// The image view's mouse tools (zoom, the crop frame's selection, grab
// scrolling), its cursors, the crop frame's outline with its marching ants,
// the colour read-out under the pointer, and the flip, rotate, select-all
// and grid commands.
#include <algorithm>
#include <cmath>

#include "app/core/docview/image_display_view.h"
#include "app/core/engine/develop_engine.h"
#include "app/core/engine/sample_color.h"
#include "app/core/record/image_record.h"
#include "app/core/view_model/mouse_tools.h"
#include "app/core/view_model/zoom.h"
#include "clx/document.h"
#include "clx/frame.h"
#include "clx/resources.h"
#include "filters/VorlatFilterTransform.h"

namespace {

// The setting "DropperSampleSize".
constexpr uint32_t kSettingDropperSampleSize = 1068;
// GetKeyState sets the high bit of its short result while the key is down, so a negative value
// means pressed; it reflects the state as of the current message.
bool KeyDown(int vk)
{
    return ::GetKeyState(vk) < 0;
}

// Rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int32_t Round(double v)
{
    return static_cast<int32_t>(std::lround(v));
}

// Converts the size object's double rectangle to whole units edge by edge; left 10.4 and right
// 99.6 become 10 and 100.
qz::ViewRect ToUnits(const QzDblRect& r)
{
    return {Round(r.left), Round(r.top), Round(r.right), Round(r.bottom)};
}

qz::ViewRect CropUnits(const CImageRecord& record)
{
    return ToUnits(record.sizeRes.GetCropRect());
}

qz::ViewRect ImageUnits(const CImageRecord& record)
{
    return ToUnits(record.sizeRes.GetImageRect());
}

HCURSOR LoadViewCursor(const qz::CursorChoice& choice)
{
    LPCSTR id = MAKEINTRESOURCEA(32512);  // IDC_ARROW
    switch (choice.standard) {
    case qz::StandardCursor::None: {
        // For None, choice.resource names one of the program's own cursors; if it fails to load,
        // the break falls through to the arrow.
        if (HCURSOR own = ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(choice.resource)))
            return own;
        break;
    }
    case qz::StandardCursor::SizeWestEast:
        id = MAKEINTRESOURCEA(32644);
        break;
    case qz::StandardCursor::SizeNorthSouth:
        id = MAKEINTRESOURCEA(32645);
        break;
    case qz::StandardCursor::SizeNorthWestSouthEast:
        id = MAKEINTRESOURCEA(32642);
        break;
    case qz::StandardCursor::SizeNorthEastSouthWest:
        id = MAKEINTRESOURCEA(32643);
        break;
    case qz::StandardCursor::ArrowHourglass:
        id = MAKEINTRESOURCEA(32650);
        break;
    default:
        break;
    }
    // A null instance handle makes LoadCursorA load a system cursor by its predefined id.
    return ::LoadCursorA(nullptr, id);
}

// A 16-bit channel shown on the read-out's 0 to 255 scale.
int32_t ScaleWord(uint16_t v)
{
    // Rounds to nearest without overflow, the largest numerator being 65535*255+32767 = 16744192.
    // 65535 maps to 255, and 32896 gives (8388480+32767)/65535 = 128.
    return (int32_t{v} * 255 + 32767) / 65535;
}

// The three channels of a sample as the read-out shows them; -1 where the
// colour space has no such values.
void SampleValues(const VorlatPixel& pixel, int32_t* out)
{
    for (int32_t i = 0; i < 3; ++i) {
        // Only the two colour-space codes tested here give readable channels: one as bytes taken
        // as they are, the other as 16-bit words scaled to 0 to 255.
        if (pixel.colorSpace == 32)
            out[i] = pixel.bytes[i];
        else if (pixel.colorSpace == 33)
            out[i] = ScaleWord(pixel.words[i]);
        else
            out[i] = -1;
    }
}

}  // namespace

// ---- geometry

POINT CImageDisplayView::ClientToUnits(POINT client) const
{
    // The scroll is added first because it is in view pixels; the sum is then converted back to
    // image units at the record's display scale, or at 1 without a record.
    const CImageRecord* record = GetRecord();
    const double zoom = record ? record->displayScale : 1.0;
    const CPoint scroll = GetScrollPosition();
    return {qz::ViewToUnit(client.x + scroll.x, zoom), qz::ViewToUnit(client.y + scroll.y, zoom)};
}

// The outline of a rectangle of units in client coordinates: at least one
// pixel wide and high, hollow from 3 x 3 on.
HRGN CImageDisplayView::MakeOutlineRegion(const qz::ViewRect& units) const
{
    const CImageRecord* record = GetRecord();
    const double zoom = record ? record->displayScale : 1.0;
    const CPoint scroll = GetScrollPosition();
    // The reverse of ClientToUnits: units are scaled to view pixels and the scroll is subtracted
    // to give client coordinates.
    RECT r = {qz::UnitToView(units.left, zoom) - scroll.x, qz::UnitToView(units.top, zoom) - scroll.y,
              qz::UnitToView(units.right, zoom) - scroll.x, qz::UnitToView(units.bottom, zoom) - scroll.y};
    // A degenerate crop still shows as a line or dot; left = right = 40 gives right 41.
    r.right = std::max(r.right, r.left + 1);
    r.bottom = std::max(r.bottom, r.top + 1);
    HRGN outline = ::CreateRectRgnIndirect(&r);
    // Below 3 pixels an inner rectangle would be empty, so the region stays solid; at 3 x 3 it
    // leaves a one-pixel hole. The caller owns the returned region and must delete it.
    if (r.right - r.left >= 3 && r.bottom - r.top >= 3) {
        HRGN inner = ::CreateRectRgn(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
        ::CombineRgn(outline, outline, inner, RGN_DIFF);
        ::DeleteObject(inner);
    }
    return outline;
}

int32_t CImageDisplayView::HitTestCropFrame(POINT client) const
{
    const CImageRecord* record = GetRecord();
    if (!record)
        return qz::kHitOutsideImage;
    const CPoint scroll = GetScrollPosition();
    // Client points are shifted by the scroll into view pixels; the crop and image are passed in
    // units along with the scale. Without a record every point counts as outside.
    return qz::HitTestCropFrame(client.x + scroll.x, client.y + scroll.y, CropUnits(*record), ImageUnits(*record),
                                record->displayScale);
}

// ---- the crop frame's outline

HBRUSH CImageDisplayView::CropBrush(CropBrushKind kind)
{
    // The bitmap is picked by the brush kind's value, so the kinds must match this table's order.
    // Each brush is created on first use and cached in cropBrushes_; a failed load leaves it empty
    // and is retried on the next call.
    static constexpr UINT kBitmaps[] = {250, 251, 286};
    CBrush& brush = cropBrushes_[kind];
    if (!brush.m_hObject) {
        CBitmap pattern;
        if (pattern.LoadBitmap(kBitmaps[kind]))
            brush.CreatePatternBrush(static_cast<HBITMAP>(pattern.m_hObject));
    }
    if (brush.m_hObject)
        return brush;
    // Without the program's bitmaps: XOR with white inverts, copying black shows.
    return static_cast<HBRUSH>(::GetStockObject(kind == kBrushAnimation ? BLACK_BRUSH : WHITE_BRUSH));
}

// With limit given, the outline is cut to that rectangle so a tile's paint touches only its own
// area.
void CImageDisplayView::DrawOutline(HDC dc, const qz::ViewRect& units, CropBrushKind kind, const RECT* limit)
{
    HRGN outline = MakeOutlineRegion(units);
    if (limit) {
        HRGN within = ::CreateRectRgnIndirect(limit);
        ::CombineRgn(outline, outline, within, RGN_AND);
        ::DeleteObject(within);
    }
    const CPoint scroll = GetScrollPosition();
    // Saving the DC keeps the clip region, brush origin and selected brush from leaking into the
    // caller's drawing; RestoreDC undoes all three.
    const int saved = ::SaveDC(dc);
    ::SelectClipRgn(dc, outline);
    ::SetBrushOrgEx(dc, qz::CropBrushOriginX(antsPhase_, scroll.x), qz::CropBrushOriginY(scroll.y), nullptr);
    ::SelectObject(dc, CropBrush(kind));
    RECT box{};
    ::GetRgnBox(outline, &box);
    ::PatBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top,
             kind == kBrushAnimation ? PATCOPY : PATINVERT);
    ::RestoreDC(dc, saved);
    ::DeleteObject(outline);
}

void CImageDisplayView::DrawOutlineNow(const qz::ViewRect& units, CropBrushKind kind)
{
    // Draws on the window's DC outside WM_PAINT, so the outline appears at once.
    HDC dc = ::GetDC(m_hWnd);
    DrawOutline(dc, units, kind, nullptr);
    ::ReleaseDC(m_hWnd, dc);
}

// An outline drawn in XOR goes by drawing it again; one that the animation
// copied over the image can only be painted again.
void CImageDisplayView::EraseCropFrame()
{
    if (!frameShown_ || !m_hWnd)
        return;
    // frameCopied_ tells which of the two ways the shown outline was drawn.
    if (frameCopied_) {
        HRGN outline = MakeOutlineRegion(shownFrame_);
        ::InvalidateRgn(m_hWnd, outline, FALSE);
        ::DeleteObject(outline);
    } else {
        DrawOutlineNow(shownFrame_, kBrushPaint);
    }
    // Cleared in both branches so a second call does nothing; a copied outline disappears when the
    // invalidated area is painted.
    frameShown_ = false;
}

// showWhole keeps an outline when the crop equals the whole image; zoomBand draws zoomBand_
// instead of the crop, even when empty or whole.
void CImageDisplayView::UpdateCropFrame(bool showWhole, bool zoomBand)
{
    if (!m_hWnd)
        return;
    // The XOR outline already shown must go first, or it would be left behind or doubled.
    EraseCropFrame();
    const CImageRecord* record = GetRecord();
    if (!record)
        return;
    const qz::ViewRect rect = zoomBand ? zoomBand_ : CropUnits(*record);
    // A size object that does not know the image yet has an empty crop.
    const bool empty = rect.right <= rect.left || rect.bottom <= rect.top;
    // Returning here leaves frameShown_ false as EraseCropFrame set it, so nothing is outlined.
    if (!zoomBand && (empty || (!showWhole && rect == ImageUnits(*record))))
        return;
    shownFrame_ = rect;
    frameShown_ = true;
    frameCopied_ = false;
    DrawOutlineNow(rect, kBrushPaint);
}

// Lets the next paint redraw the area from the image instead of drawing now; with makeCurrent the
// frame is recorded as shown, so DrawCropFrameInTile draws it during that paint.
void CImageDisplayView::InvalidateCropFrame(const qz::ViewRect& units, bool makeCurrent)
{
    if (m_hWnd) {
        HRGN outline = MakeOutlineRegion(units);
        ::InvalidateRgn(m_hWnd, outline, FALSE);
        ::DeleteObject(outline);
    }
    if (makeCurrent) {
        // The paint draws it in XOR over the image it puts back.
        shownFrame_ = units;
        frameShown_ = true;
        frameCopied_ = false;
    }
}

void CImageDisplayView::DrawCropFrameInTile(CDC& dc, const RECT& drawn)
{
    // The outline is clipped to the painted rectangle, so parts outside it are not inverted a
    // second time.
    if (frameShown_ && !::IsRectEmpty(&drawn))
        DrawOutline(dc.m_hDC, shownFrame_, kBrushPaint, &drawn);
}

void CImageDisplayView::AnimateCropFrame()
{
    // Skips the tick while any paint is pending, so the outline is never drawn over an area about
    // to be repainted.
    if (!frameShown_ || !GetRecord() || needsPainting_ || ::GetUpdateRect(m_hWnd, nullptr, FALSE))
        return;
    if (dragging_) {
        // In XOR, so that the next move can take it away again.
        EraseCropFrame();
        // The phase cycles through 0 to 7; 7 becomes 0.
        antsPhase_ = (antsPhase_ + 1) % 8;
        // EraseCropFrame cleared frameShown_, so it is set again for the redrawn outline.
        frameShown_ = true;
        frameCopied_ = false;
        DrawOutlineNow(shownFrame_, kBrushDragging);
    } else {
        antsPhase_ = (antsPhase_ + 1) % 8;
        // A copied outline cannot be taken away by XOR, so EraseCropFrame will invalidate its area
        // instead.
        frameCopied_ = true;
        DrawOutlineNow(shownFrame_, kBrushAnimation);
    }
}

// ---- cursors

void CImageDisplayView::UpdateCursor(POINT client, bool ctrl, bool shift, bool alt)
{
    const CImageRecord* record = GetRecord();
    qz::CursorSituation s;
    s.viewActive = active_;
    s.hasRecord = record != nullptr;
    // During a drag the tool chosen at the press is kept, so a modifier key changed mid-drag does
    // not switch the cursor.
    s.tool = dragging_ ? dragTool_ : qz::GetEffectiveTool(GetImageViewHost().GetCursorMode(), ctrl, shift, alt);
    s.ctrl = ctrl;
    s.hitCode = HitTestCropFrame(client);
    s.insideImage = s.hitCode != qz::kHitOutsideImage;
    s.zoomStep = record ? record->zoomStep : 0;
    s.dragging = dragging_;
    s.dragMode = dragMode_;
    s.paintPending = m_hWnd && ::GetUpdateRect(m_hWnd, nullptr, FALSE);
    // An inactive view forgets its tool; OnLButtonDown takes kNoTool to mean the click that
    // activates the view.
    rememberedTool_ = active_ ? s.tool : kNoTool;
    ::SetCursor(LoadViewCursor(qz::ChooseViewCursor(s)));
}

// The pointer's position and the keys' state; a key that is just changing
// is taken from its message.
void CImageDisplayView::RefreshCursor(UINT changedKey, bool down)
{
    POINT at{};
    // Returns when the pointer is outside the client area, leaving the cursor to the window under
    // it.
    if (!m_hWnd || !::GetCursorPos(&at))
        return;
    ::ScreenToClient(m_hWnd, &at);
    const CRect client = GetClientRect();
    if (!::PtInRect(&client, at))
        return;
    // For the key whose message is being handled, the message's own down flag is used rather than
    // GetKeyState.
    const auto state = [&](UINT vk) { return changedKey == vk ? down : KeyDown(static_cast<int>(vk)); };
    UpdateCursor(at, state(VK_CONTROL), state(VK_SHIFT), state(VK_MENU));
}

void CImageDisplayView::RefreshCursorAfterPaint()
{
    POINT at{};
    // Refreshes only when the pointer is over this window itself, not over another window covering
    // it.
    if (::GetCursorPos(&at) && ::WindowFromPoint(at) == m_hWnd)
        RefreshCursor();
}

BOOL CImageDisplayView::OnSetCursor(CWindow wnd, UINT hitTest, UINT message)
{
    if (wnd.m_hWnd == m_hWnd && hitTest == HTCLIENT) {
        RefreshCursor();
        // Returning TRUE stops the default handling from resetting the cursor.
        return TRUE;
    }
    return CScrollView::OnSetCursor(wnd, hitTest, message);
}

void CImageDisplayView::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    // Control and Shift come as ordinary key messages; Alt comes as a system key and is handled in
    // OnSysKeyDown and OnSysKeyUp.
    if (key == VK_CONTROL || key == VK_SHIFT)
        RefreshCursor(key, true);
    CScrollView::OnKeyDown(key, repeat, flags);
}

void CImageDisplayView::OnKeyUp(UINT key, UINT repeat, UINT flags)
{
    if (key == VK_CONTROL || key == VK_SHIFT)
        RefreshCursor(key, false);
    CScrollView::OnKeyUp(key, repeat, flags);
}

void CImageDisplayView::OnSysKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key == VK_MENU)
        RefreshCursor(key, true);
    CScrollView::OnSysKeyDown(key, repeat, flags);
}

void CImageDisplayView::OnSysKeyUp(UINT key, UINT repeat, UINT flags)
{
    if (key == VK_MENU)
        RefreshCursor(key, false);
    CScrollView::OnSysKeyUp(key, repeat, flags);
}

// ---- the mouse

bool CImageDisplayView::IsActiveChild() const
{
    CFrameWnd* frame = GetParentFrame();
    // A frame that is not a child window is not an MDI child, so the view counts as active.
    if (!frame || !(frame->GetStyle() & WS_CHILD))
        return true;
    HWND mdiClient = ::GetParent(frame->m_hWnd);
    // The frame's parent is the MDI client, which reports its active child.
    return reinterpret_cast<HWND>(::SendMessageA(mdiClient, WM_MDIGETACTIVE, 0, 0)) == frame->m_hWnd;
}

// The zoom step and scale are the record's from here; the image point
// (units) comes to the client centre.
void CImageDisplayView::ZoomAround(int32_t step, double scale, POINT units, bool fitDocument)
{
    // Needs a record; each caller checks for one first. The cursor is refreshed because the zoom
    // step feeds the cursor choice.
    CImageRecord* record = GetRecord();
    record->zoomStep = step;
    record->displayScale = scale;
    SetZoom(scale);
    RefreshCursor();
    // Only with fitDocument set and fit-to-window on are all the document's views told to update,
    // with hint 2.
    if (fitDocument && ShouldFitToWindow()) {
        if (CDocument* doc = GetDocument())
            doc->UpdateAllViews(nullptr, 2);
    }
    // The unit point is converted at the new scale so it lands at the centre after zooming.
    CenterOn(CPoint(qz::UnitToView(units.x, scale), qz::UnitToView(units.y, scale)));
}

void CImageDisplayView::OnLButtonDown(UINT flags, CPoint point)
{
    CImageRecord* record = GetRecord();
    if (!record || !IsActiveChild())
        return;
    const bool ctrl = (flags & MK_CONTROL) != 0;
    const int32_t tool = qz::GetEffectiveTool(GetImageViewHost().GetCursorMode(), ctrl, (flags & MK_SHIFT) != 0,
                                              KeyDown(VK_MENU));
    // The click that brought the view forward only picks the tool.
    if (rememberedTool_ == kNoTool) {
        // Only the next click acts with the tool.
        rememberedTool_ = tool;
        return;
    }
    const int32_t hit = HitTestCropFrame(point);
    dragTool_ = tool;
    zoomDrag_ = false;
    pressClient_ = point;
    pressUnits_ = ClientToUnits(point);
    switch (tool) {
    // A press outside the image does nothing. A plain press starts a band drag when zooming in is
    // possible; Ctrl zooms out one step at once around the pressed point.
    case qz::kToolZoom:
        if (hit == qz::kHitOutsideImage)
            break;
        if (!ctrl && qz::CanZoomIn(record->zoomStep)) {
            SetCapture();
            dragging_ = true;
            zoomDrag_ = true;
            bandKept_ = false;
            zoomBand_ = {};
        } else if (ctrl && qz::CanZoomOut(record->zoomStep)) {
            // False is passed when zooming out here; OnLButtonUp passes true when zooming in.
            const int32_t step = qz::FindZoomStep(record->displayScale, false);
            ZoomAround(step, qz::GetZoomStepScale(step), pressUnits_, true);
        }
        break;
    case qz::kToolSelect:
        SetCapture();
        dragging_ = true;
        // The crop at the press is kept so each move computes the frame from it and the press
        // point, not from the last move.
        pressRect_ = CropUnits(*record);
        dragMode_ = qz::GetDragMode(hit);
        // A move keeps the outline shown; other modes take it away before resizing.
        if (dragMode_ != qz::kDragMove)
            EraseCropFrame();
        record->sizeRes.RememberCrop();
        break;
    case qz::kToolGrab:
        if (hit == qz::kHitOutsideImage)
            break;
        SetCapture();
        dragging_ = true;
        // The scroll at the press is the base for the whole grab, so the image follows the
        // pointer's total offset.
        pressScroll_ = GetScrollPosition();
        UpdateCursor(point, ctrl, (flags & MK_SHIFT) != 0, KeyDown(VK_MENU));
        break;
    default:
        break;
    }
}

// A line towards a pointer that left the client area, in each direction it left.
void CImageDisplayView::ScrollTowards(POINT point)
{
    CImageRecord* record = GetRecord();
    const CRect client = GetClientRect();
    // One line per call in each direction the pointer left; a pointer left of and below the client
    // area gives dx = -line width and dy = +line height.
    const int32_t dx = point.x < client.left ? -m_lineDev.cx : point.x >= client.right ? m_lineDev.cx : 0;
    const int32_t dy = point.y < client.top ? -m_lineDev.cy : point.y >= client.bottom ? m_lineDev.cy : 0;
    if (dx == 0 && dy == 0)
        return;
    IImageViewHost& host = GetImageViewHost();
    host.SetSynchronousPainting(1);
    const CPoint scroll = GetScrollPosition();
    const CSize total = GetTotalSize();
    // ClampScroll keeps the position within the scrollable range for the total and client sizes.
    const CPoint to(qz::ClampScroll(scroll.x + dx, total.cx, client.Width()),
                    qz::ClampScroll(scroll.y + dy, total.cy, client.Height()));
    // The new position is stored in the record as well as applied to the view.
    record->scrollX = to.x;
    record->scrollY = to.y;
    ScrollToPosition(to);
    host.RefreshNavigatorFrame();
}

void CImageDisplayView::DragTo(POINT point)
{
    CImageRecord* record = GetRecord();
    if (!record)
        return;
    IImageViewHost& host = GetImageViewHost();
    if (dragTool_ == qz::kToolGrab) {
        const CRect client = GetClientRect();
        const CSize total = GetTotalSize();
        // Dragging right moves the image right, so the scroll falls by the pointer's offset:
        // pressed at x 100 with scroll 300, a pointer at 140 gives 260 before clamping.
        const CPoint to(qz::ClampScroll(pressScroll_.x - (point.x - pressClient_.x), total.cx, client.Width()),
                        qz::ClampScroll(pressScroll_.y - (point.y - pressClient_.y), total.cy, client.Height()));
        record->scrollX = to.x;
        record->scrollY = to.y;
        host.SetSynchronousPainting(1);
        ScrollToPosition(to);
        host.RefreshNavigatorFrame();
        return;
    }
    // Scrolls first, so the unit position below is read at the new scroll.
    ScrollTowards(point);
    const POINT units = ClientToUnits(point);
    const qz::ViewRect image = ImageUnits(*record);
    if (zoomDrag_) {
        // The band is kept inside the image and ordered so left <= right and top <= bottom
        // whichever way the pointer moves from the press.
        const auto limitX = [&](int32_t v) { return std::clamp(v, image.left, image.right); };
        const auto limitY = [&](int32_t v) { return std::clamp(v, image.top, image.bottom); };
        zoomBand_ = {limitX(std::min(pressUnits_.x, units.x)), limitY(std::min(pressUnits_.y, units.y)),
                     limitX(std::max(pressUnits_.x, units.x)), limitY(std::max(pressUnits_.y, units.y))};
        UpdateCropFrame(false, true);
        return;
    }
    if (dragTool_ != qz::kToolSelect)
        return;
    const qz::ViewRect rect =
        qz::DragCropRect(dragMode_, pressRect_, pressUnits_.x, pressUnits_.y, units.x, units.y, image);
    record->sizeRes.PlaceCrop(rect.left, rect.top, rect.right, rect.bottom,
                              static_cast<uint32_t>(qz::GetCropEdgeCode(dragMode_)));
    UpdateCropFrame(false, false);
    const bool moving = dragMode_ == qz::kDragMove;
    // Resizing refreshes the size fields and then updates adjustments only when the size palette
    // is closed; moving always updates them.
    if (!moving)
        host.RefreshSizeFields();
    if (moving || !host.IsSizePaletteOpen())
        UpdateAdjustments(kHintSizeRes);
}

void CImageDisplayView::OnMouseMove(UINT flags, CPoint point)
{
    const bool ctrl = (flags & MK_CONTROL) != 0, shift = (flags & MK_SHIFT) != 0;
    // The drag runs first so the cursor and colour read-out use the scroll and frame after this
    // move.
    if (dragging_)
        DragTo(point);
    UpdateCursor(point, ctrl, shift, KeyDown(VK_MENU));
    SampleColorAt(point);
}

// Ends a drag however the capture went: a band too small to be one is a
// click; a crop frame too small to be one gives the whole image back.
void CImageDisplayView::EndDrag()
{
    if (!dragging_)
        return;
    // Cleared first, so the second call that follows a capture release returns at once.
    dragging_ = false;
    CImageRecord* record = GetRecord();
    if (record && zoomDrag_) {
        const double zoom = record->displayScale;
        // A band never touched equals the empty rectangle and is not kept; otherwise its size is
        // judged in view pixels, so the same band counts as larger at a higher zoom.
        bandKept_ = zoomBand_ != qz::ViewRect{} &&
                    !qz::IsBandTooSmall(qz::UnitToView(zoomBand_.right, zoom) - qz::UnitToView(zoomBand_.left, zoom),
                                        qz::UnitToView(zoomBand_.bottom, zoom) - qz::UnitToView(zoomBand_.top, zoom));
    } else if (record && dragTool_ == qz::kToolSelect) {
        const qz::ViewRect crop = CropUnits(*record);
        const double zoom = record->displayScale;
        if (qz::IsBandTooSmall(qz::UnitToView(crop.right, zoom) - qz::UnitToView(crop.left, zoom),
                               qz::UnitToView(crop.bottom, zoom) - qz::UnitToView(crop.top, zoom)))
            record->sizeRes.SetCropRect(record->sizeRes.GetImageRect());
    }
    // With both flags false, this takes away the band's outline and shows the crop's instead.
    UpdateCropFrame(false, false);
    GetImageViewHost().RefreshSizeFields();
}

void CImageDisplayView::OnCaptureChanged(CWindow)
{
    // Losing capture ends the drag as a release would, but only OnLButtonUp goes on to zoom.
    EndDrag();
}

void CImageDisplayView::OnLButtonUp(UINT, CPoint point)
{
    // A drag whose capture was taken away has ended already.
    if (!dragging_) {
        zoomDrag_ = false;
        return;
    }
    // Releasing capture calls OnCaptureChanged and so EndDrag; the EndDrag below then returns at
    // once.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    EndDrag();
    CImageRecord* record = GetRecord();
    if (record && dragTool_ == qz::kToolZoom && zoomDrag_) {
        if (bandKept_) {
            const CRect client = GetClientRect();
            // A kept band is zoomed to fit the client area and centred; a band 100..300 by 50..150
            // centres on (200, 100).
            const qz::ZoomChoice choice = qz::ZoomForBand(zoomBand_.right - zoomBand_.left,
                                                          zoomBand_.bottom - zoomBand_.top, client.Width(),
                                                          client.Height());
            const POINT centre = {(zoomBand_.left + zoomBand_.right) / 2, (zoomBand_.top + zoomBand_.bottom) / 2};
            ZoomAround(choice.step, choice.scale, centre, false);
        } else {
            // A click without a kept band zooms in one step around the clicked point.
            const int32_t step = qz::FindZoomStep(record->displayScale, true);
            ZoomAround(step, qz::GetZoomStepScale(step), ClientToUnits(point), true);
        }
    }
    zoomDrag_ = false;
    zoomBand_ = {};
}

void CImageDisplayView::OnLButtonDblClk(UINT flags, CPoint point)
{
    CImageRecord* record = GetRecord();
    const int32_t tool = qz::GetEffectiveTool(GetImageViewHost().GetCursorMode(), (flags & MK_CONTROL) != 0,
                                              (flags & MK_SHIFT) != 0, KeyDown(VK_MENU));
    // With any tool but select, the double-click acts as another press.
    if (tool != qz::kToolSelect) {
        OnLButtonDown(flags, point);
        return;
    }
    if (!record || !IsActiveChild())
        return;
    const CPoint scroll = GetScrollPosition();
    const CSize total = GetTotalSize();
    const int32_t x = point.x + scroll.x, y = point.y + scroll.y;
    // Only a point within the scrolled image area resets the crop.
    if (x < 0 || y < 0 || x >= total.cx || y >= total.cy)
        return;
    IImageViewHost& host = GetImageViewHost();
    // Gives the whole image back as OnSelectEntireImage does, but the old outline goes by
    // repainting its area.
    record->sizeRes.SetCropRect(record->sizeRes.GetImageRect());
    host.RefreshSizeFields();
    if (!host.IsSizePaletteOpen())
        UpdateAdjustments(kHintSizeRes);
    if (frameShown_)
        InvalidateCropFrame(shownFrame_, false);
    frameShown_ = false;
    RefreshCursor();
}

// ---- the colour under the pointer

void CImageDisplayView::SampleColorAt(POINT client)
{
    IImageViewHost& host = GetImageViewHost();
    CImageRecord* record = GetRecord();
    IVorlatFilterChain* chain = chain_->GetChain();
    if (!record || !chain || !chain_->IsChainReady() || HitTestCropFrame(client) == qz::kHitOutsideImage) {
        host.ClearInformation();
        return;
    }
    const CPoint scroll = GetScrollPosition();
    // The dropper size setting defaults to 0 and is turned into a sample side by the view model.
    const int32_t side = qz::GetDropperSampleSide(host.GetIntSetting(kSettingDropperSampleSize, 0));
    const CDevelopParams params(*record);
    VorlatPixel color{};
    VorlatPixel curved{};
    int32_t curvesApplied = 0;
    if (!SampleImageColor(client.x + scroll.x, client.y + scroll.y, &color, side, chain, informationMode_, &params,
                          &curved, &curvesApplied)) {
        host.ClearInformation();
        return;
    }
    // values[0..2] hold the sampled colour and values[3..5] the colour after curves, -1 where a
    // value is not available.
    int32_t values[6];
    SampleValues(color, values);
    if (curvesApplied) {
        SampleValues(curved, values + 3);
    } else {
        std::fill(values + 3, values + 6, -1);
    }
    const POINT units = ClientToUnits(client);
    // The unit coordinates are halved by integer division, so unit 101 shows as 50.
    host.ShowInformation(units.x / 2, units.y / 2, values);
}

bool CImageDisplayView::SampleDevelopedColor(POINT client, int32_t stage, VorlatPixel* result)
{
    CImageRecord* record = GetRecord();
    IVorlatFilterChain* chain = chain_->GetChain();
    // Same guards as SampleColorAt, but the stage is the caller's, not informationMode_, and only
    // the first colour is returned.
    if (!record || !chain || !chain_->IsChainReady() || HitTestCropFrame(client) == qz::kHitOutsideImage)
        return false;
    const CPoint scroll = GetScrollPosition();
    const int32_t side = qz::GetDropperSampleSide(GetImageViewHost().GetIntSetting(kSettingDropperSampleSize, 0));
    const CDevelopParams params(*record);
    VorlatPixel color{};
    VorlatPixel curved{};
    int32_t curvesApplied = 0;
    if (!SampleImageColor(client.x + scroll.x, client.y + scroll.y, &color, side, chain, stage, &params, &curved,
                          &curvesApplied))
        return false;
    *result = color;
    return true;
}

// ---- commands

void CImageDisplayView::OnContextMenu(CWindow, CPoint point)
{
    // The popup is taken from the main window's menu bar; without one no menu appears.
    HWND main = GetImageViewHost().GetMainWindow();
    HMENU bar = main ? ::GetMenu(main) : nullptr;
    if (!bar)
        return;
    // From the keyboard the menu comes up at the pointer all the same.
    if (point.x == -1 && point.y == -1)
        ::GetCursorPos(&point);
    for (int i = 0; i < ::GetMenuItemCount(bar); ++i) {
        HMENU sub = ::GetSubMenu(bar, i);
        // The submenu whose first item is the open-in-editor command is the one used; if none
        // matches, nothing appears. Its commands go to the main window.
        if (sub && ::GetMenuItemID(sub, 0) == kCmdOpenInEditor) {
            ::TrackPopupMenu(sub, TPM_RIGHTBUTTON, point.x, point.y, 0, main, nullptr);
            return;
        }
    }
}

void CImageDisplayView::OnFlipRotate(UINT id)
{
    qz::TransformStep step{};
    if (!qz::GetTransformStep(id, &step))
        return;
    // The step is applied through a lambda so the same code turns the open image and each selected
    // thumbnail.
    const auto turn = [&step](CImageRecord& record) {
        bool flip = record.flip != 0;
        double rotation = record.rotation;
        CVorlatFilterTransform::DoStateTransform(&flip, &rotation, step.flip, step.degrees, true);
        record.flip = flip ? 1 : 0;
        // Normalises to 0..359; -90 gives ((-90 % 360) + 360) % 360 = 270, and 450 gives 90.
        record.rotation = ((static_cast<int32_t>(std::lround(rotation)) % 360) + 360) % 360;
    };
    CImageRecord* record = GetRecord();
    if (!record) {
        // Several thumbnails of the camera image window.
        GetImageViewHost().TurnSelectedThumbnails(turn);
        return;
    }
    turn(*record);
    UpdateAdjustments(kHintRotation);
    // After a horizontal flip a nonzero scroll is mirrored across the total width; at scroll 0
    // nothing changes.
    if (id == qz::kCmdFlipHorizontal && record->scrollX > 0) {
        const CRect client = GetClientRect();
        record->scrollX = qz::MirrorScrollX(record->scrollX, GetTotalSize().cx, client.Width());
        ScrollToPosition(CPoint(record->scrollX, GetScrollPosition().y));
    }
}

void CImageDisplayView::OnUpdateFlipRotate(CCmdUI* cmdUI)
{
    // Without a record the command is enabled only when more than one thumbnail is selected.
    cmdUI->Enable(GetRecord() != nullptr || GetImageViewHost().GetSelectedThumbnailCount() > 1);
}

void CImageDisplayView::OnSelectEntireImage()
{
    CImageRecord* record = GetRecord();
    if (!record)
        return;
    record->sizeRes.SetCropRect(record->sizeRes.GetImageRect());
    GetImageViewHost().RefreshSizeFields();
    // Takes the old outline away; a crop equal to the whole image gets none, since showWhole is
    // false.
    UpdateCropFrame(false, false);
}

void CImageDisplayView::OnToggleGrid()
{
    CImageRecord* record = GetRecord();
    if (!record)
        return;
    record->gridOn = record->gridOn ? 0 : 1;
    // Rebuilds the pipeline with the grid hint so the view shows the new state.
    BuildPipeline(kHintGrid, 0.0);
}

void CImageDisplayView::OnUpdateToggleGrid(CCmdUI* cmdUI)
{
    const CImageRecord* record = GetRecord();
    cmdUI->Enable(record != nullptr);
    cmdUI->SetCheck(record && record->gridOn ? 1 : 0);
}
