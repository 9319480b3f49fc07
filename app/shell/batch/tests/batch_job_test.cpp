// One file of a folder batch through the real engine: loaded, given the
// run's settings, developed and written, and read back.
#include "app/shell/batch/batch_job.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/engine/image_open.h"
#include "app/core/load/image_load.h"
#include "app/core/load/load_context.h"
#include "app/core/procset/image_proc_set.h"
#include "app/core/procset/palette_settings_file.h"
#include "app/core/save/tests/save_test_util.h"
#include "app/camera/kavo_records.h"
#include "app/camera/simulated/sim_pictures.h"
#include "app/shell/batch/tests/batch_road.h"
#include "fileio/tests/tiff_composer.h"

using namespace save_test;

namespace {

// The tag under which Source stores a serialized settings blob, so a raw file carries its own
// develop settings.
constexpr TagId kSettingsTag = 0x80E01;
constexpr int32_t kSensorWidth = 2012, kSensorHeight = 1324;

// The private settings tag of a raw file whose record had unsharp masking on.
std::vector<uint8_t> OwnSettingsBlob()
{
    // Unsharp masking on and curves off, the opposite of the settings file's look in the settings
    // test, so the two flags tell which settings a record ended up with.
    CQzRecordSettings settings;
    settings.usmOn = 1;
    settings.curvesOn = 0;
    CQzImageProcSet set;
    settings.FillProcSet(set);
    // The buffer is sized from GetSize before GetData copies the processing set's serialized bytes
    // into it.
    std::vector<uint8_t> blob(static_cast<size_t>(set.GetSize()));
    set.GetData(blob.data(), static_cast<int32_t>(blob.size()));
    return blob;
}

class BatchJobTest : public SaveFixture {
protected:
    // The load's image manager is set before any source is opened. The cancel flag is cleared so a
    // cancel left by another test cannot make loads return kEngineCancelled.
    void SetUp() override
    {
        SaveFixture::SetUp();
        SetLoadImageManager(manager);
        shell::SetBatchCancel(false);
        // The camera profile every raw and TIFF source of the model asks for.
        CDevelopParams params;
        OpenSource(params, "profile_raw.xqv", 64, 8, 8);
        CDevelopParams tiff;
        OpenSource(tiff, "profile.tif", 32, 8, 8);
    }
    void TearDown() override
    {
        // Cleared here as well because the cancel test sets the flag, and a failing ASSERT there
        // returns before that test's own reset while TearDown still runs.
        shell::SetBatchCancel(false);
        SetLoadImageManager(nullptr);
        SaveFixture::TearDown();
    }

    // A raw or RGB source written by the library; `model` null: no maker tags.
    std::string Source(const std::string& name, bool raw, const char* model = "KORVA M4X",
                       const std::vector<uint8_t>& settings = {}, int32_t format = 0)
    {
        Tags tags;
        if (model)
            SetSourceTags(tags, model, raw);
        else if (raw) {
            const uint8_t cfa[8] = {0, 2, 0, 2, 0, 1, 1, 2};
            tags.Set(0xA302, kTagTypeBytes, cfa, sizeof cfa);
        }
        // An empty vector adds no tag, so sources made without settings carry none of their own.
        if (!settings.empty())
            tags.Set(kSettingsTag, kTagTypeBytes, settings.data(), static_cast<uint32_t>(settings.size()));
        // A raw one of the camera's sensor, the only mosaic developed as its raw.
        const int32_t width = raw ? kSensorWidth : 48, height = raw ? kSensorHeight : 32;
        // Raw sources take the full sensor size with raw samples; others are 48 by 32 marked
        // pixels, the size the developed-type test checks against.
        const std::vector<uint8_t> bytes = raw ? RawSamples(width, height) : MarkedPixels(width, height, false);
        // The first number is the colour space code: 64 for raw and 32 for RGB, the same codes the
        // read-back checks compare against.
        IVorlatImage* image = MakeImage(manager, raw ? 64 : 32, width, height, bytes);
        const std::string path = At(name);
        // A JPEG at the best quality, as the camera writes them.
        const int32_t written = format ? format : raw ? kFormatRawTiff : kFormatTiff;
        // The mask covers both JPEG format bits, so plain and Exif JPEGs are written at quality 5
        // and every TIFF with 0.
        EXPECT_EQ(0, WriteWithLibrary(path, image, tags.tags, written, (written & (kFormatJpeg | kFormatExifJpeg)) ? 5 : 0));
        image->Destroy();
        return path;
    }

    // Every run ignores a raw file's own settings unless a test sets ignoreRawSettings back to 0,
    // so the look does not depend on tags a source carries.
    shell::AutoSaveSettings Run(int32_t fileType) const
    {
        shell::AutoSaveSettings run;
        run.fileType = fileType;
        run.ignoreRawSettings = 1;
        return run;
    }

    // A source of another program through the batch's load, settings and
    // save as an RGB TIFF, read back.
    Reread Developed(const std::string& source, int32_t kind, bool* profileRefused = nullptr)
    {
        // Always an RGB TIFF, so sources of different kinds can be compared pixel for pixel or
        // through MeanDeltaE.
        const shell::AutoSaveSettings run = Run(shell::kSaveTiffRgb);
        shell::BatchJob job;
        job.sourcePath = source;
        job.sourceKind = kind;
        job.outputPath = At(std::filesystem::path(source).stem().string() + "_out.tif");
        // The three calls keep this order. Loading fills job.record. Preparing applies the run's
        // settings, with the empty string naming no settings file, and sets the output type.
        // Saving writes outputPath.
        EXPECT_EQ(0, shell::LoadBatchJob(job)) << source;
        shell::PrepareBatchJob(job, run, "");
        EXPECT_EQ(0, shell::SaveBatchJob(job, run, false)) << source;
        // Read only after the save, once the job has passed through the whole road.
        if (profileRefused)
            *profileRefused = job.carriedProfileRefused;
        // ReadBack uses the fixture's manager; its error field is left for callers to assert.
        return ReadBack(manager, job.outputPath);
    }
};

// Mean CIE76 difference between two 8-bit sRGB pictures of one size.
double MeanDeltaE(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    // Converts one 8-bit sRGB pixel to CIE L*a*b*. It undoes the sRGB transfer curve, applies the
    // sRGB-to-XYZ matrix and divides X and Z by the D65 white's 0.9505 and 1.089. The 0.008856
    // threshold swaps the cube root for its linear segment near black.
    auto lab = [](const uint8_t* rgb, double* out) {
        double linear[3];
        for (int i = 0; i < 3; ++i) {
            const double v = rgb[i] / 255.0;
            linear[i] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        }
        const double xyz[3] = {(0.4124 * linear[0] + 0.3576 * linear[1] + 0.1805 * linear[2]) / 0.9505,
                               0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2],
                               (0.0193 * linear[0] + 0.1192 * linear[1] + 0.9505 * linear[2]) / 1.089};
        double f[3];
        for (int i = 0; i < 3; ++i)
            f[i] = xyz[i] > 0.008856 ? std::cbrt(xyz[i]) : 7.787 * xyz[i] + 16.0 / 116.0;
        out[0] = 116 * f[1] - 16, out[1] = 500 * (f[0] - f[1]), out[2] = 200 * (f[1] - f[2]);
    };
    // Mismatched or empty pictures give 1e9, so a size mismatch can never pass a closeness check
    // below 0.5.
    if (a.size() != b.size() || a.empty())
        return 1e9;
    double sum = 0;
    // Steps one RGB triplet at a time; the `i + 2` bound skips a trailing partial triplet.
    for (size_t i = 0; i + 2 < a.size(); i += 3) {
        double p[3], q[3];
        lab(&a[i], p), lab(&b[i], q);
        sum += std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
    }
    // Averaged over pixels; a 48 by 32 picture has 4608 bytes, which is 1536 pixels.
    return sum / static_cast<double>(a.size() / 3);
}

// One raw source is written as each output type, and each file is read back for its format bits,
// size and, where given, colour space.
TEST_F(BatchJobTest, ARawSourceIsWrittenAsEveryOutputType)
{
    struct Case {
        int32_t fileType;
        int32_t bitDepth;
        int32_t format;      // read back
        int32_t colorSpace;  // read back; 0: not compared
    };
    // The 16-bit RGB TIFF (bitDepth 1) reads back colour space 33, not 32. A colorSpace of 0
    // leaves CMYK and BMP unchecked.
    const Case cases[] = {
        {shell::kSaveExifJpeg, 0, kFormatExifJpeg, 32},
        {shell::kSaveJfifJpeg, 0, kFormatJpeg, 32},
        {shell::kSaveTiffRgb, 0, kFormatTiff, 32},
        {shell::kSaveTiffRgb, 1, kFormatTiff, 33},
        {shell::kSaveTiffCmyk, 0, kFormatTiff, 0},
        {shell::kSaveBmp, 0, kFormatBmp, 0},
        {shell::kSaveRaw, 0, kFormatTiff, 64},  // the raw data in a TIFF container
    };
    const std::string source = Source("shot.xqv", true);
    int n = 0;
    for (const Case& c : cases) {
        // SCOPED_TRACE tags every failure in this iteration with the case's type and depth, since
        // the loop shares one test.
        SCOPED_TRACE(testing::Message() << "type " << c.fileType << " depth " << c.bitDepth);
        shell::AutoSaveSettings run = Run(c.fileType);
        run.bitDepth = c.bitDepth;
        run.jpegListPosition = 2;
        shell::BatchJob job;
        job.sourcePath = source;
        job.sourceKind = shell::kSaveRaw;
        // Outputs are named out0.bin, out1.bin and so on; the extension does not choose the
        // format, and the read-back format check shows the run's fileType does.
        job.outputPath = At("out" + std::to_string(n++) + ".bin");
        ASSERT_EQ(0, shell::LoadBatchJob(job));
        shell::PrepareBatchJob(job, run, "");
        EXPECT_EQ(job.outputType, c.fileType);
        // A raw output keeps the sensor's data; a developed one has the camera's developed size.
        int32_t width = kSensorWidth;
        int32_t height = kSensorHeight;
        // The developed size is read from the loaded record before the save; only a raw output is
        // expected at the sensor's size.
        if (c.fileType != shell::kSaveRaw)
            GetDevelopedImageSize(job.record.imageData, &width, &height);
        ASSERT_EQ(0, shell::SaveBatchJob(job, run, false));
        EXPECT_TRUE(job.saved);
        const Reread back = ReadBack(manager, job.outputPath);
        ASSERT_EQ(0, back.error);
        // Compared as a mask: the read-back format must hold every expected bit, and any further
        // bits the reader reports do not fail it.
        EXPECT_EQ(back.format & c.format, c.format) << std::hex << back.format;
        EXPECT_EQ(back.width, width);
        EXPECT_EQ(back.height, height);
        if (c.colorSpace) {
            EXPECT_EQ(back.colorSpace, c.colorSpace);
        }
    }
    // Saving must not move or delete the source file.
    EXPECT_EQ(ReadAll(source).empty(), false) << "the source stays";
}

// A camera JPEG or TIFF develops as itself: every developed type, no raw.
TEST_F(BatchJobTest, ACameraJpegOrTiffSourceIsWrittenAsEveryDevelopedType)
{
    // Named like the fixture's Source method, which this struct hides inside the test body, so the
    // call below goes through this->.
    struct Source {
        const char* name;
        int32_t kind;
        int32_t format;
    };
    const int32_t types[] = {shell::kSaveExifJpeg, shell::kSaveJfifJpeg, shell::kSaveTiffRgb, shell::kSaveTiffCmyk,
                             shell::kSaveBmp, shell::kSaveSourceType};
    int n = 0;
    for (const Source& src : {Source{"shot.jpg", shell::kSaveExifJpeg, kFormatExifJpeg},
                              Source{"shot.tif", shell::kSaveTiffRgb, kFormatTiff}}) {
        // With a camera model set, these load as the camera's own JPEG or TIFF; src.format picks
        // Exif JPEG or TIFF for the write.
        const std::string source = this->Source(src.name, false, "KORVA M4X", {}, src.format);
        for (int32_t type : types) {
            SCOPED_TRACE(testing::Message() << src.name << " as type " << type);
            shell::AutoSaveSettings run = Run(type);
            run.jpegListPosition = 2;
            shell::BatchJob job;
            job.sourcePath = source;
            job.sourceKind = src.kind;
            job.outputPath = At("rgb_out" + std::to_string(n++) + ".bin");
            ASSERT_EQ(0, shell::LoadBatchJob(job));
            shell::PrepareBatchJob(job, run, "");
            ASSERT_EQ(0, shell::SaveBatchJob(job, run, false));
            EXPECT_TRUE(job.saved);
            const Reread back = ReadBack(manager, job.outputPath);
            ASSERT_EQ(0, back.error);
            EXPECT_EQ(back.width, 48);
            EXPECT_EQ(back.height, 32);
        }
    }
}

// Every pixel of an image, its rows packed.
std::vector<uint8_t> Pixels(IVorlatImage* image, int32_t* colorSpace)
{
    // Any non-zero return from GetColorSpace, GetSize or GetData yields an empty vector.
    int32_t width = 0, height = 0, stride = 0;
    if (!image || image->GetColorSpace(colorSpace) || image->GetSize(&width, &height))
        return {};
    // GetDataSize gives the whole buffer's size and sets stride, the bytes between row starts,
    // which may exceed a row's pixel bytes.
    std::vector<uint8_t> rows(static_cast<size_t>(image->GetDataSize(width, height, &stride)));
    const RECT all = {0, 0, width, height};
    if (image->GetData(rows.data(), stride, all))
        return {};
    // At 24 bits per pixel, for example, 48 pixels make 144 row bytes. Whatever lies past them in
    // each stride is dropped, so two images compare byte for byte.
    const size_t rowBytes = static_cast<size_t>(width) * IVorlatDataSource::GetBitsPerPixel(*colorSpace) / 8;
    std::vector<uint8_t> packed;
    for (int32_t y = 0; y < height; ++y)
        packed.insert(packed.end(), rows.begin() + static_cast<std::ptrdiff_t>(y) * stride,
                      rows.begin() + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(rowBytes));
    return packed;
}

// A camera JPEG (the simulated camera's own) and a camera TIFF of 16 bits
// written as XQV by the batch: the pixels at their own depth, in a file the
// batch loads again as the camera's raw.
TEST_F(BatchJobTest, ACameraJpegOrSixteenBitTiffIsWrittenAsXqvThatLoadsAgain)
{
    const kavosim::MadePicture shot = kavosim::MakePicture(kKavoFormatJpeg, 7, "M4");
    ASSERT_FALSE(shot.bytes.empty());
    const std::string jpeg = At("camera.jpg");
    WriteAll(jpeg, shot.bytes);
    const std::string tiff = At("camera16.tif");
    {
        Tags tags;
        SetSourceTags(tags, "KORVA M4X", false);
        tags.SetLong(kTagFileKind, 17);
        // Colour space 33 with MarkedPixels' `true` argument gives the 16-bit picture; the case
        // table expects 33 back from both files.
        IVorlatImage* image = MakeImage(manager, 33, 48, 32, MarkedPixels(48, 32, true));
        ASSERT_EQ(0, WriteWithLibrary(tiff, image, tags.tags, kFormatTiff));
        image->Destroy();
    }
    const struct {
        const std::string* path;
        int32_t kind;
        int32_t colorSpace;
    } cases[] = {
        {&jpeg, shell::kSaveExifJpeg, 32},
        {&tiff, shell::kSaveTiffRgb, 33},
    };
    for (const auto& c : cases) {
        // The path alone names the case in failure messages.
        SCOPED_TRACE(*c.path);
        shell::AutoSaveSettings run = Run(shell::kSaveRaw);
        run.bitDepth = 1;  // the raw type's only choice
        shell::BatchJob job;
        job.sourcePath = *c.path;
        job.sourceKind = c.kind;
        job.outputPath = *c.path + ".xqv";
        ASSERT_EQ(0, shell::LoadBatchJob(job));
        // Prepare's result is asserted here, unlike in most tests, because the save and the reload
        // below depend on it.
        ASSERT_TRUE(shell::PrepareBatchJob(job, run, ""));
        EXPECT_EQ(shell::kSaveRaw, job.outputType);
        ASSERT_EQ(0, shell::SaveBatchJob(job, run, false));
        EXPECT_TRUE(job.saved);

        // A second job loads the written XQV as a raw source; a result of 0 shows it passes the
        // camera check that LoadResults applies to raw files.
        shell::BatchJob again;
        again.sourcePath = job.outputPath;
        again.sourceKind = shell::kSaveRaw;
        ASSERT_EQ(0, shell::LoadBatchJob(again));
        int32_t sourceSpace = 0, savedSpace = 0;
        // job.record still holds the loaded source image after the save, so its pixels are
        // compared with the reloaded file's at their own depth.
        const std::vector<uint8_t> sourcePixels = Pixels(job.record.imageData, &sourceSpace);
        const std::vector<uint8_t> savedPixels = Pixels(again.record.imageData, &savedSpace);
        EXPECT_EQ(c.colorSpace, sourceSpace);
        EXPECT_EQ(c.colorSpace, savedSpace);
        ASSERT_FALSE(savedPixels.empty());
        // Exact equality rather than a colour distance: writing as XQV must leave the pixels as
        // they were.
        EXPECT_TRUE(sourcePixels == savedPixels);
    }
}
// The road fixture supplies run, manager, At and Through. Through sends one file through the whole
// folder batch and reports its log lines, counts and output.
class XqvRoadTest : public batch_test::BatchRoadFixture {};

// The batch writes an XQV only of a picture that loads again as the
// camera's: another program's JPEG or TIFF (no model, or another) would
// give a file the program itself refuses, so it is logged, counted failed
// and nothing is left at the output; the camera's own JPEG is written.
TEST_F(XqvRoadTest, OnlyTheCamerasPictureIsWrittenAsXqvAnotherIsLoggedAndCountedFailed)
{
    // Writes a 48 by 32 source with the given model tags, or none for a null model; TIFFs take
    // quality 0 and JPEGs 5.
    const auto write = [&](const std::string& name, const char* model, int32_t colorSpace, int32_t format) {
        Tags tags;
        if (model)
            SetSourceTags(tags, model, false);
        IVorlatImage* image = MakeImage(manager, colorSpace, 48, 32, MarkedPixels(48, 32, colorSpace == 33));
        const std::string path = At(name);
        EXPECT_EQ(0, WriteWithLibrary(path, image, tags.tags, format, format == kFormatTiff ? 0 : 5));
        image->Destroy();
        return path;
    };
    const kavosim::MadePicture shot = kavosim::MakePicture(kKavoFormatJpeg, 3, "M4");
    ASSERT_FALSE(shot.bytes.empty());
    const std::string camera = At("camera.jpg");
    WriteAll(camera, shot.bytes);
    // Three sources that are not the camera's: no model, another model, and a shortened model
    // string. The camera's own simulated JPEG is the fourth case.
    const struct {
        std::string path;
        int32_t kind;
        bool camera;
    } cases[] = {
        {write("other.jpg", nullptr, 32, kFormatJpeg), shell::kSaveExifJpeg, false},
        {write("other16.tif", "KORVA M5", 33, kFormatTiff), shell::kSaveTiffRgb, false},
        {write("short_model.tif", "M4X", 32, kFormatTiff), shell::kSaveTiffRgb, false},
        {camera, shell::kSaveExifJpeg, true},
    };
    // One run serves all four cases; only the source changes.
    run.fileType = shell::kSaveRaw;
    run.bitDepth = 1;
    const shell::FolderBatchTexts texts;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // An output path is named even when nothing is written, so outputLeft can report whether a
        // file stayed there.
        const batch_test::RoadResult result = Through(c.path, c.kind);
        ASSERT_FALSE(result.output.empty());
        if (!c.camera) {
            EXPECT_FALSE(result.saved);
            EXPECT_FALSE(result.outputLeft);
            // Exactly one log line, notCameraXqv filled with the source path, and nothing else.
            EXPECT_EQ(result.lines, std::vector<std::string>{shell::Fill(texts.notCameraXqv, c.path)});
            EXPECT_EQ(1, result.failed);
            EXPECT_EQ(0, result.filesSaved);
            continue;
        }
        EXPECT_TRUE(result.saved);
        // front() is read only when the expectation fails, and at that point a line exists.
        EXPECT_TRUE(result.lines.empty()) << result.lines.front();
        EXPECT_EQ(0, result.failed);
        EXPECT_EQ(1, result.filesSaved);
        CImageRecord again;
        // The written XQV must load through the ordinary loader as well as through the batch.
        EXPECT_EQ(0, LoadImageFile(&again, result.output.c_str(), true, 0));
    }
}


#ifndef _WIN32
// An RGB JPEG as cjpeg -rgb writes it (an Adobe segment of transform 0,
// components 'R' 'G' 'B', no JFIF) develops as the pixels djpeg decodes
// from it would: the batch saves what a TIFF of those pixels gives.
TEST_F(BatchJobTest, AnRgbJpegOfAnotherProgramDevelopsInItsOwnColours)
{
    constexpr int32_t kWidth = 48, kHeight = 32;
    const std::vector<uint8_t> pixels = MarkedPixels(kWidth, kHeight, false);
    std::vector<uint8_t> ppm;
    // A binary PPM header (magic, size, maximum sample 255), followed by the 4608 RGB bytes cjpeg
    // reads.
    const std::string head = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
    ppm.assign(head.begin(), head.end());
    ppm.insert(ppm.end(), pixels.begin(), pixels.end());
    WriteAll(At("picture.ppm"), ppm);
    // Covers RGB components both without subsampling (1x1) and with 2x2 subsampling.
    for (const char* sampling : {"1x1", "2x2"}) {
        SCOPED_TRACE(sampling);
        const std::string jpeg = At(std::string("rgb") + sampling + ".jpg");
        // RunPeer runs the external cjpeg and is told the file it should produce; -rgb keeps R, G
        // and B components instead of converting to YCbCr.
        ASSERT_TRUE(peer_test::RunPeer("cjpeg -rgb -quality 95 -sample " + std::string(sampling) + " -outfile " + jpeg +
                                           " " + At("picture.ppm"),
                                       {jpeg}));
        // djpeg's pixels, as a TIFF of no profile.
        const std::string decoded = Output("djpeg -dct int -nosmooth -pnm " + jpeg);
        // rfind at position 0 checks that the output starts with the PPM header for 48 by 32
        // samples of at most 255.
        ASSERT_EQ(0u, decoded.rfind("P6\n48 32\n255\n", 0));
        ASSERT_GT(decoded.size(), static_cast<size_t>(kWidth * kHeight * 3));
        // The pixels are the last 4608 bytes, which the size check above guarantees exist.
        const std::vector<uint8_t> reference(decoded.end() - kWidth * kHeight * 3, decoded.end());
        IVorlatImage* image = MakeImage(manager, 32, kWidth, kHeight, reference);
        Tags none;
        const std::string tiff = At(std::string("djpeg") + sampling + ".tif");
        ASSERT_EQ(0, WriteWithLibrary(tiff, image, none.tags, kFormatTiff));
        image->Destroy();

        // Set to true first so EXPECT_FALSE proves Developed wrote the flag rather than left it.
        bool refused = true;
        const Reread ours = Developed(jpeg, shell::kSaveExifJpeg, &refused);
        const Reread theirs = Developed(tiff, shell::kSaveTiffRgb);
        ASSERT_EQ(0, ours.error);
        ASSERT_EQ(0, theirs.error);
        EXPECT_FALSE(refused);
        // A mean delta E of 0.5 leaves room for rounding between the two paths while catching a
        // decode in other colours.
        EXPECT_LT(MeanDeltaE(ours.pixels, theirs.pixels), 0.5)
            << "mean dE " << MeanDeltaE(ours.pixels, theirs.pixels);
    }
}
#endif

// A JPEG carrying a wide-gamut profile in APP2 and, in its Exif block's
// IFD 0, a profile entry that cannot be taken (LONG of no values, or bytes
// past the block's end): developed through the APP2 profile, as the same
// file without the Exif entry is, with nothing said of an unusable profile.
TEST_F(BatchJobTest, AJpegsApp2ProfileHoldsWhateverItsExifBlockSaysOfAProfile)
{
    constexpr int32_t kWidth = 48, kHeight = 32;
    // Wider than the profile the fixture reads files of no profile through.
    const std::vector<uint8_t> profile = qrvtest::WideRgbProfile().Build();
    IVorlatImage* image = MakeImage(manager, 32, kWidth, kHeight, MarkedPixels(kWidth, kHeight, false));
    Tags carried, none;
    // Only wide.jpg gets the profile; plain.jpg has the same pixels and quality with none.
    carried.Set(0x8773, kTagTypeBytes, profile.data(), static_cast<uint32_t>(profile.size()));
    ASSERT_EQ(0, WriteWithLibrary(At("wide.jpg"), image, carried.tags, kFormatJpeg, 4));
    ASSERT_EQ(0, WriteWithLibrary(At("plain.jpg"), image, none.tags, kFormatJpeg, 4));
    image->Destroy();
    const std::vector<uint8_t> wide = ReadAll(At("wide.jpg"));
    ASSERT_GT(wide.size(), 6u);
    // The file starts FF D8 FF E0: SOI, then the APP0 marker, whose second byte is index 3.
    ASSERT_EQ(wide[3], 0xE0) << "the writer's JFIF segment first";
    // The big-endian APP0 length at bytes 4 and 5 counts itself, so 4 plus it is the offset just
    // past APP0. A length of 16 gives 20, where the Exif APP1 is spliced in.
    const size_t afterApp0 = 4 + (wide[4] << 8 | wide[5]);

    bool refused = true;
    const Reread throughApp2 = Developed(At("wide.jpg"), shell::kSaveExifJpeg, &refused);
    ASSERT_EQ(0, throughApp2.error);
    EXPECT_FALSE(refused);
    const Reread asSrgb = Developed(At("plain.jpg"), shell::kSaveExifJpeg);
    ASSERT_EQ(0, asSrgb.error);
    // Without a visible difference here, the equalities below could not show that the APP2 profile
    // was used.
    EXPECT_GT(MeanDeltaE(throughApp2.pixels, asSrgb.pixels), 0.5) << "the profile changes the colours";

    const struct {
        const char* name;
        uint16_t type;
        uint32_t count;
        uint32_t offset;
    } entries[] = {{"long_of_none", 4, 0, 0x7FFFFFF0u}, {"past_the_end", 7, 4000, 26}};
    for (const bool big : {false, true})
        for (const auto& e : entries) {
            SCOPED_TRACE(testing::Message() << e.name << (big ? ", big-endian" : ", little-endian"));
            // APP1: "Exif", then a TIFF header and an IFD 0 of the one entry.
            std::vector<uint8_t> tiff = big ? std::vector<uint8_t>{'M', 'M', 0, 42} : std::vector<uint8_t>{'I', 'I', 42, 0};
            // Writes v in the chosen byte order, most significant byte first when big.
            auto put = [&](uint32_t v, int bytes) {
                for (int i = 0; i < bytes; ++i)
                    tiff.push_back(static_cast<uint8_t>(v >> (8 * (big ? bytes - 1 - i : i))));
            };
            // First IFD at offset 8 holding one entry (tag, type, count, value or offset), then a
            // next-IFD offset of 0 that ends the chain.
            put(8, 4), put(1, 2), put(0x8773, 2), put(e.type, 2), put(e.count, 4), put(e.offset, 4), put(0, 4);
            std::vector<uint8_t> app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
            app1.insert(app1.end(), tiff.begin(), tiff.end());
            // The segment length excludes the two marker bytes, so it is size minus 2, stored
            // big-endian in bytes 2 and 3.
            app1[2] = static_cast<uint8_t>((app1.size() - 2) >> 8), app1[3] = static_cast<uint8_t>(app1.size() - 2);
            // APP1 goes right after APP0, ahead of the rest of wide.jpg with its APP2 profile.
            std::vector<uint8_t> file(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(afterApp0));
            file.insert(file.end(), app1.begin(), app1.end());
            file.insert(file.end(), wide.begin() + static_cast<std::ptrdiff_t>(afterApp0), wide.end());
            // Names differ by entry and byte order, so all four files stay side by side.
            const std::string path = At(std::string(e.name) + (big ? "_mm" : "_ii") + ".jpg");
            WriteAll(path, file);

            refused = true;
            const Reread developed = Developed(path, shell::kSaveExifJpeg, &refused);
            ASSERT_EQ(0, developed.error);
            EXPECT_FALSE(refused) << "nothing said of an unusable profile";
            // Exact pixel equality with the APP2 result shows the Exif entry changed nothing,
            // beyond the colours merely being close.
            EXPECT_EQ(developed.pixels, throughApp2.pixels)
                << "mean dE " << MeanDeltaE(developed.pixels, throughApp2.pixels) << " from the APP2 profile's colours";
        }
}

// A JPEG whose profile stands only in its Exif block's IFD 0, which is
// marked a reduced image (NewSubfileType 1) and names a SubIFD of
// NewSubfileType 0 (a thumbnail-size image) with a profile of its own or
// none. Its SubIFDs' rule chose that SubIFD and read the JPEG through its
// profile, or as sRGB; the Exif block describes the JPEG's own picture, so
// the JPEG is developed through IFD 0's profile, as the same file without
// the SubIFD is.
TEST_F(BatchJobTest, AnExifBlocksSubIfdNeverTakesTheJpegsProfile)
{
    using tiff_test::TiffComposer;
    constexpr int32_t kWidth = 48, kHeight = 32;
    const std::vector<uint8_t> wide = qrvtest::WideRgbProfile().Build();
    // A second, different profile given only to the SubIFD, so taking it would move colours away
    // from IFD 0's.
    const std::vector<uint8_t> other = qrvtest::RgbMatrixProfile(300).Build();
    IVorlatImage* image = MakeImage(manager, 32, kWidth, kHeight, MarkedPixels(kWidth, kHeight, false));
    Tags none;
    ASSERT_EQ(0, WriteWithLibrary(At("exif_plain.jpg"), image, none.tags, kFormatJpeg, 4));
    image->Destroy();
    const std::vector<uint8_t> plain = ReadAll(At("exif_plain.jpg"));
    ASSERT_GT(plain.size(), 6u);
    ASSERT_EQ(plain[3], 0xE0) << "the writer's JFIF segment first";
    const size_t afterApp0 = 4 + (plain[4] << 8 | plain[5]);

    enum SubIfd { kNoSubIfd, kOwnProfile, kNoProfile };
    // The plain JPEG with an Exif block after its JFIF segment.
    const auto write = [&](const std::string& name, bool big, SubIfd sub) {
        TiffComposer t(big);
        std::vector<TiffComposer::Entry> first = {
            t.Longs(254, {1}), TiffComposer::Raw(0x8773, TiffComposer::kUndefined, static_cast<uint32_t>(wide.size()), wide)};
        if (sub != kNoSubIfd) {
            // A 4 by 3 RGB image of 8-bit samples: 36 values, each 0x80.
            std::vector<TiffComposer::Entry> entries = t.RgbImage(4, 3, 8, std::vector<uint16_t>(36, 0x80));
            entries.push_back(t.Longs(254, {0}));
            if (sub == kOwnProfile)
                entries.push_back(
                    TiffComposer::Raw(0x8773, TiffComposer::kUndefined, static_cast<uint32_t>(other.size()), other));
            // The SubIFD is added first, and its AddIfd result becomes tag 330's value, so IFD 0,
            // added last, can name it.
            first.push_back(t.Longs(330, {t.AddIfd(entries, false)}));
        }
        t.AddIfd(first);
        std::vector<uint8_t> app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
        app1.insert(app1.end(), t.File().begin(), t.File().end());
        app1[2] = static_cast<uint8_t>((app1.size() - 2) >> 8), app1[3] = static_cast<uint8_t>(app1.size() - 2);
        std::vector<uint8_t> file(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(afterApp0));
        file.insert(file.end(), app1.begin(), app1.end());
        file.insert(file.end(), plain.begin() + static_cast<std::ptrdiff_t>(afterApp0), plain.end());
        // The byte order is part of the name, so the little- and big-endian files of one layout
        // differ.
        const std::string path = At(name + (big ? "_mm" : "_ii") + ".jpg");
        WriteAll(path, file);
        return path;
    };

    // The JPEG without any Exif block, the sRGB result that IFD 0's profile must move away from.
    const Reread asSrgb = Developed(At("exif_plain.jpg"), shell::kSaveExifJpeg);
    ASSERT_EQ(0, asSrgb.error);
    for (const bool big : {false, true}) {
        // twin has IFD 0's profile and no SubIFD; both SubIFD layouts must give exactly its
        // pixels.
        const Reread twin = Developed(write("ifd0_profile", big, kNoSubIfd), shell::kSaveExifJpeg);
        ASSERT_EQ(0, twin.error);
        EXPECT_GT(MeanDeltaE(twin.pixels, asSrgb.pixels), 0.5) << "IFD 0's profile changes the colours";
        const struct {
            const char* name;
            SubIfd sub;
        } layouts[] = {{"subifd_own_profile", kOwnProfile}, {"subifd_no_profile", kNoProfile}};
        for (const auto& l : layouts) {
            SCOPED_TRACE(testing::Message() << l.name << (big ? ", big-endian" : ", little-endian"));
            bool refused = true;
            const Reread developed = Developed(write(l.name, big, l.sub), shell::kSaveExifJpeg, &refused);
            ASSERT_EQ(0, developed.error);
            // Neither SubIFD layout may make the road report a refused profile.
            EXPECT_FALSE(refused);
            EXPECT_EQ(developed.pixels, twin.pixels)
                << "mean dE " << MeanDeltaE(developed.pixels, twin.pixels) << " from IFD 0's profile's colours";
        }
    }
}

TEST_F(BatchJobTest, LoadResults)
{
    struct Case {
        const char* what;
        std::string path;
        int32_t kind;
        int32_t result;
    };
    // Another maker's TIFF loads while another maker's raw is refused as not the camera's file; a
    // path that does not exist fails to open.
    const Case cases[] = {
        {"a camera raw file", Source("good.xqv", true), shell::kSaveRaw, 0},
        {"a raw file of another maker", Source("other.xqv", true, nullptr), shell::kSaveRaw, kEngineNotCameraFile},
        {"a TIFF of another maker", Source("other.tif", false, nullptr), shell::kSaveTiffRgb, 0},
        {"a missing file", At("gone.xqv"), shell::kSaveRaw, kEngineOpenFailed},
    };
    for (const Case& c : cases) {
        shell::BatchJob job;
        job.sourcePath = c.path;
        job.sourceKind = c.kind;
        EXPECT_EQ(shell::LoadBatchJob(job), c.result) << c.what;
    }
}

TEST_F(BatchJobTest, ACancelledRunEndsBothWorkersAndWritesNothing)
{
    shell::BatchJob job;
    job.sourcePath = Source("shot.xqv", true);
    job.sourceKind = shell::kSaveRaw;
    job.outputPath = At("never.tif");
    ASSERT_EQ(0, shell::LoadBatchJob(job));
    shell::PrepareBatchJob(job, Run(shell::kSaveTiffRgb), "");
    // Cancelling between prepare and save: the save returns kEngineCancelled and writes no file,
    // and a later load is refused too, so the flag holds until cleared.
    shell::SetBatchCancel(true);
    EXPECT_TRUE(shell::IsBatchCancelled());
    EXPECT_EQ(shell::SaveBatchJob(job, Run(shell::kSaveTiffRgb), false), kEngineCancelled);
    EXPECT_FALSE(job.saved);
    EXPECT_FALSE(std::filesystem::exists(job.outputPath));
    shell::BatchJob second;
    second.sourcePath = job.sourcePath;
    second.sourceKind = shell::kSaveRaw;
    EXPECT_EQ(shell::LoadBatchJob(second), kEngineCancelled);
    // The checks below show that clearing the batch flag also leaves the save and transfer cancel
    // flags at 0.
    shell::SetBatchCancel(false);
    EXPECT_EQ(GetSaveCancelFlag(), 0);
    EXPECT_EQ(GetTransferCancelFlag(), 0);
}

TEST_F(BatchJobTest, AFailedWriteLeavesNoOutput)
{
    shell::BatchJob job;
    job.sourcePath = Source("shot.xqv", true);
    job.sourceKind = shell::kSaveRaw;
    // The output folder does not exist, so the write fails; the job must not count as saved and no
    // file may remain.
    job.outputPath = At("no_such_folder/out.jpg");
    ASSERT_EQ(0, shell::LoadBatchJob(job));
    shell::PrepareBatchJob(job, Run(shell::kSaveExifJpeg), "");
    EXPECT_NE(shell::SaveBatchJob(job, Run(shell::kSaveExifJpeg), false), 0);
    EXPECT_FALSE(job.saved);
    EXPECT_FALSE(std::filesystem::exists(job.outputPath));
}

// Which settings an image is developed with.
TEST_F(BatchJobTest, OwnSettingsStayUnlessIgnoredAndASettingsFileAppliesOtherwise)
{
    // The run's file turns curves on and unsharp masking off.
    CQzRecordSettings look;
    look.curvesOn = 1;
    look.usmOn = 0;
    const std::string file = At("Look.set");
    ASSERT_EQ(WriteImageAdjustmentFile(file.c_str(), look).id, 0u);
    // The same file cut short, as a file that turns bad during a run.
    const std::string cut = At("Cut.set");
    {
        std::vector<uint8_t> bytes = ImageAdjustmentBlob(look);
        // Dropping the last 5 bytes leaves a file that can no longer be read whole.
        bytes.resize(bytes.size() - 5);
        WriteAll(cut, bytes);
    }
    const std::string own = Source("own.xqv", true, "KORVA M4X", OwnSettingsBlob());
    const std::string plain = Source("plain.xqv", true);
    struct Case {
        const char* what;
        std::string source;
        int32_t ignore;
        std::string settingsFile;
        bool prepared;
        uint32_t usmOn;
        uint32_t curvesOn;
    };
    // Own settings give usm 1 and curves 0, the file's look gives usm 0 and curves 1, and neither
    // gives 0 and 0. Kept own settings never open the file, so the cut file does no harm there.
    const Case cases[] = {
        {"own settings kept", own, 0, file, true, 1, 0},
        {"own settings ignored", own, 1, file, true, 0, 1},
        {"no own settings", plain, 0, file, true, 0, 1},
        {"no settings file", plain, 1, "", true, 0, 0},
        {"own settings kept: the cut file is not read", own, 0, cut, true, 1, 0},
        // Never developed with other settings than the run's.
        {"a missing settings file", plain, 1, At("missing.set"), false, 0, 0},
        {"a cut settings file", plain, 1, cut, false, 0, 0},
        {"a cut settings file, own settings ignored", own, 1, cut, false, 1, 0},
    };
    for (const Case& c : cases) {
        shell::BatchJob job;
        job.sourcePath = c.source;
        job.sourceKind = shell::kSaveRaw;
        ASSERT_EQ(0, shell::LoadBatchJob(job)) << c.what;
        shell::AutoSaveSettings run = Run(shell::kSaveSourceType);
        run.ignoreRawSettings = c.ignore;
        // The flags are checked even when prepare fails. A failed prepare never leaves the file's
        // look, and with own settings loaded they stay, as the last case's usm 1 shows.
        EXPECT_EQ(shell::PrepareBatchJob(job, run, c.settingsFile), c.prepared) << c.what;
        EXPECT_EQ(job.record.usmOn, c.usmOn) << c.what;
        EXPECT_EQ(job.record.curvesOn, c.curvesOn) << c.what;
        // kSaveSourceType on a raw source gives a raw output.
        if (c.prepared)
            EXPECT_EQ(job.outputType, shell::kSaveRaw) << c.what;
    }
}

TEST_F(BatchJobTest, AnImageThatIsNotCameraRawLosesTheRawOnlyAdjustments)
{
    // A settings file that turns on exposure, white balance and noise reduction with non-default
    // values, to see what a non-raw source keeps.
    CQzRecordSettings look;
    look.exposureOn = 1;
    look.whiteBalanceOn = 1;
    look.noiseReductionOn = 1;
    look.exposure.exposureCompensation = 150;
    look.whiteBalance.gain1 = 2.0;
    look.whiteBalance.mode = 3;
    const std::string file = At("Warm.set");
    ASSERT_EQ(WriteImageAdjustmentFile(file.c_str(), look).id, 0u);
    struct Case {
        const char* what;
        bool raw;
        uint32_t on;
    };
    // The raw keeps exposure and white balance on. The TIFF has them off and their values reset:
    // gains 1.0, mode 2, noise reduction off, exposure at its default.
    for (const Case& c : {Case{"raw", true, 1}, Case{"tiff", false, 0}}) {
        shell::BatchJob job;
        job.sourcePath = Source(std::string("warm_") + c.what + (c.raw ? ".xqv" : ".tif"), c.raw);
        job.sourceKind = c.raw ? shell::kSaveRaw : shell::kSaveTiffRgb;
        ASSERT_EQ(0, shell::LoadBatchJob(job));
        shell::PrepareBatchJob(job, Run(shell::kSaveSourceType), file);
        EXPECT_EQ(job.record.exposureOn, c.on) << c.what;
        EXPECT_EQ(job.record.whiteBalanceOn, c.on) << c.what;
        if (!c.raw) {
            EXPECT_EQ(job.record.noiseReductionOn, 0u);
            EXPECT_TRUE(job.record.exposure.IsDefault());
            EXPECT_EQ(job.record.whiteBalance.gain1, 1.0);
            EXPECT_EQ(job.record.whiteBalance.gain2, 1.0);
            EXPECT_EQ(job.record.whiteBalance.mode, 2u);
            // kSaveSourceType on a TIFF source gives an RGB TIFF output.
            EXPECT_EQ(job.outputType, shell::kSaveTiffRgb);
        }
    }
}

TEST_F(BatchJobTest, OutputModeAndJpegQuality)
{
    // With bitDepth 1, a CMYK TIFF gives mode 2 and an RGB TIFF gives mode 1; an RGB TIFF at
    // bitDepth 0 gives 0.
    EXPECT_EQ(shell::BatchOutputMode(shell::kSaveTiffCmyk, 1), 2);
    EXPECT_EQ(shell::BatchOutputMode(shell::kSaveTiffRgb, 1), 1);
    EXPECT_EQ(shell::BatchOutputMode(shell::kSaveTiffRgb, 0), 0);
    // The 16-bit setting outlives a change to a type that cannot hold it.
    for (int32_t type : {shell::kSaveExifJpeg, shell::kSaveJfifJpeg, shell::kSaveBmp})
        EXPECT_EQ(shell::BatchOutputMode(type, 1), 0) << type;
    shell::AutoSaveSettings run;
    run.fileType = shell::kSaveSourceType;
    run.settingsMethod = 0;
    run.jpegListPosition = 0;
    // Under kSaveSourceType the quality follows the output type: a JPEG output keeps 5 whatever
    // the list position, and a raw output takes 0.
    EXPECT_EQ(shell::BatchJpegQuality(run, shell::kSaveExifJpeg), 5) << "a JPEG kept as JPEG keeps the best";
    EXPECT_EQ(shell::BatchJpegQuality(run, shell::kSaveRaw), 0);
    run.fileType = shell::kSaveJfifJpeg;
    run.jpegListPosition = 3;
    // Once the run's own type is a JPEG type, list position 3 gives quality 4.
    EXPECT_EQ(shell::BatchJpegQuality(run, shell::kSaveExifJpeg), 4);
    // settingsMethod picks the file: 0 gives none, 1 the temporary file passed in, 2 the run's own
    // settingsFile.
    EXPECT_EQ(shell::BatchSettingsFile(run, "T.tmp"), "");
    run.settingsMethod = 1;
    EXPECT_EQ(shell::BatchSettingsFile(run, "T.tmp"), "T.tmp");
    run.settingsMethod = 2;
    // snprintf bounds the copy by the array's size and always terminates the string.
    std::snprintf(run.settingsFile, sizeof run.settingsFile, "%s", "Look.set");
    EXPECT_EQ(shell::BatchSettingsFile(run, "T.tmp"), "Look.set");
}

}  // namespace
