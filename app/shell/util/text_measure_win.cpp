/*
 * Fits a path into a Windows control with an ellipsis, and finds the widest line among a list of
 * string resources, both by asking GDI for the pixel extent of text in a device context.
 * SetPathTextWithEllipsis selects the control's own font into the control's DC and lets
 * EllipsizePath test candidate strings against the usable width. It then restores the previous
 * font and releases the DC before setting the shown text. GetMaxStringWidth loads each resource
 * whole and measures every newline-separated line with the DC it is given.
 */
#include "app/shell/util/text_measure.h"

#include <string>
#include <vector>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "app/core/text/string_resource.h"
#include "app/shell/util/path_ellipsis.h"

namespace shell {

namespace {

int32_t TextWidth(HDC dc, const std::string& text)
{
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// The whole entry, however long; "" when it is missing.
std::string LoadWhole(uint32_t id)
{
    // The buffer starts at 256 and doubles whenever the returned length reaches size - 1, because
    // the entry may have been cut to fit. For example, a length of 255 at size 256 retries at 512.
    // A missing or empty entry returns a length of 0 or less, which gives "".
    for (int32_t size = 256;; size *= 2) {
        std::vector<char> buffer(static_cast<size_t>(size));
        const int32_t length = qz::LoadStringResource(nullptr, id, buffer.data(), size);
        if (length < size - 1)
            return length > 0 ? std::string(buffer.data(), static_cast<size_t>(length)) : std::string();
    }
}

}  // namespace

void SetPathTextWithEllipsis(HWND__* control, const char* path)
{
    if (!control)
        return;
    const std::string text = path ? path : "";
    RECT client{};
    GetClientRect(control, &client);
    const int32_t width = client.right - client.left - 4;
    const HDC dc = GetDC(control);
    // Without a device context nothing can be measured, so the full path is shown unshortened.
    if (!dc) {
        SetWindowTextA(control, text.c_str());
        return;
    }
    const HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0));
    // When the control reports no font, the DC's current font is measured and nothing needs
    // restoring afterwards.
    const HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    const std::string shown = EllipsizePath(text, [&](const std::string& t) { return TextWidth(dc, t) <= width; });
    if (old)
        SelectObject(dc, old);
    ReleaseDC(control, dc);
    SetWindowTextA(control, shown.c_str());
}

int32_t GetMaxStringWidth(HDC__* dc, const uint32_t* ids)
{
    if (!dc || !ids)
        return 0;
    int32_t widest = 0;
    // The ids list ends at the first zero id.
    for (const uint32_t* id = ids; *id != 0; ++id) {
        const std::string text = LoadWhole(*id);
        size_t start = 0;
        // The test uses <= so that an empty entry, or one ending in '\n', still measures a final
        // empty line of width 0. For "a\n", it measures "a" and then "", and start becomes 3,
        // which ends the loop.
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            const int32_t width = TextWidth(dc, text.substr(start, end - start));
            if (width > widest)
                widest = width;
            start = end + 1;
        }
    }
    return widest;
}

}  // namespace shell
