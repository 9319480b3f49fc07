// The camera dialogs under Wine over the simulated camera: what each shows
// when it opens, what OK writes to the camera (read back from the camera
// and its trace), the messages for bad input and camera errors, and what
// happens without a camera. Each dialog's picture is kept in the scratch
// folder for review.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/camera/app/orla_kavo.h"
#include "app/camera/dialogs/camera_source.h"
#include "app/camera/dialogs/dlg_camera_date.h"
#include "app/camera/dialogs/dlg_camera_id.h"
#include "app/camera/dialogs/dlg_measure_wb.h"
#include "app/camera/dialogs/dlg_white_balance.h"
#include "app/camera/dialogs/tests/camera_dialogs_fixture.h"
#include "app/shell/dialogs/ui_font.h"
#include "app/shell/format/date_time.h"
#include "app/shell/settings/settings.h"
#include "testing/gui_test.h"

namespace fs = std::filesystem;
using camera_test::SimTree;
using camera_test::TraceCount;
using camera_test::TraceIndex;

namespace {

using camdlg_test::ItemText;
using camdlg_test::KeepPicture;
using camdlg_test::TextOf;
using CameraDialogsTest = camdlg_test::CameraDialogsTest;
// A reference to the fixture's current source: assigning it, as CameraIdErrors does with nullptr,
// changes the camera the dialogs find when they next look for one, and the tests read the camera
// back through it.
COrlaKavoSource*& g_source = camdlg_test::CurrentSource();

// A date in the locale's order and separator, written here so that dates
// the platform would refuse to format can be typed too. Month from 0.
std::string DateText(uint16_t year, uint16_t month, uint16_t day)
{
    // LOCALE_IDATE comes back as one digit, '0' month first, '1' day first, '2' year first; should
    // the call fail the buffer stays empty, the month-first order below is taken and, the
    // separator being empty too, the fields run together.
    char order[4] = "";
    char separator[8] = "";
    ::GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IDATE, order, sizeof order);
    ::GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDATE, separator, sizeof separator);
    // Day and month are padded to two digits, the year to four: DateText(2000, 1, 29) in a
    // day-first locale with "/" gives "29/02/2000", month 1 becoming "02".
    char dd[8], mm[8], yyyy[8];
    std::snprintf(dd, sizeof dd, "%02u", static_cast<unsigned>(day));
    std::snprintf(mm, sizeof mm, "%02u", static_cast<unsigned>(month + 1));
    std::snprintf(yyyy, sizeof yyyy, "%04u", static_cast<unsigned>(year));
    const std::string s = separator;
    if (order[0] == '1')
        return dd + s + mm + s + yyyy;
    if (order[0] == '2')
        return yyyy + s + mm + s + dd;
    return mm + s + dd + s + yyyy;
}

// Formatted through the shell's own time format so that it compares equal to what the dialog
// shows; only hour and minute vary, the rest of the value is fixed.
std::string TimeText(uint16_t hour, uint16_t minute)
{
    CQzString text;
    const shell::QzDateTime when = {2000, 0, 1, hour, minute, 0, 0};
    shell::FormatTime(text, true, &when);
    // Copied out before the CQzString goes out of scope.
    return static_cast<const char*>(text);
}

}  // namespace

// The white balance dialog is not among the cases: opened without a camera it says nothing, as
// WhiteBalanceOpenedWithoutACameraWritesNothing checks.
TEST_F(CameraDialogsTest, WithoutACameraEachDialogSaysSoAndDoesNotStayOpen)
{
    struct Case {
        const char* name;
        // Each run builds its dialog without a parent and returns what DoModal returns.
        std::function<INT_PTR()> run;
    } cases[] = {
        {"date", [] { return CDlgCameraDate(nullptr).DoModal(); }},
        {"id", [] { return CDlgCameraID(nullptr).DoModal(); }},
        {"measure", [] { return CDlgMeasureWB(nullptr).DoModal(); }},
    };
    // A dialog that stayed open would be a modal loop that no script
    // expects: the test fails and the loop is cancelled.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Scoped to the loop body, so each case expects its own not-found box and answers it with
        // OK.
        MessageBoxScript boxes{{"The camera was not found.", IDOK}};
        EXPECT_EQ(IDCANCEL, c.run());
    }
}

TEST_F(CameraDialogsTest, DateDialogShowsTheCameraClockAndSetsTheTypedOne)
{
    Camera();  // its clock: 10 December 2026, 12:00
    std::string shownDate, shownTime;
    // Runs inside the dialog's modal loop: the fields are read as opened before they are typed
    // over.
    ModalScript script([&](CDlgCameraDate& dialog) {
        shownDate = ItemText(dialog, CDlgCameraDate::kDateId);
        shownTime = ItemText(dialog, CDlgCameraDate::kTimeId);
        // Taken before the fields change, so the picture shows the camera's clock.
        KeepPicture(dialog, "camera_date");
        ::SetWindowTextA(::GetDlgItem(dialog.m_hWnd, CDlgCameraDate::kDateId), DateText(2000, 1, 29).c_str());
        ::SetWindowTextA(::GetDlgItem(dialog.m_hWnd, CDlgCameraDate::kTimeId), TimeText(23, 59).c_str());
        // The typed date is 29 February 2000, month 1 counting from 0, a leap day, so the dialog
        // takes it.
        ClickButton(dialog.m_hWnd, IDOK);
    });
    EXPECT_EQ(IDOK, CDlgCameraDate(nullptr).DoModal());
    EXPECT_EQ(DateText(2026, 11, 10), shownDate);
    EXPECT_EQ(TimeText(12, 0), shownTime);
    // Month from 0, seconds and the fraction cleared.
    EXPECT_EQ(1u, Calls({"call src1 set 0x8124 12 2000-1-29 23:59:0.0 -> 0"}));
    // Read back from the camera as well as its trace, so the value is known to be stored, not only
    // sent.
    KavoDateTime clock = {};
    ASSERT_EQ(0, g_source->GetCameraClock(&clock));
    EXPECT_EQ(2000, clock.year);
    EXPECT_EQ(29, clock.day);
}

TEST_F(CameraDialogsTest, DateDialogRefusesBadInputAndKeepsCameraErrorsOpen)
{
    // The script makes the camera refuse the date write with a CF card error, which only the last
    // step reaches.
    Camera("fail card source set 0x8124 1\n");
    // In order: 29 February 2001, not a leap year; 31 April, month 3; hour 24 typed as raw text;
    // then a valid date and time that the camera refuses.
    struct Step {
        std::string date, time;
        const char* message;
    } steps[] = {
        {DateText(2001, 1, 29), TimeText(10, 0), "The date is invalid."},
        {DateText(2001, 3, 31), TimeText(10, 0), "The date is invalid."},
        {DateText(2001, 1, 28), "24:00", "The time is invalid."},
        {DateText(2001, 1, 28), TimeText(10, 0), "Cannot read from or write to the camera due to a problem with the CF card."},
    };
    // Counts the steps after which the dialog was still visible: 4 means neither bad input nor the
    // camera error closed it.
    int stayed = 0;
    ModalScript script([&](CDlgCameraDate& dialog) {
        HWND date = ::GetDlgItem(dialog.m_hWnd, CDlgCameraDate::kDateId);
        HWND time = ::GetDlgItem(dialog.m_hWnd, CDlgCameraDate::kTimeId);
        for (const Step& step : steps) {
            // A fresh script for each step, so a step that raises no box, or another one, fails
            // there.
            MessageBoxScript boxes{{step.message, IDOK}};
            ::SetWindowTextA(date, step.date.c_str());
            ::SetWindowTextA(time, step.time.c_str());
            ClickButton(dialog.m_hWnd, IDOK);
            stayed += ::IsWindowVisible(dialog.m_hWnd) != FALSE;
        }
        // Cancel ends the loop, so DoModal returns IDCANCEL.
        ClickButton(dialog.m_hWnd, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, CDlgCameraDate(nullptr).DoModal());
    EXPECT_EQ(4, stayed);
    // Only the valid date and time reached the camera, which refused it.
    EXPECT_EQ(1u, Calls({"call src1 set 0x8124"}));
}

TEST_F(CameraDialogsTest, UseCurrentDateTimePutsTheComputersClockInTheFields)
{
    Camera();
    std::string date, time;
    ModalScript script([&](CDlgCameraDate& dialog) {
        // Only the fields change; nothing is written, since the script ends with Cancel.
        ClickButton(dialog.m_hWnd, CDlgCameraDate::kUseCurrentId);
        date = ItemText(dialog, CDlgCameraDate::kDateId);
        time = ItemText(dialog, CDlgCameraDate::kTimeId);
        ClickButton(dialog.m_hWnd, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, CDlgCameraDate(nullptr).DoModal());
    CQzString today, now;
    // A null time formats the current time, read after the dialog closed, so the two readings may
    // straddle a change.
    shell::FormatDate(today, true, nullptr);
    shell::FormatTime(now, true, nullptr);
    EXPECT_EQ(static_cast<const char*>(today), date);
    // The minute may have turned between the two readings.
    EXPECT_EQ(std::string(now).substr(0, 2), time.substr(0, 2));
    // Cancel after the button leaves the camera's clock untouched.
    EXPECT_EQ(0u, Calls({"call src1 set 0x8124"}));
}

TEST_F(CameraDialogsTest, CameraIdIsLimitedAndWrittenToTheCamera)
{
    Camera();
    std::string shown;
    LRESULT limit = 0;
    ModalScript script([&](CDlgCameraID& dialog) {
        HWND field = ::GetDlgItem(dialog.m_hWnd, CDlgCameraID::kTextId);
        shown = TextOf(field);
        limit = ::SendMessageA(field, EM_GETLIMITTEXT, 0, 0);
        KeepPicture(dialog, "camera_id");
        ::SetWindowTextA(field, "");
        ::SetFocus(field);
        // Typed key by key, since an edit's limit holds for typing and not for SetWindowText: the
        // last two of the 40 characters are refused.
        TypeText(field, "Studio two, the second body of the set!!");  // 40 characters
        ClickButton(dialog.m_hWnd, IDOK);
    });
    EXPECT_EQ(IDOK, CDlgCameraID(nullptr).DoModal());
    // The ID the simulated camera holds as opened.
    EXPECT_EQ("SIMCAM", shown);
    EXPECT_EQ(38, limit);
    CQzString id;
    ASSERT_EQ(0, g_source->GetCameraID(&id));
    // The camera holds the first 38 characters; the "!!" never reached the field.
    EXPECT_EQ("Studio two, the second body of the set", std::string(id));
}

TEST_F(CameraDialogsTest, CameraIdErrors)
{
    {
        // A camera that cannot say its ID: the message, and no dialog.
        Camera("fail card source get 0x8148\n");
        // No ModalScript is set up: the dialog must end on the failed read before it shows.
        MessageBoxScript boxes{{"problem with the CF card", IDOK}};
        EXPECT_EQ(IDCANCEL, CDlgCameraID(nullptr).DoModal());
    }
    {
        // A refused write keeps the dialog; the camera leaving keeps it too.
        Camera("fail battery source set 0x8148 1\n");
        int stayed = 0;
        ModalScript script([&](CDlgCameraID& dialog) {
            {
                // The first OK meets the refused write and the dialog stays open.
                MessageBoxScript boxes{{"main battery is almost empty", IDOK}};
                ClickButton(dialog.m_hWnd, IDOK);
                stayed += ::IsWindowVisible(dialog.m_hWnd) != FALSE;
            }
            COrlaKavoSource* camera = g_source;
            // With the source cleared the next OK finds no camera, says so and stays; the source
            // is put back so the final OK writes and closes.
            g_source = nullptr;
            {
                MessageBoxScript boxes{{"The camera was not found.", IDOK}};
                ClickButton(dialog.m_hWnd, IDOK);
                stayed += ::IsWindowVisible(dialog.m_hWnd) != FALSE;
            }
            g_source = camera;
            ClickButton(dialog.m_hWnd, IDOK);
        });
        EXPECT_EQ(IDOK, CDlgCameraID(nullptr).DoModal());
        EXPECT_EQ(2, stayed);
        // The refused write and the final one; the OK without a camera sent nothing.
        EXPECT_EQ(2u, Calls({"call src1 set 0x8148"}));
    }
}

TEST_F(CameraDialogsTest, MeasureWhiteBalanceIntoTheChosenPreset)
{
    Camera();  // five preset slots, white balance Auto
    int selected = -1;
    bool hasCombo = false;
    ModalScript script([&](CDlgMeasureWB& dialog) {
        HWND combo = ::GetDlgItem(dialog.m_hWnd, CDlgMeasureWB::kPresetId);
        hasCombo = combo != nullptr;
        if (hasCombo) {
            // The preselected entry is read before the script moves the choice to entry 2.
            selected = static_cast<int>(::SendMessageA(combo, CB_GETCURSEL, 0, 0));
            ::SendMessageA(combo, CB_SETCURSEL, 2, 0);
        }
        KeepPicture(dialog, "measure_white_balance");
        ClickButton(dialog.m_hWnd, IDOK);
    });
    EXPECT_EQ(IDOK, CDlgMeasureWB(nullptr).DoModal());
    ASSERT_TRUE(hasCombo);
    // Entry 0 is preselected while the camera's white balance is Auto.
    EXPECT_EQ(0, selected);
    // "Preset 3" is slot 2, chosen before the measuring starts.
    const int slot = TraceIndex(sim(), {"call src1 set 0x8151 3 2 -> 0"});
    const int start = TraceIndex(sim(), {"call src1 start 0x8104"});
    // A line not found would give a negative index, so slot is checked before the order.
    EXPECT_GE(slot, 0);
    EXPECT_GT(start, slot);
}

TEST_F(CameraDialogsTest, MeasureWhiteBalanceSelectsTheCurrentPreset)
{
    COrlaKavoSource& camera = Camera();
    // White balance 9 is set before the dialog opens; the dialog preselects entry 1 for it.
    ASSERT_EQ(0, camera.SetWhiteBalance(9));
    int selected = -1;
    ModalScript script([&](CDlgMeasureWB& dialog) {
        selected = static_cast<int>(::SendDlgItemMessageA(dialog.m_hWnd, CDlgMeasureWB::kPresetId, CB_GETCURSEL, 0, 0));
        ClickButton(dialog.m_hWnd, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, CDlgMeasureWB(nullptr).DoModal());
    EXPECT_EQ(1, selected);
    // Cancel starts no measuring.
    EXPECT_EQ(0u, Calls({"call src1 start 0x8104"}));
}

TEST_F(CameraDialogsTest, MeasureWhiteBalanceWithOneSlotMeasuresPresetOne)
{
    // The camera refuses the first start of measuring with a battery error.
    Camera("fail battery source start 0x8104 1\n");
    // Cuts the camera's offer for the preset setting down to one entry, as the assertion confirms.
    tree->Act("caplist 0x8151");
    ASSERT_EQ(1u, g_source->GetCapability8151Count());
    bool hasCombo = true;
    std::string texts;
    int stayed = 0;
    ModalScript script([&](CDlgMeasureWB& dialog) {
        hasCombo = ::GetDlgItem(dialog.m_hWnd, CDlgMeasureWB::kPresetId) != nullptr;
        // Every child window's text is gathered to check the wording of the one-slot dialog.
        for (HWND child = ::GetWindow(dialog.m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            texts += TextOf(child) + "\n";
        {
            MessageBoxScript boxes{{"main battery is almost empty", IDOK}};
            ClickButton(dialog.m_hWnd, IDOK);
            // The first OK is refused and the dialog stays; the second one measures and closes.
            stayed = ::IsWindowVisible(dialog.m_hWnd) != FALSE;
        }
        ClickButton(dialog.m_hWnd, IDOK);
    });
    EXPECT_EQ(IDOK, CDlgMeasureWB(nullptr).DoModal());
    EXPECT_FALSE(hasCombo);
    EXPECT_EQ(1, stayed);
    EXPECT_NE(std::string::npos, texts.find("may be used by choosing 'Preset'"));
    EXPECT_EQ(std::string::npos, texts.find("Which one"));
    // With no choice no preset is written, and both OKs started a measuring.
    EXPECT_EQ(0u, Calls({"call src1 set 0x8151"}));
    EXPECT_EQ(2u, Calls({"call src1 start 0x8104"}));
}

TEST_F(CameraDialogsTest, WhiteBalanceRowsShowTheCamerasStepsAndWriteThemInRowOrder)
{
    COrlaKavoSource& camera = Camera();
    ASSERT_EQ(0, camera.SetWhiteBalanceTune(4, -2));  // Direct sunlight
    ASSERT_EQ(0, camera.SetWhiteBalanceTune(1, 3));   // Add to Auto
    std::string sunlight, autoRow, shade;
    ModalScript script([&](CDlgWhiteBalance& dialog) {
        // Rows follow the order listed further down: row 0 is Direct sunlight, row 6 Auto.
        sunlight = ItemText(dialog, CDlgWhiteBalance::ValueId(0));
        autoRow = ItemText(dialog, CDlgWhiteBalance::ValueId(6));
        // Shade one step warmer, as the slider's track reports it.
        HWND track = ::GetDlgItem(::GetDlgItem(dialog.m_hWnd, CDlgWhiteBalance::SliderId(1)),
                                  CDlgWhiteBalance::SliderId(1));
        ::SendMessageA(track, TBM_SETPOS, TRUE, 2);
        ::SendMessageA(::GetDlgItem(dialog.m_hWnd, CDlgWhiteBalance::SliderId(1)), WM_HSCROLL,
                       MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(track));
        // Track position 2 is step -1: positions run at step + 3, as the trace below shows too.
        shade = ItemText(dialog, CDlgWhiteBalance::ValueId(1));
        KeepPicture(dialog, "white_balance");
        ClickButton(dialog.m_hWnd, IDOK);
    });
    EXPECT_EQ(IDOK, CDlgWhiteBalance(nullptr).DoModal());
    // Auto has no kelvin value, hence "N/A" in its row.
    EXPECT_EQ("-2 (+300 K)", sunlight);
    EXPECT_EQ("+3 (N/A)", autoRow);
    EXPECT_EQ("-1 (+240 K)", shade);
    // Rows in order: modes 4, 6, 7, 2, 3, 5, 1, each step + 3.
    const char* sets[] = {"set 0x811c 3 1 ", "set 0x811e 3 2 ", "set 0x811f 3 3 ", "set 0x811a 3 3 ",
                          "set 0x811b 3 3 ", "set 0x811d 3 3 ", "set 0x8119 3 6 "};
    int previous = TraceIndex(sim(), {"call src1 set 0x8119 3 6 "});  // the set above
    // Each write is searched from the previous find on, so all seven must come in row order after
    // the test's own Auto write.
    for (const char* set : sets) {
        const int at = TraceIndex(sim(), {"call src1 ", set}, previous);
        EXPECT_GT(at, previous) << set;
        previous = at;
    }
    // Mode 6, the Shade row, now holds the step moved to, and the camera is not left busy.
    EXPECT_EQ(-1, camera.GetWhiteBalanceTune(6));
    EXPECT_EQ(0, camera.GetBusyCount());
}

TEST_F(CameraDialogsTest, WhiteBalanceResetShowsDefaultsAndCancelSendsNothing)
{
    COrlaKavoSource& camera = Camera();
    ASSERT_EQ(0, camera.SetWhiteBalanceTune(7, 2));  // Cloudy; its default is 0
    std::string before, after;
    ModalScript script([&](CDlgWhiteBalance& dialog) {
        before = ItemText(dialog, CDlgWhiteBalance::ValueId(2));
        ClickButton(dialog.m_hWnd, CDlgWhiteBalance::kResetId);
        // Reset changes only the value shown, to Cloudy's default.
        after = ItemText(dialog, CDlgWhiteBalance::ValueId(2));
        ClickButton(dialog.m_hWnd, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, CDlgWhiteBalance(nullptr).DoModal());
    EXPECT_EQ("+2 (-360 K)", before);
    EXPECT_EQ("0 (0 K)", after);
    // Cancel leaves the camera's +2.
    EXPECT_EQ(2, camera.GetWhiteBalanceTune(7));
    EXPECT_EQ(1u, Calls({"call src1 set 0x811"}));  // the test's own
}

TEST_F(CameraDialogsTest, WhiteBalanceWithoutKelvinShowsTheStepOnly)
{
    Camera();
    // Setting 1072 at 0 takes the kelvin part out of the value text, leaving the step and a
    // trailing space.
    shell::SetIntSetting(1072, 0);
    std::string texts[2];
    ModalScript script([&](CDlgWhiteBalance& dialog) {
        texts[0] = ItemText(dialog, CDlgWhiteBalance::ValueId(0));
        texts[1] = ItemText(dialog, CDlgWhiteBalance::ValueId(6));
        ClickButton(dialog.m_hWnd, IDCANCEL);
    });
    // Only the texts are checked here, not DoModal's result.
    CDlgWhiteBalance(nullptr).DoModal();
    EXPECT_EQ("0 ", texts[0]);
    EXPECT_EQ("0 ", texts[1]);
}

TEST_F(CameraDialogsTest, WhiteBalanceOpenedWithoutACameraWritesNothing)
{
    // Nothing is said when there is no camera; a camera that turns up
    // before OK receives nothing, since the sliders hold no values of it.
    std::string text;
    ModalScript script([&](CDlgWhiteBalance& dialog) {
        // Without a camera the value text is empty.
        text = ItemText(dialog, CDlgWhiteBalance::ValueId(0));
        // The camera appears while the dialog is already open.
        Camera();
        ClickButton(dialog.m_hWnd, IDOK);
    });
    EXPECT_EQ(IDOK, CDlgWhiteBalance(nullptr).DoModal());
    EXPECT_EQ("", text);
    EXPECT_EQ(0u, Calls({"call src1 set 0x811"}));
}

TEST_F(CameraDialogsTest, WhiteBalanceReportsTheFirstRefusedStepAndStays)
{
    // Only the Shade row's write is refused, and the second OK gets through.
    Camera("fail card source set 0x811e 1\n");
    int stayed = 0;
    ModalScript script([&](CDlgWhiteBalance& dialog) {
        {
            MessageBoxScript boxes{{"problem with the CF card", IDOK}};
            ClickButton(dialog.m_hWnd, IDOK);
            stayed = ::IsWindowVisible(dialog.m_hWnd) != FALSE;
        }
        ClickButton(dialog.m_hWnd, IDOK);
    });
    EXPECT_EQ(IDOK, CDlgWhiteBalance(nullptr).DoModal());
    EXPECT_EQ(1, stayed);
    // First try: Direct sunlight, then Shade refused, nothing after it.
    EXPECT_EQ(2u, Calls({"call src1 set 0x811c"}));
    EXPECT_EQ(2u, Calls({"call src1 set 0x811e"}));
    // Auto, the last row, is written by the second OK only; this test made no setup write of it.
    EXPECT_EQ(1u, Calls({"call src1 set 0x8119"}));
}
