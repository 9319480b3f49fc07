#include "app/shell/batch/source_colors.h"

#include "app/core/engine/develop_engine.h"
#include "app/core/engine/image_open.h"
#include "fileio/VorlatTagControl.h"

namespace shell {

namespace {

constexpr TagId kPhotometric = 262;
constexpr TagId kInkSet = 332;
constexpr TagId kExtraSamples = 338;
constexpr TagId kSampleFormat = 339;
// The entries of the main image's own directory that the reader does not
// know stay in a group of their own (IFD 0's in group 1, a SubIFD's in
// another, which the reader names), under their field type.
constexpr uint32_t kFirstIfdEntries = 1;
constexpr uint32_t kFieldShort = 3;

uint32_t MainImageEntries(const IVorlatTagControl* tags)
{
    int32_t group = 0;
    return ReadTagLong(tags, kTagMainImageEntries, &group) && group > 0 ? static_cast<uint32_t>(group)
                                                                           : kFirstIfdEntries;
}

// The values of a SHORT entry of the main image (a few at most: one per
// sample, or the one ink set); their count, 0 when there is none.
uint32_t Shorts(const IVorlatTagControl* tags, TagId tag, uint16_t (&values)[8])
{
    if (!tags)
        return 0;
    const uint32_t group = MainImageEntries(tags);
    if (!tags->IsExist(tag, group) || tags->GetTagType(tag, group) != kFieldShort)
        return 0;
    const uint32_t size = tags->GetTagSize(tag, group);
    if (size < 2 || size % 2 != 0 || size > sizeof values ||
        DropChain(tags->GetTagValue(tag, kFieldShort, size, values, group)))
        return 0;
    return size / 2;
}

int32_t FirstShort(const IVorlatTagControl* tags, TagId tag)
{
    uint16_t values[8] = {};
    return Shorts(tags, tag, values) ? values[0] : -1;
}

// The first sample format other than unsigned integers; 1 when there is none.
int32_t SampleFormat(const IVorlatTagControl* tags)
{
    uint16_t values[8] = {};
    const uint32_t count = Shorts(tags, kSampleFormat, values);
    for (uint32_t i = 0; i < count; ++i)
        if (values[i] != 1)
            return values[i];
    return 1;
}

}  // namespace

SourceColors ReadSourceColors(const IVorlatTagControl* tags, bool jpeg)
{
    int32_t space = 0;
    const bool spaceKnown = ReadTagLong(tags, kTagColorSpace, &space);
    if (jpeg) {
        // One component is grey; four are CMYK, or YCCK, which is CMYK too.
        if (!spaceKnown)
            return kColorsUntold;
        return space == 2 ? kColorsGray : space == 34 ? kColorsCmyk : kColorsUntold;
    }
    int32_t untold = 0;
    if (ReadTagLong(tags, kTagMainImageUntold, &untold)) {
        switch (static_cast<uint32_t>(untold)) {
        case kMainImageSeveral: return kSeveralFullSizeImages;
        case kMainImageAlike: return kSeveralAlikeImages;
        default: return kNoFullSizeImage;
        }
    }
    int32_t photometric = -1;
    if (!ReadTagLong(tags, kPhotometric, &photometric))
        return kColorsUntold;
    // Read as unsigned codes these would be other colours, whatever the kind.
    switch (SampleFormat(tags)) {
    case 1: break;
    case 2: return kColorsSignedSamples;
    case 3: return kColorsFloatSamples;
    default: return kColorsUndefinedSamples;
    }
    switch (photometric) {
    case 0:
    case 1:
        return kColorsGray;
    case 3:
        return kColorsPalette;
    case 2:
    case 6: {
        // Only a fourth sample makes it more than RGB, and only an associated
        // or unassociated alpha is one the log can name.
        if (spaceKnown && (space == 32 || space == 33))
            return kColorsUntold;
        const int32_t extra = FirstShort(tags, kExtraSamples);
        return extra == 1 || extra == 2 ? kColorsRgbWithAlpha : kColorsUntold;
    }
    case 5: {
        // CMYK is four inks of the CMYK ink set (the default); extra samples
        // such as an alpha are not inks.
        int32_t samples = 0;
        uint16_t extra[8] = {};
        const int32_t inks = ReadTagLong(tags, kTagSamplesPerPixel, &samples)
                                 ? samples - static_cast<int32_t>(Shorts(tags, kExtraSamples, extra))
                                 : 0;
        const int32_t inkSet = FirstShort(tags, kInkSet);
        return inks == 4 && (inkSet == -1 || inkSet == 1) ? kColorsCmyk : kColorsOther;
    }
    case 32803: {
        // The camera's raw says so in its maker note; its mosaic is developed.
        int32_t kind = 0;
        return ReadTagLong(tags, kTagFileKind, &kind) && kind == kFileKindRaw ? kColorsUntold : kColorsOtherMosaic;
    }
    default:
        return kColorsOther;
    }
}

}  // namespace shell
