#include <gtest/gtest.h>

#include "app/core/palette_model/birds_eye_geometry.h"

using namespace birdseye;

namespace {

TEST(BirdsEyeGeometry, FitsTheRotatedImageCentred)
{
    const struct {
        int32_t width, height, rotation, clientWidth, clientHeight;
        int32_t rotatedWidth, rotatedHeight;
        double scale;
        Point offset;
    } cases[] = {
        {3008, 1960, 0, 300, 300, 3008, 1960, 300.0 / 3008, {0, 52}},
        {3008, 1960, 90, 300, 300, 1960, 3008, 300.0 / 3008, {52, 0}},
        {3008, 1960, 180, 300, 300, 3008, 1960, 300.0 / 3008, {0, 52}},
        {3008, 1960, 270, 300, 300, 1960, 3008, 300.0 / 3008, {52, 0}},
        {100, 100, 0, 400, 200, 100, 100, 2.0, {100, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotation);
        int32_t w = 0;
        int32_t h = 0;
        RotatedSize(c.width, c.height, c.rotation, &w, &h);
        EXPECT_EQ(w, c.rotatedWidth);
        EXPECT_EQ(h, c.rotatedHeight);
        Fit fit;
        ASSERT_TRUE(FitImage(w, h, c.clientWidth, c.clientHeight, &fit));
        EXPECT_DOUBLE_EQ(fit.scale, c.scale);
        EXPECT_EQ(fit.offset, c.offset);
    }
    Fit kept{0.5, {3, 4}};
    EXPECT_FALSE(FitImage(0, 1960, 300, 300, &kept));
    EXPECT_EQ(kept.scale, 0.5);
}

TEST(BirdsEyeGeometry, ViewFrameIsTheVisibleRectangleScaledAndRounded)
{
    EXPECT_EQ(ScaleViewFrame({0, 0, 3008, 1960}, 0.1), (qz::ViewRect{0, 0, 301, 196}));
    EXPECT_EQ(ScaleViewFrame({15, 25, 1005, 994}, 0.1), (qz::ViewRect{2, 3, 101, 99}));
}

TEST(BirdsEyeGeometry, DraggedFrameStaysInsideTheImage)
{
    // A 100 x 50 image at scale 1 drawn at (10, 20); a 30 x 20 frame at
    // (40, 10), grabbed 5, 5 inside it: at (45, 15) of the scaled image.
    const qz::ViewRect frame{40, 10, 70, 30};
    const Point origin{40, 10};
    const Point grab{45, 15};
    const Point offset{10, 20};
    const struct {
        Point pointer;
        Point want;
    } cases[] = {
        {{55, 35}, {40, 10}},    // where it was pressed
        {{65, 40}, {50, 15}},    // moved inside
        {{-100, -100}, {0, 0}},  // past the top-left
        {{500, 500}, {70, 30}},  // past the right and bottom edges
        {{85, 35}, {70, 10}},    // exactly at the right edge
    };
    for (const auto& c : cases)
        EXPECT_EQ(DragFrameOrigin(origin, grab, c.pointer, offset, frame, 100, 50, 1.0), c.want)
            << c.pointer.x << "," << c.pointer.y;

    // A frame wider than the image keeps to the left edge.
    EXPECT_EQ(DragFrameOrigin({0, 0}, {1, 1}, {90, 30}, offset, {0, 0, 150, 20}, 100, 50, 1.0), (Point{0, 9}));
    // The limit is the scaled image side rounded: 3008 x 0.1 = 300.8 gives 301.
    EXPECT_EQ(DragFrameOrigin({0, 0}, {0, 0}, {1000, 0}, {0, 0}, {0, 0, 50, 20}, 3008, 1960, 0.1), (Point{251, 0}));
}

TEST(BirdsEyeGeometry, FrameOriginBackInImagePixels)
{
    EXPECT_EQ(FrameOriginToImage({30, 0}, 0.1), (Point{300, 0}));
    EXPECT_EQ(FrameOriginToImage({7, 3}, 0.3), (Point{23, 10}));
    EXPECT_EQ(FrameOriginToImage({0, 0}, 0.3), (Point{0, 0}));
}

}  // namespace
