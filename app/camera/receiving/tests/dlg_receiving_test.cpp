// Folder batches under Wine: raw files written by the file library are
// developed by the real engine on the dialog's worker threads and read back.
#include "app/camera/receiving/dlg_receiving.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "QRV/tests/icc_builder.h"
#include "app/core/engine/image_open.h"
#include "app/core/engine/input_profile.h"
#include "app/core/load/image_load.h"
#include "app/core/load/load_context.h"
#include "app/core/procset/palette_settings_file.h"
#include "app/core/save/tests/fault_stream.h"
#include "app/core/save/tests/save_test_util.h"
#include "app/shell/batch/batch_run_rules.h"
#include "app/shell/batch/tests/folder_spellings.h"
#include "app/shell/dialogs/dlg_error_log.h"
#include "app/shell/errorlog/error_log.h"
#include "app/shell/program/install/tests/rechunked_jpeg.h"
#include "app/camera/receiving/receiving_host.h"
#include "app/camera/receiving/tests/receiving_test_util.h"
#include "fileio/tests/tiff_composer.h"
#include "fileio/tests/ycbcr_tiff.h"
#include "app/shell/settings/settings.h"
#include "testing/gui_test.h"

namespace fs = std::filesystem;
using namespace save_test;

namespace {

using receiving_test::Log;
using receiving_test::TextOf;

// The TIFFs written byte by byte: both byte orders, 8 and 16 bits.
struct TiffForm {
    const char* prefix;
    bool big;
    uint32_t bits;
};
constexpr TiffForm kTiffForms[] = {{"ii8_", false, 8}, {"ii16_", false, 16}, {"mm8_", true, 8}, {"mm16_", true, 16}};

// The marked test picture's RGB samples at `bits` per sample.
std::vector<uint16_t> MarkedSamples(int32_t width, int32_t height, uint32_t bits)
{
    std::vector<uint16_t> values;
    for (uint8_t v : MarkedPixels(width, height, false))
        values.push_back(static_cast<uint16_t>(bits == 8 ? v : v * 257));
    return values;
}

// A file stream on a disk with `g_freeBytes` left: writes beyond it fail
// with the file library's disk-full error (1006).
uint32_t g_freeBytes = 0;

class SmallDiskStream : public IVorlatStream {
public:
    static IVorlatError* Create(const char* path, IVorlatStream** out)
    {
        IVorlatFileStream* file = nullptr;
        if (IVorlatError* err = IVorlatFileStream::CreateFileStream(&file))
            return err;
        if (IVorlatError* err = file->SetFile(FileName(path))) {
            file->Destroy();
            return err;
        }
        *out = new SmallDiskStream(file);
        return nullptr;
    }
    IVorlatError* OpenStream(bool read) override { return file_->OpenStream(read); }
    void CloseStream() override { file_->CloseStream(); }
    void Destroy() override
    {
        file_->Destroy();
        delete this;
    }
    const void* GetMappedMemory() const override { return file_->GetMappedMemory(); }
    IVorlatError* LoadToMemory(void* buffer, uint32_t bytes) override { return file_->LoadToMemory(buffer, bytes); }
    IVorlatError* SaveFromMemory(const void* buffer, uint32_t bytes) override
    {
        if (written_ + bytes > g_freeBytes)
            return IVorlatError::Add(nullptr, 0, __LINE__, 0, 1006);
        written_ += bytes;
        return file_->SaveFromMemory(buffer, bytes);
    }
    IVorlatError* Seek(int32_t offset, int origin) override { return file_->Seek(offset, origin); }
    IVorlatError* Tell(int32_t* position) const override { return file_->Tell(position); }
    IVorlatError* GetCreateTime(struct tm* out) const override { return file_->GetCreateTime(out); }
    IVorlatError* GetFile(_VorlatFile* out) const override { return file_->GetFile(out); }
    IVorlatError* GetSize(uint32_t* bytes) const override { return file_->GetSize(bytes); }

private:
    explicit SmallDiskStream(IVorlatFileStream* file) : file_(file) {}
    IVorlatFileStream* file_;
    uint32_t written_ = 0;
};

// The lines that the error log dialog lists.
std::vector<std::string> ListedLines(HWND dialog)
{
    HWND list = ::GetDlgItem(dialog, static_cast<int>(CDlgErrorLog::kListId));
    std::vector<std::string> lines;
    const LRESULT count = ::SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        std::string line(static_cast<size_t>(::SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0)), '\0');
        ::SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line.data()));
        lines.push_back(line);
    }
    return lines;
}

// Whether one of `lines` holds `text`.
bool Listed(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& line : lines) {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

class FakeHost : public shell::IReceivingHost {
public:
    void SetBatchRegistration(shell::AutoSaveSettings* record, CWnd* notify) override
    {
        registered = record;
        notified = notify;
        ++registrations;
    }
    uint32_t WriteCurrentAdjustments(const char* path) override
    {
        if (!settingsWritable)
            return kMsgCannotCreateFile;
        CQzRecordSettings current;
        current.curvesOn = 1;
        return WriteImageAdjustmentFile(path, current).id;
    }
    void BeginWorkerBusy() override { ++busy; }
    void EndWorkerBusy() override { --busy; }
    int32_t AddToCatalogue(const std::vector<std::string>& paths, std::string&) override
    {
        catalogued.insert(catalogued.end(), paths.begin(), paths.end());
        return 0;
    }
    void* GetRunProgressWindow() override { return nullptr; }

    shell::AutoSaveSettings* registered = nullptr;
    CWnd* notified = nullptr;
    int registrations = 0;
    bool settingsWritable = true;
    std::atomic<int> busy{0};
    std::vector<std::string> catalogued;
};

class ReceivingTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (HasFatalFailure()) return;  // no window can be made (GuiTest::SetUp)
        manager = MakeManager(65536);
        CreateColorEnginePool();
        SetImageManager(manager);
        SetLoadImageManager(manager);
        shell::SetBatchCancel(false);

        root = fs::absolute(TESS_SCRATCH_DIR) / "receiving";
        fs::remove_all(root);
        for (const char* sub : {"in", "out", "engine", "temp"})
            fs::create_directories(root / sub);
        in = (root / "in").string();
        out = (root / "out").string();
        const std::string working = (root / "engine" / "working.icc").string();
        const std::string cmyk = (root / "engine" / "cmyk.icc").string();
        const std::string lch = (root / "engine" / "lch.icc").string();
        WriteAll(working, qrvtest::RgbMatrixProfile(563).Build());
        WriteAll(cmyk, qrvtest::LutProfile("CMYK", "Lab ", 4, 3, "A2B0", "B2A0").Build());
        WriteAll(lch, qrvtest::LabIdentityProfile("Lch ").Build());
        ASSERT_EQ(1, SetColorProfilePaths(working.c_str(), cmyk.c_str(), lch.c_str(), working.c_str()));
        ASSERT_TRUE(SetEngineFolder(((root / "engine").string() + "\\").c_str()));
        // What files of other programs that carry no usable profile are read as.
        WriteAll((root / "engine" / kSrgbProfileName).string(), qrvtest::NarrowRgbProfile().Build());
        // The camera profile that the sources' model asks for.
        const std::string probe = Raw("probe", (root / "engine").string());
        Tags read;
        IVorlatImage* opened = LoadImageFile(manager, probe, read.tags);
        ASSERT_NE(opened, nullptr);
        opened->Destroy();
        CDevelopParams params;
        params.tags = read.tags;
        params.cameraModel = static_cast<int16_t>(GetCameraModelCode(read.tags));
        std::string profile;
        ASSERT_TRUE(GetCameraProfilePath(profile, params));
        WriteAll(profile, qrvtest::RgbMatrixProfile(563).Build());

        shell::SetErrorLogPath((root / "ErrorLog.txt").string());
        // As at the program's start: the run itself switches the log on.
        shell::SetErrorLogging(false);
        shell::SetStringSetting(1154, "Img");
        shell::SetStringSetting(1155, "");
        shell::SetIntSetting(1156, 4);
        shell::SetIntSetting(1157, 1);
        shell::SetStringSetting(1051, (root / "temp").string().c_str());
        shell::SetIntSetting(1067, 0);
        shell::SetReceivingHost(&host);

        run.leading = shell::kBatchModeBatch;
        run.source = 1;
        std::snprintf(run.sourceFolder, sizeof run.sourceFolder, "%s", in.c_str());
        std::snprintf(run.destinationFolder, sizeof run.destinationFolder, "%s", out.c_str());
        run.settingsMethod = 0;
        run.ignoreRawSettings = 1;
        run.fileType = shell::kSaveExifJpeg;
        run.jpegListPosition = 2;
        run.bitDepth = 0;
        run.scanForNewFiles = 0;
        run.deleteSourceFiles = 0;
        run.useSourceFolder = 0;
        run.useSourceFileName = 0;
        run.addToCatalogue = 0;
    }
    void TearDown() override
    {
        SetSaveStreamFactory(nullptr);
        shell::SetReceivingHost(nullptr);
        shell::SetBatchCancel(false);
        SetLoadImageManager(nullptr);
        DestroyColorEnginePool();
        SetImageManager(nullptr);
        if (manager)
            manager->Destroy();
        shell::SetErrorLogPath("");
        GuiTest::TearDown();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // A raw file of the camera, `width` x `height` sensor values (its small
    // sensor's, or 4028: its large one's), in `folder` (default: the source folder).
    std::string Raw(const std::string& stem, const std::string& folder = {}, int32_t width = 2012, int32_t height = 1324)
    {
        Tags tags;
        SetSourceTags(tags, "KORVA M4X", true);
        std::vector<uint8_t> bytes = RawSamples(width, height);
        IVorlatImage* image = MakeImage(manager, 64, width, height, bytes);
        const std::string path = (fs::path(folder.empty() ? in : folder) / (stem + ".xqv")).string();
        EXPECT_EQ(0, WriteWithLibrary(path, image, tags.tags, kFormatRawTiff));
        image->Destroy();
        return path;
    }

    // Pumps (with short sleeps, the workers need time) until `done` or `seconds`
    // pass on a FairClock.
    static bool WaitFor(const std::function<bool()>& done, int seconds)
    {
        clx::test::FairClock clock;
        while (!done()) {
            if (clock.Seconds() > seconds)
                return false;
            MSG msg;
            // Bounded here too: a thread that keeps posting never lets the queue run dry.
            while (clock.Seconds() <= seconds && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (!AfxGetApp()->PreTranslateMessage(&msg)) {
                    ::TranslateMessage(&msg);
                    ::DispatchMessageA(&msg);
                }
            }
            ::Sleep(5);
        }
        return true;
    }

    // Whether the folder watch of a watched run started; if not, the run is stopped.
    static bool WaitForWatch(CDlgReceiving& dlg)
    {
        if (WaitFor([&] { return dlg.IsWatching(); }, 30))
            return true;
        ADD_FAILURE() << "the watch never started";
        ClickButton(dlg.m_hWnd, IDOK);
        return false;
    }

    // Runs the dialog; `script` sees it running, then the stop button closes it once finished.
    INT_PTR RunBatch(const std::function<void(CDlgReceiving&)>& script = nullptr, int seconds = 240)
    {
        CDlgReceiving dialog(&run, nullptr);
        ModalScript modal([&](CDlgReceiving& dlg) {
            if (script)
                script(dlg);
            if (!dlg.m_hWnd || !::IsWindow(dlg.m_hWnd))
                return;
            EXPECT_TRUE(WaitFor([&] { return dlg.IsFinished() && !dlg.IsLoaderBusy(); }, seconds));
            state.finishedText = TextOf(::GetDlgItem(dlg.m_hWnd, IDOK));
            state.errorButtonShown = ::IsWindowVisible(::GetDlgItem(dlg.m_hWnd, CDlgReceiving::kErrorButtonId)) != 0;
            state.filesSaved = dlg.GetFilesSaved();
            state.previewDrawn = dlg.HasPreview();
            fs::create_directories(fs::path(TESS_SCRATCH_DIR) / "receiving_shots");
            clx::test::CaptureWindow(dlg.m_hWnd, true)
                .SaveBmp((fs::path(TESS_SCRATCH_DIR) / "receiving_shots" / "batch_finished.bmp").string());
            state.failed = dlg.GetFailedShots();
            const int row = dlg.RowOf(12412);
            state.filesSavedText =
                row < 0 ? "" : TextOf(::GetDlgItem(dlg.m_hWnd, static_cast<int>(CDlgReceiving::kFirstValueId + row)));
            ClickButton(dlg.m_hWnd, IDOK);
        });
        return dialog.DoModal();
    }

    // The lines that the error button of a finished run lists.
    static std::vector<std::string> ErrorLogLines(CDlgReceiving& dlg)
    {
        std::vector<std::string> lines;
        ModalScript logScript([&](CDlgErrorLog& log) {
            lines = ListedLines(log.m_hWnd);
            fs::create_directories(fs::path(TESS_SCRATCH_DIR) / "receiving_shots");
            clx::test::CaptureWindow(log.m_hWnd, true)
                .SaveBmp((fs::path(TESS_SCRATCH_DIR) / "receiving_shots" / "error_log.bmp").string());
            ClickButton(log.m_hWnd, IDOK);
        });
        ClickButton(dlg.m_hWnd, CDlgReceiving::kErrorButtonId);
        EXPECT_EQ(logScript.runs, 1);
        return lines;
    }

    // Runs the batch to its end and returns the lines its error button lists.
    std::vector<std::string> RunBatchForLog()
    {
        std::vector<std::string> lines;
        EXPECT_EQ(RunBatch([&](CDlgReceiving& dlg) {
                      EXPECT_TRUE(WaitFor([&] { return dlg.IsFinished() && !dlg.IsLoaderBusy(); }, 240));
                      lines = ErrorLogLines(dlg);
                  }),
                  IDOK);
        return lines;
    }

    // A file of another program in the source folder, a JPEG by its name or
    // else a TIFF, carrying `profile` (none when empty); its path.
    std::string ForeignSource(const char* name, int32_t colorSpace, int32_t width, int32_t height,
                              const std::vector<uint8_t>& pixels, const std::vector<uint8_t>& profile)
    {
        const bool jpeg = fs::path(name).extension() == ".jpg";
        Tags tags;  // no camera's file
        if (!profile.empty())
            tags.Set(0x8773, kTagTypeBytes, profile.data(), static_cast<uint32_t>(profile.size()));
        const std::string path = (fs::path(in) / name).string();
        IVorlatImage* image = MakeImage(manager, colorSpace, width, height, pixels);
        EXPECT_EQ(0, WriteWithLibrary(path, image, tags.tags, jpeg ? kFormatJpeg : kFormatTiff, jpeg ? 4 : 0)) << name;
        image->Destroy();
        return path;
    }

    struct Seen {
        std::string finishedText;
        bool errorButtonShown = false;
        bool previewDrawn = false;
        int32_t filesSaved = -1;
        int32_t failed = -1;
        std::string filesSavedText;
    } state;

    IVorlatManager* manager = nullptr;
    FakeHost host;
    shell::AutoSaveSettings run;
    fs::path root;
    std::string in;
    std::string out;
};

TEST_F(ReceivingTest, AFolderBatchDevelopsEveryFileLogsAFailingOneAndGoesOn)
{
    const std::string a = Raw("a");
    const std::string b = Raw("b");
    std::ofstream(fs::path(in) / "broken.xqv", std::ios::binary) << "not an image at all";
    const std::string c = Raw("c");
    const std::vector<uint8_t> before = ReadAll(a);
    run.addToCatalogue = 1;

    EXPECT_EQ(RunBatch([&](CDlgReceiving& dlg) {
                  EXPECT_EQ(TextOf(dlg.m_hWnd), "Batch");
                  EXPECT_EQ(TextOf(::GetDlgItem(dlg.m_hWnd, IDOK)), "Stop Batch");
                  EXPECT_EQ(dlg.RowOf(12410), 2) << "a folder batch shows the last file loaded";
              }),
              IDOK);
    EXPECT_EQ(state.finishedText, "Batch Complete");
    EXPECT_EQ(state.filesSaved, 3);
    EXPECT_EQ(state.failed, 1);
    EXPECT_EQ(state.filesSavedText, "3 of 4");
    EXPECT_TRUE(state.errorButtonShown);
    EXPECT_TRUE(state.previewDrawn) << "the last output is shown";

    const std::string log = Log();
    EXPECT_NE(log.find("Error loading " + (fs::path(in) / "broken.xqv").string() + "."), std::string::npos) << log;
    EXPECT_EQ(shell::GetImagesAttempted(), 4u);
    EXPECT_EQ(shell::GetImagesSaved(), 3u);

    for (const char* name : {"Img0001.jpg", "Img0002.jpg", "Img0003.jpg"}) {
        const Reread back = ReadBack(manager, (fs::path(out) / name).string());
        ASSERT_EQ(back.error, 0) << name;
        EXPECT_EQ(back.format & kFormatExifJpeg, kFormatExifJpeg) << name;
        EXPECT_GT(back.width, 0);
    }
    EXPECT_FALSE(fs::exists(fs::path(out) / "Img0004.jpg"));
    EXPECT_EQ(ReadAll(a), before) << "a source is never touched";
    EXPECT_EQ(host.catalogued.size(), 3u);
    EXPECT_EQ(host.busy.load(), 0);
    EXPECT_EQ(host.registrations, 0) << "a folder batch does not take the camera's pictures";
    EXPECT_EQ(CDlgReceiving::GetOpenDialog(), nullptr);
}

// A source folder whose files' paths run up to the Windows limit (259
// characters and the terminator): the scan finds every one, each is loaded,
// developed and named, into another folder, beside itself under a number,
// and beside itself under its own name, whose output path is as long as its
// source's. Four files: each takes the same road whatever the count (scan,
// sort, load, name, save); what could differ is a path's length, from a
// short name's 249 to the limit's last three.
TEST_F(ReceivingTest, AFolderOfPathsUpToTheWindowsLimitIsDevelopedAndNamedWhole)
{
    const std::string base = fs::absolute(root).string();
    constexpr size_t kFolderLength = 236;
    ASSERT_LT(base.size() + 20, kFolderLength);
    const size_t pad = kFolderLength - base.size() - 2;
    const fs::path folder = fs::path(base) / std::string(pad / 2, 'd') / std::string(pad - pad / 2, 'e');
    fs::create_directories(folder);
    const std::string source = folder.string();
    ASSERT_EQ(source.size(), kFolderLength);
    std::vector<std::string> sources;
    for (size_t extra : {0, 8, 9, 10}) {
        // "\IMG_0000" and ".xqv": 13 characters, and the extra ones.
        char stem[32];
        std::snprintf(stem, sizeof stem, "IMG_%04u%s", static_cast<unsigned>(extra),
                      std::string(extra, 'x').c_str());
        sources.push_back(Raw(stem, source));
        ASSERT_EQ(sources.back().size(), kFolderLength + 13 + extra) << sources.back();
    }
    ASSERT_EQ(sources.back().size(), 259u);
    std::snprintf(run.sourceFolder, sizeof run.sourceFolder, "%s", source.c_str());

    const struct Case {
        const char* name;
        bool useSourceFolder;
        bool useSourceFileName;
    } cases[] = {
        {"into another folder, numbered", false, false},
        {"beside the sources, numbered", true, false},
        {"beside the sources, under their own names", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell::SetIntSetting(1157, 1);
        run.useSourceFolder = c.useSourceFolder;
        run.useSourceFileName = c.useSourceFileName;
        EXPECT_EQ(RunBatch(), IDOK);
        EXPECT_EQ(state.filesSavedText, "4 of 4") << Log();
        EXPECT_EQ(state.failed, 0) << Log();
        EXPECT_EQ(shell::GetImagesSaved(), 4u);
        std::vector<std::string> outputs;
        for (size_t i = 0; i < sources.size(); ++i) {
            char numbered[16];
            std::snprintf(numbered, sizeof numbered, "Img%04u.jpg", static_cast<unsigned>(i + 1));
            const fs::path output = !c.useSourceFolder ? fs::path(out) / numbered
                                    : c.useSourceFileName ? fs::path(sources[i]).replace_extension(".jpg")
                                                          : folder / numbered;
            const Reread back = ReadBack(manager, output.string());
            EXPECT_EQ(back.error, 0) << output.string();
            EXPECT_EQ(back.format & kFormatExifJpeg, kFormatExifJpeg) << output.string();
            std::error_code ignored;
            fs::remove(output, ignored);
        }
        for (const std::string& path : sources)
            EXPECT_TRUE(fs::exists(path)) << "a source is never touched";
    }
}

TEST_F(ReceivingTest, AFullDiskStopsTheRunAndLeavesNoOutput)
{
    Raw("a");
    Raw("b");
    run.fileType = shell::kSaveTiffRgb;
    // A disk that fills up after a few kilobytes.
    CFaultStream::Budget() = 20000;
    CFaultStream::Value() = 1006;
    SetSaveStreamFactory(CFaultStream::Create);
    const INT_PTR result = RunBatch();
    SetSaveStreamFactory(nullptr);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(state.filesSaved, 0);
    EXPECT_TRUE(state.errorButtonShown);
    EXPECT_EQ(state.finishedText, "Batch Complete");
    EXPECT_NE(Log().find("Disk full error -- image not saved."), std::string::npos) << Log();
    EXPECT_EQ(shell::GetImagesAttempted(), 1u) << "the run stops at the first full write";
    EXPECT_TRUE(fs::is_empty(out));
}

TEST_F(ReceivingTest, CurrentSettingsThatCannotBeWrittenProcessNothing)
{
    Raw("a");
    run.settingsMethod = 1;
    host.settingsWritable = false;
    EXPECT_EQ(RunBatch(), IDOK);
    EXPECT_EQ(state.filesSaved, 0);
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_NE(Log().find("The current settings could not be written"), std::string::npos) << Log();
    EXPECT_TRUE(state.errorButtonShown);
    // The temporary file does not outlive the dialog.
    EXPECT_TRUE(fs::is_empty(root / "temp"));
}

TEST_F(ReceivingTest, CurrentSettingsAreWrittenForTheRunAndRemovedAfterIt)
{
    Raw("a");
    run.settingsMethod = 1;
    EXPECT_EQ(RunBatch([&](CDlgReceiving&) { EXPECT_FALSE(fs::is_empty(root / "temp")); }), IDOK);
    EXPECT_EQ(state.filesSaved, 1);
    EXPECT_TRUE(fs::exists(fs::path(out) / "Img0001.jpg"));
    EXPECT_TRUE(fs::is_empty(root / "temp"));
}

TEST_F(ReceivingTest, StoppingWhileAFileIsLoadedCancelsTheWorkerAndCloses)
{
    for (int i = 0; i < 3; ++i)
        Raw("big" + std::to_string(i), {}, 4028, 1324);
    run.fileType = shell::kSaveTiffRgb;
    CDlgReceiving dialog(&run, nullptr);
    bool disabled = false;
    ModalScript modal([&](CDlgReceiving& dlg) {
        EXPECT_TRUE(WaitFor([&] { return dlg.IsLoaderBusy(); }, 30));
        ClickButton(dlg.m_hWnd, IDOK);
        disabled = !::IsWindowEnabled(::GetDlgItem(dlg.m_hWnd, IDOK));
        // Once the worker's message is in, the dialog ends itself (its modal loop returns IDOK).
        EXPECT_TRUE(WaitFor([&] { return dlg.IsFinished() && !dlg.IsLoaderBusy(); }, 120));
        WaitFor([] { return false; }, 1);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(disabled) << "the stop button waits for the worker";
    EXPECT_NE(Log().find("Cancelled by the user."), std::string::npos) << Log();
    EXPECT_FALSE(shell::IsBatchCancelled()) << "the next run starts uncancelled";
    // Nothing half-written is left.
    for (const auto& entry : fs::directory_iterator(out))
        EXPECT_GT(fs::file_size(entry.path()), 0u) << entry.path();
    EXPECT_LT(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 3);
}

// The run's settings file is cut while the run watches its folder: the
// image that comes next is not developed with other settings; it fails,
// is logged and counted at once, and keeps its source.
TEST_F(ReceivingTest, ASettingsFileThatTurnsBadDuringARunFailsTheNextImageWhichIsLoggedAndCounted)
{
    const std::string look = (root / "Look.set").string();
    CQzRecordSettings settings;
    settings.curvesOn = 1;
    ASSERT_EQ(WriteImageAdjustmentFile(look.c_str(), settings).id, 0u);
    run.settingsMethod = 2;
    std::snprintf(run.settingsFile, sizeof run.settingsFile, "%s", look.c_str());
    run.scanForNewFiles = 1;
    run.deleteSourceFiles = 1;
    Raw("a");
    const std::string late = (fs::path(in) / "late.xqv").string();
    CDlgReceiving dialog(&run, nullptr);
    ModalScript modal([&](CDlgReceiving& dlg) {
        // The watch starts once the first pass is done.
        EXPECT_TRUE(WaitFor([&] { return dlg.GetFilesSaved() == 1 && !dlg.IsLoaderBusy(); }, 240));
        if (!WaitForWatch(dlg))
            return;
        fs::resize_file(look, fs::file_size(look) - 9);
        fs::rename(Raw("late", (root / "temp").string()), late);
        EXPECT_TRUE(WaitFor([&] { return dlg.GetFailedShots() == 1 && !dlg.IsLoaderBusy(); }, 240));
        state.filesSaved = dlg.GetFilesSaved();
        state.errorButtonShown = ::IsWindowVisible(::GetDlgItem(dlg.m_hWnd, CDlgReceiving::kErrorButtonId)) != 0;
        ClickButton(dlg.m_hWnd, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(state.filesSaved, 1);
    EXPECT_TRUE(state.errorButtonShown);
    const std::string log = Log();
    EXPECT_NE(log.find(late + ": the settings file " + look + " could not be read; the image was not saved."),
              std::string::npos)
        << log;
    EXPECT_TRUE(fs::exists(fs::path(out) / "Img0001.jpg"));
    EXPECT_FALSE(fs::exists(fs::path(out) / "Img0002.jpg"));
    EXPECT_TRUE(fs::exists(late)) << "a source whose image was not made stays";
    EXPECT_FALSE(fs::exists(fs::path(in) / "a.xqv")) << "the good run's source went as asked";
}

TEST_F(ReceivingTest, AnEmptyWatchedFolderImportsFilesCopiedInLaterOnceTheyAreReady)
{
    run.scanForNewFiles = 1;
    run.useSourceFolder = 1;  // the outputs land in the watched folder: never imported again
    CDlgReceiving dialog(&run, nullptr);
    ModalScript modal([&](CDlgReceiving& dlg) {
        if (!WaitForWatch(dlg))
            return;
        EXPECT_FALSE(dlg.IsFinished());
        // A file that another program still writes waits, on a local drive too.
        const std::string busy = Raw("busy", (root / "temp").string());
        fs::rename(busy, fs::path(in) / "busy.xqv");
        HANDLE writer = ::CreateFileA((fs::path(in) / "busy.xqv").string().c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(writer, INVALID_HANDLE_VALUE);
        // Written elsewhere, then moved in whole.
        const std::string staged = Raw("late", (root / "temp").string());
        fs::rename(staged, fs::path(in) / "late.xqv");
        // A hidden file waits.
        const std::string hidden = Raw("hidden", (root / "temp").string());
        ::SetFileAttributesA(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN);
        fs::rename(hidden, fs::path(in) / "hidden.xqv");
        EXPECT_TRUE(WaitFor([&] { return dlg.GetFilesSaved() == 1 && !dlg.IsLoaderBusy(); }, 60));
        // Another watch round: nothing else (the output, the busy and the hidden file) is taken in.
        ::PostMessageA(dlg.m_hWnd, WM_BATCH_FOLDER_CHANGED, 0, 0);
        WaitFor([] { return false; }, 2);
        EXPECT_EQ(dlg.GetFilesSaved(), 1);
        const int row = dlg.RowOf(12412);
        EXPECT_EQ(TextOf(::GetDlgItem(dlg.m_hWnd, static_cast<int>(CDlgReceiving::kFirstValueId + row))), "1");
        // Once the writer is done, the next round takes it.
        ::CloseHandle(writer);
        ::PostMessageA(dlg.m_hWnd, WM_BATCH_FOLDER_CHANGED, 0, 0);
        EXPECT_TRUE(WaitFor([&] { return dlg.GetFilesSaved() == 2 && !dlg.IsLoaderBusy(); }, 60));
        // Stopping while the folder keeps changing: the watch still ends.
        std::atomic<bool> stop{false};
        std::thread churn([&] {
            const std::string name = (fs::path(in) / "churn.tmp").string();
            while (!stop) {
                std::ofstream(name, std::ios::binary) << "x";
                std::error_code ignored;
                fs::remove(name, ignored);
            }
        });
        WaitFor([] { return false; }, 1);
        ClickButton(dlg.m_hWnd, IDOK);
        stop = true;
        churn.join();
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(fs::exists(fs::path(in) / "Img0001.jpg"));
    EXPECT_TRUE(fs::exists(fs::path(in) / "Img0002.jpg"));
    EXPECT_FALSE(fs::exists(fs::path(in) / "Img0003.jpg"));
}

// A log the run's start cannot empty, read-only or held open by a viewer
// (sharing reading and writing, or reading alone, never its deletion): after
// a run of one refused file the log lists that failure alone under a line
// that says the old log could not be emptied, with the run's counts; the
// earlier run's six entries stay in the file.
TEST_F(ReceivingTest, AnOldLogThatCannotBeEmptiedIsKeptAndTheRunListsOnlyItsOwnFailure)
{
    const std::string log = (root / "ErrorLog.txt").string();
    std::string earlier;
    for (int i = 1; i <= 6; ++i)
        earlier += "1/15/2003 2:05:0" + std::to_string(i) + " PM  Error loading C:\\old\\" + std::to_string(i) +
                   ".xqv.\r\n";
    const std::string broken = (fs::path(in) / "broken.xqv").string();
    std::ofstream(broken, std::ios::binary) << "not an image at all";
    const struct Case {
        const char* name;
        bool readOnly;
        DWORD share;  // of the viewer; 0: none holds it
    } cases[] = {
        {"read-only", true, 0},
        {"held open, reading and writing shared", false, FILE_SHARE_READ | FILE_SHARE_WRITE},
        {"held open, reading shared", false, FILE_SHARE_READ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(log, std::ios::binary) << earlier;
        if (c.readOnly) {
            ASSERT_TRUE(::SetFileAttributesA(log.c_str(), FILE_ATTRIBUTE_READONLY));
        }
        HANDLE viewer = INVALID_HANDLE_VALUE;
        if (c.share) {
            viewer = ::CreateFileA(log.c_str(), GENERIC_READ, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
        }
        const std::vector<std::string> lines = RunBatchForLog();
        if (viewer != INVALID_HANDLE_VALUE)
            ::CloseHandle(viewer);
        ::SetFileAttributesA(log.c_str(), FILE_ATTRIBUTE_NORMAL);
        const std::vector<uint8_t> bytes = ReadAll(log);
        const std::string now(bytes.begin(), bytes.end());
        EXPECT_EQ(now.substr(0, earlier.size()), earlier) << "the earlier entries are kept";
        ASSERT_GE(lines.size(), 3u) << ::testing::PrintToString(lines);
        EXPECT_EQ(lines.front(), "The error log " + log +
                                     " could not be emptied when this run began: the errors of earlier runs that it "
                                     "still holds are not listed here.");
        const size_t headers = now.size() == earlier.size() ? 2 : 1;
        if (headers == 2)
            EXPECT_EQ(lines[1], "The error log could not be written to " + log +
                                    "; the errors of this run are listed below.");
        ASSERT_EQ(lines.size(), headers + 2) << ::testing::PrintToString(lines);
        const std::string failure = "  Error loading " + broken + ".";
        EXPECT_EQ(lines[headers].substr(lines[headers].size() - std::min(lines[headers].size(), failure.size())),
                  failure);
        EXPECT_EQ(lines.back(), "1 image was attempted, 0 images were saved.");
        fs::remove(log);
    }
}

// The three kinds of failure of a run reach the user: a file that failed to
// load, an output renamed so as not to replace its source, and the full disk
// that stopped the run. The log is switched on by the run itself; after the
// run the error button shows it, and the main frame would too.
TEST_F(ReceivingTest, TheErrorLogShowsWhatWentWrongAfterTheRun)
{
    std::ofstream(fs::path(in) / "broken.xqv", std::ios::binary) << "not an image at all";
    const std::string shot = Raw("shot");
    const std::string big = Raw("zbig", {}, 4028, 1324);
    // Oldest first: the broken file, the small picture, then the one the disk cannot take.
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(fs::path(in) / "broken.xqv", now - std::chrono::hours(3));
    fs::last_write_time(shot, now - std::chrono::hours(2));
    fs::last_write_time(big, now - std::chrono::hours(1));
    run.useSourceFolder = 1;
    run.useSourceFileName = 1;
    run.fileType = shell::kSaveSourceType;
    // Room for the small sensor's raw (5.3 MB), not the large one's (10.7 MB).
    g_freeBytes = 8000000;
    SetSaveStreamFactory(SmallDiskStream::Create);
    ASSERT_FALSE(shell::IsErrorLogging());

    std::vector<std::string> lines;
    bool loggingDuringRun = false;
    CDlgReceiving dialog(&run, nullptr);
    {
        ModalScript modal([&](CDlgReceiving& dlg) {
            loggingDuringRun = shell::IsErrorLogging();
            EXPECT_TRUE(WaitFor([&] { return dlg.IsFinished() && !dlg.IsLoaderBusy(); }, 240));
            HWND button = ::GetDlgItem(dlg.m_hWnd, CDlgReceiving::kErrorButtonId);
            EXPECT_TRUE(::IsWindowVisible(button));
            EXPECT_FALSE(shell::IsErrorLogEmpty());
            EXPECT_FALSE(shell::IsErrorSummaryShown()) << "the main frame would show the log after the run";
            // The error button of a finished run opens the log.
            lines = ErrorLogLines(dlg);
            ClickButton(dlg.m_hWnd, IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
    }
    SetSaveStreamFactory(nullptr);
    EXPECT_TRUE(loggingDuringRun);
    EXPECT_FALSE(shell::IsErrorLogging()) << "off again once the run's dialog closed";

    const std::string broken = (fs::path(in) / "broken.xqv").string();
    const std::string first = (fs::path(in) / "Img0001.xqv").string();
    const std::string second = (fs::path(in) / "Img0002.xqv").string();
    EXPECT_TRUE(Listed(lines, "Error loading " + broken + ".")) << Log();
    EXPECT_TRUE(Listed(lines, shot + " would have replaced a source image; it was saved as " + first + ".")) << Log();
    EXPECT_TRUE(Listed(lines, "Error writing " + second + ".")) << Log();
    EXPECT_TRUE(Listed(lines, "Disk full error -- image not saved.")) << Log();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "3 images were attempted, 1 image was saved.");
    EXPECT_TRUE(shell::IsErrorSummaryShown());
    // What the run says is so: the small picture saved, the sources as they were.
    EXPECT_TRUE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
    EXPECT_TRUE(fs::exists(shot));
    EXPECT_TRUE(fs::exists(big));
}

// Files of other programs whose own profile cannot be used (tables the
// engine does not read, beyond the size limit, a JPEG's chunks not one whole
// set) are developed as sRGB and saved; the log names each of them once,
// and no file that was read through its profile or carried none.
TEST_F(ReceivingTest, EachFileWhoseProfileCannotBeUsedIsSavedAsSrgbAndNamedInTheLogOnce)
{
    const std::vector<uint8_t> usable = qrvtest::WideRgbProfile().Build();
    const std::vector<uint8_t> tables = qrvtest::Version4TableProfile().Build();
    // Readable, but beyond the limit.
    std::vector<uint8_t> large = usable;
    large.resize(kCarriedProfileLimit + 1, 0);
    const std::vector<uint8_t> none;
    const struct {
        const char* name;
        const std::vector<uint8_t>& profile;
        std::vector<int> chunks;  // a JPEG's profile in three chunks, stored in this order of numbers
        bool refused;
        const char* plain;  // the file of the same pixels without a profile
    } sources[] = {
        {"plain.tif", none, {}, false, nullptr},
        {"plain_jpeg.jpg", none, {}, false, nullptr},
        {"tagged.tif", usable, {}, false, "plain.tif"},
        {"reversed.jpg", usable, {3, 2, 1}, false, "plain_jpeg.jpg"},
        {"tables.tif", tables, {}, true, "plain.tif"},
        {"large.tif", large, {}, true, "plain.tif"},
        {"gap.jpg", usable, {1, 3}, true, "plain_jpeg.jpg"},
        {"twice.jpg", usable, {1, 2, 2, 3}, true, "plain_jpeg.jpg"},
    };
    constexpr int32_t kWidth = 48, kHeight = 32;
    for (const auto& source : sources) {
        const std::string path =
            ForeignSource(source.name, 32, kWidth, kHeight, MarkedPixels(kWidth, kHeight, false), source.profile);
        if (!source.chunks.empty())
            WriteAll(path, install_test::Rechunked(ReadAll(path), source.profile, 3, source.chunks));
    }
    run.fileType = shell::kSaveTiffRgb;
    run.useSourceFileName = 1;

    const std::vector<std::string> lines = RunBatchForLog();
    EXPECT_EQ(state.filesSaved, static_cast<int32_t>(std::size(sources))) << Log();
    EXPECT_EQ(state.failed, 0) << Log();
    EXPECT_TRUE(state.errorButtonShown);
    // One line for each of the four, and the run's summary: nothing else went wrong.
    EXPECT_EQ(lines.size(), 5u) << Log();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "8 images were attempted, 8 images were saved.");

    const auto outputOf = [&](const char* name) {
        return ReadBack(manager, (fs::path(out) / fs::path(name).replace_extension(".tif")).string());
    };
    for (const auto& source : sources) {
        SCOPED_TRACE(source.name);
        const std::string said =
            (fs::path(in) / source.name).string() +
            " carries a colour profile that cannot be used; its colours were read as sRGB.";
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.find(said) != std::string::npos; }),
                  source.refused ? 1 : 0)
            << Log();
        const Reread output = outputOf(source.name);
        ASSERT_EQ(output.error, 0);
        EXPECT_EQ(output.width, kWidth);
        // Read as sRGB: the colours of the same pixels carrying no profile.
        if (source.plain)
            EXPECT_EQ(output.pixels == outputOf(source.plain).pixels, source.refused);
    }
}

// Rewrites the type and count of the profile entry (0x8773) in IFD 0 of a
// TIFF that the library wrote.
void PatchProfileEntry(const std::string& path, uint16_t type, uint32_t count)
{
    std::vector<uint8_t> b = ReadAll(path);
    ASSERT_GE(b.size(), 8u);
    const bool big = b[0] == 'M';
    const auto get = [&](size_t at, int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= static_cast<uint32_t>(b[at + (big ? bytes - 1 - i : i)]) << (8 * i);
        return v;
    };
    const auto put = [&](size_t at, int bytes, uint32_t v) {
        for (int i = 0; i < bytes; ++i)
            b[at + (big ? bytes - 1 - i : i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    const uint32_t ifd = get(4, 4);
    const uint32_t entries = get(ifd, 2);
    for (uint32_t i = 0; i < entries; ++i) {
        const size_t entry = ifd + 2 + 12 * i;
        if (get(entry, 2) == 0x8773) {
            put(entry + 2, 2, type);
            put(entry + 4, 4, count);
            WriteAll(path, b);
            return;
        }
    }
    FAIL() << "no profile entry in " << path;
}

// A TIFF whose profile entry is malformed is read as sRGB, and the log names
// it as it names a JPEG of broken profile chunks. A source whose colour type
// the develop refuses (CMYK, grey) gets one line that says so: nothing of
// its profile, nothing of an output that was never written.
TEST_F(ReceivingTest, EachMalformedProfileOrRefusedColourTypeGetsOneLineThatSaysWhatHappened)
{
    const std::vector<uint8_t> usable = qrvtest::WideRgbProfile().Build();
    const std::vector<uint8_t> cmykProfile = qrvtest::LutProfile("CMYK", "Lab ", 4, 3, "A2B0", "B2A0").Build();
    const std::vector<uint8_t> grey = qrvtest::GreyProfile().Build();
    const std::vector<uint8_t> none;
    constexpr int32_t kWidth = 48, kHeight = 32;
    enum Fault { kIntact, kLongType, kPastTheEnd };
    const struct {
        const char* name;
        int32_t colorSpace;
        const std::vector<uint8_t>& profile;
        Fault fault;
        const char* said;  // the one line naming the file; null: none
    } sources[] = {
        {"plain.tif", 32, none, kIntact, nullptr},
        {"long.tif", 32, usable, kLongType,
         " carries a colour profile that cannot be used; its colours were read as sRGB."},
        {"past_end.tif", 32, usable, kPastTheEnd,
         " carries a colour profile that cannot be used; its colours were read as sRGB."},
        {"cmyk.tif", 34, cmykProfile, kIntact, " is a CMYK image, which cannot be developed; it was not saved."},
        {"grey.tif", 2, grey, kIntact, " is a grayscale image, which cannot be developed; it was not saved."},
        {"grey_jpeg.jpg", 2, grey, kIntact, " is a grayscale image, which cannot be developed; it was not saved."},
    };
    for (const auto& source : sources) {
        const int32_t channels = source.colorSpace == 34 ? 4 : source.colorSpace == 2 ? 1 : 3;
        std::vector<uint8_t> pixels = MarkedPixels(kWidth, kHeight, false);
        if (channels != 3)
            pixels.assign(static_cast<size_t>(kWidth * kHeight * channels), 90);
        const std::string path = ForeignSource(source.name, source.colorSpace, kWidth, kHeight, pixels, source.profile);
        if (source.fault == kLongType)
            PatchProfileEntry(path, 4, static_cast<uint32_t>(source.profile.size() / 4));
        if (source.fault == kPastTheEnd)
            PatchProfileEntry(path, 7, static_cast<uint32_t>(fs::file_size(path)));
    }
    run.fileType = shell::kSaveTiffRgb;
    run.useSourceFileName = 1;

    const std::vector<std::string> lines = RunBatchForLog();
    EXPECT_EQ(state.filesSaved, 3) << Log();
    // One line for each of the five, and the run's summary: nothing else.
    EXPECT_EQ(lines.size(), 6u) << Log();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "6 images were attempted, 3 images were saved.");

    const auto outputOf = [&](const char* name) {
        return (fs::path(out) / fs::path(name).replace_extension(".tif")).string();
    };
    const std::vector<uint8_t> plain = ReadBack(manager, outputOf("plain.tif")).pixels;
    for (const auto& source : sources) {
        SCOPED_TRACE(source.name);
        const std::string path = (fs::path(in) / source.name).string();
        std::vector<std::string> naming;
        for (const std::string& line : lines) {
            if (line.find(path) != std::string::npos || line.find(outputOf(source.name)) != std::string::npos)
                naming.push_back(line);
        }
        if (!source.said) {
            EXPECT_TRUE(naming.empty()) << Log();
            continue;
        }
        ASSERT_EQ(naming.size(), 1u) << Log();
        const std::string expected = path + source.said;
        EXPECT_EQ(naming[0].substr(naming[0].size() - std::min(naming[0].size(), expected.size())), expected);
        if (source.fault == kIntact) {
            EXPECT_FALSE(fs::exists(outputOf(source.name)));
        } else {
            // Read as sRGB: the colours of the same pixels carrying no profile.
            const Reread output = ReadBack(manager, outputOf(source.name));
            ASSERT_EQ(output.error, 0);
            EXPECT_EQ(output.pixels, plain);
        }
    }
}

// A TIFF of several IFDs (a reduced image behind the main one, a second page
// as a page-joining tool leaves it), written byte by byte in both byte orders
// with 8- and 16-bit samples: the main image is developed through the first
// profile entry of its own IFD, or as sRGB when that IFD has none; another
// IFD's entry changes neither its colours nor the log. A malformed entry of
// the main image's IFD, an empty one included, is named in the log.
TEST_F(ReceivingTest, ATiffIsDevelopedThroughItsMainImagesOwnProfileWhateverItsOtherIfdsCarry)
{
    using tiff_test::TiffComposer;
    using Entry = TiffComposer::Entry;
    const std::vector<uint8_t> a = qrvtest::WideRgbProfile().Build();
    const std::vector<uint8_t> b = qrvtest::RgbMatrixProfile(400).Build();
    ASSERT_EQ(a.size() % 4, 0u);
    const auto icc = [](const std::vector<uint8_t>& p) {
        return TiffComposer::Raw(34675, TiffComposer::kUndefined, static_cast<uint32_t>(p.size()), p);
    };
    const auto iccLong = [](const std::vector<uint8_t>& p) {
        return TiffComposer::Raw(34675, TiffComposer::kLong, static_cast<uint32_t>(p.size() / 4), p);
    };
    const Entry empty = TiffComposer::Raw(34675, TiffComposer::kUndefined, 0, {});
    enum Second { kReduced, kPage };  // what IFD 1 holds
    const struct {
        const char* name;
        std::vector<Entry> first, second;  // the profile entries of IFD 0 and IFD 1
        Second kind;
        const char* like;  // the reference whose colours the output has
        bool refused;
    } sources[] = {
        // References: IFD 0 carries its profile or none, IFD 1 none.
        {"plain", {}, {}, kReduced, nullptr, false},
        {"a", {icc(a)}, {}, kReduced, nullptr, false},
        {"b", {icc(b)}, {}, kReduced, nullptr, false},
        {"a_reduced_b", {icc(a)}, {icc(b)}, kReduced, "a", false},
        {"none_reduced_a", {}, {icc(a)}, kReduced, "plain", false},
        {"a_reduced_long", {icc(a)}, {iccLong(b)}, kReduced, "a", false},
        {"a_page_b", {icc(a)}, {icc(b)}, kPage, "a", false},
        {"a_then_b", {icc(a), icc(b)}, {}, kReduced, "a", false},
        {"empty", {empty}, {}, kReduced, "plain", true},
        {"long_reduced_a", {iccLong(a)}, {icc(a)}, kReduced, "plain", true},
    };
    constexpr int32_t kWidth = 48, kHeight = 32;
    for (const TiffForm& form : kTiffForms) {
        for (const auto& source : sources) {
            TiffComposer tiff(form.big);
            std::vector<Entry> first = tiff.RgbImage(kWidth, kHeight, form.bits, MarkedSamples(kWidth, kHeight, form.bits));
            first.insert(first.end(), source.first.begin(), source.first.end());
            tiff.AddIfd(first);
            const int32_t w = source.kind == kPage ? kWidth : kWidth / 4, h = source.kind == kPage ? kHeight : kHeight / 4;
            std::vector<Entry> second = tiff.RgbImage(w, h, form.bits, MarkedSamples(w, h, form.bits));
            second.push_back(tiff.Longs(254, {source.kind == kPage ? 2u : 1u}));  // a page, or a reduced image
            second.insert(second.end(), source.second.begin(), source.second.end());
            tiff.AddIfd(second);
            WriteAll((fs::path(in) / (std::string(form.prefix) + source.name + ".tif")).string(), tiff.File());
        }
    }
    run.fileType = shell::kSaveTiffRgb;
    run.useSourceFileName = 1;

    const std::vector<std::string> lines = RunBatchForLog();
    const size_t total = std::size(kTiffForms) * std::size(sources);
    EXPECT_EQ(state.filesSaved, static_cast<int32_t>(total)) << Log();
    EXPECT_EQ(state.failed, 0) << Log();
    // Two lines for each form, and the run's summary: nothing else.
    EXPECT_EQ(lines.size(), 2 * std::size(kTiffForms) + 1) << Log();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(),
              std::to_string(total) + " images were attempted, " + std::to_string(total) + " images were saved.");

    for (const TiffForm& form : kTiffForms) {
        const auto outputOf = [&](const std::string& name) {
            return ReadBack(manager, (fs::path(out) / (form.prefix + name + ".tif")).string());
        };
        const Reread plain = outputOf("plain"), withA = outputOf("a"), withB = outputOf("b");
        ASSERT_EQ(plain.error, 0);
        // The profiles tell apart: a file read through the wrong one cannot pass.
        EXPECT_FALSE(withA.pixels == plain.pixels) << form.prefix;
        EXPECT_FALSE(withA.pixels == withB.pixels) << form.prefix;
        EXPECT_FALSE(withB.pixels == plain.pixels) << form.prefix;
        for (const auto& source : sources) {
            SCOPED_TRACE(std::string(form.prefix) + source.name);
            const std::string path = (fs::path(in) / (std::string(form.prefix) + source.name + ".tif")).string();
            const std::string said =
                path + " carries a colour profile that cannot be used; its colours were read as sRGB.";
            const auto naming = std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
                return line.find(path) != std::string::npos;
            });
            const auto saying = std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
                return line.find(said) != std::string::npos;
            });
            EXPECT_EQ(naming, source.refused ? 1 : 0) << Log();
            EXPECT_EQ(saying, source.refused ? 1 : 0) << Log();
            if (!source.like)
                continue;
            const Reread output = outputOf(source.name);
            ASSERT_EQ(output.error, 0);
            EXPECT_EQ(output.width, kWidth);
            const Reread& like = std::string(source.like) == "a" ? withA : plain;
            EXPECT_TRUE(output.pixels == like.pixels) << "not developed like " << form.prefix << source.like;
        }
    }
}

// Files of other programs through the folder batch, both byte orders: a
// TIFF whose SubIFDs hold reduced images of IFD 0's (a pyramid, 8 and 16
// bits) is developed at IFD 0's size and colours, like the same file
// without them; a YCbCr TIFF of BT.709 coefficients and studio range is
// developed in the colours it was coded from, like an RGB TIFF of them. The
// saved TIFFs carry none of the sources' YCbCr or sample-format tags.
TEST_F(ReceivingTest, AFileOfAnotherProgramIsDevelopedAtItsOwnSizeInItsOwnColours)
{
    using tiff_test::TiffComposer;
    constexpr int32_t kWidth = 48, kHeight = 32;
    for (const TiffForm& form : kTiffForms) {
        for (const int levels : {0, 1, 2}) {
            TiffComposer tiff(form.big);
            std::vector<uint32_t> subs;
            for (int level = 1; level <= levels; ++level) {
                const int32_t w = kWidth >> (level + 1), h = kHeight >> (level + 1);
                std::vector<TiffComposer::Entry> reduced = tiff.RgbImage(w, h, form.bits, MarkedSamples(w, h, form.bits));
                reduced.push_back(tiff.Longs(254, {1}));
                subs.push_back(tiff.AddIfd(reduced, false));
            }
            std::vector<TiffComposer::Entry> first = tiff.RgbImage(kWidth, kHeight, form.bits, MarkedSamples(kWidth, kHeight, form.bits));
            if (levels)
                first.push_back(tiff.Longs(330, subs));
            tiff.AddIfd(first);
            WriteAll((fs::path(in) / (form.prefix + std::string("pyramid") + std::to_string(levels) + ".tif")).string(),
                     tiff.File());
        }
    }
    const tiff_test::YCbCrCoding coding = tiff_test::Bt709StudioRangeCoding();
    const std::vector<tiff_test::Patch> patches = tiff_test::CheckerPatches();
    for (const bool big : {false, true}) {
        const std::string prefix = big ? "mm_" : "ii_";
        const TiffComposer form(big);
        WriteAll((fs::path(in) / (prefix + "ycbcr.tif")).string(),
                 tiff_test::YCbCrTiff(big, 6, patches, coding, {form.Shorts(339, {1, 1, 1})}));
        // The same colours as RGB, each patch a pair of pixels.
        TiffComposer rgb(big);
        std::vector<uint16_t> values;
        for (const tiff_test::Patch& p : patches)
            for (int pixel = 0; pixel < 2; ++pixel)
                values.insert(values.end(), p.begin(), p.end());
        rgb.AddIfd(rgb.RgbImage(12, 4, 8, values));
        WriteAll((fs::path(in) / (prefix + "rgb.tif")).string(), rgb.File());
    }
    run.fileType = shell::kSaveTiffRgb;
    run.useSourceFileName = 1;

    EXPECT_EQ(RunBatch(), IDOK);
    EXPECT_EQ(state.filesSaved, static_cast<int32_t>(std::size(kTiffForms) * 3 + 4)) << Log();
    EXPECT_EQ(state.failed, 0) << Log();
    EXPECT_FALSE(state.errorButtonShown) << Log();

    const auto outputOf = [&](const std::string& name, IVorlatTagControl* tags = nullptr) {
        return ReadBack(manager, (fs::path(out) / (name + ".tif")).string(), tags);
    };
    for (const TiffForm& form : kTiffForms) {
        const Reread plain = outputOf(form.prefix + std::string("pyramid0"));
        ASSERT_EQ(plain.error, 0);
        for (const int levels : {1, 2}) {
            SCOPED_TRACE(form.prefix + std::to_string(levels));
            const Reread output = outputOf(form.prefix + std::string("pyramid") + std::to_string(levels));
            ASSERT_EQ(output.error, 0);
            EXPECT_EQ(output.width, kWidth);
            EXPECT_EQ(output.height, kHeight);
            EXPECT_TRUE(output.pixels == plain.pixels);
        }
    }
    for (const char* prefix : {"ii_", "mm_"}) {
        SCOPED_TRACE(prefix);
        Tags tags;
        const Reread ycbcr = outputOf(prefix + std::string("ycbcr"), tags.tags);
        const Reread rgb = outputOf(prefix + std::string("rgb"));
        ASSERT_EQ(ycbcr.error, 0);
        ASSERT_EQ(rgb.error, 0);
        ASSERT_EQ(ycbcr.pixels.size(), rgb.pixels.size());
        int worst = 0;
        for (size_t i = 0; i < rgb.pixels.size(); ++i)
            worst = std::max(worst, std::abs(ycbcr.pixels[i] - rgb.pixels[i]));
        EXPECT_LE(worst, 3);
        for (const TagId tag : {339u, 529u, 530u, 532u})
            EXPECT_FALSE(tags.tags->IsExist(tag, 1)) << tag;
    }
}

// A camera file copied into the watched folder in four pieces, the file
// closed between them (as copies over a network and some card readers do):
// taken once whole, never dropped for having been caught half-written.
TEST_F(ReceivingTest, AWatchedFileWrittenInPiecesIsImportedOnceComplete)
{
    const std::vector<uint8_t> bytes = ReadAll(Raw("whole", (root / "temp").string()));
    ASSERT_GT(bytes.size(), 20000u);
    run.scanForNewFiles = 1;
    const std::string arriving = (fs::path(in) / "arriving.xqv").string();
    CDlgReceiving dialog(&run, nullptr);
    ModalScript modal([&](CDlgReceiving& dlg) {
        if (!WaitForWatch(dlg))
            return;
        // Each piece stays long enough for the folder's scans to see it.
        const size_t piece = bytes.size() / 4;
        for (size_t at = 0; at < bytes.size(); at += piece) {
            const size_t count = std::min(piece, bytes.size() - at);
            {
                std::ofstream out(arriving, std::ios::binary | std::ios::app);
                out.write(reinterpret_cast<const char*>(bytes.data() + at), static_cast<std::streamsize>(count));
            }
            WaitFor([] { return false; }, 3);
        }
        EXPECT_TRUE(WaitFor([&] { return dlg.GetFilesSaved() == 1 && !dlg.IsLoaderBusy(); }, 60)) << Log();
        // Nothing more comes of it.
        WaitFor([] { return false; }, 3);
        EXPECT_EQ(dlg.GetFilesSaved(), 1);
        EXPECT_EQ(dlg.GetFailedShots(), 0);
        ClickButton(dlg.m_hWnd, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(Log().find("Error loading"), std::string::npos) << Log();
    EXPECT_TRUE(shell::IsErrorLogEmpty()) << Log();
    // One output (a try on a half file may have used up a number).
    const std::vector<std::string> outputs = FilesIn(out);
    ASSERT_EQ(outputs.size(), 1u);
    const Reread saved = ReadBack(manager, (fs::path(out) / outputs[0]).string());
    EXPECT_EQ(saved.error, 0);
    EXPECT_EQ(saved.format & kFormatExifJpeg, kFormatExifJpeg);
    EXPECT_GT(saved.width, 0);
}

// The output would be named as its source: in the source's folder ("Use
// source folder", or the source folder in any spelling as the destination),
// under the source's name and of its type. Without "Delete" the source keeps
// its bytes; with it, the source goes only because its output is another
// file that holds the picture.
TEST_F(ReceivingTest, AnOutputThatWouldReplaceItsSourceIsNumberedAndDeleteKeepsTheData)
{
    const std::vector<std::string> spellings = batch_test::FolderSpellings(in);
    ASSERT_NE(spellings.back(), in) << "the scratch folder's long name has a short one";
    struct Case {
        bool useSourceFolder;
        std::string destination;
    };
    std::vector<Case> cases{{true, out}};
    for (const std::string& spelling : spellings)
        cases.push_back({false, spelling});
    for (const Case& c : cases) {
        for (int32_t deleteSources : {0, 1}) {
            SCOPED_TRACE((c.useSourceFolder ? "source folder" : c.destination) +
                         (deleteSources ? ", delete" : ", keep"));
            fs::remove_all(in);
            fs::create_directories(in);
            shell::SetIntSetting(1157, 1);
            const std::string source = Raw("shot");
            const std::vector<uint8_t> original = ReadAll(source);
            run.useSourceFolder = c.useSourceFolder;
            run.useSourceFileName = 1;
            run.fileType = shell::kSaveSourceType;
            run.deleteSourceFiles = deleteSources;
            std::snprintf(run.destinationFolder, sizeof run.destinationFolder, "%s", c.destination.c_str());
            EXPECT_EQ(RunBatch(), IDOK);
            EXPECT_EQ(state.filesSaved, 1);
            EXPECT_EQ(state.failed, 0) << Log();
            const fs::path numbered = fs::path(in) / "Img0001.xqv";
            ASSERT_TRUE(fs::exists(numbered)) << Log();
            const Reread back = ReadBack(manager, numbered.string());
            EXPECT_EQ(back.error, 0);
            EXPECT_EQ(back.colorSpace, 64) << "still the sensor's data";
            if (deleteSources)
                EXPECT_FALSE(fs::exists(source));
            else
                EXPECT_EQ(ReadAll(source), original);
            EXPECT_NE(Log().find("would have replaced a source image"), std::string::npos) << Log();
        }
    }
}

// TIFF and JPEG files as other programs write them, byte by byte, so that
// the file says what it holds in its own words.
struct HandTiff {
    bool bigEndian = false;
    uint16_t photometric = 2;
    uint16_t samples = 3;
    uint16_t bits = 8;
    int32_t extraSample = -1;  // the ExtraSamples value; -1: no such entry
};

std::vector<uint8_t> TiffBytes(const HandTiff& t, uint16_t width, uint16_t height)
{
    std::vector<uint8_t> b;
    const auto put16 = [&](uint32_t v) {
        const uint8_t hi = static_cast<uint8_t>(v >> 8), lo = static_cast<uint8_t>(v);
        b.insert(b.end(), t.bigEndian ? std::initializer_list<uint8_t>{hi, lo} : std::initializer_list<uint8_t>{lo, hi});
    };
    const auto put32 = [&](uint32_t v) {
        if (t.bigEndian) {
            put16(v >> 16);
            put16(v & 0xFFFF);
        } else {
            put16(v & 0xFFFF);
            put16(v >> 16);
        }
    };
    const bool palette = t.photometric == 3;
    const uint32_t colourMapCount = palette ? 3u << t.bits : 0;
    const uint32_t pixelBytes = uint32_t{width} * height * t.samples * t.bits / 8;
    struct Entry {
        uint16_t tag, type;
        uint32_t count, value;  // value: the SHORT or LONG itself, or the offset of the data
    };
    // Field types 3 SHORT, 4 LONG; the pixels are one strip.
    std::vector<Entry> entries = {{256, 3, 1, width},        {257, 3, 1, height},     {258, 3, t.samples, 0},
                                  {259, 3, 1, 1},            {262, 3, 1, t.photometric}, {273, 4, 1, 0},
                                  {277, 3, 1, t.samples},    {278, 3, 1, height},     {279, 4, 1, pixelBytes},
                                  {284, 3, 1, 1}};
    if (palette)
        entries.push_back({320, 3, colourMapCount, 0});
    if (t.extraSample >= 0)
        entries.push_back({338, 3, 1, static_cast<uint32_t>(t.extraSample)});
    // The data after the directory: the bits per sample when they do not fit
    // the entry, the colour map, then the pixels.
    uint32_t at = 8 + 2 + static_cast<uint32_t>(entries.size()) * 12 + 4;
    for (Entry& e : entries) {
        if (e.tag == 258 && t.samples > 2) {
            e.value = at;
            at += 2u * t.samples;
        } else if (e.tag == 320) {
            e.value = at;
            at += 2 * colourMapCount;
        }
    }
    entries[5].value = at;  // StripOffsets

    b.push_back(t.bigEndian ? 'M' : 'I');
    b.push_back(t.bigEndian ? 'M' : 'I');
    put16(42);
    put32(8);
    put16(static_cast<uint32_t>(entries.size()));
    for (const Entry& e : entries) {
        put16(e.tag);
        put16(e.type);
        put32(e.count);
        if (e.tag == 258 && t.samples <= 2) {
            put16(t.bits);
            put16(t.samples == 2 ? t.bits : 0);
        } else if (e.type == 3 && e.count == 1) {
            put16(e.value);  // a SHORT sits first in its field, in either order
            put16(0);
        } else {
            put32(e.value);
        }
    }
    put32(0);
    if (t.samples > 2)
        for (uint16_t i = 0; i < t.samples; ++i)
            put16(t.bits);
    for (uint32_t i = 0; i < colourMapCount; ++i)
        put16((i * 997u) & 0xFFFF);
    for (uint32_t i = 0; i < pixelBytes; i += t.bits / 8 + (t.bits < 8)) {
        if (t.bits == 16)
            put16(i * 613u & 0xFFFF);
        else
            b.push_back(static_cast<uint8_t>(i * 7u));
    }
    return b;
}

// A baseline JPEG of four components, 16 x 8, with the Adobe segment that
// says how they are coded (0 CMYK, 2 YCCK). Every block is flat: a DC
// difference of category 0 and an end of block, one bit each.
std::vector<uint8_t> FourComponentJpeg(uint8_t adobeTransform)
{
    std::vector<uint8_t> b = {0xFF, 0xD8, 0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0x00, 0x64,
                              0x00, 0x00, 0x00, 0x00, adobeTransform};
    b.insert(b.end(), {0xFF, 0xDB, 0x00, 0x43, 0x00});  // one quantiser table, all 1
    b.insert(b.end(), 64, 1);
    b.insert(b.end(), {0xFF, 0xC0, 0x00, 20, 8, 0x00, 8, 0x00, 16, 4});  // 8 bits, 8 rows of 16, 4 components
    for (uint8_t id = 1; id <= 4; ++id)
        b.insert(b.end(), {id, 0x11, 0x00});
    for (uint8_t tableClass : {0x00, 0x10}) {
        b.insert(b.end(), {0xFF, 0xC4, 0x00, 0x14, tableClass, 1});  // one code of one bit
        b.insert(b.end(), 15, 0);
        b.push_back(0x00);  // the one symbol: category 0, or end of block
    }
    b.insert(b.end(), {0xFF, 0xDA, 0x00, 14, 4});  // one scan of the four
    for (uint8_t id = 1; id <= 4; ++id)
        b.insert(b.end(), {id, 0x00});
    b.insert(b.end(), {0x00, 63, 0x00});
    b.insert(b.end(), {0x00, 0x00});  // two MCUs of four blocks, two bits a block
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

// The message of an error-log line, after its date and time.
std::string MessageOf(const std::string& line)
{
    const size_t gap = line.find("  ");
    return gap == std::string::npos ? line : line.substr(gap + 2);
}

// A file whose colours the develop does not take is not saved, and its one
// line names what the file holds, never another kind: the colour space the
// readers give cannot tell a palette from grey nor RGB with alpha from
// CMYK, and a JPEG of four components or four samples of 16 bits are
// refused while the file is read. A file that does not name its kind gets
// the plain line.
TEST_F(ReceivingTest, ASourceOfColoursThatCannotBeDevelopedIsLoggedAsWhatItHolds)
{
    const std::string cmyk = " is a CMYK image, which cannot be developed; it was not saved.";
    const std::string grey = " is a grayscale image, which cannot be developed; it was not saved.";
    const std::string palette = " is a colour palette image, which cannot be developed; it was not saved.";
    const std::string alpha = " is an RGB image with an alpha channel, which cannot be developed; it was not saved.";
    const std::string untold = " holds colours of a kind that cannot be developed; it was not saved.";
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string said;  // after the path; "" for the load error
    };
    std::vector<Case> cases;
    for (bool bigEndian : {false, true}) {
        const std::string order = bigEndian ? "_mm" : "_ii";
        for (uint16_t bits : {8, 16}) {
            const std::string depth = std::to_string(bits);
            const struct {
                const char* stem;
                uint16_t photometric, samples;
                int32_t extraSample;
                std::string said;
            } kinds[] = {
                {"rgba_", 2, 4, 2, alpha},      // unassociated alpha
                {"rgbpre_", 2, 4, 1, alpha},    // associated alpha
                {"rgbx_", 2, 4, 0, bits == 8 ? untold : ""},  // an extra sample of no stated meaning
                {"cmyk_", 5, 4, -1, cmyk},
                {"grey_", 1, 1, -1, grey},
                {"white_", 0, 1, -1, grey},
            };
            for (const auto& k : kinds)
                cases.push_back({k.stem + depth + order + ".tif",
                                 TiffBytes({bigEndian, k.photometric, k.samples, bits, k.extraSample}, 16, 8), k.said});
        }
        for (uint16_t bits : {4, 8})
            cases.push_back({"palette_" + std::to_string(bits) + order + ".tif", TiffBytes({bigEndian, 3, 1, bits}, 16, 8),
                             palette});
    }
    cases.push_back({"cmyk.jpg", FourComponentJpeg(0), cmyk});
    cases.push_back({"ycck.jpg", FourComponentJpeg(2), cmyk});
    for (const Case& c : cases)
        WriteAll((fs::path(in) / c.name).string(), c.bytes);
    run.fileType = shell::kSaveTiffRgb;
    run.useSourceFileName = 1;

    const std::vector<std::string> lines = RunBatchForLog();
    EXPECT_EQ(state.filesSaved, 0) << Log();
    ASSERT_EQ(lines.size(), cases.size() + 1) << Log();
    EXPECT_EQ(lines.back(), std::to_string(cases.size()) + " images were attempted, 0 images were saved.");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (fs::path(in) / c.name).string();
        std::vector<std::string> naming;
        for (const std::string& line : lines)
            if (line.find(path) != std::string::npos)
                naming.push_back(MessageOf(line));
        ASSERT_EQ(naming.size(), 1u) << Log();
        EXPECT_EQ(naming[0], c.said.empty() ? "Error loading " + path + "." : path + c.said);
    }
    EXPECT_TRUE(fs::is_empty(out));
}

// A run with output type XQV over the camera's raw and another program's
// JPEG: the raw is written, the JPEG (whose XQV the program would refuse to
// open) is logged as not savable in that format and counted failed, and
// the run goes on; nothing is said of writing, the disk being fine.
TEST_F(ReceivingTest, AnXqvRunLogsAnotherProgramsPictureAsNotSavableAndWritesTheCamerasFile)
{
    const std::string raw = Raw("a");
    const std::string other = ForeignSource("b.jpg", 32, 48, 32, MarkedPixels(48, 32, false), {});
    run.fileType = shell::kSaveRaw;

    const std::vector<std::string> lines = RunBatchForLog();
    EXPECT_EQ(state.filesSaved, 1) << Log();
    EXPECT_EQ(state.failed, 1) << Log();
    EXPECT_TRUE(state.errorButtonShown);
    ASSERT_EQ(lines.size(), 2u) << Log();
    EXPECT_EQ(MessageOf(lines[0]),
              other + " cannot be saved in XQV format: it was not created by the Korva M4/M4H/M4X or has been edited.");
    EXPECT_EQ(lines[1], "2 images were attempted, 1 image was saved.");
    std::vector<fs::path> written;
    for (const auto& entry : fs::directory_iterator(out))
        written.push_back(entry.path());
    ASSERT_EQ(written.size(), 1u);
    CImageRecord again;
    EXPECT_EQ(0, LoadImageFile(&again, written[0].string().c_str(), true, 0));
}

// The preview of a picture hundreds of times as long as it is wide, as the
// run shows a saved camera JPEG: 160 pixels long and at least one across.
// Scaled by the one factor, its short side rounded to no pixel and the
// preview stayed empty.
TEST_F(ReceivingTest, AThinPictureIsPreviewedAtLeastOnePixelAcross)
{
    const struct {
        int32_t width, height;
        int32_t previewWidth, previewHeight;
    } cases[] = {{8191, 3, 160, 1}, {3, 8191, 1, 160}, {1024, 1, 160, 1}, {641, 2, 160, 1}, {320, 240, 160, 120}};
    std::vector<std::string> paths;
    for (const auto& c : cases) {
        Tags tags;
        SetSourceTags(tags, "KORVA M4X", false);
        std::vector<uint8_t> red(static_cast<size_t>(c.width) * c.height * 3);
        for (size_t i = 0; i < red.size(); i += 3)
            red[i] = 230;
        IVorlatImage* image = MakeImage(manager, 32, c.width, c.height, red);
        paths.push_back((root / (std::to_string(c.width) + "x" + std::to_string(c.height) + ".jpg")).string());
        EXPECT_EQ(0, WriteWithLibrary(paths.back(), image, tags.tags, kFormatExifJpeg, 5));
        image->Destroy();
    }
    Raw("shot");
    RunBatch([&](CDlgReceiving& dlg) {
        EXPECT_TRUE(WaitFor([&] { return dlg.IsFinished() && !dlg.IsLoaderBusy(); }, 240));
        HWND preview = ::GetDlgItem(dlg.m_hWnd, CDlgReceiving::kPreviewId);
        for (size_t i = 0; i < paths.size(); ++i) {
            const auto& c = cases[i];
            SCOPED_TRACE(paths[i]);
            EXPECT_EQ(1, ::SendMessageA(dlg.m_hWnd, WM_BATCH_PREVIEW, reinterpret_cast<WPARAM>(paths[i].c_str()), 0));
            auto* bitmap = reinterpret_cast<HBITMAP>(::SendMessageA(preview, STM_GETIMAGE, IMAGE_BITMAP, 0));
            ASSERT_TRUE(bitmap);
            HDC dc = ::CreateCompatibleDC(nullptr);
            HGDIOBJ old = ::SelectObject(dc, bitmap);
            // The picture is centred in the 160-pixel square.
            const int x = (160 - c.previewWidth) / 2 + c.previewWidth / 2;
            const int y = (160 - c.previewHeight) / 2 + c.previewHeight / 2;
            const COLORREF drawn = ::GetPixel(dc, x, y);
            ::SelectObject(dc, old);
            ::DeleteDC(dc);
            EXPECT_GT(GetRValue(drawn), 150) << std::hex << drawn;
            EXPECT_LT(GetGValue(drawn), 90) << std::hex << drawn;
        }
    });
}

}  // namespace
