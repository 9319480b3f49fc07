// What the settings store holds, as the dialogs' tests read it back: a
// setting that cannot be read shows as kNotStored or as an empty text.
#pragma once

#include <cstdint>
#include <string>

#include "app/shell/settings/settings.h"

namespace shell::testing {

inline constexpr int32_t kNotStored = -12345;

inline int32_t Int(SettingId id)
{
    int32_t value = kNotStored;
    GetIntSetting(id, &value);
    return value;
}

inline std::string Str(SettingId id)
{
    CQzString text;
    GetStringSetting(id, text);
    return static_cast<const char*>(text);
}

}  // namespace shell::testing
