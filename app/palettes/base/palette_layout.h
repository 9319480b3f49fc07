// Building a palette's body in code: child controls in the user-interface
// font, and the window sized around a client area.
#pragma once

#include <windows.h>

#include <cstdint>

class CToolBase;
class CWnd;

// Gives the palette the client area `width` x `height`, keeping its place.
void SetPaletteClientSize(CToolBase& palette, int width, int height);
// A child control of the palette in the user-interface font; the palette
// destroys it with itself.
HWND MakePaletteChild(CToolBase& palette, const char* windowClass, const char* text, DWORD style, const RECT& rect,
                      UINT id);
// A control the palette already made (a class of the controls library).
void UsePaletteFont(CWnd& control);
// The widest of the string-table texts `ids` (a list ending with 0) in the
// user-interface font.
int WidestText(const uint32_t* ids);
