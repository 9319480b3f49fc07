/*
 * Exercises CImageDisplayChain against real records, colour profiles and filters: each test loads
 * a CImageRecord into the saving manager, builds a view with the drawing manager, and checks the
 * chain through its four-character filter codes, member enabling, filter parameters and the calls
 * the view makes to a RecordingSink. The fixture writes the ICC profiles the colour engines need
 * into a scratch folder before any view exists, and removes them afterwards. A view is driven in a
 * fixed order: SetRecord, then BuildPipeline, then UpdateAdjustments; a build without a record
 * connects nothing. Views are released inside each test, before TearDown destroys the engine pool
 * and managers.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "QRV/tests/icc_builder.h"
#include "app/core/curves/tone_table.h"
#include "app/core/display/display_chain.h"
#include "app/core/engine/develop_engine.h"
#include "app/core/engine/image_open.h"
#include "app/core/engine/input_profile.h"
#include "app/core/engine/tests/engine_test_util.h"
#include "app/core/record/image_record.h"
#include "filters/UnsharpMaskFilter.h"
#include "filters/VorlatFilterGrid.h"
#include "filters/VorlatFilterBase.h"
#include "filters/VorlatFilterQRV.h"
#include "filters/VorlatFilterTransform.h"

using namespace engine_test;

namespace {

// Tag under which SetCameraSharpening stores one long on a raw record; in the enabling cases the
// camera sharpening member is on only for a raw record whose tag holds 2, and stays off for 0 or
// when the tag is absent.
constexpr uint32_t kCameraSharpeningTag = 0x80006;

// What the view would have done, counted.
struct RecordingSink : IDisplayChainSink {
    void InvalidateRect(const RECT& rect, bool erase) override
    {
        ++rects;
        lastRect = rect;
        lastErase = erase;
    }
    void InvalidateAll(bool erase) override
    {
        ++invalidations;
        lastErase = erase;
    }
    void SetScrollSizes(int32_t width, int32_t height) override
    {
        ++scrollSizes;
        scrollWidth = width;
        scrollHeight = height;
    }
    void ShowMessage(int32_t id) override { messages.push_back(id); }
    void ShowSharpeningWarning(bool show) override { warning = show ? 1 : 0; }
    void HistogramChanged() override { ++histograms; }
    void RotationApplied() override { ++rotations; }
    void RefreshCaption() override { ++captions; }
    void ShowWaitCursor(bool) override {}
    // Each histogram filter the chain registers adds one here and its removal takes one off, so
    // the count is back to 0 once the view is destroyed.
    void AddIdleClient(CVorlatFilterHistogram*) override { ++idleClients; }
    void RemoveIdleClient(CVorlatFilterHistogram*) override { --idleClients; }
    void UpdateAllViews() override {}
    DisplayGridSettings GetGridSettings() const override { return grid; }

    // Counters only move through the overrides above; tests zero the one they check just before
    // the step they measure, because Show and earlier updates have already left calls behind.
    int32_t rects = 0, invalidations = 0, scrollSizes = 0, histograms = 0, rotations = 0, captions = 0;
    int32_t idleClients = 0;
    // -1 means ShowSharpeningWarning was never called; after a call it holds 1 for shown and 0 for
    // hidden.
    int32_t warning = -1;
    bool lastErase = false;
    RECT lastRect{};
    int32_t scrollWidth = 0, scrollHeight = 0;
    std::vector<int32_t> messages;
    // Returned to the chain by GetGridSettings; the grid test replaces it before each
    // OnSettingsChanged. The colour keeps red in the low byte: 0x00204080 reads back as red 0x80,
    // green 0x40, blue 0x20.
    DisplayGridSettings grid = {0x0000FF, 100, 1, 2};
};

// Turns a 32-bit filter code into its four characters, highest byte first, so expected chains can
// be written as strings such as "usm "; a zero byte would come out as a NUL character, not a
// space.
std::string CodeText(int32_t code)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[i] = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
    return text;
}

// ASSERT_TRUE returns from this helper only, so a failed open marks the test failed while the
// calling test keeps running.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(file) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

class DisplayChain : public ::testing::Test {
protected:
    // The saving manager is installed as the image manager and holds every record image Load
    // makes; the drawing manager is handed to each view, so records and views use separate
    // managers.
    void SetUp() override
    {
        saving = MakeManager(65536);
        drawing = MakeManager(16384);
        CreateColorEnginePool();
        SetImageManager(saving);
        folder = ScratchPath("display");
        std::filesystem::create_directories(folder);
        // The engine folder always ends in a backslash: on the native build
        // the camera profiles are files of that name beside the folder.
        const std::vector<uint8_t> wide = qrvtest::WideRgbProfile().Build();
        // The same wide-gamut profile bytes serve as both camera profiles and the sRGB profile; no
        // file is written for any other colour mode, which the white balance test uses to make an
        // engine fetch fail.
        for (const char* name : {"QZM4_TIFF.icm", "QZM4_XQV.icm", kSrgbProfileName})
            Profile(folder + "\\" + name, wide);
        SetEngineFolder(folder.c_str());
        working = Profile(folder + "/working.icm", qrvtest::RgbMatrixProfile().Build());
        lightness = Profile(folder + "/lch.icm", qrvtest::LabIdentityProfile().Build());
        monitor = Profile(folder + "/monitor.icm", qrvtest::NarrowRgbProfile().Build());
        // The working profile is given for both of the first two paths; deleting monitor.icm is
        // how the engine failure test makes a build fail.
        SetColorProfilePaths(working.c_str(), working.c_str(), lightness.c_str(), monitor.c_str());
    }
    // Teardown runs in reverse: the engine pool goes before the managers, and the image manager is
    // unset before the saving manager is destroyed. Profile files go one by one, then the folder,
    // through the error_code overload so a leftover file does not throw.
    void TearDown() override
    {
        DestroyColorEnginePool();
        SetImageManager(nullptr);
        drawing->Destroy();
        saving->Destroy();
        for (const std::string& path : written)
            std::remove(path.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // Every profile written through here is listed in written, so TearDown deletes it even when a
    // test stops early.
    std::string Profile(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        WriteFile(path, bytes);
        written.push_back(path);
        return path;
    }

    // The record's image: 8-bit RGB, or raw mosaic data of a raw file.
    void Load(CImageRecord& record, bool raw, int32_t width = 64, int32_t height = 48)
    {
        // The second argument to MakeImage is chosen by raw; the reference added next is taken for
        // the record.
        record.imageData = MakeImage(saving, raw ? 64 : 32, width, height);
        AddRefImageData(record.imageData);
        if (raw) {
            // Only raw records get a tag control here, so SetCameraSharpening, which adds to
            // record.tags, is used on raw records only; an RGB record that needs tags creates its
            // own control, as the white balance test does.
            ASSERT_EQ(0, Deepest(IVorlatTagControl::CreateTagControl(&record.tags)));
            const int32_t kind = 32;
            ASSERT_EQ(0, Deepest(record.tags->AddTag(0x80004)));
            ASSERT_EQ(0, Deepest(record.tags->SetTagValue(0x80004, kTagTypeLongs, 4, &kind, 0)));
            record.raw = 1;
        }
    }
    static void SetCameraSharpening(CImageRecord& record, int32_t tagValue)
    {
        ASSERT_EQ(0, Deepest(record.tags->AddTag(kCameraSharpeningTag)));
        ASSERT_EQ(0, Deepest(record.tags->SetTagValue(kCameraSharpeningTag, kTagTypeLongs, 4, &tagValue, 0)));
    }
    // Entries get colours cycling from 0 to 6 and keys from 0 upward, restarting at 0 on every
    // call; usmOn is set even when count is 0, which gives the sharpening-on, empty-list case.
    static void AddEntries(CImageRecord& record, int32_t count, uint16_t radius = 50, uint16_t amount = 100)
    {
        for (int32_t i = 0; i < count; ++i) {
            CQzUSM entry;
            entry.colour = static_cast<uint32_t>(i % 7);
            entry.key = static_cast<uint32_t>(i);
            entry.haloWidth = radius;
            entry.intensity = amount;
            entry.threshold = 10;
            record.usm.Insert(record.usm.GetCount(), 1, entry);
        }
        record.usmOn = 1;
    }

    // A view showing the record after its first build and update.
    std::unique_ptr<CImageDisplayChain> Show(CImageRecord& record)
    {
        // Every view takes the fixture's one sink, so all views in a test share the same counters.
        auto view = std::make_unique<CImageDisplayChain>(drawing, sink);
        view->SetRecord(&record);
        record.view = nullptr;
        // The scale argument 0.0 leaves the demosaic choice to record.displayScale, as the
        // demosaic cases show.
        view->BuildPipeline(kHintBuildAll, 0.0);
        view->UpdateAdjustments(kHintApplyAll, false, nullptr);
        return view;
    }

    // A view with no chain yields an empty list.
    static std::vector<std::string> Codes(const CImageDisplayChain& view)
    {
        std::vector<std::string> codes;
        IVorlatFilterChain* chain = view.GetChain();
        for (int32_t i = 0; chain && i < chain->GetFilterCount(); ++i)
            codes.push_back(CodeText(chain->GetFilter(i)->GetFilterCode()));
        return codes;
    }
    // The thirteen members in chain order; they stay in the chain whether enabled or not.
    // Sharpening filters go after the first "usm " and before the "qrv " that follows it, which is
    // the back colour filter, so Plain({"usm "}) holds fourteen codes.
    static std::vector<std::string> Plain(std::vector<std::string> sharpening = {})
    {
        std::vector<std::string> codes = {"db1s", "db1g", "scal", "qrv ", "qrv ", "usm "};
        codes.insert(codes.end(), sharpening.begin(), sharpening.end());
        for (const char* code : {"qrv ", "hsto", "xfrm", "qrv ", "scal", "grid", "BGRz"})
            codes.push_back(code);
        return codes;
    }
    static bool On(const CImageDisplayChain& view, CImageDisplayChain::Member member)
    {
        return view.GetMember(member)->IsEnabled();
    }

    IVorlatManager* saving = nullptr;
    IVorlatManager* drawing = nullptr;
    RecordingSink sink;
    std::string folder, working, lightness, monitor;
    std::vector<std::string> written;
};

}  // namespace

TEST_F(DisplayChain, FullBuildPutsTheThirteenFiltersInOrderAndSharpeningBeforeTheBackColourFilter)
{
    CImageRecord record;
    Load(record, false);
    auto view = std::make_unique<CImageDisplayChain>(drawing, sink);
    view->BuildPipeline(kHintBuildAll, 0.0);  // no record yet: nothing connected
    EXPECT_EQ(view->GetChain(), nullptr);
    EXPECT_FALSE(view->IsChainReady());

    view->SetRecord(&record);
    view->BuildPipeline(kHintBuildAll, 0.0);
    ASSERT_TRUE(view->IsChainReady());
    EXPECT_EQ(Codes(*view), Plain());
    // The build registered one histogram idle client and showed no message.
    EXPECT_EQ(sink.idleClients, 1);
    EXPECT_TRUE(sink.messages.empty());

    AddEntries(record, 2);
    // The sharpening hint alone is enough: the update inserts the two filters into the chain
    // already built.
    view->UpdateAdjustments(kHintUnsharpMask, false, nullptr);
    EXPECT_EQ(Codes(*view), Plain({"usm ", "usm "}));
    IVorlatFilterChain* chain = view->GetChain();
    const int32_t back = chain->FindFilter(view->GetMember(CImageDisplayChain::kBackColor));
    // The filter just before back colour is the second entry's, so the filters keep the record's
    // entry order.
    EXPECT_EQ(chain->GetFilter(back - 2), view->GetSharpeningFilter(0));
    EXPECT_EQ(chain->GetFilter(back - 1), view->GetSharpeningFilter(1));

    // A second build reuses the chain and keeps the sharpening filters.
    view->BuildPipeline(kHintBuildAll, 0.0);
    EXPECT_EQ(view->GetChain(), chain);
    EXPECT_EQ(Codes(*view), Plain({"usm ", "usm "}));

    // Destroying the view removes its idle client from the sink.
    view.reset();
    EXPECT_EQ(sink.idleClients, 0);
}

TEST_F(DisplayChain, EnablingFollowsTheRecordState)
{
    // kOnEmpty turns sharpening on with no entries; kOnTwo adds two entries.
    enum Usm { kOff, kOnEmpty, kOnTwo };
    const struct Case {
        const char* name;
        bool raw;
        Usm usm;
        int32_t cameraSharpening;  // tag value, -1 none
        bool grid;
        double scale;
        bool lightness;
        bool fast, quality;
        bool camera;
    } cases[] = {
        {"plain RGB", false, kOff, -1, false, 1.0, false, false, false, false},
        {"RGB, sharpening on, empty list", false, kOnEmpty, -1, false, 1.0, false, false, false, false},
        {"RGB, two entries, grid", false, kOnTwo, -1, true, 1.0, true, false, false, false},
        {"raw at 100%", true, kOff, -1, false, 1.0, false, false, true, false},
        {"raw at 50%", true, kOff, -1, false, 0.5, false, true, false, false},
        {"raw, camera sharpens", true, kOff, 2, false, 1.0, true, false, true, true},
        {"raw, camera does not sharpen", true, kOnEmpty, 0, false, 0.25, false, true, false, false},
        {"raw, two entries", true, kOnTwo, 0, true, 2.0, true, false, true, false},
    };
    // The cases pin down the rules: lightness colour and back colour are on, and direct colour
    // off, only when sharpening filters exist or the camera sharpening member is on, and an empty
    // list does not count. Raw data uses the quality demosaic at a display scale of 1 or more and
    // the fast one below; RGB uses neither. Histogram, transform, monitor colour and BGR are
    // always on, both scale members stay off even at 0.5 and 2.0, and the grid follows gridOn.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImageRecord record;
        Load(record, c.raw);
        if (c.cameraSharpening >= 0)
            SetCameraSharpening(record, c.cameraSharpening);
        if (c.usm != kOff)
            AddEntries(record, c.usm == kOnTwo ? 2 : 0);
        record.gridOn = c.grid ? 1 : 0;
        record.displayScale = c.scale;
        // The sink is shared by every case, so each view is reset before the next case starts.
        auto view = Show(record);
        ASSERT_TRUE(view->IsChainReady());
        using M = CImageDisplayChain;
        EXPECT_EQ(On(*view, M::kFastDemosaic), c.fast);
        EXPECT_EQ(On(*view, M::kQualityDemosaic), c.quality);
        EXPECT_FALSE(On(*view, M::kReducingScale));
        EXPECT_EQ(On(*view, M::kDirectColor), !c.lightness);
        EXPECT_EQ(On(*view, M::kLightnessColor), c.lightness);
        EXPECT_EQ(On(*view, M::kCameraSharpening), c.camera);
        EXPECT_EQ(On(*view, M::kBackColor), c.lightness);
        EXPECT_TRUE(On(*view, M::kHistogram));
        EXPECT_TRUE(On(*view, M::kTransform));
        EXPECT_TRUE(On(*view, M::kMonitorColor));
        EXPECT_FALSE(On(*view, M::kEnlargingScale));
        EXPECT_EQ(On(*view, M::kGrid), c.grid);
        EXPECT_TRUE(On(*view, M::kBgr));
        // Enabling leaves the filter order alone: disabled members keep their place and only
        // kOnTwo's sharpening filters add codes.
        EXPECT_EQ(Codes(*view), Plain(c.usm == kOnTwo ? std::vector<std::string>{"usm ", "usm "}
                                                       : std::vector<std::string>{}));
        view.reset();
    }
}

TEST_F(DisplayChain, SharpeningListChangesReplaceFiltersAndAnAmountChangeNotifiesOnce)
{
    CImageRecord record;
    Load(record, false);
    AddEntries(record, 3);
    auto view = Show(record);
    ASSERT_EQ(Codes(*view), Plain({"usm ", "usm ", "usm "}));

    // Only the amount: the filters stay and the view hears one update-all.
    record.usm.GetAt(1).intensity = 180;
    sink.scrollSizes = 0;
    view->UpdateAdjustments(kHintUnsharpMask, false, nullptr);
    EXPECT_EQ(sink.scrollSizes, 1);
    EXPECT_EQ(Codes(*view), Plain({"usm ", "usm ", "usm "}));
    // 180 gives 9.0, the same intensity × 0.05 rule the strength test shows at full size.
    EXPECT_DOUBLE_EQ(view->GetSharpeningFilter(1)->GetPower(), 180 * 0.05);

    // Nothing changed: nothing to hear.
    sink.scrollSizes = 0;
    view->UpdateAdjustments(kHintUnsharpMask, false, nullptr);
    EXPECT_EQ(sink.scrollSizes, 0);

    // Three entries to one: three filters out, one in, before the back colour filter.
    record.usm.RemoveAt(2);
    record.usm.RemoveAt(1);
    view->UpdateAdjustments(kHintUnsharpMask, false, nullptr);
    EXPECT_EQ(Codes(*view), Plain({"usm "}));
    IVorlatFilterChain* chain = view->GetChain();
    EXPECT_EQ(chain->FindFilter(view->GetSharpeningFilter(0)),
              chain->FindFilter(view->GetMember(CImageDisplayChain::kBackColor)) - 1);
    // The second filter object still exists but is out of the chain, so FindFilter gives -1.
    EXPECT_EQ(chain->FindFilter(view->GetSharpeningFilter(1)), -1);
    EXPECT_EQ(view->GetSharpeningFilterCount(), 3);  // made once, kept for later

    // The view has room for seven.
    AddEntries(record, 9);
    view->UpdateAdjustments(kHintUnsharpMask, false, nullptr);
    EXPECT_EQ(Codes(*view), Plain(std::vector<std::string>(7, "usm ")));

    // Switching sharpening off takes every sharpening filter out though the list keeps its
    // entries.
    record.usmOn = 0;
    view->UpdateAdjustments(kHintUnsharpMask, false, nullptr);
    EXPECT_EQ(Codes(*view), Plain());
}

TEST_F(DisplayChain, SharpeningStrengthFollowsTheDisplayScale)
{
    const struct {
        double display;
        uint16_t radius;
        double filterRadius, power;
        int32_t warning;
    } cases[] = {
        {1.0, 50, 10.0, 5.0, 0},
        {2.0, 50, 10.0, 5.0, 0},       // never more than the full-size radius
        {0.5, 10, 1.0, 100 * 1.0 * 0.05, 0},
        {0.25, 8, 1.0, 100 * 0.4 * 0.05, 1},  // r = 0.4: a pixel's radius, weaker
    };
    // The cases trace r = entry radius × display scale / 5, never above the full-size value: 50 at
    // 1.0 gives 10, 50 at 2.0 stays 10, 10 at 0.5 gives 1.0. Power is amount × 0.05, scaled by r
    // only when r falls below one pixel: 8 at 0.25 gives r = 0.4, a filter radius of 1.0, power
    // 100 × 0.4 × 0.05 = 2.0 and the warning shown. At exactly r = 1.0 there is no warning.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        CImageRecord record;
        Load(record, false);
        AddEntries(record, 1, c.radius, 100);
        record.displayScale = c.display;
        auto view = Show(record);
        CUnsharpMaskFilter* filter = view->GetSharpeningFilter(0);
        ASSERT_NE(filter, nullptr);
        EXPECT_DOUBLE_EQ(filter->GetRadius(), c.filterRadius);
        EXPECT_DOUBLE_EQ(filter->GetPower(), c.power);
        EXPECT_DOUBLE_EQ(filter->GetThreshold(), 2.0);
        EXPECT_EQ(filter->GetMaskMethod(), 3);
        EXPECT_EQ(sink.warning, c.warning);
        view.reset();
    }
}

// The monitor filter carries three tables from the curves whenever curves are on, colour balance
// tables only when curves are off, and none when both are off.
TEST_F(DisplayChain, OnlyTheCurvesTablesReachTheMonitorFilterWhenBothAreOn)
{
    CImageRecord record;
    Load(record, false);
    record.curvesOn = 1;
    record.colourBalanceOn = 1;
    // The gray point makes the curves tables differ from the colour balance tables, which the
    // ASSERT_NE below needs.
    record.curves.SetGrayPoint(0.3, 0.5, 0.7, 0.5, 0.5, 0.5);
    auto view = Show(record);
    auto* monitorFilter = static_cast<CVorlatFilterQRV*>(view->GetMember(CImageDisplayChain::kMonitorColor));

    // Reads the monitor filter's tables, returning an empty list unless it reports exactly three,
    // so "no tables" compares as empty.
    const auto tables = [&] {
        std::vector<std::vector<uint16_t>> out(3, std::vector<uint16_t>(256));
        int32_t count = 0;
        EXPECT_EQ(0, Deepest(monitorFilter->GetLUTInfo(false, nullptr, nullptr, nullptr, &count)));
        if (count != 3)
            return std::vector<std::vector<uint16_t>>{};
        uint16_t* pointers[3] = {out[0].data(), out[1].data(), out[2].data()};
        EXPECT_EQ(0, Deepest(monitorFilter->GetLUT(false, pointers, 8, 8, 3)));
        return out;
    };
    // Builds the tables a tone group should yield in the given mode, channel ids 1 to 3 filling
    // tables 0 to 2.
    const auto expected = [](CQzLutGroup& group, uint32_t mode) {
        std::vector<std::vector<uint16_t>> out(3, std::vector<uint16_t>(256));
        for (uint32_t id = 1; id <= 3; ++id)
            BuildTable(group.GetToneChannelById(id), out[id - 1].data(), 2, 256, 256, 0.0, 1.0, mode, 1.0);
        return out;
    };
    const auto curves = expected(record.curves, 62);
    const auto balance = expected(record.colourBalance, 66);
    ASSERT_NE(curves, balance);
    EXPECT_EQ(tables(), curves);

    // A Color Balance change alone still shows the curves.
    view->UpdateAdjustments(kHintColorBalance, false, nullptr);
    EXPECT_EQ(tables(), curves);

    // With curves off and balance still on, the curves hint alone brings in the balance tables.
    record.curvesOn = 0;
    view->UpdateAdjustments(kHintCurves, false, nullptr);
    EXPECT_EQ(tables(), balance);

    record.colourBalanceOn = 0;
    view->UpdateAdjustments(kHintColorBalance, false, nullptr);
    EXPECT_TRUE(tables().empty());
}

TEST_F(DisplayChain, UnadjustedUpdateClearsCurvesAndSharpeningButKeepsTheTransform)
{
    CImageRecord record;
    Load(record, false);
    record.curvesOn = 1;
    record.rotation = 90;
    AddEntries(record, 2);
    auto view = Show(record);
    auto* monitorFilter = static_cast<CVorlatFilterQRV*>(view->GetMember(CImageDisplayChain::kMonitorColor));
    auto* transform = static_cast<CVorlatFilterTransform*>(view->GetMember(CImageDisplayChain::kTransform));
    CVorlatFilterQRVEngine* monitorEngine = monitorFilter->GetQRVEngine();
    ASSERT_NE(monitorEngine, nullptr);
    int32_t count = 0;
    ASSERT_EQ(0, Deepest(monitorFilter->GetLUTInfo(false, nullptr, nullptr, nullptr, &count)));
    ASSERT_EQ(count, 3);
    ASSERT_EQ(Codes(*view), Plain({"usm ", "usm "}));

    sink.invalidations = 0;
    // True as the second argument shows the image unadjusted: monitor tables and sharpening
    // filters go, while the rotation, the monitor filter's enabling and its engine object stay,
    // and the window is invalidated.
    view->UpdateAdjustments(kHintApplyAll, true, nullptr);
    ASSERT_EQ(0, Deepest(monitorFilter->GetLUTInfo(false, nullptr, nullptr, nullptr, &count)));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Codes(*view), Plain());
    EXPECT_DOUBLE_EQ(transform->GetFilterRotation(), 90.0);
    EXPECT_TRUE(monitorFilter->IsEnabled());
    EXPECT_EQ(monitorFilter->GetQRVEngine(), monitorEngine);
    EXPECT_GE(sink.invalidations, 1);

    // Adjusted again: everything comes back.
    view->UpdateAdjustments(kHintApplyAll, false, nullptr);
    EXPECT_EQ(Codes(*view), Plain({"usm ", "usm "}));
}

TEST_F(DisplayChain, DemosaicChoiceDependsOnTheScale)
{
    const struct {
        double argument, recordScale;
        bool quality;
    } cases[] = {
        {1.0, 0.5, true}, {0.99, 1.0, false}, {0.0, 1.0, true}, {0.0, 0.99, false}, {4.0, 0.1, true},
    };
    // A non-zero scale argument decides the demosaic and record.displayScale counts only when the
    // argument is 0.0; quality is chosen at 1.0 or more, so 0.99 gives fast even with the record
    // at 1.0, and 4.0 gives quality with the record at 0.1.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.argument << " " << c.recordScale);
        CImageRecord record;
        Load(record, true, 4028, 24);
        record.displayScale = c.recordScale;
        CImageDisplayChain view(drawing, sink);
        view.SetRecord(&record);
        view.BuildPipeline(kHintBuildAll, c.argument);
        ASSERT_TRUE(view.IsChainReady());
        EXPECT_EQ(On(view, CImageDisplayChain::kQualityDemosaic), c.quality);
        EXPECT_EQ(On(view, CImageDisplayChain::kFastDemosaic), !c.quality);
    }
}

TEST_F(DisplayChain, RotationSwapsTheDisplayedSizeOnQuarterTurns)
{
    const struct {
        int32_t rotation;
        bool swapped;
    } cases[] = {{0, false}, {90, true}, {180, false}, {270, true}, {-90, true}};
    // -90 is shown as (−90 + 360) % 360 = 270, still a quarter turn, so its sizes swap too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotation);
        CImageRecord record;
        Load(record, false, 64, 48);
        auto view = Show(record);
        record.rotation = c.rotation;
        sink.rotations = 0;
        view->UpdateAdjustments(kHintRotation, false, nullptr);
        EXPECT_EQ(view->GetDisplayWidth(), c.swapped ? 48 : 64);
        EXPECT_EQ(view->GetDisplayHeight(), c.swapped ? 64 : 48);
        // Each rotation update tells the sink exactly once.
        EXPECT_EQ(sink.rotations, 1);
        auto* transform = static_cast<CVorlatFilterTransform*>(view->GetMember(CImageDisplayChain::kTransform));
        EXPECT_DOUBLE_EQ(transform->GetFilterRotation(), static_cast<double>((c.rotation + 360) % 360));
        view.reset();
    }
    // Raw data shows at its developed size.
    CImageRecord raw;
    Load(raw, true, 4028, 24);
    raw.rotation = 270;
    auto view = Show(raw);
    // The 4028 × 24 raw data develops to 3008 × 1960, and 270 degrees swaps that to 1960 × 3008.
    EXPECT_EQ(view->GetDisplayWidth(), 1960);
    EXPECT_EQ(view->GetDisplayHeight(), 3008);
}

TEST_F(DisplayChain, AnEngineThatCannotBeMadeLeavesNoChainAndSaysSo)
{
    CImageRecord record;
    Load(record, false);
    // Without the monitor profile the build cannot make its engine.
    std::remove(monitor.c_str());
    CImageDisplayChain view(drawing, sink);
    view.SetRecord(&record);
    view.BuildPipeline(kHintBuildAll, 0.0);
    EXPECT_FALSE(view.IsChainReady());
    EXPECT_EQ(view.GetChain(), nullptr);
    EXPECT_EQ(sink.messages, std::vector<int32_t>{kMessageEngineFailed});
    // The filters stay, and updates without a chain do nothing.
    EXPECT_NE(view.GetMember(CImageDisplayChain::kMonitorColor), nullptr);
    sink.invalidations = 0;
    view.UpdateAdjustments(kHintApplyAll, false, nullptr);
    EXPECT_EQ(sink.invalidations, 0);

    // With the profile back, the next build connects everything.
    WriteFile(monitor, qrvtest::NarrowRgbProfile().Build());
    view.BuildPipeline(kHintBuildAll, 0.0);
    EXPECT_TRUE(view.IsChainReady());
    EXPECT_EQ(Codes(view), Plain());
}

TEST_F(DisplayChain, NotificationsReachTheWindow)
{
    CImageRecord record;
    Load(record, false, 64, 48);
    auto view = Show(record);
    const RECT changed = {1, 2, 30, 40};
    sink.rects = 0;
    // A data-changed notification forwards its rectangle to InvalidateRect with erase set.
    ASSERT_EQ(0, Deepest(view->VorlatNotify(view->GetChain(), kVorlatNotifyDataChanged,
                                            const_cast<RECT*>(&changed))));
    EXPECT_EQ(sink.rects, 1);
    EXPECT_EQ(sink.lastRect.right, 30);
    EXPECT_TRUE(sink.lastErase);

    // Update-all sets the scroll sizes to the displayed size, 64 × 48 here.
    ASSERT_EQ(0, Deepest(view->VorlatNotify(view->GetChain(), kVorlatNotifyUpdateAll, nullptr)));
    EXPECT_EQ(sink.scrollWidth, 64);
    EXPECT_EQ(sink.scrollHeight, 48);

    sink.invalidations = 0;
    // A partial histogram repaints nothing.
    ASSERT_EQ(0, Deepest(view->VorlatNotify(view->GetChain(), kVorlatNotifyHistogramPartial, nullptr)));
    EXPECT_EQ(sink.invalidations, 0);
    // The completed histogram tells the view itself; notify tells it once more.
    view->CompleteHistogram(false);
    EXPECT_EQ(sink.histograms, 1);
    view->CompleteHistogram(true);
    EXPECT_EQ(sink.histograms, 2);
    EXPECT_EQ(sink.invalidations, 0);

    // A size and resolution change alone repaints nothing but the caption.
    sink.captions = 0;
    view->UpdateAdjustments(kHintSizeRes, false, nullptr);
    EXPECT_EQ(sink.captions, 1);
    EXPECT_EQ(sink.invalidations, 0);
}

TEST_F(DisplayChain, RebuildAfterTheRecordWasReplacedShowsTheNewImage)
{
    CImageRecord record;
    Load(record, false, 64, 48);
    auto view = Show(record);
    CImageRecord other;
    Load(other, false, 40, 30);
    // CopyFrom replaces the content of the same record object the view points at; RebuildAll then
    // builds from the 40 × 30 image.
    ASSERT_TRUE(record.CopyFrom(other));
    view->RebuildAll();
    ASSERT_TRUE(view->IsChainReady());
    int32_t width = 0, height = 0;
    ASSERT_EQ(0, Deepest(view->GetChain()->GetSize(&width, &height)));
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 30);
}

TEST_F(DisplayChain, GridFollowsThePreferencesAndTheOutputSize)
{
    CImageRecord record;
    Load(record, false, 64, 48);
    record.gridOn = 1;
    record.sizeRes = CQzSizeRes(64, 48);
    auto view = Show(record);
    auto* grid = static_cast<CVorlatFilterGrid*>(view->GetMember(CImageDisplayChain::kGrid));
    ASSERT_TRUE(grid->IsEnabled());

    // Spacing comes in hundredths for the physical units (250 gives 2.5, 1200 gives 12.0) but as
    // is for pixels (40 gives 40.0); unit codes 1 to 5 map to inches, millimetres, centimetres,
    // picas and points, and 0 or an unknown code such as 9 to pixels.
    const struct {
        DisplayGridSettings settings;
        double spacing;
        int32_t unit;
    } cases[] = {
        {{0x00204080, 250, 1, 4}, 2.5, CVorlatFilterGrid::kInches},
        {{0x00204080, 250, 2, 4}, 2.5, CVorlatFilterGrid::kMillimetres},
        {{0x00204080, 250, 3, 4}, 2.5, CVorlatFilterGrid::kCentimetres},
        {{0x00204080, 1200, 4, 4}, 12.0, CVorlatFilterGrid::kPicas},
        {{0x00204080, 7200, 5, 4}, 72.0, CVorlatFilterGrid::kPoints},
        {{0x00204080, 40, 0, 2}, 40.0, CVorlatFilterGrid::kPixels},
        {{0x00204080, 40, 9, 2}, 40.0, CVorlatFilterGrid::kPixels},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings.units);
        sink.grid = c.settings;
        sink.scrollSizes = 0;
        // OnSettingsChanged returns 0 and always forces a SetScrollSizes call so the grid is
        // redrawn.
        EXPECT_EQ(view->OnSettingsChanged(), 0);
        double spacing = 0.0;
        int32_t unit = -1, divisions = 0;
        grid->GetGridInterval(&spacing, &unit, &divisions);
        EXPECT_DOUBLE_EQ(spacing, c.spacing);
        EXPECT_EQ(unit, c.unit);
        EXPECT_EQ(divisions, c.settings.divisions);
        unsigned char red = 0, green = 0, blue = 0;
        grid->GetGridColor(&red, &green, &blue);
        EXPECT_EQ(red, 0x80);
        EXPECT_EQ(green, 0x40);
        EXPECT_EQ(blue, 0x20);
        EXPECT_GE(sink.scrollSizes, 1);  // forced: the view redraws the grid
    }

    // A new output size reaches the grid and redraws it; the same size does not.
    ASSERT_EQ(record.sizeRes.SetPixelWidth(32), 0);
    sink.scrollSizes = 0;
    view->UpdateAdjustments(kHintSizeRes, false, nullptr);
    int32_t width = 0, height = 0;
    double resolution = 0.0;
    grid->GetAssumedImageSize(&width, &height, &resolution);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 24);
    EXPECT_EQ(sink.scrollSizes, 1);
    sink.scrollSizes = 0;
    view->UpdateAdjustments(kHintSizeRes, false, nullptr);
    EXPECT_EQ(sink.scrollSizes, 0);

    // Switched off by the record, at the next build.
    record.gridOn = 0;
    // The grid hint on a build is enough to pick up the new gridOn.
    view->BuildPipeline(kHintGrid, 0.0);
    EXPECT_FALSE(grid->IsEnabled());
}

TEST_F(DisplayChain, WhiteBalanceOfRawFilesReachesBothInputColourFilters)
{
    // Counts the tables an input colour filter holds.
    const auto inputTables = [](CVorlatFilterBase* filter) {
        int32_t count = 0;
        EXPECT_EQ(0, Deepest(static_cast<CVorlatFilterQRV*>(filter)->GetLUTInfo(false, nullptr, nullptr, nullptr,
                                                                                  &count)));
        return count;
    };
    // Raw white balance reaches both input colour filters as three tables each; for the camera's
    // RGB image it reaches neither, though the lightness filter still has an engine.
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw);
        CImageRecord record;
        Load(record, raw, raw ? 4028 : 64, raw ? 24 : 48);
        if (!raw) {
            // The camera's own JPEG: the camera profile of its colour mode applies.
            const char model[] = "KORVA M4X";
            ASSERT_EQ(0, Deepest(IVorlatTagControl::CreateTagControl(&record.tags)));
            ASSERT_EQ(0, Deepest(record.tags->AddTag(kTagModel)));
            ASSERT_EQ(0, Deepest(record.tags->SetTagValue(kTagModel, kTagTypeText, sizeof model, model, 0)));
        }
        record.whiteBalanceOn = 1;
        record.whiteBalance.gain1 = 1.5;
        auto view = Show(record);
        EXPECT_EQ(inputTables(view->GetMember(CImageDisplayChain::kDirectColor)), raw ? 3 : 0);
        EXPECT_EQ(inputTables(view->GetMember(CImageDisplayChain::kLightnessColor)), raw ? 3 : 0);
        EXPECT_NE(static_cast<CVorlatFilterQRV*>(view->GetMember(CImageDisplayChain::kLightnessColor))->GetQRVEngine(),
                  nullptr);

        // A colour mode whose camera profile is missing: the engines cannot
        // be fetched again, the message shows and the enabling stays as it was.
        record.exposureOn = 1;
        record.exposure.colourMode = 2;
        // This entry would turn the lightness filter on, so its staying off shows the enabling was
        // left as it was.
        AddEntries(record, 1);
        view->UpdateAdjustments(kHintExposure | kHintUnsharpMask, false, nullptr);
        EXPECT_EQ(sink.messages, std::vector<int32_t>{kMessageEngineFailed});
        EXPECT_TRUE(view->GetMember(CImageDisplayChain::kDirectColor)->IsEnabled());
        EXPECT_FALSE(view->GetMember(CImageDisplayChain::kLightnessColor)->IsEnabled());
        sink.messages.clear();
        view.reset();
    }
}
