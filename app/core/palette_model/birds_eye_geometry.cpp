/*
 * Maps between image pixels and the navigator's client area. The image is fitted and centred with
 * one scale, and the view's visible rectangle is scaled into a frame on it. A drag moves that
 * frame's corner, kept inside the scaled image, and the corner is then mapped back to image pixels
 * by dividing by the scale.
 */
#include "app/core/palette_model/birds_eye_geometry.h"

#include <algorithm>
#include <cmath>

namespace birdseye {

void RotatedSize(int32_t width, int32_t height, int32_t rotation, int32_t* rotatedWidth, int32_t* rotatedHeight)
{
    // rotation % 180 is nonzero for 90, 270 and -90, so those swap the sides, while 0, 180 and 360
    // keep them.
    const bool quarter = rotation % 180 != 0;
    *rotatedWidth = quarter ? height : width;
    *rotatedHeight = quarter ? width : height;
}

bool FitImage(int32_t imageWidth, int32_t imageHeight, int32_t clientWidth, int32_t clientHeight, Fit* fit)
{
    if (imageWidth == 0 || imageHeight == 0)
        return false;
    // Example: a 400x200 image in a 100x100 client area gives min(0.25, 0.5) = 0.25, so the image
    // shows at 100x50.
    fit->scale = std::min(static_cast<double>(clientWidth) / imageWidth, static_cast<double>(clientHeight) / imageHeight);
    // Continuing the example, the offset is (0, (100 - 50) x 0.5) = (0, 25); the cast truncates
    // toward zero.
    fit->offset = {static_cast<int32_t>((clientWidth - imageWidth * fit->scale) * 0.5),
                   static_cast<int32_t>((clientHeight - imageHeight * fit->scale) * 0.5)};
    return true;
}

namespace {

int32_t Scaled(int32_t value, double scale)
{
    // Adding 0.5 before truncating rounds halves up for non-negative values; negative values
    // truncate toward zero instead.
    return static_cast<int32_t>(value * scale + 0.5);
}

}  // namespace

qz::ViewRect ScaleViewFrame(const qz::ViewRect& visible, double scale)
{
    return {Scaled(visible.left, scale), Scaled(visible.top, scale), Scaled(visible.right, scale),
            Scaled(visible.bottom, scale)};
}

Point DragFrameOrigin(Point frameOrigin, Point grab, Point pointer, Point offset, const qz::ViewRect& frame,
                      int32_t imageWidth, int32_t imageHeight, double scale)
{
    // Subtracting offset puts the pointer in scaled-image coordinates, and subtracting grab leaves
    // the travel since the press.
    Point origin{frameOrigin.x + (pointer.x - offset.x - grab.x), frameOrigin.y + (pointer.y - offset.y - grab.y)};
    const int32_t right = static_cast<int32_t>(imageWidth * scale + 0.5);
    const int32_t bottom = static_cast<int32_t>(imageHeight * scale + 0.5);
    // The min is taken before the max, so a frame wider than the scaled image, whose limit goes
    // negative, lands at 0.
    origin.x = std::max(0, std::min(origin.x, right - (frame.right - frame.left)));
    origin.y = std::max(0, std::min(origin.y, bottom - (frame.bottom - frame.top)));
    return origin;
}

Point FrameOriginToImage(Point origin, double scale)
{
    return {static_cast<int32_t>(origin.x / scale + 0.5), static_cast<int32_t>(origin.y / scale + 0.5)};
}

}  // namespace birdseye
