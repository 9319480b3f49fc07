// The installed profiles as a photographer meets them: a colour chart shot
// as a camera raw develops to the chart's colours on the save road and in the
// view; every camera profile undoes the tone table its develop composes;
// the press profile separates as a press needs; an installation replaces the
// stand-ins of earlier ones and nothing else. lcms2 (tests only) is the
// independent reader.
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>

#include "QRV/tests/icc_builder.h"
#include "QRV/tools/rgb_space.h"
#include "app/core/display/display_chain.h"
#include "app/core/engine/input_profile.h"
#include "app/core/engine/seams/lut_resources.h"
#include "app/core/engine/tone_tables.h"
#include "app/core/procset/palette_settings_file.h"
#include "app/core/record/image_record.h"
#include "app/core/settings/exposure_adjustment.h"
#include "app/core/save/tests/save_test_util.h"
#include "app/shell/program/install/default_profiles.h"
#include "app/shell/program/install/neutral_settings.h"
#include "app/shell/program/install/profile_contents.h"
#include "app/shell/program/install/tests/rechunked_jpeg.h"
#include "port/tests/short_reads.h"

using namespace save_test;
using install_test::Rechunked;

namespace {

struct Rgb8 {
    int r, g, b;
};

// The chart, as sRGB values: greys, the colour checker's colours, strong
// primaries and secondaries, a skin tone.
const Rgb8 kChart[] = {
    {243, 243, 242}, {200, 200, 200}, {160, 160, 160}, {122, 122, 121}, {85, 85, 85},   {52, 52, 52},
    {240, 240, 240}, {215, 215, 215}, {190, 190, 190}, {128, 128, 128}, {110, 110, 110}, {90, 90, 90},
    {64, 64, 64},    {40, 40, 40},    {25, 25, 25},    {115, 82, 68},   {194, 150, 130},  {98, 122, 157},
    {87, 108, 67},   {133, 128, 177}, {103, 189, 170}, {214, 126, 44},  {80, 91, 166},    {193, 90, 99},
    {94, 60, 108},   {157, 188, 64},  {224, 163, 46},  {56, 61, 150},   {70, 148, 73},    {175, 54, 60},
    {231, 199, 31},  {187, 86, 149},  {8, 133, 161},   {220, 40, 40},   {40, 180, 40},    {40, 50, 200},
    {40, 190, 200},  {200, 40, 190},  {220, 210, 40},  {224, 172, 150},
};
constexpr int kGreys = 15;  // the first ones
constexpr int kPatches = sizeof kChart / sizeof kChart[0];
constexpr int kColumns = 8, kPatchSide = 32;
constexpr int kRawWidth = kColumns * kPatchSide, kRawHeight = (kPatches + kColumns - 1) / kColumns * kPatchSide;

double DeltaE(const cmsCIELab& a, const cmsCIELab& b) { return cmsCIE2000DeltaE(&a, &b, 1, 1, 1); }

// Lab (D50) of RGB values (0 to 1) in a profile.
class LabOf {
public:
    explicit LabOf(cmsHPROFILE profile)
    {
        lab_ = cmsCreateLab4Profile(nullptr);
        if (profile)
            transform_ = cmsCreateTransform(profile, TYPE_RGB_DBL, lab_, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
        if (profile)
            cmsCloseProfile(profile);
    }
    ~LabOf()
    {
        if (transform_)
            cmsDeleteTransform(transform_);
        cmsCloseProfile(lab_);
    }
    bool Ok() const { return transform_ != nullptr; }
    cmsCIELab operator()(const double rgb[3]) const
    {
        cmsCIELab lab{};
        cmsDoTransform(transform_, rgb, &lab, 1);
        return lab;
    }

private:
    cmsHPROFILE lab_ = nullptr;
    cmsHTRANSFORM transform_ = nullptr;
};

cmsCIELab ChartLab(const Rgb8& c)
{
    static const LabOf srgb(cmsCreate_sRGBProfile());
    const double rgb[3] = {c.r / 255.0, c.g / 255.0, c.b / 255.0};
    return srgb(rgb);
}

// Mean of the middle of each patch (0 to 1) of a picture that stands for the
// raw frame scaled to its size; the reader gives a pixel's red, green and blue.
using PixelReader = std::function<std::array<int, 3>(int x, int y)>;

std::vector<std::array<double, 3>> PatchMeans(const PixelReader& read, int width, int height)
{
    std::vector<std::array<double, 3>> means;
    for (int p = 0; p < kPatches; ++p) {
        const double cx = ((p % kColumns) + 0.5) * kPatchSide * width / kRawWidth;
        const double cy = ((p / kColumns) + 0.5) * kPatchSide * height / kRawHeight;
        const int half = std::max(1, kPatchSide * width / kRawWidth / 5);
        std::array<double, 3> sum{};
        int count = 0;
        for (int y = int(cy) - half; y < int(cy) + half; ++y)
            for (int x = int(cx) - half; x < int(cx) + half; ++x) {
                const std::array<int, 3> rgb = read(x, y);
                for (int k = 0; k < 3; ++k)
                    sum[size_t(k)] += rgb[size_t(k)];
                ++count;
            }
        for (double& v : sum)
            v /= 255.0 * count;
        means.push_back(sum);
    }
    return means;
}

// The chart's patches of 8-bit RGB pixels read back, as lcms2 reads them
// through a profile; empty when lcms2 cannot use it.
std::vector<cmsCIELab> ChartLabs(const Reread& read, const std::vector<uint8_t>& profile)
{
    const LabOf lab(cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size())));
    std::vector<cmsCIELab> labs;
    if (!lab.Ok())
        return labs;
    const auto means = PatchMeans(
        [&read](int x, int y) {
            const uint8_t* px = &read.pixels[(size_t(y) * read.width + x) * 3];
            return std::array<int, 3>{px[0], px[1], px[2]};
        },
        read.width, read.height);
    for (const auto& mean : means)
        labs.push_back(lab(mean.data()));
    return labs;
}

// A view's sink that hears nothing.
struct QuietSink : IDisplayChainSink {
    void InvalidateRect(const RECT&, bool) override {}
    void InvalidateAll(bool) override {}
    void SetScrollSizes(int32_t, int32_t) override {}
    void ShowMessage(int32_t id) override { messages.push_back(id); }
    void ShowSharpeningWarning(bool) override {}
    void HistogramChanged() override {}
    void RotationApplied() override {}
    void RefreshCaption() override {}
    void ShowWaitCursor(bool) override {}
    void AddIdleClient(CVorlatFilterHistogram*) override {}
    void RemoveIdleClient(CVorlatFilterHistogram*) override {}
    void UpdateAllViews() override {}
    DisplayGridSettings GetGridSettings() const override { return {0, 100, 0, 0}; }
    std::vector<int32_t> messages;
};

// Numbers of lines given to transicc, one line of results each.
std::vector<std::vector<double>> Transicc(const std::string& from, const std::string& to,
                                          const std::vector<std::vector<double>>& values)
{
    std::string input;
    for (const auto& line : values) {
        for (double v : line)
            input += std::to_string(v) + " ";
        input += "\n";
    }
    const std::string path = ScratchPath("transicc") + ".txt";
    WriteAll(path, std::vector<uint8_t>(input.begin(), input.end()));
    std::istringstream out(Output("transicc -n -i '" + from + "' -o '" + to + "' < '" + path + "'"));
    std::remove(path.c_str());
    std::vector<std::vector<double>> results;
    std::string line;
    while (std::getline(out, line)) {
        std::istringstream numbers(line);
        std::vector<double> v;
        double x;
        while (numbers >> x)
            v.push_back(x);
        if (!v.empty())
            results.push_back(v);
    }
    return results;
}

// The engine over the installed profiles: sRGB working space and monitor.
class InstalledProfiles : public SaveFixture {
protected:
    void SetUp() override
    {
        SaveFixture::SetUp();
        profiles = folder + "/installed/";
        std::filesystem::create_directories(profiles);
        std::vector<std::string> unread;
        ASSERT_TRUE(shell::WriteDefaultProfiles(profiles, &unread));
        ASSERT_TRUE(unread.empty());
        ASSERT_EQ(1, SetColorProfilePaths((profiles + "%_QZsRGB.icm").c_str(), (profiles + "QZCMYK.icm").c_str(),
                                          (profiles + "QZLch2.icm").c_str(), (profiles + "QZMonitor.icm").c_str()));
        ASSERT_TRUE(SetEngineFolder(profiles.c_str()));
    }

    // The chart as a linear 12-bit raw of the default camera profile's
    // space, white at full scale, on the camera's mosaic; opened through the
    // engine as the program opens a raw file.
    void OpenChart(CDevelopParams& params, const std::function<void(Tags&)>& recorded = {})
    {
        cmsHPROFILE camera = cmsOpenProfileFromFile((profiles + "QZM4_XQV.icm").c_str(), "r");
        ASSERT_TRUE(camera);
        qrvtool::Matrix3 m{};
        const cmsTagSignature columns[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
        for (int c = 0; c < 3; ++c) {
            const cmsCIEXYZ* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(camera, columns[c]));
            ASSERT_TRUE(xyz);
            m[c] = xyz->X;
            m[3 + c] = xyz->Y;
            m[6 + c] = xyz->Z;
        }
        cmsCloseProfile(camera);
        const qrvtool::Matrix3 inverse = qrvtool::Inverse(m);

        std::vector<uint16_t> levels(size_t(kRawWidth) * kRawHeight * 3, 0);
        for (int p = 0; p < kPatches; ++p) {
            cmsCIELab lab = ChartLab(kChart[p]);
            cmsCIEXYZ xyz;
            cmsLab2XYZ(nullptr, &xyz, &lab);
            const double in[3] = {xyz.X, xyz.Y, xyz.Z};
            for (int y = p / kColumns * kPatchSide; y < (p / kColumns + 1) * kPatchSide; ++y)
                for (int x = p % kColumns * kPatchSide; x < (p % kColumns + 1) * kPatchSide; ++x)
                    for (int c = 0; c < 3; ++c) {
                        double v = 0;
                        for (int k = 0; k < 3; ++k)
                            v += inverse[size_t(c * 3 + k)] * in[k];
                        levels[(size_t(y) * kRawWidth + x) * 3 + c] =
                            uint16_t(std::lround(std::clamp(v, 0.0, 1.0) * 4095.0));
                    }
        }
        // The camera's mosaic: blue and green on even rows, green and red on odd ones.
        std::vector<uint8_t> mosaic;
        for (int y = 0; y < kRawHeight; ++y)
            for (int x = 0; x < kRawWidth; ++x) {
                const int channel = (x + y) % 2 ? 1 : y % 2 ? 0 : 2;
                const uint16_t v = levels[(size_t(y) * kRawWidth + x) * 3 + size_t(channel)];
                mosaic.push_back(uint8_t(v));
                mosaic.push_back(uint8_t(v >> 8));
            }
        Tags tags;
        SetSourceTags(tags, "KORVA M4X", true);
        if (recorded)
            recorded(tags);
        IVorlatImage* image = MakeImage(manager, 64, kRawWidth, kRawHeight, mosaic);
        const std::string path = At("chart" + std::to_string(++opened) + ".xqv");
        ASSERT_EQ(0, WriteWithLibrary(path, image, tags.tags, kFormatRawTiff));
        image->Destroy();
        OpenFile(params, path);
        PlaceInputProfile(params);
    }

    // Natively the engine folder's backslash makes it part of the file name:
    // the installed profile the engine asks for is put under that name. A
    // profile the file carries is the engine's as it stands.
    void PlaceInputProfile(const CDevelopParams& params)
    {
        InputProfile input;
        ASSERT_TRUE(GetInputProfile(input, params));
        if (input.path.empty())
            return;
        const std::string name = input.path.substr(input.path.find_last_of("\\/") + 1);
        const std::vector<uint8_t> installed = ReadAll(profiles + name);
        ASSERT_FALSE(installed.empty()) << name;
        WriteAll(input.path, installed);
    }

    // The working space a develop saves in, one the installation wrote.
    void SetWorkingSpace(const std::string& name)
    {
        ASSERT_EQ(1, SetColorProfilePaths((profiles + name).c_str(), (profiles + "QZCMYK.icm").c_str(),
                                          (profiles + "QZLch2.icm").c_str(), (profiles + "QZMonitor.icm").c_str()));
    }

    // The chart's patches as lcms2 reads them through the profile that the
    // developed TIFF carries; the TIFF's path in *path when asked.
    std::vector<cmsCIELab> DevelopedChart(const CDevelopParams& params, std::string* path = nullptr)
    {
        const std::string out = At("developed" + std::to_string(++opened) + ".tif");
        if (path)
            *path = out;
        EXPECT_EQ(0, SaveDevelopedImage(&params, out.c_str(), 0, kFormatTiff, 0));
        IVorlatTagControl* tags = nullptr;
        EXPECT_EQ(0, Deepest(IVorlatTagControl::CreateTagControl(&tags)));
        stores.push_back(tags);
        const Reread saved = ReadBack(manager, out, tags);
        EXPECT_EQ(0, saved.error);
        EXPECT_EQ(32, saved.colorSpace);
        std::vector<uint8_t> embedded(tags->GetTagSize(0x8773, 0));
        if (saved.error || saved.colorSpace != 32 || embedded.empty() ||
            Deepest(tags->GetTagValue(0x8773, kTagTypeBytes, uint32_t(embedded.size()), embedded.data(), 0)))
            return {};
        return ChartLabs(saved, embedded);
    }

    std::string profiles;
    int opened = 0;
};

}  // namespace

// Neutral settings, the default camera profile, the sRGB working space: the
// saved file, read by lcms2 through the profile it carries, shows the chart;
// the view shows what was saved.
TEST_F(InstalledProfiles, ARawChartDevelopsToTheSceneOnTheSaveRoadAndInTheView)
{
    CDevelopParams params;
    OpenChart(params);
    const std::string out = At("chart.tif");
    ASSERT_EQ(0, SaveDevelopedImage(&params, out.c_str(), 0, kFormatTiff, 0));
    IVorlatTagControl* tags = nullptr;
    ASSERT_EQ(0, Deepest(IVorlatTagControl::CreateTagControl(&tags)));
    stores.push_back(tags);
    const Reread saved = ReadBack(manager, out, tags);
    ASSERT_EQ(0, saved.error);
    ASSERT_EQ(32, saved.colorSpace);
    std::vector<uint8_t> embedded(tags->GetTagSize(0x8773, 0));
    ASSERT_FALSE(embedded.empty()) << "no profile in the saved file";
    ASSERT_EQ(0, Deepest(tags->GetTagValue(0x8773, kTagTypeBytes, uint32_t(embedded.size()), embedded.data(), 0)));
    EXPECT_EQ(ReadAll(profiles + "%_QZsRGB.icm"), embedded);

    const LabOf savedLab(cmsOpenProfileFromMem(embedded.data(), cmsUInt32Number(embedded.size())));
    ASSERT_TRUE(savedLab.Ok());
    const auto savedMeans = PatchMeans(
        [&saved](int x, int y) {
            const uint8_t* px = &saved.pixels[(size_t(y) * saved.width + x) * 3];
            return std::array<int, 3>{px[0], px[1], px[2]};
        },
        saved.width, saved.height);
    double sum = 0.0;
    std::vector<cmsCIELab> savedLabs;
    for (int p = 0; p < kPatches; ++p) {
        const cmsCIELab want = ChartLab(kChart[p]);
        const cmsCIELab got = savedLab(savedMeans[size_t(p)].data());
        savedLabs.push_back(got);
        const double de = DeltaE(want, got);
        sum += de;
        SCOPED_TRACE(testing::Message() << "patch " << p << " (" << kChart[p].r << "," << kChart[p].g << ","
                                        << kChart[p].b << "): want L*a*b* " << want.L << " " << want.a << " "
                                        << want.b << ", got " << got.L << " " << got.a << " " << got.b);
        if (p < kGreys) {
            EXPECT_NEAR(got.a, 0.0, 1.0);
            EXPECT_NEAR(got.b, 0.0, 1.0);
            EXPECT_NEAR(got.L, want.L, 2.0);
        }
        EXPECT_LE(de, 5.0);
    }
    EXPECT_LE(sum / kPatches, 2.0);
    RecordProperty("mean_delta_e_2000", std::to_string(sum / kPatches));

    // The view of the same raw at 100%: the monitor profile is sRGB's.
    CImageRecord record;
    record.imageData = params.source;
    AddRefImageData(record.imageData);
    ASSERT_EQ(0, Deepest(IVorlatTagControl::CreateTagControl(&record.tags)));
    ASSERT_EQ(0, Deepest(record.tags->CopyFrom(params.tags)));
    record.raw = 1;
    QuietSink sink;
    std::unique_ptr<IVorlatManager, void (*)(IVorlatManager*)> drawing(MakeManager(16384),
                                                                      [](IVorlatManager* m) { m->Destroy(); });
    {
        CImageDisplayChain view(drawing.get(), sink);
        view.SetRecord(&record);
        view.BuildPipeline(kHintBuildAll, 0.0);
        view.UpdateAdjustments(kHintApplyAll, false, nullptr);
        ASSERT_TRUE(view.IsChainReady());
        EXPECT_TRUE(sink.messages.empty());
        IVorlatFilterChain* chain = view.GetChain();
        IVorlatFilter* end = chain->GetFilter(chain->GetFilterCount() - 1);
        int32_t width = 0, height = 0, space = 0;
        ASSERT_EQ(0, Deepest(end->GetWidth(&width)));
        ASSERT_EQ(0, Deepest(end->GetHeight(&height)));
        ASSERT_EQ(0, Deepest(end->GetColorSpace(&space)));
        ASSERT_GE(IVorlatDataSource::GetBitsPerPixel(space), 24);
        bool read = true;
        const PixelReader shown = [end, &read](int x, int y) {
            VorlatPixel pixel{};
            read = read && Deepest(end->GetPixel(&pixel, x, y)) == 0;
            // Drawn as a device-independent bitmap: blue first.
            return std::array<int, 3>{pixel.bytes[2], pixel.bytes[1], pixel.bytes[0]};
        };
        const LabOf monitorLab(cmsOpenProfileFromFile((profiles + "QZMonitor.icm").c_str(), "r"));
        ASSERT_TRUE(monitorLab.Ok());
        const auto shownMeans = PatchMeans(shown, width, height);
        EXPECT_TRUE(read);
        double worst = 0.0;
        for (int p = 0; p < kPatches; ++p) {
            const double de = DeltaE(savedLabs[size_t(p)], monitorLab(shownMeans[size_t(p)].data()));
            EXPECT_LE(de, 3.0) << "patch " << p;
            worst = std::max(worst, de);
        }
        RecordProperty("view_worst_delta_e_2000", std::to_string(worst));
    }
}

namespace {

// A tone response tag of a profile as lcms2 reads it.
struct ToneOf {
    explicit ToneOf(const std::vector<uint8_t>& bytes)
        : profile(cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size())))
    {
        if (profile)
            tone = static_cast<const cmsToneCurve*>(cmsReadTag(profile, cmsSigGreenTRCTag));
    }
    ~ToneOf()
    {
        if (profile)
            cmsCloseProfile(profile);
    }
    double operator()(uint16_t value) const { return cmsEvalToneCurveFloat(tone, float(value / 65535.0)); }
    cmsHPROFILE profile;
    const cmsToneCurve* tone = nullptr;
};

}  // namespace

// Each raw camera profile's tone response, as lcms2 reads it, takes the table
// that its develop composes under the normal tone back to the raw level; under
// "Less" or "More Contrast" it takes it to what the develop without a colour
// setting shows under the same choice, which is not the raw level.
TEST(CameraProfiles, EachToneResponseUndoesTheNeutralToneAndKeepsTheContrastChoice)
{
    const ToneOf plainTone(shell::DefaultProfileContent("QZM4_XQV.icm"));
    ASSERT_TRUE(plainTone.tone);
    for (int number = 0; number <= 36; ++number) {
        const std::string name = "QZM4_XQV" + (number ? std::to_string(number) : std::string()) + ".icm";
        SCOPED_TRACE(name);
        const ToneOf tone(shell::DefaultProfileContent(name));
        ASSERT_TRUE(tone.tone);
        const CameraProfileSettings settings = SettingsOfCameraProfile(number);
        uint16_t composed[4096], plain[4096];
        BuildRawToneResponse(settings.colour, settings.mode, composed);
        BuildRawToneResponse(0, settings.mode, plain);
        double worst = 0.0, contrast = 0.0;
        for (int raw = 128; raw < 4096; raw += 7) {
            const double linear = tone(composed[raw]);
            const double wanted = settings.mode == 2 ? raw / 4095.0 : plainTone(plain[raw]);
            // In stops: the same relative error at every level.
            worst = std::max(worst, std::fabs(std::log2(linear / wanted)));
            contrast = std::max(contrast, std::fabs(std::log2(linear / (raw / 4095.0))));
        }
        EXPECT_LT(worst, 0.02);
        if (settings.mode == 2) {
            EXPECT_LT(contrast, 0.02);
        } else {
            EXPECT_GT(contrast, 0.2);
        }
    }
}

// "Less Contrast" and "More Contrast", recorded by the camera or chosen in
// the Advanced RAW palette, change the chart in colour modes I and II as they
// do without a colour mode; the normal tone gives the scene back in each.
TEST_F(InstalledProfiles, TheToneChoiceShowsAlikeInEveryColourMode)
{
    const auto recorded = [](int colour, int tone) {
        return [colour, tone](Tags& tags) {
            if (colour)
                tags.SetLong(kTagColorSetting, colour);
            tags.SetLong(kTagToneSetting, tone);
        };
    };
    // The camera's codes: 0 normal, 1 less, 2 more contrast.
    std::vector<cmsCIELab> plain[3];
    for (int tone = 0; tone < 3; ++tone) {
        CDevelopParams params;
        OpenChart(params, recorded(0, tone));
        plain[tone] = DevelopedChart(params);
        ASSERT_EQ(size_t(kPatches), plain[tone].size());
    }
    // The dark and middle greys (L* 20 to 60) move by several units.
    for (int p = 0; p < kGreys; ++p) {
        const double normal = plain[0][size_t(p)].L;
        SCOPED_TRACE(testing::Message() << "grey " << p << " at L* " << normal);
        EXPECT_NEAR(ChartLab(kChart[p]).L, normal, 2.0);
        if (normal > 20.0 && normal < 60.0) {
            EXPECT_GT(plain[1][size_t(p)].L, normal + 2.0) << "less contrast";
            EXPECT_LT(plain[2][size_t(p)].L, normal - 2.0) << "more contrast";
        }
    }

    const struct {
        const char* name;
        int colour, tone;        // recorded by the camera
        uint32_t mode, palette;  // the palette's colour mode and tone compensation
        int shows;               // the tone that shows
    } cases[] = {
        {"mode I, recorded normal", 1, 0, 0, 0, 0},
        {"mode I, recorded less", 1, 1, 0, 0, 1},
        {"mode I, recorded more", 1, 2, 0, 0, 2},
        {"mode II, recorded normal", 2, 0, 0, 0, 0},
        {"mode II, recorded less", 2, 1, 0, 0, 1},
        {"mode II, recorded more", 2, 2, 0, 0, 2},
        {"mode II chosen, more chosen", 0, 0, 2, 3, 2},
        {"mode I chosen over II, less chosen over more", 2, 2, 1, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDevelopParams params;
        OpenChart(params, recorded(c.colour, c.tone));
        CQzExposureAdjustment exposure;
        if (c.mode || c.palette) {
            exposure.colourMode = c.mode;
            exposure.toneCompensation = c.palette;
            params.exposure = &exposure;
            params.exposureOn = 1;
            PlaceInputProfile(params);
        }
        const std::vector<cmsCIELab> chart = DevelopedChart(params);
        ASSERT_EQ(size_t(kPatches), chart.size());
        for (int p = 0; p < kPatches; ++p) {
            const cmsCIELab& want = plain[c.shows][size_t(p)];
            EXPECT_LE(DeltaE(want, chart[size_t(p)]), 1.0)
                << "patch " << p << ": want L* " << want.L << ", got " << chart[size_t(p)].L;
        }
    }
}

namespace {

// The chart as 8-bit RGB pixels of the raw frame's layout, encoded by lcms2
// in the given profile (which it closes).
std::vector<uint8_t> ChartPixels(cmsHPROFILE encoding)
{
    std::vector<uint8_t> pixels(size_t(kRawWidth) * kRawHeight * 3, 0);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM encode = cmsCreateTransform(lab, TYPE_Lab_DBL, encoding, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsCloseProfile(lab);
    cmsCloseProfile(encoding);
    if (!encode)
        return {};
    for (int p = 0; p < kPatches; ++p) {
        const cmsCIELab want = ChartLab(kChart[p]);
        uint8_t rgb[3];
        cmsDoTransform(encode, &want, rgb, 1);
        for (int y = p / kColumns * kPatchSide; y < (p / kColumns + 1) * kPatchSide; ++y)
            for (int x = p % kColumns * kPatchSide; x < (p % kColumns + 1) * kPatchSide; ++x)
                std::copy(rgb, rgb + 3, &pixels[(size_t(y) * kRawWidth + x) * 3]);
    }
    cmsDeleteTransform(encode);
    return pixels;
}

struct Spread {
    double mean = 0.0, max = 0.0;
};

// ΔE2000 of each patch, the mean and the largest; empty charts are as far as can be.
Spread Compare(const std::vector<cmsCIELab>& want, const std::vector<cmsCIELab>& got)
{
    if (want.size() != size_t(kPatches) || got.size() != size_t(kPatches))
        return {1e9, 1e9};
    Spread spread;
    for (int p = 0; p < kPatches; ++p) {
        const double de = DeltaE(want[size_t(p)], got[size_t(p)]);
        spread.mean += de / kPatches;
        spread.max = std::max(spread.max, de);
    }
    return spread;
}

cmsHPROFILE PowerProfile(cmsCIExyY white, cmsCIExyYTRIPLE primaries, double gamma)
{
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return profile;
}

}  // namespace

// The camera's own TIFF and JPEG files hold the colours of the mode they were
// shot in: a chart encoded in the M4 mode (NTSC 1953, no colour setting
// recorded), Mode I (sRGB) or Mode II (Adobe RGB 1998), each by lcms2 from
// its published definition, develops to the chart through the camera profile
// the installation wrote for that mode, as it always did.
TEST_F(InstalledProfiles, TheCamerasOwnTiffAndJpegDevelopThroughTheSpaceOfTheirColourMode)
{
    const struct {
        const char* name;
        int colour;
        const char* profile;
        std::function<cmsHPROFILE()> encoding;
    } cases[] = {
        {"M4 mode (NTSC)", 0, "QZM4_TIFF.icm",
         [] {
             return PowerProfile({0.3101, 0.3162, 1.0}, {{0.67, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.14, 0.08, 1.0}}, 2.2);
         }},
        {"mode I (sRGB)", 1, "QZM4_TIFFM1.icm", [] { return cmsCreate_sRGBProfile(); }},
        {"mode II (Adobe RGB)", 2, "QZM4_TIFFM2.icm",
         [] {
             return PowerProfile({0.3127, 0.3290, 1.0}, {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}},
                                 563.0 / 256.0);
         }},
    };
    const struct {
        const char* name;
        int32_t kind, format;
    } files[] = {{"tif", 0x11, kFormatTiff}, {"jpg", 2, kFormatExifJpeg}};
    for (const auto& c : cases) {
        for (const auto& file : files) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << file.name);
            const std::vector<uint8_t> pixels = ChartPixels(c.encoding());
            ASSERT_FALSE(pixels.empty());
            Tags tags;
            SetSourceTags(tags, "KORVA M4X", false);
            tags.SetLong(kTagFileKind, file.kind);
            if (c.colour)
                tags.SetLong(kTagColorSetting, c.colour);
            IVorlatImage* image = MakeImage(manager, 32, kRawWidth, kRawHeight, pixels);
            const std::string path = At("camera" + std::to_string(c.colour) + "." + file.name);
            ASSERT_EQ(0, WriteWithLibrary(path, image, tags.tags, file.format, 5));
            image->Destroy();
            CDevelopParams params;
            OpenFile(params, path);
            InputProfile input;
            ASSERT_TRUE(GetInputProfile(input, params));
            EXPECT_EQ(std::string(GetEngineFolder()) + c.profile, input.path);
            PlaceInputProfile(params);
            std::vector<cmsCIELab> want;
            for (const Rgb8& patch : kChart)
                want.push_back(ChartLab(patch));
            const Spread spread = Compare(want, DevelopedChart(params));
            EXPECT_LE(spread.mean, 1.5);
            EXPECT_LE(spread.max, 4.0);
            std::printf("camera %s %s: mean dE2000 %.2f, max %.2f\n", file.name, c.name, spread.mean, spread.max);
        }
    }
}

// Any file that is not the camera's own reopens in the colours it was saved
// in: a plain sRGB TIFF and JPEG with no colour mode, the program's own sRGB
// save, a Mode II raw saved in sRGB, a Mode I raw saved in Adobe RGB and in
// Wide Gamut RGB. Each, opened and saved in sRGB twice over, stays within
// ΔE2000 0.5 on the mean of the chart as it first held it; each developed
// save names its space in the colour mode.
TEST_F(InstalledProfiles, ASavedPictureReopensInTheColoursItWasSavedIn)
{
    std::vector<cmsCIELab> chart;
    for (const Rgb8& patch : kChart)
        chart.push_back(ChartLab(patch));
    const auto plain = [this, &chart](int32_t format, const char* name) {
        return [this, &chart, format, name](std::string* path, std::vector<cmsCIELab>* want) {
            const std::vector<uint8_t> pixels = ChartPixels(cmsCreate_sRGBProfile());
            ASSERT_FALSE(pixels.empty());
            Tags none;
            IVorlatImage* image = MakeImage(manager, 32, kRawWidth, kRawHeight, pixels);
            *path = At(name);
            ASSERT_EQ(0, WriteWithLibrary(*path, image, none.tags, format, 4));
            image->Destroy();
            *want = chart;
        };
    };
    // A raw chart in the camera's colour mode, developed in a working space.
    const auto developed = [this](int colour, const char* working, int32_t mode) {
        return [this, colour, working, mode](std::string* path, std::vector<cmsCIELab>* want) {
            SetWorkingSpace(working);
            CDevelopParams params;
            OpenChart(params, [colour](Tags& tags) {
                if (colour)
                    tags.SetLong(kTagColorSetting, colour);
            });
            *want = DevelopedChart(params, path);
            ASSERT_EQ(size_t(kPatches), want->size());
            IVorlatTagControl* tags = nullptr;
            ASSERT_EQ(0, Deepest(IVorlatTagControl::CreateTagControl(&tags)));
            stores.push_back(tags);
            ASSERT_EQ(0, ReadBack(manager, *path, tags).error);
            int32_t recorded = 0;
            EXPECT_EQ(mode != 0, ReadTagLong(tags, kTagColorSetting, &recorded));
            EXPECT_EQ(mode, recorded) << "colour mode of the save";
        };
    };
    const struct {
        const char* name;
        std::function<void(std::string*, std::vector<cmsCIELab>*)> make;
    } cases[] = {
        {"plain sRGB TIFF", plain(kFormatTiff, "plain.tif")},
        {"plain sRGB JPEG", plain(kFormatJpeg, "plain.jpg")},
        {"the program's own sRGB save", developed(0, "%_QZsRGB.icm", 1)},
        {"Mode II raw saved in sRGB", developed(2, "%_QZsRGB.icm", 1)},
        {"Mode I raw saved in Adobe RGB", developed(1, "%_QZAdobe.icm", 2)},
        {"Mode I raw saved in Wide Gamut RGB", developed(1, "%_QZWide.icm", 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path;
        std::vector<cmsCIELab> want;
        c.make(&path, &want);
        ASSERT_FALSE(want.empty());
        SetWorkingSpace("%_QZsRGB.icm");
        for (int round = 1; round <= 2; ++round) {
            CDevelopParams params;
            OpenFile(params, path);
            PlaceInputProfile(params);
            const Spread spread = Compare(want, DevelopedChart(params, &path));
            EXPECT_LE(spread.mean, 0.5) << "round " << round;
            std::printf("%s, round %d: mean dE2000 %.2f, max %.2f\n", c.name, round, spread.mean, spread.max);
        }
    }
}

namespace {

// An RGB profile as version 4 writers make it (lcms2 writes 'para' tone
// curves in them): the bytes.
std::vector<uint8_t> ParametricProfile(cmsCIExyY white, cmsCIExyYTRIPLE primaries, int type, const double* parameters)
{
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, type, parameters);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    cmsSetProfileVersion(profile, 4.3);
    cmsUInt32Number size = 0;
    std::vector<uint8_t> bytes;
    if (profile && cmsSaveProfileToMem(profile, nullptr, &size)) {
        bytes.resize(size);
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
            bytes.clear();
    }
    cmsCloseProfile(profile);
    return bytes;
}

struct CarriedSpace {
    const char* name;
    std::vector<uint8_t> profile;
};

// Display P3 (sRGB's curve, lcms2's type 4: ICC function type 3), Adobe RGB
// (a pure power, type 1: ICC type 0) and ProPhoto (ROMM's curve with its
// linear foot, ICC type 3).
std::vector<CarriedSpace> CarriedSpaces()
{
    const double srgbCurve[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    const double adobeCurve[1] = {563.0 / 256.0};
    const double rommCurve[5] = {1.8, 1.0, 0.0, 1.0 / 16.0, 1.0 / 32.0};
    return {
        {"Display P3", ParametricProfile({0.3127, 0.3290, 1.0},
                                         {{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}}, 4, srgbCurve)},
        {"Adobe RGB", ParametricProfile({0.3127, 0.3290, 1.0},
                                        {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}}, 1, adobeCurve)},
        {"ProPhoto", ParametricProfile({0.3457, 0.3585, 1.0},
                                       {{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}}, 4,
                                       rommCurve)},
    };
}

bool HoldsParametricCurves(const std::vector<uint8_t>& profile)
{
    const std::string bytes(profile.begin(), profile.end());
    return bytes.find("para") != std::string::npos && bytes.find("curv") == std::string::npos;
}

}  // namespace

// Files from other programs carrying a version 4 profile with parametric
// tone curves develop in their own colours: lcms2's reading of the same
// pixels through the carried profile and the developed file, read through
// the profile it carries, differ by at most ΔE2000 0.5 on the mean. A JPEG's
// profile chunks count by their numbers, in whatever order they stand; a set
// with a number missing or repeated is not used, and the develop says so.
TEST_F(InstalledProfiles, FilesCarryingParametricProfilesDevelopInTheirOwnColours)
{
    SetWorkingSpace("%_QZsRGB.icm");
    // lcms2's reading of a file's pixels through a profile.
    const auto asRead = [this](const std::string& path, const std::vector<uint8_t>& profile) {
        const Reread source = ReadBack(manager, path);
        EXPECT_EQ(0, source.error);
        return source.error ? std::vector<cmsCIELab>{} : ChartLabs(source, profile);
    };
    const auto develop = [this](const std::string& path, bool* refused) {
        CDevelopParams params;
        OpenFile(params, path);
        PlaceInputProfile(params);
        std::vector<cmsCIELab> labs = DevelopedChart(params);
        *refused = SaveReadCarriedProfileAsSrgb();
        return labs;
    };
    for (const CarriedSpace& space : CarriedSpaces()) {
        ASSERT_TRUE(HoldsParametricCurves(space.profile)) << space.name;
        const std::vector<uint8_t> pixels =
            ChartPixels(cmsOpenProfileFromMem(space.profile.data(), cmsUInt32Number(space.profile.size())));
        ASSERT_FALSE(pixels.empty());
        Tags tags;
        tags.Set(0x8773, kTagTypeBytes, space.profile.data(), uint32_t(space.profile.size()));
        const struct {
            const char* name;
            int32_t format;
        } files[] = {{"tif", kFormatTiff}, {"jpg", kFormatJpeg}};
        for (const auto& file : files) {
            SCOPED_TRACE(testing::Message() << space.name << ", " << file.name);
            IVorlatImage* image = MakeImage(manager, 32, kRawWidth, kRawHeight, pixels);
            const std::string path = At(std::string("carried.") + file.name);
            ASSERT_EQ(0, WriteWithLibrary(path, image, tags.tags, file.format, 4));
            image->Destroy();
            const std::vector<cmsCIELab> want = asRead(path, space.profile);
            bool refused = true;
            const Spread spread = Compare(want, develop(path, &refused));
            EXPECT_FALSE(refused);
            EXPECT_LE(spread.mean, 0.5);
            std::printf("%s %s: mean dE2000 %.2f, max %.2f\n", space.name, file.name, spread.mean, spread.max);
            if (file.format != kFormatJpeg)
                continue;
            const std::vector<uint8_t> written = ReadAll(path);
            const struct {
                const char* name;
                std::vector<int> order;
                bool used;
            } orders[] = {
                {"reversed", {3, 2, 1}, true},
                {"1 and 2 swapped", {2, 1, 3}, true},
                {"2 missing", {1, 3}, false},
                {"2 twice", {1, 2, 2, 3}, false},
            };
            for (const auto& order : orders) {
                SCOPED_TRACE(order.name);
                const std::string rechunked = At("rechunked.jpg");
                WriteAll(rechunked, Rechunked(written, space.profile, 3, order.order));
                const std::vector<cmsCIELab> srgb = asRead(rechunked, ReadAll(profiles + "%_QZsRGB.icm"));
                const Spread chunked = Compare(order.used ? want : srgb, develop(rechunked, &refused));
                EXPECT_EQ(!order.used, refused);
                EXPECT_LE(chunked.mean, 0.5);
                std::printf("%s, chunks %s: mean dE2000 %.2f, max %.2f\n", space.name, order.name, chunked.mean,
                            chunked.max);
            }
        }
    }
}

// With profile embedding switched off, an Adobe RGB save still says what its
// pixels are: Exif colour space uncalibrated, colour mode 2.
TEST_F(InstalledProfiles, AnAdobeRgbSaveWithoutItsProfileSaysUncalibrated)
{
    SetWorkingSpace("%_QZAdobe.icm");
    CDevelopParams params;
    OpenChart(params);
    params.embedProfile = 0;
    for (const int32_t format : {kFormatTiff, kFormatExifJpeg}) {
        SCOPED_TRACE(format);
        const std::string out = At("adobe-plain" + std::to_string(format) + (format == kFormatTiff ? ".tif" : ".jpg"));
        ASSERT_EQ(0, SaveDevelopedImage(&params, out.c_str(), 0, format, 4));
        IVorlatTagControl* tags = nullptr;
        ASSERT_EQ(0, Deepest(IVorlatTagControl::CreateTagControl(&tags)));
        stores.push_back(tags);
        ASSERT_EQ(0, ReadBack(manager, out, tags).error);
        EXPECT_FALSE(tags->IsExist(0x8773, 0));
        int32_t value = 0;
        EXPECT_TRUE(ReadTagLong(tags, 0xA001, &value));
        EXPECT_EQ(65535, value);
        EXPECT_TRUE(ReadTagLong(tags, kTagColorSetting, &value));
        EXPECT_EQ(2, value);
    }
}

struct Press : ::testing::Test {
    void SetUp() override
    {
        if (!Have("transicc"))
            GTEST_SKIP() << "transicc is missing";
        path = ScratchPath("press") + ".icm";
        WriteAll(path, shell::DefaultProfileContent("QZCMYK.icm"));
    }
    void TearDown() override { std::remove(path.c_str()); }
    std::string path;
};

namespace {

double Total(const std::vector<double>& cmyk) { return cmyk[0] + cmyk[1] + cmyk[2] + cmyk[3]; }

cmsCIELab Lab(const std::vector<double>& v) { return {v[0], v[1], v[2]}; }

}  // namespace

// The paper stays white, neutrals print neutral with black in them, and no
// colour asked of the press, however dark or vivid, takes more than 300% ink.
TEST_F(Press, WhiteIsBlankNeutralsCarryBlackAndTheInkStaysWithinTheLimit)
{
    const auto white = Transicc("*Lab", path, {{100, 0, 0}});
    ASSERT_EQ(1u, white.size());
    for (double ink : white[0])
        EXPECT_LT(ink, 0.5) << "white";

    std::vector<std::vector<double>> greys;
    for (double l = 95; l >= 15; l -= 10)
        greys.push_back({l, 0, 0});
    // Down to the press's own black, which lies just below.
    for (double l : {10.0, 7.5, 5.0})
        greys.push_back({l, 0, 0});
    const auto greyInks = Transicc("*Lab", path, greys);
    ASSERT_EQ(greys.size(), greyInks.size());
    const auto printed = Transicc(path, "*Lab", greyInks);
    ASSERT_EQ(greys.size(), printed.size());
    for (size_t i = 0; i < greys.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "L* " << greys[i][0]);
        const std::vector<double>& ink = greyInks[i];
        // Grey balance: more cyan than magenta and yellow, which stay close.
        EXPECT_GE(ink[0], ink[1]);
        EXPECT_NEAR(ink[1], ink[2], 8.0);
        if (greys[i][0] <= 45) {
            EXPECT_GT(ink[3], 10.0) << "black";
        }
        if (greys[i][0] >= 85) {
            EXPECT_LT(ink[3], 1.0) << "black";
        }
        // Printed neutral, at the lightness asked.
        EXPECT_LE(std::hypot(printed[i][0] - greys[i][0], std::hypot(printed[i][1], printed[i][2])), 3.0);
        EXPECT_NEAR(printed[i][1], 0.0, greys[i][0] >= 15 ? 1.0 : 1.5);
        EXPECT_NEAR(printed[i][2], 0.0, greys[i][0] >= 15 ? 1.0 : 1.5);
    }
    // The dark neutral end: nearly all black, with colour under it.
    EXPECT_GT(greyInks.back()[3], 90.0);
    EXPECT_GT(Total(greyInks.back()), 180.0);

    std::vector<std::vector<double>> everywhere;
    for (double l = 0; l <= 100; l += 12.5)
        for (double a = -120; a <= 120; a += 30)
            for (double b = -120; b <= 120; b += 30)
                everywhere.push_back({l, a, b});
    const auto inks = Transicc("*Lab", path, everywhere);
    ASSERT_EQ(everywhere.size(), inks.size());
    double most = 0.0;
    for (const auto& ink : inks)
        most = std::max(most, Total(ink));
    EXPECT_LE(most, 301.0);
}

// Colours the press prints, with and without black and down to L* 5, come
// back from a separation within ΔE2000 2.
TEST_F(Press, SeparatingAPrintedColourPrintsItAgain)
{
    std::vector<std::vector<double>> inks;
    for (double c = 0; c <= 100; c += 20)
        for (double m = 0; m <= 100; m += 20)
            for (double y = 0; y <= 100; y += 20)
                for (double k : {0.0, 30.0, 60.0, 80.0, 100.0})
                    if (c + m + y + k <= 300.0)
                        inks.push_back({c, m, y, k});
    for (double k = 0; k <= 100; k += 10)
        inks.push_back({0, 0, 0, k});
    const auto printed = Transicc(path, "*Lab", inks);
    ASSERT_EQ(inks.size(), printed.size());
    const auto separated = Transicc("*Lab", path, printed);
    ASSERT_EQ(inks.size(), separated.size());
    const auto again = Transicc(path, "*Lab", separated);
    ASSERT_EQ(inks.size(), again.size());
    double worst = 0.0, sum = 0.0;
    size_t dark = 0, counted = 0;
    for (size_t i = 0; i < inks.size(); ++i) {
        if (printed[i][0] < 5.0)
            continue;
        dark += printed[i][0] < 10.0;
        ++counted;
        const double de = DeltaE(Lab(printed[i]), Lab(again[i]));
        EXPECT_LE(de, 2.0) << "inks " << inks[i][0] << " " << inks[i][1] << " " << inks[i][2] << " " << inks[i][3];
        EXPECT_LE(Total(separated[i]), 301.0);
        worst = std::max(worst, de);
        sum += de;
    }
    EXPECT_GT(dark, 20u) << "colours below L* 10";
    EXPECT_LT(sum / counted, 1.0) << "worst " << worst;
}

namespace {

constexpr qrvtool::RgbSpace kSrgb = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, qrvtool::kWhiteD65, 0.0};

// What an earlier installation wrote as a raw camera profile: the same
// colorants, a tone response that undid the whole table its develop composes,
// contrast choice included; or, built without the stored tone tables, the
// default table alone.
std::vector<uint8_t> EarlierRawProfile(int number, bool withTables = true)
{
    const std::string name = "QZM4_XQV" + std::to_string(number);
    const std::vector<uint8_t> now = shell::DefaultProfileContent(name + ".icm");
    cmsHPROFILE profile = cmsOpenProfileFromMem(now.data(), cmsUInt32Number(now.size()));
    if (!profile)
        return {};
    qrvtool::Matrix3 colorants{};
    const cmsTagSignature columns[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    for (int c = 0; c < 3; ++c) {
        const cmsCIEXYZ* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, columns[c]));
        colorants[size_t(c)] = xyz->X;
        colorants[size_t(3 + c)] = xyz->Y;
        colorants[size_t(6 + c)] = xyz->Z;
    }
    cmsCloseProfile(profile);
    uint16_t composed[4096];
    CAbsentLutResources absent;
    if (!withTables)
        SetLutResources(&absent);
    BuildNeutralToneResponse(number, composed);
    SetLutResources(nullptr);
    std::vector<uint16_t> inverse(4096);
    for (int k = 0; k < 4096; ++k) {
        const double v = k * 65535.0 / 4095;
        const uint16_t* above =
            std::lower_bound(composed, composed + 4096, v, [](uint16_t e, double x) { return e < x; });
        double raw = 4095;
        if (above == composed)
            raw = 0;
        else if (above != composed + 4096)
            raw = (above - composed - 1) + (v - above[-1]) / (*above - above[-1]);
        inverse[size_t(k)] = uint16_t(std::lround(65535.0 * raw / 4095));
    }
    return qrvtool::MatrixProfile(colorants, inverse, name.c_str()).Build();
}

}  // namespace

// An installation over an earlier one: what earlier installations wrote (the
// stand-ins, the camera's TIFF profiles all as sRGB, raw profiles that undid
// the contrast choice or were made without the stored tone tables) is
// replaced by the real profiles; a profile the user put under a default name
// stays.
TEST(DefaultProfiles, TheEarlierStandInsAreReplacedAndAUsersProfileStays)
{
    const std::string folder = ScratchPath("installed") + "/";
    std::filesystem::create_directories(folder);
    const std::vector<uint8_t> users = qrvtest::RgbMatrixProfile(460).Build();
    const struct {
        const char* name;
        std::vector<uint8_t> before;
        bool replaced;
    } cases[] = {
        {"%_QZsRGB.icm", qrvtool::NarrowRgbProfile().Build(), true},
        {"QZMonitor.icm", qrvtool::NarrowRgbProfile().Build(), true},
        {"%_QZAdobe.icm", qrvtool::WideRgbProfile().Build(), true},
        {"QZM4_XQV.icm", qrvtool::WideRgbProfile().Build(), true},
        {"QZCMYK.icm", qrvtool::LutProfile("CMYK", "Lab ", 4, 3, "A2B0", "B2A0").Build(), true},
        {"QZLch2.icm", qrvtool::LabIdentityProfile("Lch ").Build(), true},
        {"QZM4_TIFFM2.icm", qrvtool::RgbSpaceProfile(kSrgb, "QZM4_TIFFM2").Build(), true},
        {"QZM4_TIFF.icm", qrvtool::RgbSpaceProfile(kSrgb, "QZM4_TIFF").Build(), true},
        {"QZM4_XQV13.icm", EarlierRawProfile(13), true},
        {"QZM4_XQV31.icm", EarlierRawProfile(31), true},
        {"QZM4_XQV4.icm", EarlierRawProfile(4, false), true},
        {"QZM4_XQV26.icm", EarlierRawProfile(26, false), true},
        {"QZM4_XQV7.icm", users, false},
        {"QZM4_TIFFM1.icm", users, false},
        {"%_QZWide.icm", users, false},
    };
    for (const auto& c : cases)
        WriteAll(folder + c.name, c.before);
    std::vector<std::string> unread;
    ASSERT_TRUE(shell::WriteDefaultProfiles(folder, &unread));
    EXPECT_TRUE(unread.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadAll(folder + c.name), c.replaced ? shell::DefaultProfileContent(c.name) : c.before);
    }
    for (const std::string& name : shell::DefaultProfileNames()) {
        EXPECT_FALSE(shell::DefaultProfileContent(name).empty()) << name;
        EXPECT_TRUE(std::filesystem::exists(folder + name)) << name;
    }
    // Nothing is left beside them.
    EXPECT_EQ(shell::DefaultProfileNames().size(), FilesIn(folder).size());
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// A profile there that could not be read whole cannot be told from the
// user's own, even where a whole read would have found an earlier stand-in:
// it stays byte for byte and is named, and the others are installed around
// it. Reads that give nothing stand for a read that fails.
TEST(DefaultProfiles, AProfileNotReadWholeIsKeptAsItIsAndNamed)
{
    const std::string folder = ScratchPath("unread") + "/";
    std::vector<uint8_t> users(8612);
    for (size_t i = 0; i < users.size(); ++i)
        users[i] = static_cast<uint8_t>(i * 7 + i / 251);
    const struct {
        const char* what;
        std::vector<uint8_t> before;
    } files[] = {
        {"the user's own", users},
        {"an earlier stand-in", qrvtool::NarrowRgbProfile().Build()},
    };
    for (const auto& file : files) {
        for (const uint64_t readEnd : {uint64_t{0}, uint64_t{100}, uint64_t{4000}}) {
            if (readEnd >= file.before.size())
                continue;
            SCOPED_TRACE(std::string(file.what) + ": reads end at " + std::to_string(readEnd) + " of " +
                         std::to_string(file.before.size()));
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
            std::filesystem::create_directories(folder);
            WriteAll(folder + "QZMonitor.icm", file.before);
            std::vector<std::string> unread;
            bool written = false;
            {
                const port_test::ShortReads reads("QZMonitor.icm", readEnd);
                written = shell::WriteDefaultProfiles(folder, &unread);
            }
            EXPECT_TRUE(written);
            EXPECT_EQ(std::vector<std::string>{"QZMonitor.icm"}, unread);
            EXPECT_TRUE(ReadAll(folder + "QZMonitor.icm") == file.before) << "the file is as it was";
            for (const std::string& name : shell::DefaultProfileNames())
                if (name != "QZMonitor.icm")
                    EXPECT_TRUE(ReadAll(folder + name) == shell::DefaultProfileContent(name)) << name;
            EXPECT_EQ(shell::DefaultProfileNames().size(), FilesIn(folder).size());
        }
    }

    // Nor is one that could not be opened (here a folder under its name).
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder + "QZMonitor.icm");
    std::vector<std::string> unread;
    EXPECT_TRUE(shell::WriteDefaultProfiles(folder, &unread));
    EXPECT_EQ(std::vector<std::string>{"QZMonitor.icm"}, unread);
    EXPECT_TRUE(std::filesystem::is_directory(folder + "QZMonitor.icm"));
    std::filesystem::remove_all(folder, ignored);
}

// The neutral settings file is made only where there is none: one there
// may be the user's own settings under its name, and one that could not be
// read whole (reads that end early or give nothing, or a folder under its
// name) cannot be told from them, so it stays as it is and is said.
TEST(NeutralSettings, OnlyAFileThatIsNotThereIsWrittenAndOneNotReadWholeIsKept)
{
    const std::string folder = ScratchPath("neutral") + "/";
    const std::string path = folder + shell::kNeutralSettingsFile;
    const std::vector<uint8_t> users(700, 0x5A);
    const struct {
        const char* what;
        bool there;
        int64_t readEnd;  // -1: reads give the whole file
        bool unread;
    } cases[] = {
        {"none there", false, -1, false},
        {"the user's own, read whole", true, -1, false},
        {"reads give nothing", true, 0, true},
        {"reads end early", true, 100, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        std::filesystem::create_directories(folder);
        if (c.there)
            WriteAll(path, users);
        bool unread = !c.unread;
        bool written = false;
        {
            std::unique_ptr<port_test::ShortReads> reads;
            if (c.readEnd >= 0)
                reads = std::make_unique<port_test::ShortReads>(shell::kNeutralSettingsFile, c.readEnd);
            written = shell::WriteNeutralSettingsFile(folder, &unread);
        }
        EXPECT_TRUE(written);
        EXPECT_EQ(c.unread, unread);
        EXPECT_TRUE(ReadAll(path) == (c.there ? users : NeutralImageAdjustmentBlob()));
    }

    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(path);
    bool unread = false;
    EXPECT_TRUE(shell::WriteNeutralSettingsFile(folder, &unread));
    EXPECT_TRUE(unread);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    std::filesystem::remove_all(folder, ignored);
}

// A program built without the stored tone tables could only make raw camera
// profiles that undo the default table alone, under which every raw shows
// darker than its camera's JPEG: it writes none of them and says so; the
// other profiles are written.
TEST(DefaultProfiles, WithoutTheStoredToneTablesNoRawProfileIsWritten)
{
    const std::string folder = ScratchPath("tableless") + "/";
    std::filesystem::create_directories(folder);
    CAbsentLutResources absent;
    SetLutResources(&absent);
    std::vector<std::string> unread;
    const bool written = shell::WriteDefaultProfiles(folder, &unread);
    SetLutResources(nullptr);
    EXPECT_FALSE(written);
    for (const std::string& name : shell::DefaultProfileNames())
        EXPECT_EQ(name.rfind("QZM4_XQV", 0) != 0, std::filesystem::exists(folder + name)) << name;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
