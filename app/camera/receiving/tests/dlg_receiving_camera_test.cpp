// The receiving dialog's camera runs under Wine: time lapses that take
// their shots on the countdown timer and end on a counted outcome, the
// failures of a shot, and a camera batch told of its pictures by message.
// The camera is a host that answers each shot as the test says.
#include "app/camera/receiving/dlg_receiving.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/core/procset/palette_settings_file.h"
#include "app/shell/batch/batch_run_rules.h"
#include "app/shell/errorlog/error_log.h"
#include "app/camera/receiving/receiving_host.h"
#include "app/camera/receiving/tests/receiving_test_util.h"
#include "testing/gui_test.h"

namespace fs = std::filesystem;

namespace {

using receiving_test::Log;
using receiving_test::RowText;
using receiving_test::TextOf;

// The ids of the dialog's row labels, as receiving_ids gives them; RowText reads the value shown
// on the row of that label.
constexpr UINT kLabelNextShot = 12413;
constexpr UINT kLabelShots = 12414;
constexpr UINT kLabelSaved = 12411;
constexpr UINT kLabelFilesSaved = 12412;

// Host for the camera tests. It keeps what the dialog registers and answers each shot from a queue
// that the test fills; the worker and catalogue calls do nothing.
class CameraHost : public shell::IReceivingHost {
public:
    // Kept so that a test can check which record and dialog a run registered, and that both are
    // null again once the run ends.
    void SetBatchRegistration(shell::AutoSaveSettings* record, CWnd* notify) override
    {
        registered = record;
        notified = notify;
    }
    // Any write of the current adjustments fails with kMsgCannotCreateFile.
    uint32_t WriteCurrentAdjustments(const char*) override { return kMsgCannotCreateFile; }
    void BeginWorkerBusy() override {}
    void EndWorkerBusy() override {}
    int32_t AddToCatalogue(const std::vector<std::string>&, std::string&) override { return 0; }
    void* GetRunProgressWindow() override { return nullptr; }
    shell::ShotOutcome TakeCameraShot(bool autofocus) override
    {
        // One entry per shot asked for, so its size is the count of shots that the tests wait on.
        autofocusAsked.push_back(autofocus);
        // Read as the shot is asked for: a later tick of a loaded machine may
        // already count towards the next one.
        if (dialog)
            countdownAtShot.push_back(RowText(*dialog, kLabelNextShot));
        // With the queue empty, every shot succeeds: a camera was there and the result is 0.
        if (outcomes.empty()) {
            shell::ShotOutcome taken;
            taken.camera = true;
            return taken;
        }
        // Outcomes are used first in, first out: the first shot gets the first queued outcome.
        const shell::ShotOutcome next = outcomes.front();
        outcomes.pop_front();
        return next;
    }

    shell::AutoSaveSettings* registered = nullptr;
    CWnd* notified = nullptr;
    std::deque<shell::ShotOutcome> outcomes;  // then every shot succeeds
    std::vector<bool> autofocusAsked;
    // Set by a script while the dialog is open and cleared before it closes, so TakeCameraShot
    // reads the countdown only from a live window.
    CDlgReceiving* dialog = nullptr;
    std::vector<std::string> countdownAtShot;
};

// messageId stays 0, so a failed shot's message is the plain "not able" text; triedAnyway marks an
// autofocus that failed before the picture was still asked for.
shell::ShotOutcome Shot(bool camera, int32_t result, bool triedAnyway = false)
{
    shell::ShotOutcome shot;
    shot.camera = camera;
    shot.result = result;
    shot.autofocusFailedShotTried = triedAnyway;
    return shot;
}

class ReceivingCameraTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (HasFatalFailure()) return;  // no window can be made (GuiTest::SetUp)
        // Each test starts from an empty scratch folder, and its error log is written there so
        // that Log() reads only this test's lines.
        root = fs::absolute(TESS_SCRATCH_DIR) / "receiving_camera";
        fs::remove_all(root);
        fs::create_directories(root);
        shell::SetErrorLogPath((root / "ErrorLog.txt").string());
        shell::SetErrorLogging(true);
        // Installed before any dialog is made; the run is a camera time lapse of 3 shots, 1 second
        // apart, each with autofocus.
        shell::SetReceivingHost(&host);
        run.leading = shell::kBatchModeTimeLapse;
        run.source = 0;
        run.shotCount = 3;
        run.interval = 1;
        run.autofocus = 1;
    }
    void TearDown() override
    {
        // The host is a member that dies with the fixture, so the global pointer is cleared first.
        shell::SetReceivingHost(nullptr);
        shell::SetErrorLogPath("");
        GuiTest::TearDown();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    static bool WaitFor(const std::function<bool()>& done, int seconds = 20)
    {
        return receiving_test::PumpUntil(done, seconds);
    }
    static bool ErrorButtonShown(CDlgReceiving& dlg)
    {
        return ::IsWindowVisible(::GetDlgItem(dlg.m_hWnd, CDlgReceiving::kErrorButtonId)) != 0;
    }
    // Runs the dialog over `run`; the script sees it running. A script that
    // leaves it open has it closed with the stop button (twice when the
    // first press only stopped the run).
    INT_PTR RunDialog(const std::function<void(CDlgReceiving&)>& script)
    {
        // The dialog lives on this stack frame; ModalScript runs the script while its modal loop
        // is running.
        CDlgReceiving dialog(&run, nullptr);
        ModalScript modal([&](CDlgReceiving& dlg) {
            script(dlg);
            // The first OK press on a running run only stops it, and the second closes it;
            // IsInModalLoop keeps a dialog that is already closed from being clicked.
            for (int i = 0; i < 2 && dlg.IsInModalLoop(); ++i)
                ClickButton(dlg.m_hWnd, IDOK);
        });
        return dialog.DoModal();
    }
    void Screenshot(CDlgReceiving& dlg, const char* name)
    {
        // Kept outside root, so TearDown does not remove the screenshots.
        const fs::path folder = fs::path(TESS_SCRATCH_DIR) / "receiving_shots";
        fs::create_directories(folder);
        clx::test::CaptureWindow(dlg.m_hWnd, true).SaveBmp((folder / name).string());
    }

    CameraHost host;
    shell::AutoSaveSettings run;
    fs::path root;
};

// Trace: shot 1 is taken at once and its picture arrives; the timer takes shot 2, whose picture
// fails; the timer takes shot 3, whose picture arrives. That gives 3 of 3 shots, 2 of 3 saved and
// 1 failed, and the run ends only on the last picture.
TEST_F(ReceivingCameraTest, AThreeShotTimeLapseEndsOnceEveryShotFailedOrGaveAPicture)
{
    struct Seen {
        std::string shotsAfterOne, shotsAtEnd, savedAtEnd, finished, countdown;
        bool timerAfterLast = true;
        int32_t failed = -1;
        int32_t saved = -1;
    } seen;
    EXPECT_EQ(IDOK, RunDialog([&](CDlgReceiving& dlg) {
                  host.dialog = &dlg;
                  EXPECT_EQ("Time Lapse Photography", TextOf(dlg.m_hWnd));
                  EXPECT_EQ("Stop Shooting", TextOf(::GetDlgItem(dlg.m_hWnd, IDOK)));
                  EXPECT_EQ(host.notified, &dlg) << "the pictures' dialog";
                  // A time lapse that does not save shows its pictures in the camera image window,
                  // so only the dialog is registered and no record.
                  EXPECT_EQ(host.registered, nullptr) << "shown in the camera image window, not saved here";
                  // The first shot is taken at once.
                  seen.shotsAfterOne = RowText(dlg, kLabelShots);
                  EXPECT_EQ(1u, host.autofocusAsked.size());
                  // lParam 1 means the picture came and is counted saved; lParam 0 means it could
                  // not be taken and is counted failed.
                  dlg.SendMessage(WM_BATCH_IMAGE_RECEIVED, 0, 1);
                  // The countdown reaches 0 and the timer takes the next shots.
                  EXPECT_TRUE(WaitFor([&] { return host.autofocusAsked.size() == 2; }));
                  // With an interval of 1 second, the countdown reads 00:00:00 when the second
                  // shot is asked for.
                  seen.countdown = host.countdownAtShot.empty() ? "" : host.countdownAtShot.front();  // the second shot
                  // The camera image window could not take this one: a failed shot.
                  dlg.SendMessage(WM_BATCH_IMAGE_RECEIVED, 0, 0);
                  EXPECT_FALSE(dlg.IsFinished());
                  EXPECT_TRUE(WaitFor([&] { return host.autofocusAsked.size() == 3; }));
                  seen.timerAfterLast = dlg.IsShotTimerRunning();
                  Screenshot(dlg, "time_lapse_running.bmp");
                  EXPECT_FALSE(dlg.IsFinished()) << "the last picture has not come yet";
                  dlg.SendMessage(WM_BATCH_IMAGE_RECEIVED, 0, 1);
                  seen.shotsAtEnd = RowText(dlg, kLabelShots);
                  seen.savedAtEnd = RowText(dlg, kLabelFilesSaved);
                  seen.finished = TextOf(::GetDlgItem(dlg.m_hWnd, IDOK));
                  seen.failed = dlg.GetFailedShots();
                  seen.saved = dlg.GetFilesSaved();
                  // No fourth shot, however long the dialog stays.
                  WaitFor([] { return false; }, 2);
                  EXPECT_EQ(3u, host.autofocusAsked.size());
                  host.dialog = nullptr;
              }));
    EXPECT_EQ("1 of 3", seen.shotsAfterOne);
    EXPECT_EQ("00:00:00", seen.countdown);
    EXPECT_FALSE(seen.timerAfterLast) << "the timer stops with the last shot attempted";
    EXPECT_EQ("3 of 3", seen.shotsAtEnd);
    EXPECT_EQ("2 of 3", seen.savedAtEnd);
    EXPECT_EQ("Shooting Complete", seen.finished);
    EXPECT_EQ(1, seen.failed);
    EXPECT_EQ(2, seen.saved);
    EXPECT_EQ(host.notified, nullptr) << "the registration goes when the run ends";
    EXPECT_EQ(std::vector<bool>({true, true, true}), host.autofocusAsked);
}

// shotCount 0 runs without end. 3725 s is 3600 + 2·60 + 5, so the countdown reads 01:02:05, or
// 01:02:04 if one tick has passed.
TEST_F(ReceivingCameraTest, TheCountdownShowsTheTimeLeftAndAnEndlessRunGoesOnUntilStopped)
{
    run.shotCount = 0;
    run.interval = 3725;  // 1 h 2 min 5 s
    run.autofocus = 0;
    std::string countdown;
    EXPECT_EQ(IDOK, RunDialog([&](CDlgReceiving& dlg) {
                  // With no count, the shots row shows the bare number and no "of".
                  EXPECT_EQ("1", RowText(dlg, kLabelShots)) << "no count to show against";
                  EXPECT_TRUE(WaitFor([&] { return !RowText(dlg, kLabelNextShot).empty(); }));
                  countdown = RowText(dlg, kLabelNextShot);
                  for (int i = 0; i < 3; ++i)
                      dlg.SendMessage(WM_BATCH_IMAGE_RECEIVED, 0, 1);
                  EXPECT_FALSE(dlg.IsFinished()) << "without a count only the stop button ends it";
                  EXPECT_TRUE(dlg.IsShotTimerRunning());
                  EXPECT_EQ("3", RowText(dlg, kLabelFilesSaved));
              }));
    EXPECT_TRUE(countdown == "01:02:05" || countdown == "01:02:04") << countdown;
    // Only the first shot is taken, at once, because the next is an hour away; autofocus is off.
    EXPECT_EQ(std::vector<bool>({false}), host.autofocusAsked);
    EXPECT_EQ(host.notified, nullptr);
}

// If the first shot fails, the dialog shows a box and ends with IDCANCEL. The box text is the same
// in every case, but the logged line tells the cause apart: no camera, a camera code, or -232 for
// an autofocus failure.
TEST_F(ReceivingCameraTest, AFirstShotThatFailsEndsTheDialogWithItsMessage)
{
    struct Case {
        const char* what;
        shell::ShotOutcome outcome;
        const char* message;
        const char* logged;
    } cases[] = {
        {"no camera", Shot(false, 0), "The camera was not able to take a picture.", "Camera error -- shot not taken."},
        {"card full", Shot(true, 131), "The camera was not able to take a picture.", "The camera was not able"},
        {"autofocus", Shot(true, -232), "The camera was not able to take a picture.",
         "Autofocus error -- shot not taken."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.outcomes = {c.outcome};
        host.autofocusAsked.clear();
        // Answers the one expected box with OK, so DoModal can return.
        MessageBoxScript boxes{{c.message, IDOK}};
        // The dialog ends before its loop is ever idle: a loop that idles
        // fails the test and is ended by the test library.
        CDlgReceiving dialog(&run, nullptr);
        EXPECT_EQ(IDCANCEL, dialog.DoModal());
        EXPECT_EQ(1u, host.autofocusAsked.size());
        EXPECT_NE(std::string::npos, Log().find(c.logged)) << Log();
        EXPECT_EQ(host.notified, nullptr);
    }
}

// The first shot succeeds and the second fails. A failed shot is logged and counted, the error
// button shows, and with 2 shots each accounted for the run is finished. An autofocus failure
// whose picture was still taken is logged only as a warning and not counted, so its picture must
// arrive before the run ends.
TEST_F(ReceivingCameraTest, ALaterShotThatFailsIsLoggedAndCountedAndTheRunGoesOn)
{
    struct Case {
        const char* what;
        shell::ShotOutcome outcome;
        const char* logged;
        int32_t failed;
    } cases[] = {
        {"camera gone", Shot(false, 0), "Camera error -- shot not taken.", 1},
        {"autofocus failed", Shot(true, -232), "Autofocus error -- shot not taken.", 1},
        {"camera refused", Shot(true, 148), "The camera was not able to take a picture.", 1},
        {"focus failed, shot taken", Shot(true, 0, true), "The autofocus failed, but the shot will be attempted.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case, so that the search finds this case's line and not an earlier one.
        shell::ClearErrorLog();
        host.outcomes = {Shot(true, 0), c.outcome};
        host.autofocusAsked.clear();
        run.shotCount = 2;
        int32_t failed = -1;
        bool errorButton = false;
        bool finished = false;
        EXPECT_EQ(IDOK, RunDialog([&](CDlgReceiving& dlg) {
                      dlg.SendMessage(WM_BATCH_IMAGE_RECEIVED, 0, 1);
                      EXPECT_TRUE(WaitFor([&] { return host.autofocusAsked.size() == 2; }));
                      // Lets the dialog handle the second shot's outcome before its counts are
                      // read.
                      PumpUntilIdle();
                      failed = dlg.GetFailedShots();
                      errorButton = ErrorButtonShown(dlg);
                      if (c.failed == 0)
                          dlg.SendMessage(WM_BATCH_IMAGE_RECEIVED, 0, 1);
                      finished = dlg.IsFinished();
                  }));
        EXPECT_EQ(c.failed, failed);
        EXPECT_TRUE(errorButton);
        EXPECT_TRUE(finished) << "two shots, each failed or saved";
        EXPECT_NE(std::string::npos, Log().find(c.logged)) << Log();
    }
}

// A camera batch registers the run record for the received-image step. It shows each saved path
// and failed shot reported by message, and it waits for pictures until it is stopped. A stop
// carrying receiving_ids::kDiskFull (9987) ends it with the disk-full line logged.
TEST_F(ReceivingCameraTest, ACameraBatchShowsWhatTheReceivedImageStepReportsAndStopsWhenTheDiskIsFull)
{
    run.leading = shell::kBatchModeBatch;
    run.source = 0;
    run.settingsMethod = 0;
    const std::string first = (root / "Img0001.jpg").string();
    struct Seen {
        std::string caption, source, lastSaved, filesSaved, finished;
        bool errorButton = false;
        bool finishedAfterStop = false;
        CWnd* notified = nullptr;
        shell::AutoSaveSettings* registered = nullptr;
    } seen;
    EXPECT_EQ(IDOK, RunDialog([&](CDlgReceiving& dlg) {
                  seen.caption = TextOf(dlg.m_hWnd);
                  seen.source = RowText(dlg, 12408);
                  seen.notified = host.notified;
                  seen.registered = host.registered;
                  EXPECT_EQ(static_cast<CWnd*>(&dlg), run.dialog);
                  // SendMessage handles the message before it returns, so the path's buffer is
                  // still alive while the dialog reads it.
                  dlg.SendMessage(WM_BATCH_FILE_SAVED, reinterpret_cast<WPARAM>(first.c_str()), 0);
                  dlg.SendMessage(WM_BATCH_IMAGE_RECEIVED, 0, 1);
                  // Posted, then pumped: this is the order in which a failed shot and the stop
                  // arrive from outside.
                  dlg.PostMessage(WM_BATCH_SHOT_FAILED);
                  PumpUntilIdle();
                  seen.lastSaved = RowText(dlg, kLabelSaved);
                  seen.errorButton = ErrorButtonShown(dlg);
                  EXPECT_FALSE(dlg.IsFinished()) << "a camera batch waits for pictures until stopped";
                  dlg.PostMessage(WM_BATCH_STOP, 9987);
                  PumpUntilIdle();
                  seen.finishedAfterStop = dlg.IsFinished();
                  seen.filesSaved = RowText(dlg, kLabelFilesSaved);
                  seen.finished = TextOf(::GetDlgItem(dlg.m_hWnd, IDOK));
              }));
    EXPECT_EQ("Batch", seen.caption);
    EXPECT_EQ("Camera", seen.source);
    EXPECT_NE(nullptr, seen.notified);
    EXPECT_EQ(&run, seen.registered) << "the received-image step works from this record";
    EXPECT_EQ(first, seen.lastSaved);
    EXPECT_EQ("1", seen.filesSaved);
    EXPECT_TRUE(seen.errorButton);
    EXPECT_TRUE(seen.finishedAfterStop);
    EXPECT_EQ("Batch Complete", seen.finished);
    EXPECT_NE(std::string::npos, Log().find("Disk full error -- image not saved.")) << Log();
    EXPECT_EQ(nullptr, host.registered);
    EXPECT_EQ(nullptr, run.dialog);
    // Only the one received image counts as attempted.
    EXPECT_EQ(1u, shell::GetImagesAttempted());
    EXPECT_TRUE(host.autofocusAsked.empty()) << "a batch takes no shots";
}

}  // namespace
