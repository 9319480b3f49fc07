#include "app/camera/simulated/sim_pictures.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Vorlat/VorlatManager.h"
#include "QRV/tools/rgb_space.h"
#include "app/camera/kavo_records.h"
#include "app/core/engine/camera_colorants.h"
#include "fileio/VorlatLoad.h"
#include "fileio/VorlatStream.h"
#include "fileio/VorlatTagControl.h"
#include "port/port.h"

namespace kavosim {

namespace {

// The tags that make a file the camera's own.
constexpr TagId kTagMake = 0x10F;
constexpr TagId kTagModel = 0x110;
constexpr TagId kTagCfaPattern = 0xA302;
constexpr TagId kTagFileKind = 0x80004;
constexpr TagId kTagColorSetting = 0x8008D;
// The camera's JPEG is encoded in Mode I (sRGB); it says so, as the camera's
// own files do, since a file without a colour mode is read as the M4 mode.
constexpr uint32_t kColorModeSrgb = 1;
constexpr int32_t kFileKindRaw = 32;
constexpr int32_t kRgbColorSpace = 32;
constexpr int32_t kMosaicColorSpace = 64;
// Full-resolution colour: the chart's edges stay sharp.
constexpr int32_t kJpegQuality = 5;
constexpr int32_t kBandRows = 64;

// 3 x 5 cells per digit, a row of bits per line, the leftmost cell first.
constexpr uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

constexpr uint8_t kPatches[18][3] = {
    {115, 82, 68},  {194, 150, 130}, {98, 122, 157}, {87, 108, 67},  {133, 128, 177}, {103, 189, 170},
    {214, 126, 44}, {80, 91, 166},   {193, 90, 99},  {94, 60, 108},  {157, 188, 64},  {224, 163, 46},
    {56, 61, 150},  {70, 148, 73},   {175, 54, 60},  {231, 199, 31}, {187, 86, 149},  {8, 133, 161},
};

// Owns what it holds; every way out releases it.
struct Objects {
    IVorlatManager* manager = nullptr;
    IVorlatTagControl* tags = nullptr;
    IVorlatImage* image = nullptr;
    IVorlatImage* thumbnail = nullptr;
    ~Objects()
    {
        if (thumbnail)
            thumbnail->Destroy();
        if (image)
            image->Destroy();
        if (tags)
            tags->Destroy();
        if (manager)
            manager->Destroy();
    }
};

bool Failed(IVorlatError* err)
{
    if (!err)
        return false;
    err->Destroy();
    return true;
}

_VorlatFile FileOf(const std::filesystem::path& path)
{
    _VorlatFile file{};
    std::strncpy(file.path, path.string().c_str(), sizeof file.path - 1);
    return file;
}

// A name of this process's own in the temporary folder.
std::filesystem::path TemporaryPath(const char* what)
{
    static std::atomic<uint32_t> counter{0};
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error)
        folder = ".";
    char name[64];
    std::snprintf(name, sizeof name, "kavosim_%p_%u.%s", static_cast<void*>(&counter), ++counter, what);
    return folder / name;
}

bool SetTag(IVorlatTagControl* tags, TagId tag, uint32_t type, const void* data, uint32_t bytes)
{
    return !Failed(tags->AddTag(tag)) && !Failed(tags->SetTagValue(tag, type, bytes, data, 0));
}

bool SetCameraTags(IVorlatTagControl* tags, const std::string& model, bool raw)
{
    const char make[] = "KORVA";
    if (!SetTag(tags, kTagMake, kTagTypeText, make, sizeof make) ||
        !SetTag(tags, kTagModel, kTagTypeText, model.c_str(), static_cast<uint32_t>(model.size() + 1)))
        return false;
    if (!raw)
        return true;
    // The pattern the camera's raw files carry (two by two), by which the
    // loader knows the mosaic; the demosaic reads it in its own fixed phase.
    const uint8_t cfa[8] = {0, 2, 0, 2, 0, 1, 1, 2};
    return SetTag(tags, kTagCfaPattern, kTagTypeBytes, cfa, sizeof cfa) &&
           SetTag(tags, kTagFileKind, kTagTypeLongs, &kFileKindRaw, sizeof kFileKindRaw);
}

ChartRowState RowState(const ChartLayout& l, int32_t y)
{
    ChartRowState state;
    if (y >= l.rampTop) {
        state.ramp = true;
        return state;
    }
    state.row = std::min(y / std::max(1, l.patchHeight), 2);
    const int32_t inY = y - state.row * l.patchHeight;
    state.insideY = inY > l.patchHeight / 12 && inY < l.patchHeight - l.patchHeight / 12;
    state.inBox = y >= l.top && y < l.top + l.boxHeight;
    if (state.inBox)
        state.cy = (y - l.top) / l.cell - 1;
    return state;
}

void PixelColour(const ChartLayout& l, const ChartRowState& state, int32_t x, const std::string& number,
                 uint8_t rgb[3])
{
    rgb[0] = rgb[1] = rgb[2] = 118;
    if (state.ramp) {
        rgb[0] = rgb[1] = rgb[2] = static_cast<uint8_t>(255 * x / std::max(1, l.width - 1));
        return;
    }
    // Six by three patches with a border of the background around each.
    const int32_t column = std::min(x / std::max(1, l.patchWidth), 5);
    const int32_t inX = x - column * l.patchWidth;
    if (state.insideY && inX > l.patchWidth / 12 && inX < l.patchWidth - l.patchWidth / 12)
        std::memcpy(rgb, kPatches[state.row * 6 + column], 3);

    // The shot's number, white on black, in the middle.
    if (!state.inBox || x < l.left || x >= l.left + l.boxWidth)
        return;
    rgb[0] = rgb[1] = rgb[2] = 16;
    const int32_t cx = (x - l.left) / l.cell - 1, cy = state.cy;
    if (cx < 0 || cy < 0 || cy >= 5 || cx % 4 == 3 || cx / 4 >= l.digits)
        return;
    if (kDigits[number[cx / 4] - '0'][cy] & (4 >> (cx % 4)))
        rgb[0] = rgb[1] = rgb[2] = 240;
}

// An image of the chart, filled band by band so that no whole copy is held.
IVorlatImage* MakeChartImage(IVorlatManager* manager, int32_t width, int32_t height, uint32_t shot)
{
    const std::string number = std::to_string(shot);
    IVorlatImage* image = nullptr;
    if (Failed(manager->CreateImage(&image, 0)) || !image)
        return nullptr;
    if (Failed(image->SetColorSpace(kRgbColorSpace)) || Failed(image->SetSize(width, height))) {
        image->Destroy();
        return nullptr;
    }
    ChartRows chart(width, height, number);
    std::vector<uint8_t> band(static_cast<size_t>(width) * 3 * kBandRows);
    for (int32_t top = 0; top < height; top += kBandRows) {
        const int32_t rows = std::min(kBandRows, height - top);
        for (int32_t y = 0; y < rows; ++y)
            std::memcpy(&band[static_cast<size_t>(y) * width * 3], chart.Row(top + y), static_cast<size_t>(width) * 3);
        const RECT rect = {0, top, width, top + rows};
        if (Failed(image->SetData(band.data(), width * 3, rect))) {
            image->Destroy();
            return nullptr;
        }
    }
    return image;
}

// Linear 12-bit sensor values of each 8-bit sRGB level in the camera's
// raw space, white at full scale: the camera's neutral develop gives its
// JPEG's colours back.
struct SensorLevels {
    float level[256][3][3];  // [sRGB level][sRGB channel][sensor channel]
    SensorLevels()
    {
        const qrvtool::RgbSpace srgb = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, qrvtool::kWhiteD65, 0.0};
        const qrvtool::Matrix3 toXyz = qrvtool::D50Colorants(srgb);
        const qrvtool::Matrix3 toSensor = qrvtool::Inverse(kCameraColorants);
        for (int v = 0; v < 256; ++v) {
            const double linear = qrvtool::DecodeTone(srgb, v / 255.0);
            for (int c = 0; c < 3; ++c) {
                qrvtool::Vector3 one{};
                one[static_cast<size_t>(c)] = linear;
                const qrvtool::Vector3 sensor = qrvtool::Apply(toSensor, qrvtool::Apply(toXyz, one));
                for (int k = 0; k < 3; ++k)
                    level[v][c][k] = static_cast<float>(4095.0 * sensor[static_cast<size_t>(k)]);
            }
        }
    }
    // A sensor channel of an sRGB colour; the three sRGB channels' shares add
    // up in linear light.
    uint16_t Of(const uint8_t rgb[3], int channel) const
    {
        const float sum = level[rgb[0]][0][channel] + level[rgb[1]][1][channel] + level[rgb[2]][2][channel];
        return static_cast<uint16_t>(std::lround(std::clamp(sum, 0.0f, 4095.0f)));
    }
};

// The sensor's mosaic of the chart: each photosite samples its colour of
// the developed picture's pixel over it. The demosaic drops 6 photosites on
// every side and makes square pixels of the sensor's (3 columns of 4, 3
// rows of 2), keeping the top left 3008 x 1960.
IVorlatImage* MakeMosaicImage(IVorlatManager* manager, uint32_t shot)
{
    const std::string number = std::to_string(shot);
    constexpr int32_t developedWidth = 3008, developedHeight = 1960, margin = 6;
    static const SensorLevels sensor;
    IVorlatImage* image = nullptr;
    if (Failed(manager->CreateImage(&image, 0)) || !image)
        return nullptr;
    if (Failed(image->SetColorSpace(kMosaicColorSpace)) || Failed(image->SetSize(kRawWidth, kRawHeight))) {
        image->Destroy();
        return nullptr;
    }
    // The sensor's three channels of the developed row over a row of photosites.
    ChartRows chart(developedWidth, developedHeight, number);
    std::vector<uint16_t> levels(static_cast<size_t>(developedWidth) * 3);
    std::vector<uint8_t> band(static_cast<size_t>(kRawWidth) * 2 * kBandRows);
    for (int32_t top = 0; top < kRawHeight; top += kBandRows) {
        const int32_t rows = std::min(kBandRows, kRawHeight - top);
        for (int32_t y = 0; y < rows; ++y) {
            const int32_t my = top + y;
            const int32_t dy = std::clamp((my - margin) * 3 / 2, 0, developedHeight - 1);
            if (chart.Changed(dy)) {
                const uint8_t* line = chart.Row(dy);
                for (size_t i = 0; i < levels.size(); ++i)
                    levels[i] = sensor.Of(&line[i / 3 * 3], static_cast<int>(i % 3));
            }
            for (int32_t x = 0; x < kRawWidth; ++x) {
                // Blue and green on even rows, green and red on odd ones.
                const int channel = (x + my) % 2 ? 1 : my % 2 ? 0 : 2;
                const size_t developedX = static_cast<size_t>(std::clamp((x - margin) * 3 / 4, 0, developedWidth - 1));
                const uint16_t value = levels[developedX * 3 + static_cast<size_t>(channel)];
                uint8_t* at = &band[(static_cast<size_t>(y) * kRawWidth + x) * 2];
                at[0] = static_cast<uint8_t>(value);
                at[1] = static_cast<uint8_t>(value >> 8);
            }
        }
        const RECT rect = {0, top, kRawWidth, top + rows};
        if (Failed(image->SetData(band.data(), kRawWidth * 2, rect))) {
            image->Destroy();
            return nullptr;
        }
    }
    return image;
}

// Writes the image (and a thumbnail, when given) into a temporary file and
// answers its bytes; empty on any failure.
std::vector<uint8_t> WriteToBytes(IVorlatImage* image, IVorlatImage* thumbnail, IVorlatTagControl* tags,
                                  int32_t format, int32_t option)
{
    const std::filesystem::path path = TemporaryPath("pic");
    IVorlatFileStream* stream = nullptr;
    IVorlatSave* save = nullptr;
    bool ok = !Failed(IVorlatFileStream::CreateFileStream(&stream)) && stream &&
              !Failed(stream->SetFile(FileOf(path))) && !Failed(IVorlatSave::CreateSave(&save)) && save;
    bool attached = false;
    if (ok)
        ok = attached = !Failed(save->AttachStream(stream, tags, format, option));
    IVorlatDataSource* thumbnails[1] = {thumbnail};
    if (ok)
        ok = !Failed(save->BeginSave(image, thumbnail ? thumbnails : nullptr, thumbnail ? 1 : 0));
    while (ok && !save->IsFinished())
        ok = !Failed(save->Execute());
    if (attached)
        save->DetachStream();
    if (save)
        save->Destroy();
    if (stream) {
        stream->CloseStream();
        stream->Destroy();
    }
    std::vector<uint8_t> bytes;
    // None unless every byte written was read back.
    if (ok)
        port::ReadWholeFile(path.string().c_str(), &bytes, kMaxPictureBytes);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return bytes;
}

// The camera model as its files name it.
std::string ModelTag(const std::string& profile)
{
    if (profile == "M4")
        return "KORVA M4 ";
    if (profile == "M4H")
        return "KORVA M4H";
    return "KORVA M4X";
}

}  // namespace

ChartLayout::ChartLayout(int32_t width, int32_t height, const std::string& number)
    : width(width), height(height), rampTop(height - height / 6), patchWidth(width / 6), patchHeight(rampTop / 3),
      cell(std::max(1, height / 24)), digits(static_cast<int32_t>(number.size())), boxWidth((digits * 4 + 1) * cell),
      boxHeight(7 * cell), left((width - boxWidth) / 2), top((rampTop - boxHeight) / 2)
{
}

ChartRows::ChartRows(int32_t width, int32_t height, const std::string& number)
    : layout_(width, height, number), number_(number), line_(static_cast<size_t>(width) * 3)
{
}

const uint8_t* ChartRows::Row(int32_t y)
{
    const ChartRowState state = RowState(layout_, y);
    if (!made_ || !(state == state_)) {
        for (int32_t x = 0; x < layout_.width; ++x)
            PixelColour(layout_, state, x, number_, &line_[static_cast<size_t>(x) * 3]);
        state_ = state;
        made_ = true;
    }
    return line_.data();
}

bool ChartRows::Changed(int32_t y) const
{
    return !made_ || !(RowState(layout_, y) == state_);
}

void ChartColour(int32_t x, int32_t y, int32_t width, int32_t height, const std::string& number, uint8_t rgb[3])
{
    const ChartLayout layout(width, height, number);
    PixelColour(layout, RowState(layout, y), x, number, rgb);
}

MadePicture MakePicture(uint32_t format, uint32_t shot, const std::string& profile)
{
    const std::string model = ModelTag(profile);
    MadePicture made;
    made.format = format == kKavoFormatRaw ? kKavoFormatRaw : kKavoFormatJpeg;
    const bool raw = made.format == kKavoFormatRaw;
    Objects o;
    if (Failed(IVorlatManager::CreateManager(&o.manager, FileOf(TemporaryPath("page")), 64 << 20, 65536, 0)) ||
        !o.manager || Failed(IVorlatTagControl::CreateTagControl(&o.tags)) || !o.tags ||
        !SetCameraTags(o.tags, model, false))
        return made;
    o.thumbnail = MakeChartImage(o.manager, kThumbnailWidth, kThumbnailHeight, shot);
    if (!o.thumbnail)
        return made;
    made.thumbnail = WriteToBytes(o.thumbnail, nullptr, o.tags, kFormatExifJpeg, kJpegQuality);
    if (raw) {
        o.image = MakeMosaicImage(o.manager, shot);
        if (o.image && SetCameraTags(o.tags, model, true))
            made.bytes = WriteToBytes(o.image, o.thumbnail, o.tags, kFormatRawTiff, 0);
    } else {
        o.image = MakeChartImage(o.manager, kJpegWidth, kJpegHeight, shot);
        if (o.image && SetTag(o.tags, kTagColorSetting, kTagTypeLongs, &kColorModeSrgb, sizeof kColorModeSrgb))
            made.bytes = WriteToBytes(o.image, nullptr, o.tags, kFormatExifJpeg, kJpegQuality);
    }
    return made;
}

}  // namespace kavosim
