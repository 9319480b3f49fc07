/*
 * Moves the focus selection around a cross of five areas in response to arrow presses, and
 * converts the camera's area values to the AF-area display's codes.
 */
#include "app/camera/control/focus_area.h"

namespace camctl {

uint16_t FocusAreaAfterArrow(uint16_t current, Arrow arrow, bool wrap)
{
    // Values outside 1..5 give 0 whatever the arrow.
    if (current < kAreaCentre || current > kAreaRight)
        return 0;
    switch (arrow) {
    case Arrow::Up:
        if (current == kAreaTop)
            return wrap ? kAreaBottom : kAreaTop;
        // Up from the bottom goes to the centre. From the centre, left or right it goes straight
        // to the top.
        return current == kAreaBottom ? kAreaCentre : kAreaTop;
    case Arrow::Down:
        if (current == kAreaBottom)
            return wrap ? kAreaTop : kAreaBottom;
        return current == kAreaTop ? kAreaCentre : kAreaBottom;
    case Arrow::Left:
        if (current == kAreaLeft)
            return wrap ? kAreaRight : kAreaLeft;
        return current == kAreaRight ? kAreaCentre : kAreaLeft;
    case Arrow::Right:
        if (current == kAreaRight)
            return wrap ? kAreaLeft : kAreaRight;
        return current == kAreaLeft ? kAreaCentre : kAreaRight;
    }
    return 0;
}

// The camera and the display number the areas differently: camera value 1, the centre, becomes
// display code 5.
int32_t DisplayAreaOf(uint16_t focusArea)
{
    switch (focusArea) {
    case kAreaCentre: return 5;
    case kAreaTop: return 1;
    case kAreaBottom: return 3;
    case kAreaLeft: return 2;
    case kAreaRight: return 4;
    default: return 0;
    }
}

}  // namespace camctl
