// CBatteryLevel: the three-segment battery gauge of the camera palette's
// Mechanical page, a static control painted by the program.
#pragma once

#include <cstdint>

#include "clx/controls.h"

class CBatteryLevel : public CStatic {
public:
    // A static control with empty text.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The camera's value: its low 8 bits, at most 100; repaints.
    void SetLevel(uint32_t value);
    uint8_t GetLevel() const { return m_level; }

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    uint8_t m_level = 100;
};
