// Camera runs of the whole program over the simulated camera: time lapses
// whose pictures are saved by the received-image step or shown in the
// camera image window, and a camera batch that develops what the camera
// delivers with the palettes' current settings. Also the start of a folder
// batch, whose current settings meet the same full temporary disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/camera/app/orla_kavo.h"
#include "app/core/load/image_load.h"
#include "app/core/procset/palette_settings_file.h"
#include "app/core/procset/record_settings.h"
#include "app/core/save/tests/save_test_util.h"
#include "app/shell/batch/batch_run_rules.h"
#include "app/shell/batch/load_auto_save_settings.h"
#include "app/camera/image/camera_image_doc.h"
#include "app/shell/dialogs/dlg_error_log.h"
#include "app/shell/errorlog/error_log.h"
#include "app/shell/frame/main_frame.h"
#include "app/shell/program/tests/full_disk.h"
#include "app/shell/program/tests/program_fixture.h"
#include "app/camera/receiving/dlg_receiving.h"
#include "app/camera/receiving/dlg_timed_exposure.h"
#include "app/camera/receiving/tests/receiving_test_util.h"
#include "app/shell/settings/settings.h"
#include "fileio/tests/jpeg_damage_layouts.h"
#include "testing/gui_test.h"

namespace fs = std::filesystem;
using namespace save_test;
using namespace program_test;

namespace {

// The "AutoSave" and "TimedExposure" settings the runs read.
constexpr shell::SettingId kDestinationPath = 1153;
constexpr shell::SettingId kPrefix = 1154;
constexpr shell::SettingId kSuffix = 1155;
constexpr shell::SettingId kLength = 1156;
constexpr shell::SettingId kNextNumber = 1157;
constexpr shell::SettingId kFileType = 1158;
constexpr shell::SettingId kSource = 1165;
constexpr shell::SettingId kSourcePath = 1162;
constexpr shell::SettingId kSettingsMethod = 1169;
constexpr shell::SettingId kSettingsFile = 1163;
constexpr shell::SettingId kAddToDatabase = 1161;
constexpr shell::SettingId kBitDepth = 1164;
constexpr shell::SettingId kThumbnailFolder = 1046;
constexpr shell::SettingId kTimedAutoSave = 1207;
constexpr shell::SettingId kTimedContinuous = 1201;
constexpr shell::SettingId kTimedShots = 1202;
constexpr shell::SettingId kTimedHours = 1203;
constexpr shell::SettingId kTimedMinutes = 1204;
constexpr shell::SettingId kTimedSeconds = 1205;
constexpr shell::SettingId kTimedAutofocus = 1206;

std::vector<uint8_t> Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The small disk's unit of room: what a file takes is rounded up to it.
constexpr uint64_t kDiskPage = 4096;

uint64_t Pages(uint64_t bytes)
{
    return (bytes + kDiskPage - 1) / kDiskPage * kDiskPage;
}

// The names in a folder, sorted.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class CameraRunTest : public ProgramTest {
protected:
    CameraRunTest() : ProgramTest("camrun_") {}
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (HasFatalFailure()) return;
        if (HasFatalFailure())
            return;
        out = scratch / "out";
        fs::create_directories(out);
        fs::create_directories(scratch / "thumbs");
        shell::SetStringSetting(kThumbnailFolder, Absolute(scratch / "thumbs").c_str());
        shell::SetStringSetting(kDestinationPath, Absolute(out).c_str());
        shell::SetStringSetting(kPrefix, "Img");
        shell::SetStringSetting(kSuffix, "");
        shell::SetIntSetting(kLength, 4);
        shell::SetIntSetting(kNextNumber, 1);
        shell::SetIntSetting(kFileType, 0);
        shell::SetIntSetting(kSource, 0);
        shell::SetIntSetting(kSettingsMethod, 0);
        shell::SetIntSetting(kAddToDatabase, 0);
        WritePictures();
    }

    // The camera's JPEG and raw pictures.
    void WritePictures()
    {
        IVorlatManager* manager = MakeManager(65536);
        jpeg = scratch / "camera.jpg";
        WriteJpeg(manager, jpeg, 96, 64, MarkedPixels(96, 64, false));
        {
            Tags tags;
            SetSourceTags(tags, "KORVA M4X", true);
            // Of the camera's small sensor: no other mosaic is taken as its raw.
            raw = scratch / "camera.xqv";
            IVorlatImage* image = MakeImage(manager, 64, 2012, 1324, RawSamples(2012, 1324));
            ASSERT_EQ(0, WriteWithLibrary(Absolute(raw), image, tags.tags, kFormatRawTiff, 0));
            image->Destroy();
            // One level throughout: its file is small enough for the small disk.
            flatRaw = scratch / "flat.xqv";
            const std::vector<uint8_t> level = {0x00, 0x08};
            std::vector<uint8_t> flat;
            for (int32_t i = 0; i < 2012 * 1324; ++i)
                flat.insert(flat.end(), level.begin(), level.end());
            image = MakeImage(manager, 64, 2012, 1324, flat);
            ASSERT_EQ(0, WriteWithLibrary(Absolute(flatRaw), image, tags.tags, kFormatRawTiff, 0));
            image->Destroy();
        }
        manager->Destroy();
    }
    static void WriteJpeg(IVorlatManager* manager, const fs::path& path, int32_t width, int32_t height,
                          const std::vector<uint8_t>& pixels)
    {
        Tags tags;
        SetSourceTags(tags, "KORVA M4X", false);
        IVorlatImage* image = MakeImage(manager, 32, width, height, pixels);
        ASSERT_EQ(0, WriteWithLibrary(Absolute(path), image, tags.tags, kFormatExifJpeg, 5));
        image->Destroy();
    }
    // A camera JPEG of noise, some hundred kilobytes: a write of it on a
    // nearly full disk is cut short rather than refused.
    fs::path WriteLargeJpeg(int32_t width = 480, int32_t height = 360)
    {
        const fs::path path = scratch / "large.jpg";
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
        uint32_t seed = 1;
        for (uint8_t& value : pixels)
            value = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
        IVorlatManager* manager = MakeManager(65536);
        WriteJpeg(manager, path, width, height, pixels);
        manager->Destroy();
        EXPECT_GT(fs::file_size(path), 3 * kDiskPage);
        return path;
    }
    // The run's settings file, cut after the run was set up: it cannot be read.
    fs::path UseCutSettingsFile()
    {
        const fs::path look = scratch / "Look.set";
        CQzRecordSettings settings;
        EXPECT_EQ(0u, WriteImageAdjustmentFile(Absolute(look).c_str(), settings).id);
        fs::resize_file(look, fs::file_size(look) - 9);
        shell::SetStringSetting(kSettingsFile, Absolute(look).c_str());
        return look;
    }
    // `name` on the run's small disk, empty, beside the file that fills it.
    fs::path OnTheSmallDisk(const char* name)
    {
        const fs::path disk = FullDiskFolder();
        EXPECT_FALSE(disk.empty()) << "run through port/tests/full_disk_run.sh";
        std::error_code ignored;
        fs::remove(disk / "filler", ignored);
        fs::remove_all(disk / name, ignored);
        fs::create_directories(disk / name);
        return disk / name;
    }
    // The small disk filled but for `room` bytes (whole pages).
    static void LeaveRoom(uint64_t room)
    {
        const fs::path filler = FullDiskFolder() / "filler";
        FillDisk(filler);
        const uint64_t filled = fs::file_size(filler);
        if (room > 0 && room >= filled)
            ADD_FAILURE() << "the small disk holds " << filled << " bytes, not the " << room << " to leave free";
        else if (room > 0)
            fs::resize_file(filler, filled - room);
    }
    static void EmptySmallDisk()
    {
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(FullDiskFolder(), ignored))
            fs::remove_all(entry.path(), ignored);
    }
    void InstallCamera(const fs::path& picture, const char* kind)
    {
        std::ofstream(scratch / "camera.inbox") << "";
        InstallCameraModule("inbox " + Absolute(scratch / "camera.inbox") + "\npicture " + kind + " " +
                            Absolute(picture) + "\n");
    }
    static void StoreTimeLapse(int autoSave, int shots, int seconds)
    {
        shell::SetIntSetting(kTimedAutoSave, autoSave);
        shell::SetIntSetting(kTimedContinuous, 0);
        shell::SetIntSetting(kTimedShots, shots);
        shell::SetIntSetting(kTimedHours, 0);
        shell::SetIntSetting(kTimedMinutes, 0);
        shell::SetIntSetting(kTimedSeconds, seconds);
        shell::SetIntSetting(kTimedAutofocus, 1);
    }
    static bool WaitFor(const std::function<bool()>& done, int seconds = 90)
    {
        return receiving_test::PumpUntil(done, seconds);
    }
    // Runs the receiving dialog over the record as the main frame does; the
    // script sees it running and the stop button closes it.
    void RunReceiving(shell::AutoSaveSettings& record, const std::function<void(CDlgReceiving&)>& script)
    {
        ModalScript modal([&](CDlgReceiving& dlg) {
            script(dlg);
            for (int i = 0; i < 2 && dlg.IsInModalLoop(); ++i)
                ClickButton(dlg.m_hWnd, IDOK);
        });
        CMainFrame::Get()->RunReceiving(record);
    }
    // What a finished run showed, and how often the error log came after it.
    struct RunEnd {
        int32_t failed = -1;
        std::string attempted;  // the shots row
        std::string saved;  // the files-saved row
        bool errorButton = false;
        int logsShown = 0;
    };
    RunEnd RunToTheEnd(shell::AutoSaveSettings& record)
    {
        RunEnd end;
        std::optional<ModalScript> logScript;
        RunReceiving(record, [&](CDlgReceiving& dlg) {
            EXPECT_TRUE(WaitFor([&] { return dlg.IsFinished(); }));
            end.failed = dlg.GetFailedShots();
            end.attempted = receiving_test::RowText(dlg, 12414);
            end.saved = receiving_test::RowText(dlg, 12412);
            HWND button = ::GetDlgItem(dlg.m_hWnd, CDlgReceiving::kErrorButtonId);
            end.errorButton = (::GetWindowLongA(button, GWL_STYLE) & WS_VISIBLE) != 0;
            // The error log comes once the run's dialog has closed.
            logScript.emplace([&](CDlgErrorLog& log) {
                ++end.logsShown;
                ClickButton(log.m_hWnd, IDOK);
            });
        });
        return end;
    }
    void KeepScreenshot(HWND window, const char* name)
    {
        const fs::path folder = fs::path(TESS_SCRATCH_DIR) / "program_shots";
        fs::create_directories(folder);
        clx::test::CaptureWindow(window, true).SaveBmp((folder / name).string());
    }

    fs::path out;
    fs::path jpeg;
    fs::path raw;      // the camera module's
    fs::path flatRaw;  // the same of one level, a small file
};

TEST_F(CameraRunTest, ATimeLapseWithSavingStoresEachOfItsThreeShotsAsTheCameraDeliveredIt)
{
    InstallCamera(jpeg, "jpeg");
    Start({});
    ASSERT_NE(nullptr, TestApp().GetKavoSource(false));
    StoreTimeLapse(1, 3, 1);
    shell::AutoSaveSettings record;
    CDlgTimedExposure::FillTimedExposureSettings(&record);
    ASSERT_EQ(shell::kBatchModeTimeLapseSaving, record.leading);
    std::string saved;
    std::string lastSaved;
    RunReceiving(record, [&](CDlgReceiving& dlg) {
        EXPECT_TRUE(WaitFor([&] { return dlg.GetFilesSaved() >= 2; }));
        KeepScreenshot(dlg.m_hWnd, "time_lapse_saving.bmp");
        EXPECT_TRUE(WaitFor([&] { return dlg.IsFinished(); }));
        saved = receiving_test::RowText(dlg, 12412);
        lastSaved = receiving_test::RowText(dlg, 12411);
        EXPECT_TRUE(dlg.HasPreview()) << "the last picture is shown";
        EXPECT_EQ(0, dlg.GetFailedShots());
    });
    EXPECT_EQ("3 of 3", saved);
    EXPECT_EQ(Absolute(out / "Img0003.jpg"), lastSaved);
    const std::vector<uint8_t> delivered = Bytes(jpeg);
    for (const char* name : {"Img0001.jpg", "Img0002.jpg", "Img0003.jpg"})
        EXPECT_EQ(delivered, Bytes(out / name)) << name;
    EXPECT_FALSE(fs::exists(out / "Img0004.jpg"));
    EXPECT_TRUE(shell::IsErrorLogEmpty()) << receiving_test::Log();
    EXPECT_EQ(3u, shell::GetImagesSaved());
    // The camera's pictures were removed once received.
    EXPECT_TRUE(TestApp().GetKavoSource(false)->GetChildren().empty());
    EXPECT_EQ(nullptr, TestApp().GetBatchRecord());
    Finish();
}

// A time lapse of JPEG shots with output type XQV writes each shot as an
// 8-bit XQV holding the shot's pixels, which loads again as the camera's.
TEST_F(CameraRunTest, ATimeLapseWithOutputTypeXqvWritesAJpegShotAsAnXqvThatLoadsAgain)
{
    InstallCamera(jpeg, "jpeg");
    Start({});
    ASSERT_NE(nullptr, TestApp().GetKavoSource(false));
    shell::SetIntSetting(kSettingsMethod, 1);
    shell::SetIntSetting(kFileType, shell::kSaveRaw);
    StoreTimeLapse(1, 2, 1);
    shell::AutoSaveSettings record;
    CDlgTimedExposure::FillTimedExposureSettings(&record);
    std::string saved;
    RunReceiving(record, [&](CDlgReceiving& dlg) {
        EXPECT_TRUE(WaitFor([&] { return dlg.IsFinished(); }));
        saved = receiving_test::RowText(dlg, 12412);
        EXPECT_EQ(0, dlg.GetFailedShots()) << receiving_test::Log();
    });
    EXPECT_EQ("2 of 2", saved);
    EXPECT_TRUE(shell::IsErrorLogEmpty()) << receiving_test::Log();
    IVorlatManager* manager = MakeManager(65536);
    const Reread shot = ReadBack(manager, Absolute(jpeg));
    for (const char* name : {"Img0001.xqv", "Img0002.xqv"}) {
        SCOPED_TRACE(name);
        const std::string written = Absolute(out / name);
        const Reread back = ReadBack(manager, written);
        ASSERT_EQ(0, back.error);
        EXPECT_EQ(32, back.colorSpace);
        EXPECT_TRUE(shot.pixels == back.pixels);
        CImageRecord again;
        EXPECT_EQ(0, LoadImageFile(&again, written.c_str(), true, 0));
    }
    manager->Destroy();
    Finish();
}

TEST_F(CameraRunTest, ATimeLapseWithoutSavingShowsItsShotsInTheCameraImageWindow)
{
    InstallCamera(jpeg, "jpeg");
    Start({});
    ASSERT_NE(nullptr, TestApp().GetKavoSource(false));
    StoreTimeLapse(0, 2, 1);
    shell::AutoSaveSettings record;
    CDlgTimedExposure::FillTimedExposureSettings(&record);
    ASSERT_EQ(shell::kBatchModeTimeLapse, record.leading);
    std::string saved;
    RunReceiving(record, [&](CDlgReceiving& dlg) {
        EXPECT_TRUE(WaitFor([&] { return dlg.IsFinished(); }));
        saved = receiving_test::RowText(dlg, 12412);
        EXPECT_TRUE(dlg.HasPreview());
    });
    EXPECT_EQ("2 of 2", saved);
    CCameraImageDoc* doc = CMainFrame::Get()->GetCameraImageDocument();
    ASSERT_NE(nullptr, doc);
    size_t thumbs = 0;
    for (const auto& entry : fs::directory_iterator(scratch / "thumbs"))
        thumbs += entry.is_regular_file() && entry.path().extension() == ".jpg";
    EXPECT_EQ(2u, thumbs);
    EXPECT_TRUE(fs::is_empty(out)) << "nothing goes to the batch folder";
    EXPECT_TRUE(shell::IsErrorLogEmpty()) << receiving_test::Log();
    Finish();
}

TEST_F(CameraRunTest, ACameraBatchDevelopsARawPictureWithTheCurrentSettingsIntoAJpeg)
{
    InstallCamera(raw, "raw");
    Start({});
    ASSERT_NE(nullptr, TestApp().GetKavoSource(false));
    shell::SetIntSetting(kSettingsMethod, 1);
    shell::SetIntSetting(kFileType, shell::kSaveExifJpeg);
    shell::AutoSaveSettings record;
    shell::LoadAutoSaveSettings(&record);
    ASSERT_EQ(0, record.source);
    std::string saved;
    RunReceiving(record, [&](CDlgReceiving& dlg) {
        EXPECT_EQ(&record, TestApp().GetBatchRecord());
        // The shutter pressed on the camera.
        const shell::ShotOutcome shot = TestApp().TakeCameraShot(false);
        EXPECT_TRUE(shot.camera);
        EXPECT_EQ(0, shot.result);
        EXPECT_TRUE(WaitFor([&] { return dlg.GetFilesSaved() == 1 || dlg.GetFailedShots() > 0; }));
        saved = receiving_test::RowText(dlg, 12412);
        EXPECT_EQ(0, dlg.GetFailedShots()) << receiving_test::Log();
        EXPECT_FALSE(dlg.IsFinished()) << "a camera batch waits for the next picture";
    });
    EXPECT_EQ("1", saved);
    const std::vector<uint8_t> written = Bytes(out / "Img0001.jpg");
    const std::vector<uint8_t> jpegStart = {0xFF, 0xD8};
    EXPECT_EQ(jpegStart, std::vector<uint8_t>(written.begin(), written.begin() + std::min<size_t>(2, written.size())));
    EXPECT_TRUE(shell::IsErrorLogEmpty()) << receiving_test::Log();
    // The temporary settings file went with the picture.
    for (const auto& entry : fs::directory_iterator(scratch / "temp"))
        EXPECT_NE(0u, entry.path().filename().string().rfind("Qzt", 0)) << entry.path();
    EXPECT_EQ(nullptr, TestApp().GetBatchRecord());
    Finish();
}

TEST_F(CameraRunTest, PicturesThatCannotBeWrittenAreLoggedCountedAndTheLogIsShownAtTheEnd)
{
    InstallCamera(jpeg, "jpeg");
    Start({});
    ASSERT_NE(nullptr, TestApp().GetKavoSource(false));
    const fs::path missing = scratch / "no such folder";
    shell::SetStringSetting(kDestinationPath, Absolute(missing).c_str());
    StoreTimeLapse(1, 2, 1);
    shell::AutoSaveSettings record;
    CDlgTimedExposure::FillTimedExposureSettings(&record);
    const RunEnd end = RunToTheEnd(record);
    EXPECT_EQ(2, end.failed);
    EXPECT_EQ("0 of 2", end.saved);
    EXPECT_EQ(1, end.logsShown);
    const std::string log = receiving_test::Log();
    const std::string line = "Error writing " + Absolute(missing / "Img0001.jpg") + ".";
    EXPECT_NE(std::string::npos, log.find(line)) << log;
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(0u, shell::GetImagesSaved());
    Finish();
}

// The error log's lines as its dialog lists them.
std::vector<std::string> LogDialogLines(HWND dialog)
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

// "ErrorLog.txt" that cannot be written (a folder in its place, as a program
// folder the user may not write fails the same append): a folder batch and a
// time lapse still end with the Error Log, which says the file could not be
// written, names it, and lists every failure of the run and its counts; the
// error button of the finished run shows the same, never a failed read.
TEST_F(CameraRunTest, ARunWhoseErrorLogCannotBeWrittenStillShowsItsFailuresAfterTheRun)
{
    InstallCamera(jpeg, "jpeg");
    Start({});
    ASSERT_NE(nullptr, TestApp().GetKavoSource(false));
    const std::string logPath = shell::GetErrorLogPath();
    ASSERT_FALSE(logPath.empty());
    struct RemoveFolder {
        std::string path;
        ~RemoveFolder()
        {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } logFolder{logPath};
    fs::remove_all(logPath);
    fs::create_directory(logPath);

    const fs::path in = scratch / "in";
    fs::create_directories(in);
    for (const char* name : {"a.xqv", "b.xqv"})
        fs::copy_file(raw, in / name);
    for (const char* name : {"c.xqv", "d.xqv"})
        std::ofstream(in / name, std::ios::binary) << "not an image at all";
    const fs::path missing = scratch / "no such folder";
    const struct Case {
        const char* name;
        bool timeLapse;
        bool button;  // the error button of the finished run, before the run's dialog closes
        std::string saved;
        std::vector<std::string> failures;
    } cases[] = {
        {"folder batch",
         false,
         false,
         "2 of 4",
         {"Error loading " + Absolute(in / "c.xqv") + ".", "Error loading " + Absolute(in / "d.xqv") + "."}},
        {"folder batch, error button",
         false,
         true,
         "2 of 4",
         {"Error loading " + Absolute(in / "c.xqv") + ".", "Error loading " + Absolute(in / "d.xqv") + "."}},
        {"time lapse",
         true,
         false,
         "0 of 2",
         {"Error writing " + Absolute(missing / "Img0001.jpg") + ".",
          "Error writing " + Absolute(missing / "Img0002.jpg") + "."}},
    };
    const std::string unwritten =
        "The error log could not be written to " + logPath + "; the errors of this run are listed below.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell::SetIntSetting(kNextNumber, 1);
        fs::remove_all(out);
        fs::create_directories(out);
        shell::AutoSaveSettings record;
        if (c.timeLapse) {
            shell::SetStringSetting(kDestinationPath, Absolute(missing).c_str());
            StoreTimeLapse(1, 2, 1);
            CDlgTimedExposure::FillTimedExposureSettings(&record);
        } else {
            shell::SetIntSetting(kSource, 1);
            shell::SetStringSetting(kSourcePath, Absolute(in).c_str());
            shell::LoadAutoSaveSettings(&record);
        }
        std::string saved;
        std::vector<std::string> lines;
        int logsAfter = 0;
        std::optional<ModalScript> logScript;
        RunReceiving(record, [&](CDlgReceiving& dlg) {
            ASSERT_TRUE(WaitFor([&] { return dlg.IsFinished() && !dlg.IsLoaderBusy(); }));
            saved = receiving_test::RowText(dlg, 12412);
            if (c.button) {
                ModalScript fromButton([&](CDlgErrorLog& log) {
                    lines = LogDialogLines(log.m_hWnd);
                    ClickButton(log.m_hWnd, IDOK);
                });
                ClickButton(dlg.m_hWnd, CDlgReceiving::kErrorButtonId);
                EXPECT_EQ(1, fromButton.runs);
                // Seen through the button, the log does not come again after the run.
                EXPECT_TRUE(shell::IsErrorSummaryShown());
                return;
            }
            logScript.emplace([&](CDlgErrorLog& log) {
                ++logsAfter;
                lines = LogDialogLines(log.m_hWnd);
                ClickButton(log.m_hWnd, IDOK);
            });
        });
        EXPECT_EQ(c.saved, saved);
        EXPECT_TRUE(fs::is_directory(logPath));
        if (!c.button)
            EXPECT_EQ(1, logsAfter) << "the Error Log comes after the run";
        // A failed case goes on to the next and to the program's exit.
        EXPECT_EQ(c.failures.size() + 2, lines.size()) << ::testing::PrintToString(lines);
        if (lines.size() != c.failures.size() + 2)
            continue;
        EXPECT_EQ(unwritten, lines.front());
        for (const std::string& failure : c.failures) {
            const auto listed = std::find_if(lines.begin() + 1, lines.end() - 1, [&](const std::string& line) {
                return line.size() > failure.size() && line.compare(line.size() - failure.size(), failure.size(),
                                                                    failure) == 0;
            });
            EXPECT_NE(lines.end() - 1, listed) << failure << "\n" << ::testing::PrintToString(lines);
        }
        EXPECT_EQ(shell::ErrorSummaryLine(shell::GetImagesAttempted(), shell::GetImagesSaved()), lines.back());
        if (!c.timeLapse)
            EXPECT_EQ("4 images were attempted, 2 images were saved.", lines.back());
    }
    Finish();
}

// Settings that cannot be applied to a time lapse's shots: the run's
// settings file cut after the run was set up, or current settings with no
// folder to be written to. The received-image step develops nothing with
// other settings, but the shot exists nowhere else: each is saved as the
// camera delivered it (a raw under the raw's extension, not the JPEG's the run
// asked for), logged with why and counted as saved.
TEST_F(CameraRunTest, AShotWhoseSettingsCannotBeAppliedIsKeptAsDeliveredLoggedAndCounted)
{
    InstallCamera(raw, "raw");
    Start({});
    ASSERT_NE(nullptr, TestApp().GetKavoSource(false));
    const fs::path look = scratch / "Look.set";
    CQzRecordSettings settings;
    settings.curvesOn = 1;
    ASSERT_EQ(0u, WriteImageAdjustmentFile(Absolute(look).c_str(), settings).id);
    fs::resize_file(look, fs::file_size(look) - 9);
    const std::string noTemp = Absolute(scratch / "no temp");
    const struct {
        int32_t method;
        std::string tempFolder;
        std::string why;  // the log line after the file's name
    } cases[] = {
        {2, Absolute(scratch / "temp"), ": the settings file " + Absolute(look) + " could not be read; "},
        {1, noTemp, ": the current settings could not be written to " + noTemp + "\\; "},
    };
    shell::SetStringSetting(kSettingsFile, Absolute(look).c_str());
    shell::SetIntSetting(kFileType, shell::kSaveExifJpeg);
    StoreTimeLapse(1, 2, 1);
    const std::vector<uint8_t> delivered = Bytes(raw);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        shell::SetIntSetting(kSettingsMethod, c.method);
        shell::SetStringSetting(kTempFolder, c.tempFolder.c_str());
        shell::SetIntSetting(kNextNumber, 1);
        shell::ClearErrorLog();
        fs::remove_all(out);
        fs::create_directories(out);
        shell::AutoSaveSettings record;
        CDlgTimedExposure::FillTimedExposureSettings(&record);
        const RunEnd end = RunToTheEnd(record);
        // Two shots, two files: the run ended after its two shots, not after one counted twice.
        EXPECT_EQ(0, end.failed) << receiving_test::Log();
        EXPECT_EQ("2 of 2", end.saved);
        EXPECT_TRUE(end.errorButton);
        EXPECT_EQ(1, end.logsShown);
        const std::string log = receiving_test::Log();
        for (const char* name : {"Img0001.xqv", "Img0002.xqv"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(delivered, Bytes(out / name));
            const std::string line =
                Absolute(out / name) + c.why + "the picture was saved undeveloped, as the camera delivered it.";
            EXPECT_NE(std::string::npos, log.find(line)) << log;
        }
        EXPECT_EQ(2, std::distance(fs::directory_iterator(out), fs::directory_iterator()));
        EXPECT_EQ(2u, shell::GetImagesSaved());
    }
    Finish();
}

// A camera JPEG whose coded data is damaged, in each layout the decoder
// refuses, met by a time lapse that develops its shots: the shot is never
// developed into a picture nor kept without a line. It is kept as the camera
// delivered it, counted saved, and the log names it and the damage.
TEST_F(CameraRunTest, ADamagedJpegShotIsKeptAsDeliveredAndTheLogNamesTheDamage)
{
    const fs::path picture = WriteLargeJpeg();
    const std::vector<uint8_t> intact = Bytes(picture);
    InstallCamera(picture, "jpeg");
    Start({});
    ASSERT_NE(nullptr, TestApp().GetKavoSource(false));
    shell::SetIntSetting(kSettingsMethod, 1);
    shell::SetIntSetting(kFileType, shell::kSaveExifJpeg);
    StoreTimeLapse(1, 2, 1);
    using jpeg_test::Damage;
    const struct {
        Damage damage;
        const char* what;  // in the line, between its parentheses
    } cases[] = {
        {Damage::RestartWithoutInterval, "restart markers in scan 1 where its restart interval calls for none"},
        {Damage::RestartInterval65535, "restart markers in scan 1 where its restart interval calls for none"},
        {Damage::RandomScanData, "a code in scan 1 that its Huffman table does not hold"},
        {Damage::TableRedefined, "a code in scan 1 that its Huffman table does not hold"},
        {Damage::ScanLengthIntoData, "the header of scan 1 running into its data"},
        {Damage::RandomInsideFirst, "a marker inside the data of scan 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The camera reads its picture file at each delivery.
        const std::vector<uint8_t> damaged = jpeg_test::Damaged(intact, c.damage);
        ASSERT_NE(intact, damaged);
        std::ofstream(picture, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));
        shell::SetIntSetting(kNextNumber, 1);
        shell::ClearErrorLog();
        fs::remove_all(out);
        fs::create_directories(out);
        shell::AutoSaveSettings record;
        CDlgTimedExposure::FillTimedExposureSettings(&record);
        const RunEnd end = RunToTheEnd(record);
        EXPECT_EQ(0, end.failed);
        EXPECT_EQ("2 of 2", end.saved);
        EXPECT_TRUE(end.errorButton);
        const std::string log = receiving_test::Log();
        for (const char* name : {"Img0001.jpg", "Img0002.jpg"}) {
            SCOPED_TRACE(name);
            const std::string line = Absolute(out / name) + ": the picture's JPEG data is damaged (" + c.what +
                                     "); it was saved undeveloped, as the camera delivered it.";
            EXPECT_NE(std::string::npos, log.find(line)) << log;
            EXPECT_EQ(damaged, Bytes(out / name));
        }
        EXPECT_EQ(2, std::count(log.begin(), log.end(), '\n')) << log;
        EXPECT_EQ((std::vector<std::string>{"Img0001.jpg", "Img0002.jpg"}), Names(out));
    }
    Finish();
}

// A full disk during a time lapse whose shots are written as the camera
// delivered them: settings method 0, and method 2 with a cut settings file.
// The disk has room for the first shot and part of the second, whose write
// the disk cuts short (Wine answers it with success and fewer bytes): the
// run stops at once and says the disk is full, no part of the shot stays,
// and nothing else in the folder is touched.
TEST_F(CameraRunTest, AFullDiskStopsATimeLapseOfDeliveredShotsAndLeavesNoPartOfTheShot)
{
    const fs::path large = WriteLargeJpeg();
    const uint64_t size = fs::file_size(large);
    InstallCamera(large, "jpeg");
    Start({});
    ASSERT_NE(nullptr, TestApp().GetKavoSource(false));
    const fs::path look = UseCutSettingsFile();
    StoreTimeLapse(1, 4, 1);
    const std::vector<uint8_t> delivered = Bytes(large);
    const struct {
        int32_t method;
        std::vector<std::string> lines;  // in the log, in this order
    } cases[] = {
        {0, {"Disk full error -- image not saved."}},
        {2,
         {"Img0001.jpg: the settings file " + Absolute(look) + " could not be read; the picture was saved undeveloped",
          "Img0002.jpg: the settings file " + Absolute(look) + " could not be read; the image was not saved.",
          "Disk full error -- image not saved."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        out = OnTheSmallDisk("out");
        shell::SetStringSetting(kDestinationPath, Absolute(out).c_str());
        std::ofstream(out / "Other.jpg") << "the photographer's";
        shell::SetIntSetting(kSettingsMethod, c.method);
        shell::SetIntSetting(kNextNumber, 1);
        shell::ClearErrorLog();
        LeaveRoom(Pages(size) + Pages(size / 2));
        shell::AutoSaveSettings record;
        CDlgTimedExposure::FillTimedExposureSettings(&record);
        const RunEnd end = RunToTheEnd(record);
        EXPECT_EQ("2 of 4", end.attempted);
        EXPECT_EQ("1 of 4", end.saved);
        const std::string log = receiving_test::Log();
        size_t at = 0;
        for (const std::string& line : c.lines) {
            at = log.find(line, at);
            EXPECT_NE(std::string::npos, at) << line << "\n" << log;
        }
        EXPECT_EQ(std::string::npos, log.find("Error writing")) << log;
        EXPECT_EQ(delivered, Bytes(out / "Img0001.jpg"));
        EXPECT_EQ((std::vector<std::string>{"Img0001.jpg", "Other.jpg"}), Names(out));
        const std::vector<uint8_t> other = Bytes(out / "Other.jpg");
        EXPECT_EQ("the photographer's", std::string(other.begin(), other.end()));
        EmptySmallDisk();
    }
    Finish();
}

// A shot whose develop meets a full disk ("Apply current settings" into a
// 16-bit TIFF): before the run stops, the raw is written as the camera
// delivered it when that fits, and the log says so; else the log says the
// shot was not saved. No part of the develop stays.
TEST_F(CameraRunTest, AShotWhoseDevelopMeetsAFullDiskIsKeptAsDeliveredWhenThatFitsAndTheRunStops)
{
    InstallCamera(flatRaw, "raw");
    Start({});
    ASSERT_NE(nullptr, TestApp().GetKavoSource(false));
    const uint64_t size = fs::file_size(flatRaw);
    // The develop's 16-bit pixels alone take more than the room left for the raw.
    ASSERT_LT(Pages(size) + kDiskPage, 2000u * 1312u * 6u);
    shell::SetIntSetting(kSettingsMethod, 1);
    shell::SetIntSetting(kFileType, shell::kSaveTiffRgb);
    shell::SetIntSetting(kBitDepth, 1);
    StoreTimeLapse(1, 2, 1);
    const std::vector<uint8_t> delivered = Bytes(flatRaw);
    const struct {
        uint64_t room;
        std::string saved;
        std::vector<std::string> names;
        std::string line;
    } cases[] = {
        {Pages(size) + kDiskPage, "1 of 2", {"Img0001.xqv", "Other.jpg"}, "Img0001.xqv: the developed picture did not fit on the disk; it was saved undeveloped, as the camera delivered it, and the run was stopped."},
        {kDiskPage, "0 of 2", {"Other.jpg"}, "Disk full error -- image not saved."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        out = OnTheSmallDisk("out");
        shell::SetStringSetting(kDestinationPath, Absolute(out).c_str());
        std::ofstream(out / "Other.jpg") << "the photographer's";
        shell::SetIntSetting(kNextNumber, 1);
        shell::ClearErrorLog();
        LeaveRoom(c.room);
        shell::AutoSaveSettings record;
        CDlgTimedExposure::FillTimedExposureSettings(&record);
        const RunEnd end = RunToTheEnd(record);
        EXPECT_EQ("1 of 2", end.attempted);
        EXPECT_EQ(c.saved, end.saved);
        EXPECT_TRUE(end.errorButton);
        const std::string log = receiving_test::Log();
        EXPECT_NE(std::string::npos, log.find(c.line)) << log;
        // One line: the kept shot's says that the run stopped.
        EXPECT_EQ(1, std::count(log.begin(), log.end(), '\n')) << log;
        EXPECT_EQ(c.names, Names(out));
        if (c.names.size() == 2)
            EXPECT_EQ(delivered, Bytes(out / "Img0001.xqv"));
        EmptySmallDisk();
    }
    Finish();
}

// "Apply current settings" with the temporary folder on a full disk: the run
// writes the current settings without a box of its own (a box would hold
// the run's timer, and the next shots would stack theirs on it); the shot is
// kept as delivered and the run stops with one line in the log.
TEST_F(CameraRunTest, CurrentSettingsThatMeetAFullDiskStopTheRunWithOneLineAndNoBox)
{
    InstallCamera(raw, "raw");
    Start({});
    ASSERT_NE(nullptr, TestApp().GetKavoSource(false));
    const fs::path temp = OnTheSmallDisk("temp");
    shell::SetStringSetting(kTempFolder, Absolute(temp).c_str());
    shell::SetIntSetting(kSettingsMethod, 1);
    shell::SetIntSetting(kFileType, shell::kSaveExifJpeg);
    StoreTimeLapse(1, 3, 1);
    LeaveRoom(0);
    shell::AutoSaveSettings record;
    CDlgTimedExposure::FillTimedExposureSettings(&record);
    // Any box fails the test (the fixture's box seam).
    const RunEnd end = RunToTheEnd(record);
    EXPECT_EQ("1 of 3", end.attempted);
    EXPECT_EQ("1 of 3", end.saved);
    EXPECT_EQ(1, end.logsShown);
    const std::string log = receiving_test::Log();
    std::string folder = Absolute(temp);
    const std::string line = Absolute(out / "Img0001.xqv") + ": the current settings could not be written to " +
                             folder + "\\, whose disk is full; the picture was saved undeveloped, as the camera " +
                             "delivered it, and the run was stopped.";
    EXPECT_NE(std::string::npos, log.find(line)) << log;
    EXPECT_EQ(1, std::count(log.begin(), log.end(), '\n')) << log;
    EXPECT_EQ(Bytes(raw), Bytes(out / "Img0001.xqv"));
    EXPECT_EQ(std::vector<std::string>{"Img0001.xqv"}, Names(out));
    // The temporary settings file went.
    for (const auto& entry : fs::directory_iterator(temp))
        ADD_FAILURE() << entry.path();
    EmptySmallDisk();
    Finish();
}

// A time lapse whose shots are kept as the camera delivered them (a cut
// settings file) until one no longer fits: whichever shot that is, the first,
// one in the middle or the last, the log says that it was lost and that the
// disk is full, and the run stops there with that one shot failed. The last
// shot's failure ended the run before its stop came, and the stop said nothing.
TEST_F(CameraRunTest, AShotLostToAFullDiskSaysSoAndStopsTheRunWhicheverShotItIs)
{
    // Three and a half shots fit on the small disk.
    const fs::path large = WriteLargeJpeg(360, 270);
    const uint64_t size = fs::file_size(large);
    InstallCamera(large, "jpeg");
    Start({});
    ASSERT_NE(nullptr, TestApp().GetKavoSource(false));
    const fs::path look = UseCutSettingsFile();
    shell::SetIntSetting(kSettingsMethod, 2);
    const std::vector<uint8_t> delivered = Bytes(large);
    const struct {
        int shots;
        int kept;  // shots that fit before the one that is lost
        uint64_t room;
    } cases[] = {
        {2, 0, 0},                                   // no room: the first shot
        {2, 1, Pages(size) + Pages(size / 2)},       // the last of two
        {4, 1, Pages(size) + Pages(size / 2)},       // one in the middle
        {4, 3, 3 * Pages(size) + Pages(size / 2)},   // the last, after three kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("shots " + std::to_string(c.shots) + ", kept " + std::to_string(c.kept));
        out = OnTheSmallDisk("out");
        shell::SetStringSetting(kDestinationPath, Absolute(out).c_str());
        shell::SetIntSetting(kNextNumber, 1);
        StoreTimeLapse(1, c.shots, 1);
        shell::ClearErrorLog();
        LeaveRoom(c.room);
        shell::AutoSaveSettings record;
        CDlgTimedExposure::FillTimedExposureSettings(&record);
        const RunEnd end = RunToTheEnd(record);
        const std::string of = " of " + std::to_string(c.shots);
        EXPECT_EQ(std::to_string(c.kept + 1) + of, end.attempted) << "the run stops at the lost shot";
        EXPECT_EQ(std::to_string(c.kept) + of, end.saved);
        EXPECT_EQ(1, end.failed) << "the lost shot, once";
        EXPECT_TRUE(end.errorButton);
        EXPECT_EQ(1, end.logsShown);

        std::vector<std::string> names;
        std::vector<std::string> lines;
        const std::string why = ": the settings file " + Absolute(look) + " could not be read; ";
        for (int shot = 1; shot <= c.kept + 1; ++shot) {
            char name[16];
            std::snprintf(name, sizeof name, "Img%04d.jpg", shot);
            if (shot <= c.kept) {
                names.push_back(name);
                lines.push_back(Absolute(out / name) + why + "the picture was saved undeveloped");
            } else {
                lines.push_back(Absolute(out / name) + why + "the image was not saved.");
            }
        }
        lines.push_back("Disk full error -- image not saved.");
        const std::string log = receiving_test::Log();
        size_t at = 0;
        for (const std::string& line : lines) {
            at = log.find(line, at);
            EXPECT_NE(std::string::npos, at) << line << "\n" << log;
        }
        EXPECT_EQ(static_cast<ptrdiff_t>(lines.size()), std::count(log.begin(), log.end(), '\n')) << log;
        EXPECT_EQ(names, Names(out));
        for (const std::string& name : names)
            EXPECT_EQ(delivered, Bytes(out / name)) << name;
        EmptySmallDisk();
    }
    Finish();
}

// A folder batch that applies the current settings writes them first into
// the temporary folder; on a full disk there its one line says that the disk
// is full, and no image is processed.
TEST_F(CameraRunTest, AFolderBatchWhoseCurrentSettingsMeetAFullTemporaryDiskSaysTheDiskIsFull)
{
    InstallCamera(raw, "raw");
    Start({});
    const fs::path in = scratch / "in";
    fs::create_directories(in);
    fs::copy_file(raw, in / "camera.xqv");
    const fs::path temp = OnTheSmallDisk("temp");
    shell::SetStringSetting(kTempFolder, Absolute(temp).c_str());
    shell::SetIntSetting(kSource, 1);
    shell::SetStringSetting(kSourcePath, Absolute(in).c_str());
    shell::SetIntSetting(kSettingsMethod, 1);
    shell::SetIntSetting(kFileType, shell::kSaveExifJpeg);
    LeaveRoom(0);
    shell::AutoSaveSettings record;
    shell::LoadAutoSaveSettings(&record);
    ASSERT_EQ(1, record.source);
    // Any box fails the test (the fixture's box seam).
    const RunEnd end = RunToTheEnd(record);
    EXPECT_EQ("0 of 1", end.saved);
    EXPECT_TRUE(end.errorButton);
    EXPECT_EQ(1, end.logsShown);
    const std::string log = receiving_test::Log();
    const std::string start = "The current settings could not be written to " + Absolute(temp) + "\\Qzt";
    const std::string rest = ", whose disk is full; no image was processed.";
    EXPECT_NE(std::string::npos, log.find(start)) << log;
    EXPECT_NE(std::string::npos, log.find(rest)) << log;
    EXPECT_EQ(1, std::count(log.begin(), log.end(), '\n')) << log;
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_TRUE(fs::exists(in / "camera.xqv"));
    // The temporary settings file went with the run.
    for (const auto& entry : fs::directory_iterator(temp))
        ADD_FAILURE() << entry.path();
    EmptySmallDisk();
    Finish();
}

}  // namespace
