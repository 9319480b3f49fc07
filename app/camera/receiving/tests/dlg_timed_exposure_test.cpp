// The timed exposure dialog under Wine: its controls' rules, what OK
// stores, the free-space and shutter-speed tests that keep it open, and the
// run record made from the stored choices. The camera is a host that
// reports the facts the test gives it.
#include "app/camera/receiving/dlg_timed_exposure.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/procset/palette_settings_file.h"
#include "app/shell/batch/batch_run_rules.h"
#include "app/shell/dialogs/disk_free_space.h"
#include "app/camera/receiving/receiving_host.h"
#include "app/camera/receiving/tests/receiving_test_util.h"
#include "app/shell/settings/settings.h"
#include "testing/gui_test.h"

namespace fs = std::filesystem;

namespace {

using receiving_test::TextOf;

using D = CDlgTimedExposure;

// Ids of the settings the dialog reads when it opens and writes on OK; the tests set them with
// Store before a run and read them back with Stored afterwards.
constexpr shell::SettingId kContinuous = 1201;
constexpr shell::SettingId kShots = 1202;
constexpr shell::SettingId kHours = 1203;
constexpr shell::SettingId kMinutes = 1204;
constexpr shell::SettingId kSeconds = 1205;
constexpr shell::SettingId kAutofocus = 1206;
constexpr shell::SettingId kAutoSave = 1207;
// SetUp points this setting at the scratch folder, so the free-space test measures the volume that
// folder is on.
constexpr shell::SettingId kThumbnailFolder = 1046;

int32_t Stored(shell::SettingId id)
{
    // Starts at -1 so that a setting GetIntSetting does not fill comes back as -1 instead of an
    // unset value.
    int32_t value = -1;
    shell::GetIntSetting(id, &value);
    return value;
}

// Receiving host whose only changing answer is GetCameraFacts, which returns the public facts
// field; every other call does nothing or returns a fixed value.
class FactsHost : public shell::IReceivingHost {
public:
    void SetBatchRegistration(shell::AutoSaveSettings*, CWnd*) override {}
    uint32_t WriteCurrentAdjustments(const char*) override { return kMsgCannotCreateFile; }
    void BeginWorkerBusy() override {}
    void EndWorkerBusy() override {}
    int32_t AddToCatalogue(const std::vector<std::string>&, std::string&) override { return 0; }
    void* GetRunProgressWindow() override { return nullptr; }
    // Returns a copy of facts as it is at the call, so a test can change facts between dialog
    // runs.
    shell::CameraFacts GetCameraFacts() override { return facts; }

    shell::CameraFacts facts;
};

class TimedExposureTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (HasFatalFailure()) return;  // no window can be made (GuiTest::SetUp)
        // Each test starts from an empty folder, because the previous contents are removed before
        // the folder is created again.
        root = fs::absolute(TESS_SCRATCH_DIR) / "timed_exposure";
        fs::remove_all(root);
        fs::create_directories(root);
        shell::SetStringSetting(kThumbnailFolder, root.string().c_str());
        // Defaults: no auto-save, autofocus on, not continuous, 5 shots and a delay of 0:00:10.
        // The "1/250" shutter below is shorter than that delay, so a plain OK raises no shutter
        // question.
        Store(0, 1, 0, 5, 0, 0, 10);
        host.facts.camera = true;
        host.facts.estimate = 1000;
        host.facts.shutterSpeed = "1/250";
        shell::SetReceivingHost(&host);
    }
    void TearDown() override
    {
        // The host is a member of the fixture, so it is unregistered before the fixture is
        // destroyed.
        shell::SetReceivingHost(nullptr);
        GuiTest::TearDown();
        // The error_code overload keeps a failed removal from throwing during teardown.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // The parameter order matches the first seven fields of the run-record test's Case.
    static void Store(int autoSave, int autofocus, int continuous, int shots, int hours, int minutes, int seconds)
    {
        shell::SetIntSetting(kAutoSave, autoSave);
        shell::SetIntSetting(kAutofocus, autofocus);
        shell::SetIntSetting(kContinuous, continuous);
        shell::SetIntSetting(kShots, shots);
        shell::SetIntSetting(kHours, hours);
        shell::SetIntSetting(kMinutes, minutes);
        shell::SetIntSetting(kSeconds, seconds);
    }
    static bool Enabled(HWND dialog, UINT id) { return ::IsWindowEnabled(::GetDlgItem(dialog, static_cast<int>(id))); }
    // WM_SETTEXT on an edit control also sends EN_CHANGE to its parent, so the dialog reacts as it
    // would to typing.
    static void Type(HWND dialog, UINT id, const char* text) { ::SetDlgItemTextA(dialog, static_cast<int>(id), text); }
    // A click on a check box, as the user makes it: the box toggles, then the dialog hears.
    static void Toggle(HWND dialog, UINT id)
    {
        ::SendMessageA(::GetDlgItem(dialog, static_cast<int>(id)), BM_CLICK, 0, 0);
    }
    // Runs the dialog; the script sees it; Cancel closes it when the script left it open.
    INT_PTR RunDialog(const std::function<void(D&)>& script)
    {
        // A stack dialog with no parent; DoModal's return value is what each test compares.
        D dialog(nullptr);
        // The script runs while DoModal is running. If the script leaves the dialog open, Cancel
        // ends it so that DoModal returns.
        ModalScript modal([&](D& dlg) {
            script(dlg);
            if (dlg.IsInModalLoop())
                ClickButton(dlg.m_hWnd, IDCANCEL);
        });
        return dialog.DoModal();
    }
    // Presses OK; true when that closed the dialog.
    static bool PressOk(D& dlg)
    {
        ClickButton(dlg.m_hWnd, IDOK);
        // Pumping lets the OK handler finish, including any scripted message boxes, before the
        // modal state is checked.
        PumpUntilIdle();
        return !dlg.IsInModalLoop();
    }

    FactsHost host;
    fs::path root;
};

TEST_F(TimedExposureTest, TheControlsFollowTheStoredChoicesAndEachOther)
{
    // Stored state: auto-save on, autofocus off, continuous, 7 shots and a delay of 0:00:00.
    Store(1, 0, 1, 7, 0, 0, 0);
    EXPECT_EQ(IDCANCEL, RunDialog([&](D& dlg) {
                  HWND h = dlg.m_hWnd;
                  EXPECT_EQ("Time Lapse Photography", TextOf(h));
                  EXPECT_EQ("7", TextOf(::GetDlgItem(h, D::kShotsId)));
                  EXPECT_EQ("Next...", TextOf(::GetDlgItem(h, IDOK))) << "the batch settings come next";
                  EXPECT_FALSE(Enabled(h, D::kShotsId)) << "shooting until cancelled counts no shots";
                  EXPECT_FALSE(Enabled(h, IDOK)) << "a delay of 0:00:00";
                  // Continuous turns off, which makes the shot count editable again.
                  Toggle(h, D::kContinuousId);
                  EXPECT_TRUE(Enabled(h, D::kShotsId));
                  Toggle(h, D::kAutoSaveId);
                  EXPECT_EQ("Start", TextOf(::GetDlgItem(h, IDOK)));
                  // A single nonzero part of the delay is enough to enable OK, whether it is
                  // 0:00:01 or 2:00:00.
                  Type(h, D::kSecondsId, "1");
                  EXPECT_TRUE(Enabled(h, IDOK));
                  Type(h, D::kSecondsId, "0");
                  Type(h, D::kHoursId, "2");
                  EXPECT_TRUE(Enabled(h, IDOK));
              }));
    // Cancel stores nothing.
    EXPECT_EQ(1, Stored(kContinuous));
    // These still hold the values Store wrote, because the toggles above were never saved.
    EXPECT_EQ(1, Stored(kAutoSave));
    EXPECT_EQ(0, Stored(kHours));
}

TEST_F(TimedExposureTest, OkStoresTheChoicesAndWithoutACameraStaysOpen)
{
    // With no camera, OK first stores the choices and then reports the error, so the dialog stays
    // open while the new values are kept.
    host.facts.camera = false;
    MessageBoxScript boxes{{"Camera error -- shot not taken.", IDOK}};
    EXPECT_EQ(IDCANCEL, RunDialog([&](D& dlg) {
                  HWND h = dlg.m_hWnd;
                  Toggle(h, D::kAutofocusId);
                  Type(h, D::kShotsId, "12");
                  Type(h, D::kHoursId, "1");
                  Type(h, D::kMinutesId, "2");
                  Type(h, D::kSecondsId, "3");
                  EXPECT_FALSE(PressOk(dlg));
              }));
    // Autofocus was stored as 1 by SetUp and toggled once, giving 0.
    EXPECT_EQ(0, Stored(kAutofocus));
    EXPECT_EQ(12, Stored(kShots));
    EXPECT_EQ(1, Stored(kHours));
    EXPECT_EQ(2, Stored(kMinutes));
    EXPECT_EQ(3, Stored(kSeconds));
    EXPECT_EQ(0, Stored(kAutoSave));
}

TEST_F(TimedExposureTest, TheShotsMustFitTheThumbnailVolume)
{
    double free = 0;
    ASSERT_TRUE(shell::GetFreeDiskBytes(root.string().c_str(), &free));
    // Free space must be large enough that every share below gives a nonzero per-shot estimate.
    ASSERT_GT(free, 1e6);
    struct Case {
        const char* what;
        double shotShare;  // of the free space
        int continuous;
        const char* message;  // "" for none
        int answer;
        INT_PTR result;
    } cases[] = {
        {"not even one", 2.0, 0, "There is no more room to store images.", IDOK, IDCANCEL},
        {"exactly one", 2.0 / 3.0, 0, "There is only room to store one more shot.", IDOK, IDCANCEL},
        {"fewer than asked, declined", 1 / 3.5, 0, "There is only room to store 3 more shots.", IDNO, IDCANCEL},
        {"fewer than asked, accepted", 1 / 3.5, 0, "There is only room to store 3 more shots.", IDYES, IDOK},
        {"until cancelled counts one", 1 / 3.5, 1, "", IDOK, IDOK},
        {"all fit", 1 / 50.0, 0, "", IDOK, IDOK},
    };
    // Traced from the 5 shots asked for: a share of 2 fits 0 shots; 2/3 fits 1.5, which truncates
    // to one; 1/3.5 fits 3.5, so 3 fit, fewer than asked; 1/50 fits 50.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the continuous flag varies; a continuous run needs room for one shot, which the 3
        // that fit cover.
        Store(0, 1, c.continuous, 5, 0, 0, 10);
        // The conversion truncates, so the estimate can sit slightly below the exact share.
        host.facts.estimate = static_cast<uint64_t>(free * c.shotShare);
        // A question that starts the run skips the shutter test.
        host.facts.shutterSpeed = "30";
        // When the shots fit, the shutter test asks next.
        const MessageBoxScript::Box box =
            *c.message ? MessageBoxScript::Box{c.message, c.answer}
                       : MessageBoxScript::Box{"Warning!  The Time Lapse delay time", IDYES};
        MessageBoxScript boxes{box};
        // OK must close the dialog exactly in the cases whose result is IDOK.
        EXPECT_EQ(c.result, RunDialog([&](D& dlg) { EXPECT_EQ(c.result == IDOK, PressOk(dlg)); }));
    }
}

TEST_F(TimedExposureTest, OnlyAShutterAtLeastAsLongAsTheDelayIsAskedAbout)
{
    struct Case {
        const char* speed;
        const char* seconds;
        int answer;  // 0: no question
        INT_PTR result;
    } cases[] = {
        {"1/250", "1", 0, IDOK},
        {"Hi 0.3", "1", 0, IDOK},
        {"1", "2", 0, IDOK},
        {"30", "10", IDNO, IDCANCEL},
        {"30", "30", IDYES, IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.speed) + " against " + c.seconds);
        host.facts.shutterSpeed = c.speed;
        // Cases with no question get an empty script.
        std::unique_ptr<MessageBoxScript> boxes =
            c.answer ? std::make_unique<MessageBoxScript>(std::initializer_list<MessageBoxScript::Box>{
                           {"Warning!  The Time Lapse delay time should be longer", c.answer}})
                     : std::make_unique<MessageBoxScript>(std::initializer_list<MessageBoxScript::Box>{});
        EXPECT_EQ(c.result, RunDialog([&](D& dlg) {
                      Type(dlg.m_hWnd, D::kSecondsId, c.seconds);
                      EXPECT_EQ(c.result == IDOK, PressOk(dlg));
                  }));
    }
}

TEST_F(TimedExposureTest, TheRunRecordComesFromTheStoredChoices)
{
    struct Case {
        int autoSave, autofocus, continuous, shots, hours, minutes, seconds;
        int32_t mode, shotCount, interval, autofocusOn;
    } cases[] = {
        {0, 1, 0, 12, 1, 2, 3, shell::kBatchModeTimeLapse, 12, 3723, 1},
        {0, 0, 1, 12, 0, 0, 5, shell::kBatchModeTimeLapse, 0, 5, 0},
        {1, 1, 0, 4, 0, 14, 1, shell::kBatchModeTimeLapseSaving, 4, 841, 1},
    };
    for (const Case& c : cases) {
        Store(c.autoSave, c.autofocus, c.continuous, c.shots, c.hours, c.minutes, c.seconds);
        shell::SetIntSetting(1165, 1);  // the batch settings' source: a folder
        shell::AutoSaveSettings record;
        D::FillTimedExposureSettings(&record);
        EXPECT_EQ(c.mode, record.leading);
        EXPECT_EQ(c.shotCount, record.shotCount);
        EXPECT_EQ(c.interval, record.interval);
        EXPECT_EQ(c.autofocusOn, record.autofocus);
        // Source is checked only in the mode without saving.
        if (c.mode == shell::kBatchModeTimeLapse)
            EXPECT_EQ(0, record.source) << "the pictures come from the camera";
    }
}

}  // namespace
