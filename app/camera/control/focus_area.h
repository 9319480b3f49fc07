// The camera's five focus areas: where an arrow button moves the selection
// and how the AF-area display marks it.
#pragma once

#include <cstdint>

namespace camctl {

// The camera's focus area values.
enum FocusArea : uint16_t {
    kAreaCentre = 1,
    kAreaTop = 2,
    kAreaBottom = 3,
    kAreaLeft = 4,
    kAreaRight = 5,
};

enum class Arrow { Up, Down, Left, Right };

// The area an arrow moves to from `current`; at the edge it stays unless
// the camera wraps. 0 for a current value that names no area.
uint16_t FocusAreaAfterArrow(uint16_t current, Arrow arrow, bool wrap);

// The AF-area display's code of a focus area (1 top, 2 left, 3 bottom,
// 4 right, 5 centre); 0 marks none.
int32_t DisplayAreaOf(uint16_t focusArea);

}  // namespace camctl
