/*
 * A child bar showing a header bitmap, an italic caption and a separator line, optionally with
 * three owner-drawn buttons. The header bitmap stacks two images, one for the collapsed and one
 * for the open state, and clicking the header toggles mode_, which resizes the bar to
 * GetModeHeight, redraws the parent and tells owner_. Scroll, context-menu and command messages go
 * to owner_ when one is set, and during frame layout the visible bar claims its height at the top
 * of the remaining room. OnCreate loads the header before making the font and placing the buttons,
 * since both are sized from the header's height.
 */
#include "app/core/docview/view_section.h"

#include <algorithm>
#include <cstdlib>

#include "app/core/docview/image_display_view.h"
#include "app/core/view_model/frame_layout.h"
#include "clx/app.h"
#include "clx/messages.h"
#include "clx/msgmap.h"

BEGIN_MESSAGE_MAP(CViewSection, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_VSCROLL()
    ON_WM_HSCROLL()
    ON_WM_CONTEXTMENU()
    ON_WM_SIZE()
    ON_WM_DRAWITEM()
    ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
    ON_MESSAGE(WM_SETTEXT, OnSetText)
END_MESSAGE_MAP()

namespace {

// The buttons' ids and their faces up and pressed.
struct ButtonResource {
    // The control id, then the bitmap resources for the face drawn up and pressed.
    UINT id;
    UINT up;
    UINT down;
};
// The order must match the button indexes: PlaceButtons puts index 0 at the previous position, 1
// at next and 2 at delete.
constexpr ButtonResource kButtons[] = {
    {kSectionPreviousId, 132, 134},
    {kSectionNextId, 133, 135},
    {kSectionDeleteId, 156, 155},
};

}  // namespace

BOOL CViewSection::Create(bool withButtons, const char* caption, DWORD style, const RECT& rect, CWnd* parent,
                          UINT id)
{
    // Stored before CreateEx, because OnCreate, which reads it, runs inside that call.
    withButtons_ = withButtons;
    const char* cls = AfxRegisterWndClass(0, ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512) /* IDC_ARROW */));
    // Its scroll bar is a child that the bar's off-screen drawing must not cover.
    return CreateEx(0, cls, caption, style | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect, parent, id);
}

// Half the bitmap's height, since it holds two images one above the other: a 40-pixel bitmap gives
// 20; without the bitmap, 16.
int32_t CViewSection::LoadHeaderHeight()
{
    CBitmap header;
    if (!header.LoadBitmap(kSectionHeaderBitmapId))
        return 16;
    BITMAP info{};
    ::GetObjectA(header.m_hObject, sizeof info, &info);
    return info.bmHeight / 2;
}

int32_t CViewSection::CaptionBandHeight() const
{
    // The header less the separator's rows, never below 1 even when the header is no taller than
    // the separator.
    return std::max(1, headerHeight_ - kSeparatorLines);
}

int32_t CViewSection::CaptionCellHeight() const
{
    // Measured on the screen's DC with the bar's font, or the default GUI font when none was made;
    // the previous font is put back and the DC released.
    HDC screen = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(screen, font_.m_hObject ? font_.m_hObject : ::GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA metrics{};
    ::GetTextMetricsA(screen, &metrics);
    ::SelectObject(screen, old);
    ::ReleaseDC(nullptr, screen);
    return metrics.tmHeight;
}

int CViewSection::OnCreate(CREATESTRUCT* cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    // Two images one above the other: collapsed, then open.
    if (header_.LoadBitmap(kSectionHeaderBitmapId)) {
        BITMAP info{};
        ::GetObjectA(header_.m_hObject, sizeof info, &info);
        headerWidth_ = info.bmWidth;
        headerHeight_ = info.bmHeight / 2;
    }
    // The open height is the height the bar was created with.
    openHeight_ = cs->cy;

    LOGFONTA lf{};
    ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    lf.lfItalic = TRUE;
    lf.lfClipPrecision = 128;
    lf.lfPitchAndFamily = 0x22;
    // Two pixels smaller than the header, whichever sign the height has.
    const int32_t size = std::clamp(headerHeight_ - 2, 1, headerHeight_);
    // The sign of the default font's height is kept, so the request stays a character height or a
    // cell height like the original.
    lf.lfHeight = lf.lfHeight < 0 ? -size : size;
    font_.CreateFontIndirect(&lf);
    // A character height (negative) leaves the cell taller than asked: the
    // caption must fit above the separator, so a font whose measured cell
    // does not is made again with a cell height (positive) that fits.
    for (int32_t cell = CaptionBandHeight(); cell >= 1 && CaptionCellHeight() > CaptionBandHeight(); --cell) {
        font_.DeleteObject();
        lf.lfHeight = cell;
        font_.CreateFontIndirect(&lf);
    }

    // A button that cannot be made fails the whole window's creation.
    if (withButtons_ && !CreateButtons())
        return -1;
    // The current mode is applied now that a window exists, sizing the bar and notifying any
    // owner.
    SetMode(mode_, true);
    return 0;
}

bool CViewSection::CreateButtons()
{
    for (int i = 0; i < kButtonCount; ++i) {
        SectionButton& button = buttons_[i];
        // Both faces must load, or button creation fails.
        if (!button.up.LoadBitmap(kButtons[i].up) || !button.down.LoadBitmap(kButtons[i].down))
            return false;
        BITMAP face{};
        ::GetObjectA(button.up.m_hObject, sizeof face, &face);
        // The button starts at 19 x 16 and is resized to its up face next; its id is the table's,
        // so its clicks reach OnCommand with that id, and it starts hidden until ShowButtons runs.
        button.wnd = ::CreateWindowExA(0, "BUTTON", "", WS_CHILD | BS_OWNERDRAW, 0, 0, 19, 16, m_hWnd,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtons[i].id)),
                                       ::GetModuleHandleA(nullptr), nullptr);
        if (!button.wnd)
            return false;
        ::SetWindowPos(button.wnd, nullptr, 0, 0, face.bmWidth, face.bmHeight,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Placed for the client's width at creation; OnSize places them again when the width changes.
    PlaceButtons(GetClientRect().Width());
    return true;
}

// Delete, Previous and Next from the bar's right end, centred in the header.
void CViewSection::PlaceButtons(int32_t width)
{
    // Without buttons there is nothing to place; the previous button's size is taken as every
    // button's size.
    if (!buttons_[kPrevious].wnd)
        return;
    RECT place{};
    ::GetWindowRect(buttons_[kPrevious].wnd, &place);
    const int32_t buttonWidth = place.right - place.left, buttonHeight = place.bottom - place.top;
    const qz::SectionButtonPlaces x = qz::PlaceSectionButtons(width, buttonWidth);
    // Centred vertically in the header: a 20-pixel header and a 16-pixel button give y = 2.
    const int32_t y = (headerHeight_ - buttonHeight) / 2;
    const int32_t xs[kButtonCount] = {x.previousX, x.nextX, x.deleteX};
    for (int i = 0; i < kButtonCount; ++i)
        ::SetWindowPos(buttons_[i].wnd, nullptr, xs[i], y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The buttons stand in the header only while the bar is collapsed.
void CViewSection::ShowButtons()
{
    // Hidden while open, shown without activation while collapsed.
    for (SectionButton& button : buttons_) {
        if (button.wnd)
            ::ShowWindow(button.wnd, mode_ == kOpen ? SW_HIDE : SW_SHOWNA);
    }
}

void CViewSection::OnSize(UINT, int cx, int)
{
    PlaceButtons(cx);
}

void CViewSection::OnDrawItem(int, DRAWITEMSTRUCT* item)
{
    for (SectionButton& button : buttons_) {
        // Only the button that sent the draw is painted; slots without a window are skipped.
        if (item->hwndItem != button.wnd || !button.wnd)
            continue;
        // A pressed button gets its down face.
        const CBitmap& face = item->itemState & ODS_SELECTED ? button.down : button.up;
        HDC images = ::CreateCompatibleDC(item->hDC);
        HGDIOBJ old = ::SelectObject(images, face.m_hObject);
        ::BitBlt(item->hDC, item->rcItem.left, item->rcItem.top, item->rcItem.right - item->rcItem.left,
                 item->rcItem.bottom - item->rcItem.top, images, 0, 0, SRCCOPY);
        ::SelectObject(images, old);
        ::DeleteDC(images);
    }
}

RECT CViewSection::HeaderRect() const
{
    // One image of the header bitmap, at the client's top-left corner.
    return {0, 0, headerWidth_, headerHeight_};
}

void CViewSection::SetMode(int32_t mode, bool notify)
{
    // Stored even before the window exists; OnCreate applies it then.
    mode_ = mode;
    if (!m_hWnd)
        return;
    HWND parent = ::GetParent(m_hWnd);
    CRect room;
    if (parent)
        ::GetClientRect(parent, &room);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, room.Width(), GetModeHeight(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (parent)
        ::RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    // The owner hears of the change only when asked to notify and when one is set.
    if (notify && owner_)
        owner_->OnSectionModeChanged(this, mode_);
    ShowButtons();
}

void CViewSection::OnLButtonDown(UINT, CPoint point)
{
    const RECT header = HeaderRect();
    // Clicks outside the header do nothing; inside it they flip between open and collapsed.
    if (::PtInRect(&header, point))
        SetMode(mode_ == kOpen ? kCollapsed : kOpen, true);
}

// Off the image, the information palette has no pixel to show.
void CViewSection::OnMouseMove(UINT, CPoint)
{
    // The bar shows no image, so a pointer over it clears the palette.
    GetImageViewHost().ClearInformation();
}

void CViewSection::OnVScroll(UINT code, UINT position, CWindow bar)
{
    // Both directions go to the same owner method; the bar's handle tells them apart.
    if (owner_)
        owner_->OnSectionScroll(this, code, position, bar.m_hWnd);
}

void CViewSection::OnHScroll(UINT code, UINT position, CWindow bar)
{
    if (owner_)
        owner_->OnSectionScroll(this, code, position, bar.m_hWnd);
}

void CViewSection::OnContextMenu(CWindow window, CPoint point)
{
    if (owner_)
        owner_->OnSectionContextMenu(this, window.m_hWnd, point);
}

BOOL CViewSection::OnCommand(WPARAM w, LPARAM l)
{
    const UINT id = LOWORD(w);
    // The three buttons are handled only on a click notification and only when the bar was made
    // with buttons.
    if (owner_ && withButtons_ && HIWORD(w) == BN_CLICKED) {
        switch (id) {
        case kSectionPreviousId: owner_->OnSectionPrevious(this); return TRUE;
        case kSectionNextId: owner_->OnSectionNext(this); return TRUE;
        case kSectionDeleteId: owner_->OnSectionDelete(this); return TRUE;
        default: break;
        }
    }
    // Other commands go to the owner only when their id is in items_, and count as handled only
    // when the owner says so; everything else falls to the default handling.
    if (owner_ && std::find(items_.begin(), items_.end(), id) != items_.end() &&
        owner_->OnSectionCommand(this, id, HIWORD(w), reinterpret_cast<HWND>(l)))
        return TRUE;
    return CWnd::OnCommand(w, l);
}

// The frame's layout: the bar takes its height at the top while it is shown.
LRESULT CViewSection::OnSizeParent(WPARAM, LPARAM l)
{
    auto* params = reinterpret_cast<clx::SizeParentParams*>(l);
    // A hidden bar takes no room.
    if (!(GetStyle() & WS_VISIBLE))
        return 0;
    const int32_t height = GetModeHeight();
    RECT place = params->rect;
    // The bar's height is capped by the room left: with room from 0 to 500 and height 60, it takes
    // 0 to 60, the room then starts at 60 and the total grows by 60; with room ending at 40 it
    // takes only 40.
    place.bottom = std::min<LONG>(place.top + height, params->rect.bottom);
    clx::PlaceInLayout(params, m_hWnd, place);
    params->rect.top = place.bottom;
    params->sizeTotal.cy += place.bottom - place.top;
    return 0;
}

LRESULT CViewSection::OnSetText(WPARAM, LPARAM)
{
    // The default handling stores the text first; the bar is then repainted without erasing, since
    // OnPaint draws the caption.
    const LRESULT result = Default();
    Invalidate(FALSE);
    return result;
}

BOOL CViewSection::OnEraseBkgnd(CDC*)
{
    // Nothing is erased, because OnPaint covers the whole client area itself.
    return TRUE;
}

void CViewSection::OnPaint()
{
    PAINTSTRUCT ps;
    HDC screen = ::BeginPaint(m_hWnd, &ps);
    const CRect client = GetClientRect();
    // Drawn off screen, so that the header never flickers.
    HDC dc = ::CreateCompatibleDC(screen);
    // At least 1 x 1, so a zero-sized client still gets a bitmap to draw into.
    HBITMAP canvas = ::CreateCompatibleBitmap(screen, std::max<int>(1, client.Width()), std::max<int>(1, client.Height()));
    HGDIOBJ oldCanvas = ::SelectObject(dc, canvas);
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_3DFACE));

    const RECT header = HeaderRect();
    // The owner draws first, so the header bitmap, caption and separator then cover whatever it
    // drew in the header.
    if (owner_)
        owner_->DrawSection(this, dc, client, header);
    // The collapsed image is the bitmap's top half and the open image is its bottom half.
    if (header_.m_hObject) {
        HDC images = ::CreateCompatibleDC(screen);
        HGDIOBJ old = ::SelectObject(images, header_.m_hObject);
        ::BitBlt(dc, 0, 0, headerWidth_, headerHeight_, images, 0, mode_ == kOpen ? headerHeight_ : 0, SRCCOPY);
        ::SelectObject(images, old);
        ::DeleteDC(images);
    }
    // Captions longer than 127 characters are cut off.
    char text[128] = {};
    ::GetWindowTextA(m_hWnd, text, sizeof text);
    HGDIOBJ oldFont = ::SelectObject(dc, font_.m_hObject ? font_.m_hObject : ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    // The caption starts 4 pixels right of the header bitmap and stays within the band above the
    // separator.
    RECT textRect = {headerWidth_ + 4, 0, client.right, CaptionBandHeight()};
    ::DrawTextA(dc, text, -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    ::SelectObject(dc, oldFont);

    // The separator under the header: face, shadow, face.
    const int colours[] = {COLOR_3DFACE, COLOR_3DSHADOW, COLOR_3DFACE};
    // The rows run from headerHeight_ - kSeparatorLines up to headerHeight_ - 1, starting at the
    // caption's left edge.
    for (int i = 0; i < kSeparatorLines; ++i) {
        const RECT line = {headerWidth_ + 4, headerHeight_ - kSeparatorLines + i, client.right,
                           headerHeight_ - kSeparatorLines + 1 + i};
        ::FillRect(dc, &line, ::GetSysColorBrush(colours[i]));
    }

    ::BitBlt(screen, 0, 0, client.Width(), client.Height(), dc, 0, 0, SRCCOPY);
    ::SelectObject(dc, oldCanvas);
    ::DeleteObject(canvas);
    ::DeleteDC(dc);
    ::EndPaint(m_hWnd, &ps);
}
