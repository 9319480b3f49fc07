// Develops a picture as the program's save does (the high-quality demosaic of
// raw data, the camera and working profiles, one sharpening entry and the
// Curves adjustment) and saves it as an 8-bit TIFF, or a JPEG when OUT ends in
// ".jpg", in the working profile. "single" develops the whole picture at its
// full size through the preview's road instead (the single-pass demosaic, the
// profiles and Curves, no sharpening) and saves that. "sharp" develops a raw
// whose tags ask for the camera's sharpening through the single-pass demosaic
// and the filters the save road runs for that sharpening: camera to
// lightness-chroma-hue at 16 bits, the camera's unsharp mask, back to the
// working profile, Curves and 16 to 8 bits. PROFILES holds working.icc,
// cmyk.icc and lch.icc; the working profile stands in for the camera's.
//
//   bench_develop_save IN.xqv|IN.tif OUT.tif|OUT.jpg PROFILES [hq|single|sharp]
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/core/curves/lut_group.h"
#include "app/core/curves/tone_table.h"
#include "app/core/demosaic/debayer_base.h"
#include "app/core/engine/develop_engine.h"
#include "app/core/engine/develop_setup.h"
#include "app/core/engine/image_open.h"
#include "app/core/engine/input_profile.h"
#include "app/core/engine/pool/color_engine_pool.h"
#include "app/core/engine/tone_tables.h"
#include "app/core/procset/record_settings.h"
#include "app/core/save/develop_save.h"
#include "bench/tools/command.h"
#include "filters/UnsharpMaskFilter.h"
#include "filters/VorlatFilterLut.h"
#include "filters/VorlatFilterQRV.h"

namespace {

// The single-pass demosaic and the save road's filters for the camera's
// sharpening, in the save road's order, rendered into `developed`.
void DevelopSharpened(IVorlatManager* manager, CDevelopParams* params, IVorlatImage* developed)
{
    CDeBayerBase* demosaic = nullptr;
    if (!MakeDemosaicFilter(&demosaic, params, false) || !demosaic || !GetSharpeningLevel(params, nullptr))
        benchcmd::Fail("camera sharpening", nullptr);
    CVorlatFilterQRVEngine::Pointer toLch, back, reduce;
    if (!CreateColorEngine(toLch, params, 2, 16) || !CreateColorEngineByIndex(back, 2, 16, 0, 16) ||
        !CreateColorEngineByIndex(reduce, 0, 16, 0, 8))
        benchcmd::Fail("colour engines", nullptr);
    CVorlatFilterQRV colour(manager), backColour(manager), reduction(manager);
    CUnsharpMaskFilter sharpening(manager);
    CVorlatFilterLut curves(manager);
    benchcmd::Check(colour.SetQRVEngine(toLch, false), "colour");
    benchcmd::Check(ComposeInputTables(params, &colour, false), "input tables");
    ApplyHueTable(params, &colour);
    SetUpCameraSharpening(params, &sharpening, 1.0);
    benchcmd::Check(backColour.SetQRVEngine(back, false), "back colour");
    uint16_t tables[3][256];
    for (uint32_t id = 1; id <= 3; ++id)
        BuildTable(params->curves1->GetToneChannelById(id), tables[id - 1], 2, 256, 256, 0.0, 1.0, 62, 1.0);
    const uint16_t* pointers[3] = {tables[0], tables[1], tables[2]};
    benchcmd::Check(curves.SetLUT(pointers, 8, 8, 3, false), "curves");
    benchcmd::Check(reduction.SetQRVEngine(reduce, false), "reduction");
    IVorlatFilterChain* chain = nullptr;
    benchcmd::Check(manager->CreateFilterChain(&chain), "chain");
    CVorlatFilterBase* order[] = {demosaic, &colour, &sharpening, &backColour, &curves, &reduction};
    for (CVorlatFilterBase* filter : order) {
        benchcmd::Check(filter->SetCacheUsage(0), "cache");
        benchcmd::Check(chain->AddFilter(filter, -1), "chain");
    }
    const IVorlatDataSource* sources[1] = {params->source};
    benchcmd::Check(chain->UseSource(params->source, nullptr), "source");
    benchcmd::Check(chain->Process(sources, 1, developed), "develop");
    if (IVorlatError* err = chain->UseSource(nullptr, nullptr))
        err->Destroy();
    chain->Destroy();
    delete demosaic;
}

}  // namespace

int main(int argc, char** argv)
{
    const auto known = [](const char* method) {
        return std::strcmp(method, "hq") == 0 || std::strcmp(method, "single") == 0 || std::strcmp(method, "sharp") == 0;
    };
    if ((argc != 4 && argc != 5) || (argc == 5 && !known(argv[4])))
        benchcmd::Usage("bench_develop_save IN.xqv|IN.tif OUT.tif|OUT.jpg PROFILES [hq|single|sharp]");
    const std::string folder = argv[3];
    const std::string outPath = argv[2];
    const bool jpeg = outPath.size() > 4 && outPath.compare(outPath.size() - 4, 4, ".jpg") == 0;
    const int32_t format = jpeg ? kFormatJpeg : kFormatTiff;
    // Level 4: the finest quantisers short of level 5's near-lossless ones.
    const int32_t option = jpeg ? 4 : 0;
    const bool single = argc == 5 && std::strcmp(argv[4], "single") == 0;
    const bool sharp = argc == 5 && std::strcmp(argv[4], "sharp") == 0;
    IVorlatManager* manager = benchcmd::OpenManager();
    CreateColorEnginePool();
    SetImageManager(manager);
    const std::string working = folder + "/working.icc", cmyk = folder + "/cmyk.icc", lch = folder + "/lch.icc";
    if (!SetColorProfilePaths(working.c_str(), cmyk.c_str(), lch.c_str(), working.c_str()) ||
        !SetEngineFolder((folder + "/").c_str()))
        benchcmd::Fail("profiles", nullptr);

    IVorlatTagControl* tags = nullptr;
    benchcmd::Check(IVorlatTagControl::CreateTagControl(&tags), "tag store");
    IVorlatImage* image = nullptr;
    benchcmd::Check(manager->CreateImage(&image, kVorlatUsageKeep), "image");
    IVorlatFileStream* in = benchcmd::FileStream(argv[1]);
    IVorlatLoad* load = nullptr;
    benchcmd::Check(IVorlatLoad::CreateLoad(&load), "loader");
    benchcmd::Check(load->AttachStream(in, tags, 0, 0), "open");
    benchcmd::Check(load->BeginLoadImage(image), "begin load");
    benchcmd::RunToEnd(load, "load");
    load->DetachStream();
    load->Destroy();
    in->Destroy();

    CQzRecordSettings settings;
    settings.usmOn = 1;
    CQzUSM entry;
    entry.haloWidth = 50;
    entry.intensity = 120;
    entry.threshold = 2;
    settings.usm.Insert(0, 1, entry);
    settings.curvesOn = 1;
    CDevelopParams params;
    params.usmOn = 1;
    params.usmList = &settings.usm;
    params.curves1On = 1;
    params.curves1 = &settings.curves;
    params.curves2 = &settings.colourBalance;
    params.sizeResApplied = 0;
    params.source = image;
    params.tags = tags;
    params.cameraModel = static_cast<int16_t>(GetCameraModelCode(tags));
    params.asShotRed = params.asShotBlue = 1.0;
    // The profile the file is read through (the camera's, or sRGB's for a
    // file that carries none): the working space stands in.
    InputProfile input;
    if (!GetInputProfile(input, params) ||
        (!input.path.empty() &&
         !std::filesystem::copy_file(working, input.path, std::filesystem::copy_options::overwrite_existing)))
        benchcmd::Fail("input profile", nullptr);

    if (sharp) {
        IVorlatImage* developed = nullptr;
        benchcmd::Check(manager->CreateImage(&developed, 0), "image");
        DevelopSharpened(manager, &params, developed);
        benchcmd::Save(developed, outPath, format, option);
        developed->Destroy();
    } else if (single) {
        int32_t width = 0, height = 0;
        if (!GetDevelopedImageSize(image, &width, &height))
            benchcmd::Fail("developed size", nullptr);
        IVorlatImage* developed = nullptr;
        benchcmd::Check(manager->CreateImage(&developed, 0), "image");
        if (!DevelopPreview(&params, image, std::max(width, height), developed))
            benchcmd::Fail("develop", nullptr);
        benchcmd::Save(developed, outPath, format, option);
        developed->Destroy();
    } else {
        const int32_t code = SaveDevelopedImage(&params, argv[2], 0, format, option);
        if (code != 0) {
            std::fprintf(stderr, "save failed: %d %s\n", static_cast<int>(code), GetSaveErrorText());
            return 1;
        }
    }
    image->Destroy();
    tags->Destroy();
    DestroyColorEnginePool();
    SetImageManager(nullptr);
    manager->Destroy();
    return 0;
}
