/*
 * Builds the byte-size notation from string resources and the user's locale, then installs it with
 * SetByteSizeNotation. A unit name that fails to load, or may be cut short, keeps its default
 * value.
 */
#include "app/shell/format/byte_size.h"

#include <cstdlib>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "app/core/text/string_resource.h"

namespace shell {

namespace {

void LoadInto(uint32_t id, std::string& text)
{
    char loaded[64];
    const int32_t length = qz::LoadStringResource(nullptr, id, loaded, sizeof loaded);
    // A length of 63 or more may be cut short by the 64-byte buffer, so such text is skipped.
    if (length > 0 && length < static_cast<int32_t>(sizeof loaded) - 1)
        text = loaded;
}

std::string LocaleText(LCTYPE type, const char* fallback)
{
    char text[16];
    // GetLocaleInfoA returns 0 on failure, including a value too long for 16 bytes; the fallback
    // is used then.
    return GetLocaleInfoA(LOCALE_USER_DEFAULT, type, text, sizeof text) ? std::string(text) : std::string(fallback);
}

}  // namespace

void LoadByteSizeNotation()
{
    ByteSizeNotation notation;
    // For example, i = 0 loads short unit 16517 and long unit 16512.
    for (uint32_t i = 0; i < 5; ++i) {
        LoadInto(16517 + i, notation.shortUnits[i]);
        LoadInto(16512 + i, notation.longUnits[i]);
    }
    notation.decimal = LocaleText(LOCALE_SDECIMAL, ".");
    notation.thousands = LocaleText(LOCALE_STHOUSAND, ",");
    // "3;0" and the like: the first group's size.
    notation.grouping = static_cast<int32_t>(std::atoi(LocaleText(LOCALE_SGROUPING, "3").c_str()));
    SetByteSizeNotation(notation);
}

}  // namespace shell
