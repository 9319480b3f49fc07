// What the camera image window's document, frame and view share: their
// texts from the string table, the two texts shown over the view in place
// of an image, and the setting of the window's placement.
#pragma once

#include <cstdint>
#include <string>

#include "app/core/text/string_resource.h"
#include "clx/resources.h"

namespace camimg {

inline constexpr uint32_t kNothingSelectedText = qz::StringId(9489);
inline constexpr uint32_t kSeveralSelectedText = qz::StringId(9490);
inline constexpr uint32_t kSettingCameraImagePosition = 1122;

// The string-table text, or `fallback` where the table has none.
inline std::string LoadTextOr(uint32_t id, const char* fallback)
{
    const CString text = clx::LoadStr(id);
    return text.IsEmpty() ? fallback : static_cast<const char*>(text);
}

}  // namespace camimg
