#include "app/shell/batch/source_colors.h"

#include "app/core/engine/develop_engine.h"
#include "app/core/engine/image_open.h"
#include "fileio/VorlatTagControl.h"

namespace shell {

namespace {

constexpr TagId kPhotometric = 262;
constexpr TagId kInkSet = 332;
constexpr TagId kExtraSamples = 338;
// The file's own entries that the reader does not know stay in group 1,
// under their field type.
constexpr uint32_t kFileEntries = 1;
constexpr uint32_t kFieldShort = 3;

// The first value of a SHORT entry of the file; -1 when there is none.
int32_t FirstShort(const IVorlatTagControl* tags, TagId tag)
{
    if (!tags || !tags->IsExist(tag, kFileEntries) || tags->GetTagType(tag, kFileEntries) != kFieldShort)
        return -1;
    // A few values at most: one per extra sample, or the one ink set.
    uint16_t values[8] = {};
    const uint32_t size = tags->GetTagSize(tag, kFileEntries);
    if (size < 2 || size % 2 != 0 || size > sizeof values ||
        DropChain(tags->GetTagValue(tag, kFieldShort, size, values, kFileEntries)))
        return -1;
    return values[0];
}

}  // namespace

SourceColors ReadSourceColors(const IVorlatTagControl* tags, bool jpeg)
{
    int32_t space = 0;
    const bool spaceKnown = ReadTagLong(tags, kTagColorSpace, &space);
    int32_t photometric = -1;
    if (!ReadTagLong(tags, kPhotometric, &photometric)) {
        if (!jpeg || !spaceKnown)
            return kColorsUntold;
        // One component is grey; four are CMYK, or YCCK, which is CMYK too.
        return space == 2 ? kColorsGray : space == 34 ? kColorsCmyk : kColorsUntold;
    }
    switch (photometric) {
    case 0:
    case 1:
        return kColorsGray;
    case 3:
        return kColorsPalette;
    case 2: {
        // Only a fourth sample makes it more than RGB, and only an associated
        // or unassociated alpha is one the log can name.
        if (spaceKnown && (space == 32 || space == 33))
            return kColorsUntold;
        const int32_t extra = FirstShort(tags, kExtraSamples);
        return extra == 1 || extra == 2 ? kColorsRgbWithAlpha : kColorsUntold;
    }
    case 5: {
        // Separated inks are CMYK unless the file names another ink set.
        const int32_t inks = FirstShort(tags, kInkSet);
        return inks == -1 || inks == 1 ? kColorsCmyk : kColorsUntold;
    }
    default:
        return kColorsUntold;
    }
}

}  // namespace shell
