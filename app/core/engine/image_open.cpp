/*
 * Opens images and reads their tags through the Vorlat load objects, then judges from those tags
 * which camera made a file and which colour profile suits it. LoadObjects makes the stream,
 * loader, image and tag control for one file or memory block and destroys them on leaving scope,
 * so an opener keeps an object only by nulling its member. OpenImage loads entry 1 through
 * LoadThumbnail and OpenMainImage the main image; CheckCameraFile classifies a source as the
 * camera's own file or not. Profile choice joins a light-source base, the tone and the colour
 * setting into a number naming a profile file in the engine folder.
 */
#include "app/core/engine/image_open.h"

#include <cmath>
#include <cstring>

#include "app/core/engine/develop_engine.h"
#include "app/core/engine/seams/engine_lock.h"
#include "app/core/settings/exposure_adjustment.h"
#include "app/core/settings/wb_adjustment.h"

namespace {

// Compared without case; the matching index plus 1 is the model code, 1 to 3.
constexpr const char* kModels[] = {"KORVA M4 ", "KORVA M4H", "KORVA M4X"};
// The main image's photometric interpretation, as the reader publishes it.
constexpr TagId kTagPhotometric = 262;
constexpr int32_t kPhotometricMosaic = 32803;

// Lengths must match first; only ASCII a to z are folded, so bytes above 127 compare as they are.
bool SameTextIgnoringCase(const char* a, const char* b)
{
    if (std::strlen(a) != std::strlen(b))
        return false;
    for (; *a; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

// The objects of one load, destroyed in reverse order on every way out.
struct LoadObjects {
    IVorlatStream* stream = nullptr;
    IVorlatLoad* loader = nullptr;
    IVorlatImage* image = nullptr;
    IVorlatTagControl* tags = nullptr;
    // Whether DetachStream is still owed before the objects go.
    bool attached = false;

    // -252 when an object cannot be made, -239 when the source is refused.
    int32_t Create(const char* path, const void* memory, uint32_t size, IVorlatManager* manager)
    {
        // A path selects a file stream; without one the memory block is read.
        if (path) {
            IVorlatFileStream* file = nullptr;
            if (DropChain(IVorlatFileStream::CreateFileStream(&file)) || !file)
                return kEngineNoObject;
            stream = file;
        } else {
            IVorlatMemoryStream* block = nullptr;
            if (DropChain(IVorlatMemoryStream::CreateMemoryStream(&block)) || !block)
                return kEngineNoObject;
            stream = block;
        }
        if (DropChain(IVorlatLoad::CreateLoad(&loader)) || !loader)
            return kEngineNoObject;
        // A null manager fails like an object that could not be made.
        if (!manager || DropChain(manager->CreateImage(&image, 0)) || !image)
            return kEngineNoObject;
        if (DropChain(IVorlatTagControl::CreateTagControl(&tags)) || !tags)
            return kEngineNoObject;
        if (path) {
            _VorlatFile file{};
            // The path must fit the file record with its terminator, or the open fails.
            if (std::strlen(path) >= sizeof file.path)
                return kEngineOpenFailed;
            std::strcpy(file.path, path);
            if (DropChain(static_cast<IVorlatFileStream*>(stream)->SetFile(file)))
                return kEngineOpenFailed;
        } else if (DropChain(static_cast<IVorlatMemoryStream*>(stream)->SetMemory(const_cast<void*>(memory), size))) {
            return kEngineOpenFailed;
        }
        if (DropChain(loader->AttachStream(stream, tags, 0, 0)))
            return kEngineOpenFailed;
        // Set only after a successful attach; on an earlier failure the members already made stay
        // for the destructor.
        attached = true;
        return kEngineOk;
    }

    // Safe to call again: it detaches at most once.
    void Detach()
    {
        if (attached)
            loader->DetachStream();
        attached = false;
    }

    // The stream is closed before it is destroyed; a member nulled by the caller is skipped.
    ~LoadObjects()
    {
        Detach();
        if (tags)
            tags->Destroy();
        if (image)
            image->Destroy();
        if (loader)
            loader->Destroy();
        if (stream) {
            stream->CloseStream();
            stream->Destroy();
        }
    }
};

}  // namespace

bool ReadTagBytes(const IVorlatTagControl* tags, TagId tag, uint32_t type, uint32_t bytes, void* buffer)
{
    // True only with tags present and no error from the read.
    return tags && !DropChain(tags->GetTagValue(tag, type, bytes, buffer, 0));
}

bool ReadTagLong(const IVorlatTagControl* tags, TagId tag, int32_t* value)
{
    int32_t read = 0;
    // Reads into a local, so *value is untouched on failure.
    if (!ReadTagBytes(tags, tag, kTagTypeLongs, 4, &read))
        return false;
    *value = read;
    return true;
}

// Starts the load of entry index and executes steps until the loader finishes; any error gives 0.
uint8_t LoadImageSteps(IVorlatImage* target, int32_t index, IVorlatLoad* loader)
{
    CEngineLockHold hold;
    if (!target || !loader)
        return 0;
    if (DropChain(loader->LoadThumbnail(index, target)))
        return 0;
    while (!loader->IsFinished()) {
        if (DropChain(loader->Execute()))
            return 0;
    }
    return 1;
}

namespace {

// Loads the main image through an attached loader in steps; true when no
// error came back.
bool LoadMainImageSteps(IVorlatImage* target, IVorlatLoad* loader)
{
    if (DropChain(loader->BeginLoadImage(target)))
        return false;
    while (!loader->IsFinished()) {
        if (DropChain(loader->Execute()))
            return false;
    }
    return true;
}

uint8_t OpenImageOf(IVorlatImage** image, const char* path, const void* memory, uint32_t size, bool main)
{
    CEngineLockHold hold;
    if (!image)
        return 0;
    *image = nullptr;
    LoadObjects load;
    int32_t code = load.Create(path, memory, size, GetImageManager());
    // The image is counted before loading, so on success the caller receives it holding one count.
    if (load.image)
        AddRefImageData(load.image);
    // main loads the main image; otherwise entry 1 is loaded through LoadImageSteps.
    if (code == kEngineOk &&
        !(main ? LoadMainImageSteps(load.image, load.loader) : LoadImageSteps(load.image, 1, load.loader) != 0))
        code = kEngineOpenFailed;
    // The stream is detached on both outcomes before the image is handed out or released.
    load.Detach();
    if (code != kEngineOk) {
        // The reference of the failed load destroys the image.
        if (load.image)
            ReleaseImageData(load.image);
        load.image = nullptr;
        return 0;
    }
    *image = load.image;
    // Nulling keeps the destructor from destroying the returned image while the other objects are
    // still torn down.
    load.image = nullptr;
    return 1;
}

}  // namespace

uint8_t OpenImage(IVorlatImage** image, const char* path, const void* memory, uint32_t size)
{
    return OpenImageOf(image, path, memory, size, false);
}

uint8_t OpenMainImage(IVorlatImage** image, const char* path, const void* memory, uint32_t size)
{
    return OpenImageOf(image, path, memory, size, true);
}

uint8_t ProbeImageFile(IVorlatTagControl** tags, const char* path)
{
    CEngineLockHold hold;
    if (!tags)
        return 0;
    // An already filled *tags returns 1 without opening anything.
    if (*tags)
        return 1;
    LoadObjects load;
    // Only BeginLoadImage runs, with no steps executed; the tag control is kept and every other
    // object is destroyed.
    if (!path || load.Create(path, nullptr, 0, GetImageManager()) != kEngineOk ||
        DropChain(load.loader->BeginLoadImage(load.image)))
        return 0;
    load.Detach();
    *tags = load.tags;
    load.tags = nullptr;
    return 1;
}

uint8_t IsOriginalCameraFile(const char* path, const void* memory, uint32_t size)
{
    // A damaged file that is still the camera's counts as original.
    return CheckCameraFile(path, memory, size).file == CameraFile::kOriginal ? 1 : 0;
}

CameraFileFinding CheckCameraFile(const char* path, const void* memory, uint32_t size)
{
    CEngineLockHold hold;
    LoadObjects load;
    CameraFileFinding finding;
    if (load.Create(path, memory, size, GetImageManager()) != kEngineOk) {
        // A source that opens but holds no image the loader knows is read,
        // and made by no camera.
        if (load.stream && !DropChain(load.stream->OpenStream(true)))
            finding.file = CameraFile::kNotOriginal;
        return finding;
    }
    // A begin refused for damaged coded data has read the headers and the
    // Exif block before it: a camera's file whose picture a card or a cable
    // damaged is still the photographer's only copy.
    const bool begun = !DropChain(load.loader->BeginLoadImage(load.image));
    // The damage code is read only when the begin was refused; a begun load records 0.
    finding.jpegDamage = begun ? 0 : GetJpegDamage(load.tags);
    // Original needs a begun load or recorded damage, a supported model, and no foreign mosaic.
    const bool original = (begun || finding.jpegDamage != 0) && IsSupportedCameraFile(load.tags) &&
                          !IsForeignCameraMosaic(load.tags, load.image, begun);
    finding.file = original ? CameraFile::kOriginal : CameraFile::kNotOriginal;
    return finding;
}

uint8_t IsSupportedCameraFile(const IVorlatTagControl* tags)
{
    return tags && GetCameraModelCode(tags) > 0 ? 1 : 0;
}

int32_t GetCameraModelCode(const IVorlatTagControl* tags)
{
    CEngineLockHold hold;
    char model[256] = {};
    // Up to 256 bytes are read and the last one forced to zero, so an unterminated model text
    // cannot run past the buffer.
    if (!ReadTagBytes(tags, kTagModel, kTagTypeText, sizeof model, model))
        return 0;
    model[sizeof model - 1] = '\0';
    for (int32_t i = 0; i < 3; ++i) {
        if (SameTextIgnoringCase(model, kModels[i]))
            return i + 1;
    }
    return 0;
}

uint8_t GetDevelopedImageSize(const IVorlatDataSource* source, int32_t* width, int32_t* height)
{
    CEngineLockHold hold;
    if (!source || !width || !height)
        return 0;
    int32_t colorSpace = 0, w = 0, h = 0;
    if (DropChain(source->GetColorSpace(&colorSpace)) || DropChain(source->GetSize(&w, &h)))
        return 0;
    // Raw sources report the demosaic output size, not the mosaic size: 4028 wide gives 3008 by
    // 1960, any other width 2000 by 1312.
    if (colorSpace == 64) {
        const bool large = IsLargeSensorMosaic(w);
        w = large ? 3008 : 2000;
        h = large ? 1960 : 1312;
    }
    *width = w;
    *height = h;
    return 1;
}

bool IsSensorMosaicSize(int32_t width, int32_t height)
{
    // Only 2012 or 4028 wide and 1324 high count as the sensor's mosaic.
    return (width == 2012 || width == 4028) && height == 1324;
}

bool IsLargeSensorMosaic(int32_t width)
{
    return width == 4028;
}

bool IsForeignCameraMosaic(const IVorlatTagControl* tags, const IVorlatDataSource* image, bool loaded)
{
    CEngineLockHold hold;
    // A file that is not raw is never a foreign mosaic.
    if (!tags || GetImageFileKind(tags) != kFileKindRaw)
        return false;
    int32_t colorSpace = 0, width = 0, height = 0;
    if (!loaded) {
        // The reader loads a mosaic only as the camera's raw; the one it
        // refused in a file that says it is one was never the camera's.
        int32_t photometric = 0;
        return ReadTagLong(tags, kTagPhotometric, &photometric) && photometric == kPhotometricMosaic;
    }
    // A loaded image outside the raw colour space is not foreign; one whose size cannot be read
    // is.
    if (!image || DropChain(image->GetColorSpace(&colorSpace)) || colorSpace != 64)
        return false;
    if (DropChain(image->GetSize(&width, &height)))
        return true;
    // A 4028 by 1324 raw from a supported model is the camera's; an unsupported model or any other
    // size is foreign.
    return !IsSupportedCameraFile(tags) || !IsSensorMosaicSize(width, height);
}

int32_t GetImageFileKind(const IVorlatTagControl* tags)
{
    CEngineLockHold hold;
    int32_t kind = 0;
    return ReadTagLong(tags, kTagFileKind, &kind) ? kind : 0;
}

uint32_t GetJpegDamage(const IVorlatTagControl* tags)
{
    CEngineLockHold hold;
    int32_t damage = 0;
    return ReadTagLong(tags, kTagJpegDamage, &damage) ? static_cast<uint32_t>(damage) : 0;
}

std::array<std::string, 8> DefaultJpegDamagePhrases()
{
    return {
        "a code in scan %1 that its Huffman table does not hold",
        "a restart marker of scan %1 missing",
        "the restart markers of scan %1 out of order",
        "restart markers in scan %1 where its restart interval calls for none",
        "the data of scan %1 ending before its last row",
        "the data of scan %1 running on past its last row",
        "the header of scan %1 running into its data",
        "a marker inside the data of scan %1",
    };
}

std::string JpegDamageDetail(const std::array<std::string, 8>& phrases, uint32_t damage)
{
    // The low byte picks a phrase from 1 to 8 and the rest is the scan number: damage 0x0305 gives
    // "the data of scan 3 ending before its last row". Kind 0 or above 8 gives empty text.
    const uint32_t kind = damage & 0xFF;
    if (kind == 0 || kind > phrases.size())
        return {};
    std::string text = phrases[kind - 1];
    const size_t at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(damage >> 8));
    return text;
}

int32_t GetColorSetting(const CDevelopParams& params)
{
    int32_t colour = 0;
    // A nonzero exposure colour mode wins; an unreadable tag gives 0, and any value but 1 or 2
    // becomes 0.
    if (params.exposureOn && params.exposure && params.exposure->colourMode != 0)
        colour = static_cast<int32_t>(params.exposure->colourMode);
    else if (!ReadTagLong(params.tags, kTagColorSetting, &colour))
        colour = 0;
    return colour == 1 || colour == 2 ? colour : 0;
}

int32_t GetToneSetting(const CDevelopParams& params)
{
    // Exposure values 2, 3 and 4 map to 1, 2 and 16, any other nonzero value to 0; a tag value is
    // returned as read.
    if (params.exposureOn && params.exposure && params.exposure->toneCompensation != 0) {
        switch (params.exposure->toneCompensation) {
        case 2: return 1;
        case 3: return 2;
        case 4: return 16;
        default: return 0;
        }
    }
    int32_t tone = 0;
    return ReadTagLong(params.tags, kTagToneSetting, &tone) ? tone : 0;
}

namespace {

// The base number (1 to 6) of the light the picture was taken in.
int32_t LightBase(const CDevelopParams& params)
{
    // 7 is the default light, for which the choice is made from the gains below.
    int32_t light = 7, step = 0;
    bool flagged = false;
    double red = 1.0, blue = 1.0;
    // White balance settings are used only when switched on and not in mode 2; then light stays 7
    // and step 0, so the choice goes by their gains.
    const CQzWBAdjustment* wb = params.wbOn ? params.wb : nullptr;
    if (wb && wb->mode != 2) {
        red = wb->gain1;
        blue = wb->gain2;
        flagged = wb->mode == 3 && wb->lightSource == 1280;
    } else {
        uint8_t flags[8] = {};
        if (ReadTagBytes(params.tags, kTagShootingFlags, kTagTypeFlags87, sizeof flags, flags))
            flagged = flags[0] != 0;
        // A light whose low four bits are 7 is treated as 7.
        if (!ReadTagLong(params.tags, kTagLightSource, &light) || (light & 0xF) == 7)
            light = 7;
        if (ReadTagLong(params.tags, kTagColorTemperatureStep, &step)) {
            // Values above 32000 are read as signed 16-bit: 65535 becomes -1.
            if (step > 32000)
                step = static_cast<int16_t>(static_cast<uint16_t>(step));
        } else {
            step = 0;
        }
        double shot[4] = {};
        // The first two doubles are taken as the red and blue multipliers.
        if (ReadTagBytes(params.tags, kTagShotMultipliers, kTagTypeDoubles, sizeof shot, shot)) {
            red = shot[0];
            blue = shot[1];
        }
    }
    switch (light) {
    case 0: {
        int32_t mode = 0;
        ReadTagLong(params.tags, kTagDaylightMode, &mode);
        if (mode == 1)
            return 2;
        if (mode == 2)
            return 3;
        if (mode == 3)
            return 6;
        // Light 0 in mode 0 with blue 1.2 gives 4.
        return blue < 1.4 ? 4 : 1;
    }
    case 1: return 1;
    case 2:
        if (step >= -3 && step <= -1)
            return 3;
        if (step == 2 || step == 3)
            return 1;
        return 2;
    case 4: return 6;
    case 5: return 5;
    case 7:
        if (flagged)
            return 6;
        if (blue < 1.4)
            return 4;
        // Red 1.5 and blue 1.6 give a product of 2.4, so 1; red 2 and blue 1.6 give 3.2, so 2.
        return red * blue < 2.7 ? 1 : 2;
    default: return 4;  // 3, 6 and above 7
    }
}

}  // namespace

int32_t GetCameraProfileNumber(const CDevelopParams& params)
{
    // The base 1 to 6 gets 6 more for tone 1 and 12 for tone 2, then 18 more for colour 2; colour
    // 0 gives 0. Base 4 with tone 2 and colour 2 gives 4 + 12 + 18 = 34.
    int32_t number = LightBase(params);
    const int32_t tone = GetToneSetting(params);
    if (tone == 1)
        number += 6;
    else if (tone == 2)
        number += 12;
    switch (GetColorSetting(params)) {
    case 1: return number;
    case 2: return number + 18;
    default: return 0;
    }
}

bool GetCameraProfilePath(std::string& path, const CDevelopParams& params)
{
    CEngineLockHold hold;
    std::string name;
    switch (GetImageFileKind(params.tags)) {
    // Kinds 0, 1, 2, 16 and 17 take the TIFF profile with an M1 or M2 suffix by colour setting;
    // kinds 32, 33 and 38 take a numbered profile; any other kind leaves the name empty.
    case 0: case 1: case 2: case 16: case 17: {
        name = "QZM4_TIFF";
        const int32_t colour = GetColorSetting(params);
        if (colour == 2)
            name += "M2";
        else if (colour == 1)
            name += "M1";
        break;
    }
    case 32: case 33: case 38: {
        name = "QZM4_XQV";
        // Profile number 0 leaves the name without a number.
        if (const int32_t number = GetCameraProfileNumber(params))
            name += std::to_string(number);
        break;
    }
    default:
        break;
    }
    // Profile number 34 names QZM4_XQV34.icm in the engine folder; the whole path must stay
    // shorter than kEnginePathBytes.
    path = std::string(GetEngineFolder()) + name + ".icm";
    if (path.size() >= static_cast<size_t>(kEnginePathBytes)) {
        path.clear();
        return false;
    }
    return true;
}

char* GetCameraProfilePath(char* out, const CDevelopParams* params)
{
    if (!out)
        return out;
    out[0] = '\0';
    std::string path;
    // out receives the path with its terminator, so it must hold kEnginePathBytes bytes; on
    // failure it stays empty.
    if (params && GetCameraProfilePath(path, *params))
        std::memcpy(out, path.c_str(), path.size() + 1);
    return out;
}
