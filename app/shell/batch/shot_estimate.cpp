/*
 * Estimates how many bytes one time-lapse shot takes on disk, checks how many such shots fit in a
 * volume's free space, and judges whether a shutter speed may outlast the delay between shots.
 * EstimateShotBytes works in two stages. First it finds a base byte count, either the camera's own
 * estimate or pixels times bytes per pixel scaled by scaleFactor. Then it divides by a JPEG ratio
 * or adds overhead and profile bytes according to the record's fileType. TestShotSpace takes any
 * per-shot byte count, such as that estimate, and sorts the outcome into a ShotSpace value.
 */
#include "app/shell/batch/shot_estimate.h"

#include <cstdlib>

namespace shell {

namespace {

// Used when cameraImageSize is 2; any other value takes kSmallPixels.
constexpr uint64_t kLargePixels = 3008ull * 1960ull;
constexpr uint64_t kSmallPixels = 2000ull * 1312ull;
// Tags, thumbnail and the like that every written file carries.
constexpr uint64_t kFileOverhead = 60000;
// The JPEG levels' compression ratios, lowest quality first.
constexpr uint64_t kJpegRatios[5] = {32, 16, 12, 6, 4};

// Only codes 1 to 3 count as the camera compressing; 0 and anything else do not.
bool CameraCompresses(int32_t compression)
{
    return compression >= 1 && compression <= 3;
}

}  // namespace

uint64_t EstimateShotBytes(const ShotEstimateInput& in)
{
    const uint64_t pixels = in.cameraImageSize == 2 ? kLargePixels : kSmallPixels;
    double bytes = 0;
    // With no batch saving, or settingsMethod 0, the camera's estimate is the base and scaleFactor
    // is not applied; the fileType step below still runs.
    if (!in.saveToDisk || in.settingsMethod == 0) {
        bytes = static_cast<double>(in.cameraEstimate);
    } else {
        int32_t type = in.fileType;
        // Type 0 is resolved here only to pick bytes per pixel: raw data format 2 becomes 1, a
        // compressing camera 3, otherwise 5.
        if (type == 0)
            type = in.cameraDataFormat == 2 ? 1 : CameraCompresses(in.cameraCompression) ? 3 : 5;
        switch (type) {
        case 1:
            bytes = in.cameraDataFormat == 1 && CameraCompresses(in.cameraCompression)
                        ? static_cast<double>(pixels * 3)
                        : static_cast<double>(in.cameraEstimate);
            break;
        case 5:
            // Six bytes per pixel for 16 bits unless the data format is 1. For example, the small
            // size is 2000 × 1312 = 2,624,000 pixels, times 6 = 15,744,000 bytes.
            bytes = static_cast<double>(pixels * (in.bitDepth == 1 && in.cameraDataFormat != 1 ? 6 : 3));
            break;
        case 6: bytes = static_cast<double>(pixels * 4); break;
        default: bytes = static_cast<double>(pixels * 3); break;
        }
        bytes *= in.scaleFactor;
    }
    // By the record's own type, not the one type 0 stood for.
    const int32_t level = in.compression < 0 ? 0 : in.compression > 4 ? 4 : in.compression;
    switch (in.fileType) {
    case 1: bytes += kFileOverhead; break;
    // Large size, type 3, level 2, scale 1: 5,895,680 pixels × 3 = 17,687,040 bytes; divided by 12
    // that is 1,473,920; adding 60000 gives 1,533,920.
    case 3: bytes = bytes / static_cast<double>(kJpegRatios[level]) + kFileOverhead; break;
    case 4: bytes = bytes / static_cast<double>(kJpegRatios[level]) + static_cast<double>(in.rgbProfileBytes); break;
    case 5: bytes += kFileOverhead + static_cast<double>(in.rgbProfileBytes); break;
    case 6: bytes += kFileOverhead + static_cast<double>(in.cmykProfileBytes); break;
    default: break;
    }
    // 1.8e19 is just under 2^64, so larger doubles map to UINT64_MAX instead of an out-of-range
    // conversion; zero or negative becomes 0.
    const uint64_t whole = bytes <= 0 ? 0 : bytes >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(bytes);
    return whole == 0 ? 1 : whole;
}

ShotSpace TestShotSpace(uint64_t freeBytes, uint64_t shotBytes, int32_t shots, uint64_t* fitting)
{
    // A zero size is taken as 1 byte so the division below cannot divide by zero.
    if (shotBytes == 0)
        shotBytes = 1;
    const uint64_t fit = freeBytes / shotBytes;
    if (fitting)
        *fitting = fit;
    // A shot count below 1 still asks for one shot.
    const uint64_t wanted = shots < 1 ? 1 : static_cast<uint64_t>(shots);
    if (fit >= wanted)
        return kShotsFit;
    if (fit == 0)
        return kNoRoomForOne;
    // With 10 MB free and 5 shots asked for: 4 MB shots give fit 2, so kRoomForFewer; 6 MB shots
    // give fit 1, so kRoomForOnlyOne.
    return fit >= 2 ? kRoomForFewer : kRoomForOnlyOne;
}

bool ShutterMayOutlastDelay(const std::string& shutterSpeed, int32_t delaySeconds)
{
    if (shutterSpeed.find('/') != std::string::npos)
        return false;
    if (shutterSpeed.size() >= 2 && (shutterSpeed[0] == 'H' || shutterSpeed[0] == 'h') &&
        (shutterSpeed[1] == 'I' || shutterSpeed[1] == 'i'))
        return false;
    // strtod reads the leading number, so "2" against a delay of 5 gives false and "10" gives
    // true. Text it cannot read yields 0, which counts as possibly outlasting.
    const double seconds = std::strtod(shutterSpeed.c_str(), nullptr);
    return !(seconds != 0 && seconds < delaySeconds);
}

}  // namespace shell
