// The Bird's Eye navigator's geometry: the whole image fitted into the
// client area, the view's visible part as a frame on it, and the frame
// dragged within the image.
#pragma once

#include <cstdint>

#include "app/core/view_model/view_rect.h"

namespace birdseye {

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// The source's size as the navigator shows it: width and height swapped for
// a rotation that is not a multiple of 180 degrees.
void RotatedSize(int32_t width, int32_t height, int32_t rotation, int32_t* rotatedWidth, int32_t* rotatedHeight);

struct Fit {
    double scale = 1.0;
    Point offset;  // the scaled image's top-left corner in the client area
};
// The smaller of the two client-to-image ratios, the image centred. False
// (fit unchanged) while either image side is 0.
bool FitImage(int32_t imageWidth, int32_t imageHeight, int32_t clientWidth, int32_t clientHeight, Fit* fit);

// The view's visible rectangle (image pixels) in scaled-image coordinates,
// each side rounded.
qz::ViewRect ScaleViewFrame(const qz::ViewRect& visible, double scale);

// The frame's new top-left corner for a pointer (client coordinates) while
// dragging: the corner at the press (`frameOrigin`) moved by the pointer's
// travel from `grab`, where it was pressed in scaled-image coordinates; kept
// inside the scaled image (the right and bottom edges first, so that a frame
// larger than the image stays at 0).
Point DragFrameOrigin(Point frameOrigin, Point grab, Point pointer, Point offset, const qz::ViewRect& frame,
                      int32_t imageWidth, int32_t imageHeight, double scale);
// A frame corner back in image pixels.
Point FrameOriginToImage(Point origin, double scale);

}  // namespace birdseye
