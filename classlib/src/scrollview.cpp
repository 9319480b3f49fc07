/*
 * Keeps a view's scroll bars in step with a content size and scrolls the window's pixels whenever
 * the position changes. SetScrollSizes stores the sizes and, once the window exists, calls
 * UpdateBars; OnSize calls it again after each resize. UpdateBars decides which bars are needed
 * and sets their range, page and position. Scroll messages go through ScrollTarget for a clamped
 * target, then ScrollToDevicePosition, which moves the window by the change the bars report. The
 * bars alone hold the position, and OnPrepareDC reads it back to shift the drawing origin.
 */
#include "clx/scrollview.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CScrollView, CView)

BEGIN_MESSAGE_MAP(CScrollView, CView)
  ON_WM_SIZE()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
END_MESSAGE_MAP()

const SIZE CScrollView::sizeDefault = {0, 0};

namespace {
SCROLLINFO Info(UINT mask) {
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = mask;
  return si;
}
}  // namespace

// A zero page becomes a tenth of the total, and a zero line a tenth of the page. A total of 1000
// by 500 with zero page and line gives pages of 100 by 50 and lines of 10 by 5. The map mode is
// stored, but the device sizes are the absolute values of the given total.
void CScrollView::SetScrollSizes(int mapMode, SIZE total, const SIZE& page, const SIZE& line) {
  m_nMapMode = mapMode;
  m_totalLog = total;
  m_totalDev = CSize(std::abs(total.cx), std::abs(total.cy));  // MM_TEXT: one unit, one pixel
  m_pageDev = page;
  m_lineDev = line;
  if (m_pageDev.cx == 0) m_pageDev.cx = m_totalDev.cx / 10;
  if (m_pageDev.cy == 0) m_pageDev.cy = m_totalDev.cy / 10;
  if (m_lineDev.cx == 0) m_lineDev.cx = m_pageDev.cx / 10;
  if (m_lineDev.cy == 0) m_lineDev.cy = m_pageDev.cy / 10;
  // Before the window is made, only the sizes are stored and the bars are left to a later OnSize.
  if (m_hWnd) UpdateBars();
}

// A bar whose info cannot be read counts as position 0.
CPoint CScrollView::GetDeviceScrollPosition() const {
  SCROLLINFO h = Info(SIF_POS), v = Info(SIF_POS);
  CPoint pos;
  if (::GetScrollInfo(m_hWnd, SB_HORZ, &h)) pos.x = h.nPos;
  if (::GetScrollInfo(m_hWnd, SB_VERT, &v)) pos.y = v.nPos;
  return pos;
}

void CScrollView::UpdateBars() {
  // The room the window would have without bars decides which bars it needs.
  CRect client = GetClientRect();
  DWORD style = GetStyle();
  int barWidth = ::GetSystemMetrics(SM_CXVSCROLL), barHeight = ::GetSystemMetrics(SM_CYHSCROLL);
  // The client size plus any bar now shown gives the area the view would have with no bars at all.
  CSize room(client.Width() + (style & WS_VSCROLL ? barWidth : 0), client.Height() + (style & WS_HSCROLL ? barHeight : 0));
  bool needH = m_totalDev.cx > room.cx, needV = m_totalDev.cy > room.cy;
  // A horizontal bar takes height, which can make a vertical bar needed too. With room 300 high, a
  // total 290 high and a bar height of 17, the horizontal bar forces the vertical one because 290
  // > 283.
  if (needH && !needV) needV = m_totalDev.cy > room.cy - barHeight;
  // This is the same check the other way round: a vertical bar takes width from the horizontal
  // fit.
  if (needV && !needH) needH = m_totalDev.cx > room.cx - barWidth;
  CSize view(room.cx - (needV ? barWidth : 0), room.cy - (needH ? barHeight : 0));
  CPoint pos = GetDeviceScrollPosition();
  // This is the largest position that keeps the view filled, and 0 when the content fits.
  CPoint limit(std::max(0L, m_totalDev.cx - view.cx), std::max(0L, m_totalDev.cy - view.cy));
  // A position beyond the new range, as after enlarging the window, is pulled back, and without a
  // bar it is 0.
  pos.x = std::clamp(pos.x, 0L, needH ? limit.x : 0L);
  pos.y = std::clamp(pos.y, 0L, needV ? limit.y : 0L);
  // The position is read before the bars are set, so the window is scrolled below by exactly what
  // the new settings change.
  CPoint old = GetDeviceScrollPosition();
  for (int bar : {SB_HORZ, SB_VERT}) {
    bool need = bar == SB_HORZ ? needH : needV;
    SCROLLINFO si = Info(SIF_RANGE | SIF_PAGE | SIF_POS);
    si.nMin = 0;
    // nMax is inclusive, so a total of 1000 gives 0..999. An unneeded bar gets an empty range and
    // page 0, so the system has nothing to scroll there.
    si.nMax = need ? (bar == SB_HORZ ? m_totalDev.cx : m_totalDev.cy) - 1 : 0;
    si.nPage = need ? static_cast<UINT>(bar == SB_HORZ ? view.cx : view.cy) : 0;
    si.nPos = bar == SB_HORZ ? pos.x : pos.y;
    // A bar that already shows this is left alone: setting it redraws it,
    // and a resize or a new total brings several updates in a row.
    SCROLLINFO now = Info(SIF_RANGE | SIF_PAGE | SIF_POS);
    // Showing or hiding a bar counts as a change even when the numbers already match.
    bool shown = (GetStyle() & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
    if (shown == need && ::GetScrollInfo(m_hWnd, bar, &now) && now.nMin == si.nMin && now.nMax == si.nMax &&
        now.nPage == si.nPage && now.nPos == si.nPos)
      continue;
    ::SetScrollInfo(m_hWnd, bar, &si, TRUE);
  }
  // Content moves opposite to the position: going from 0 to 40 shifts the pixels by -40.
  if (old != pos) ScrollWindow(old.x - pos.x, old.y - pos.y);
}

// The point is taken as device units, since OnPrepareDC always draws in MM_TEXT.
void CScrollView::ScrollToPosition(POINT pt) { ScrollToDevicePosition(pt); }

void CScrollView::ScrollToDevicePosition(POINT pt) {
  CPoint old = GetDeviceScrollPosition();
  SCROLLINFO h = Info(SIF_POS), v = Info(SIF_POS);
  h.nPos = pt.x;
  v.nPos = pt.y;
  ::SetScrollInfo(m_hWnd, SB_HORZ, &h, TRUE);  // the bar clamps to its range
  ::SetScrollInfo(m_hWnd, SB_VERT, &v, TRUE);
  // The position is read back after the bars clamped it, so a target past the end scrolls only as
  // far as the bar went.
  CPoint now = GetDeviceScrollPosition();
  if (now != old) ScrollWindow(old.x - now.x, old.y - now.y);
}

// This maps a scroll code to a new position from the current one and the stored steps, clamped to
// 0..nMax-nPage+1. With nMax 999, page 200 and position 750, SB_PAGEDOWN with a step of 100 gives
// 850, which is clamped to 800.
int CScrollView::ScrollTarget(int bar, UINT code) const {
  SCROLLINFO si = Info(SIF_ALL);
  ::GetScrollInfo(m_hWnd, bar, &si);
  int line = bar == SB_HORZ ? m_lineDev.cx : m_lineDev.cy;
  int page = bar == SB_HORZ ? m_pageDev.cx : m_pageDev.cy;
  // A page of 0 is taken as 1, so the limit is then nMax itself.
  int limit = std::max(0, si.nMax - std::max(static_cast<int>(si.nPage), 1) + 1);
  int pos = si.nPos;
  switch (code) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = si.nTrackPos; break;  // 32 bits, unlike the message's position
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = limit; break;
    // Codes such as SB_ENDSCROLL leave the position unchanged, which makes the scroll that follows
    // a no-op.
    default: break;
  }
  return std::clamp(pos, 0, limit);
}

void CScrollView::OnHScroll(UINT code, UINT, CWindow bar) {
  if (bar.m_hWnd) return;  // a scroll bar control of the view's own
  // Only the horizontal part changes; the vertical position is read back from its own bar.
  ScrollToDevicePosition(CPoint(ScrollTarget(SB_HORZ, code), GetDeviceScrollPosition().y));
}

void CScrollView::OnVScroll(UINT code, UINT, CWindow bar) {
  if (bar.m_hWnd) return;
  ScrollToDevicePosition(CPoint(GetDeviceScrollPosition().x, ScrollTarget(SB_VERT, code)));
}

void CScrollView::OnSize(UINT type, int, int) {
  // The default handling runs first. A minimized window's client area is empty, and fitting the
  // bars to it would change them for nothing.
  Default();
  if (type != SIZE_MINIMIZED) UpdateBars();
}

void CScrollView::OnPrepareDC(CDC* dc, CPrintInfo* info) {
  dc->SetMapMode(MM_TEXT);
  CPoint pos = GetDeviceScrollPosition();
  // This shifts the origin so drawing works in content coordinates: content point (100, 50) at
  // position (40, 0) lands at client (60, 50).
  dc->SetViewportOrg(-pos.x, -pos.y);
  CView::OnPrepareDC(dc, info);
}
