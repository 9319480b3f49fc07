// CAFAreaDisplay: the camera's five focus areas as a picture on the Exposure
// 2 page, the chosen one marked, in the single-area or the dynamic-area look.
#pragma once

#include <cstdint>

#include "clx/gdi.h"
#include "clx/wnd.h"

class CAFAreaDisplay : public CWnd {
public:
    // Marked areas.
    enum Area : int32_t { kNone = 0, kTop = 1, kLeft = 2, kBottom = 3, kRight = 4, kCentre = 5 };

    // A child window titled "AFArea" in a class with the arrow cursor.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // One frame of the picture; 0 x 0 when it cannot be loaded.
    SIZE GetSize();
    // Each repaints only on a change.
    void SetDynamic(bool dynamic);
    void SetArea(int32_t area);
    bool IsDynamic() const { return m_dynamic; }
    int32_t GetArea() const { return m_area; }

protected:
    int OnCreate(CREATESTRUCT* cs);
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    bool LoadBitmaps();

    CBitmap m_frame;  // two frames stacked
    CBitmap m_markVertical;
    CBitmap m_markHorizontal;
    SIZE m_frameSize{};  // one frame
    SIZE m_verticalSize{};  // one half
    SIZE m_horizontalSize{};
    bool m_dynamic = false;
    int32_t m_area = kNone;
};
