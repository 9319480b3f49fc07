// The camera curves dialog under Wine over the simulated camera and the
// real engine: the sample beside the program drawn through the curve, the
// fields, OK sending at most 20 points, and the question about using the
// curve at once only when it makes sense.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "QRV/tests/icc_builder.h"
#include "app/camera/dialogs/custom_settings_items.h"
#include "app/camera/dialogs/dlg_camera_curves.h"
#include "app/camera/dialogs/dlg_custom_settings.h"
#include "app/camera/dialogs/tests/camera_dialogs_fixture.h"
#include "app/core/camera_sample/camera_curve_sample.h"
#include "app/core/curves/lut_channel.h"
#include "app/core/docview/image_display_view.h"
#include "app/core/engine/develop_engine.h"
#include "app/core/engine/image_open.h"
#include "app/core/load/load_context.h"
#include "app/core/save/tests/save_test_util.h"
#include "app/shell/dialogs/dlg_optional_message_box.h"
#include "app/shell/program_folder.h"

namespace fs = std::filesystem;
using camera_test::TraceIndex;
using camdlg_test::ItemText;
using camdlg_test::KeepPicture;

namespace {

// Tests set this to 0 so the question is asked, or to 1 so it is skipped.
constexpr shell::SettingId kHideCameraCurvesWarning = 1110;

// Replaces any earlier file at the path with the bytes as given.
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The preview's drawing manager; the colour read-outs it gives.
class PreviewHost : public CQuietViewHost {
public:
    IVorlatManager* GetDrawingManager() const override { return manager; }
    // `shown` becomes [x, y, v0 … v5], eight entries, so readout[5] is the fourth value the view
    // reported.
    void ShowInformation(int32_t x, int32_t y, const int32_t values[6]) override
    {
        shown.assign(values, values + 6);
        shown.insert(shown.begin(), {x, y});
    }
    // An empty `shown` means the view has no read-out.
    void ClearInformation() override { shown.clear(); }
    IVorlatManager* manager = nullptr;
    std::vector<int32_t> shown;
};

class CameraCurvesTest : public camdlg_test::CameraDialogsTest {
protected:
    void SetUp() override
    {
        CameraDialogsTest::SetUp();
        // Stops before touching the engine when the base setup already failed.
        if (HasFatalFailure()) return;
        manager = engine_test::MakeManager(65536);
        CreateColorEnginePool();
        SetImageManager(manager);
        SetLoadImageManager(manager);
        host.manager = manager;
        SetImageViewHost(&host);

        // The folder is wiped and recreated so no profile or file from an earlier test is seen.
        root = fs::absolute(TESS_SCRATCH_DIR) / "camera_curves";
        fs::remove_all(root);
        fs::create_directories(root);
        const std::string working = (root / "working.icc").string();
        const std::string cmyk = (root / "cmyk.icc").string();
        const std::string lch = (root / "lch.icc").string();
        WriteAll(working, qrvtest::RgbMatrixProfile(563).Build());
        WriteAll(cmyk, qrvtest::LutProfile("CMYK", "Lab ", 4, 3, "A2B0", "B2A0").Build());
        WriteAll(lch, qrvtest::LabIdentityProfile("Lch ").Build());
        // The working profile is passed twice, first and last; 1 is the success value expected
        // here.
        ASSERT_EQ(1, SetColorProfilePaths(working.c_str(), cmyk.c_str(), lch.c_str(), working.c_str()));
        // The folder is given with a trailing backslash.
        ASSERT_TRUE(SetEngineFolder((root.string() + "\\").c_str()));

        // The sample as the program writes it: a reduced raw copy, 16-bit RGB.
        sample = shell::GetProgramFolder() + qz::kCameraCurveSampleName;
        save_test::Tags tags;
        save_test::SetSourceTags(tags, "KORVA M4X", true);
        std::vector<uint8_t> bytes;
        // 40 × 30 × 3 = 3600 values, each stored low byte first; for i = 100, v = 200 + 5300 %
        // 3800 = 1700 = 0x06A4, stored as 0xA4 then 0x06, and every v stays between 200 and 3999.
        for (int32_t i = 0; i < kSampleWidth * kSampleHeight * 3; ++i) {
            const int32_t v = 200 + (i * 53) % 3800;
            bytes.push_back(static_cast<uint8_t>(v));
            bytes.push_back(static_cast<uint8_t>(v >> 8));
        }
        IVorlatImage* image = engine_test::MakeImage(manager, 33, kSampleWidth, kSampleHeight, bytes);
        // The image object is destroyed once written; only the file in the program folder is what
        // the dialog loads.
        ASSERT_EQ(0, save_test::WriteWithLibrary(sample, image, tags.tags, kFormatRawTiff));
        image->Destroy();
        CDevelopParams params;
        params.tags = tags.tags;
        // The model code comes from the same tags the sample carries, so the profile path found
        // below is the one the dialog's develop step looks up.
        params.cameraModel = static_cast<int16_t>(GetCameraModelCode(tags.tags));
        std::string profile;
        ASSERT_TRUE(GetCameraProfilePath(profile, params));
        // A profile is written where GetCameraProfilePath points.
        WriteAll(profile, qrvtest::RgbMatrixProfile(563).Build());
        shell::SetIntSetting(kHideCameraCurvesWarning, 0);
    }
    void TearDown() override
    {
        SetImageViewHost(nullptr);
        SetLoadImageManager(nullptr);
        DestroyColorEnginePool();
        SetImageManager(nullptr);
        if (manager)
            manager->Destroy();
        // The error_code overloads keep an already removed sample, as in the missing-sample test,
        // from throwing.
        std::error_code ignored;
        // The sample lives in the program folder, outside root, so it is removed on its own.
        fs::remove(sample, ignored);
        fs::remove_all(root, ignored);
        CameraDialogsTest::TearDown();
    }
    // Points spread over the curve until the master has `count`.
    static void SetPointCount(CDlgCameraCurves& dialog, int count)
    {
        // Works on the dialog's own group, so the points are what OK will send; the y offset of
        // 0.6 keeps each point just above the diagonal.
        CQzLutChannel* master = dialog.GetGroup().GetToneChannelById(0);
        master->SetMaxPoints(0);
        for (int i = master->GetPointCount(); i < count; ++i)
            master->AddPoint((i + 0.5) / (count + 1), (i + 0.6) / (count + 1));
    }

    static constexpr int32_t kSampleWidth = 40;
    static constexpr int32_t kSampleHeight = 30;
    IVorlatManager* manager = nullptr;
    PreviewHost host;
    fs::path root;
    std::string sample;
};

}  // namespace

TEST_F(CameraCurvesTest, OpensWithTheCamerasCurveOverTheSample)
{
    Camera("bytes 0x813f 495F20E010F00219020000FFFF\n");
    std::string fields[5];
    bool toolsEnabled = true;
    bool resetEnabled = false;
    bool preview = false;
    std::vector<int32_t> readout;
    ModalScript script([&](CDlgCameraCurves& dialog) {
        // fields[0] to fields[4] hold items 1004, 1006, 1003, 1002 and 1005 in that order; the
        // checks below read item 1005 as the gamma.
        const UINT ids[5] = {1004, 1006, 1003, 1002, 1005};
        for (int i = 0; i < 5; ++i)
            fields[i] = ItemText(dialog, ids[i]);
        // Stays true only if every tool is enabled; the test expects at least one disabled.
        for (UINT id : CDlgCameraCurves::kToolIds)
            toolsEnabled = toolsEnabled && ::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, id));
        resetEnabled = ::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, CDlgCameraCurves::kResetId)) != FALSE;
        HWND sample = ::GetDlgItem(dialog.m_hWnd, CDlgCameraCurves::kPreviewId);
        preview = sample != nullptr;
        // The sample sits in the middle of the 201-pixel square.
        ::SendMessageA(sample, WM_MOUSEMOVE, 0, MAKELPARAM(80 + 5, 85 + 7));
        // The offsets 80 and 85 are (201 − 40) / 2 and (201 − 30) / 2 rounded down, so the move
        // lands on sample pixel (5, 7); the read-out is copied before pumping so it is the one
        // this move produced.
        readout = host.shown;
        PumpUntilIdle();
        // Saves a bitmap of the dialog in the scratch folder.
        KeepPicture(dialog, "camera_curves");
        ClickButton(dialog.m_hWnd, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, CDlgCameraCurves(nullptr).DoModal());
    // The levels and gamma as the camera's block holds them.
    EXPECT_EQ("32", fields[0]);
    EXPECT_EQ("224", fields[1]);
    EXPECT_EQ("16", fields[2]);
    EXPECT_EQ("240", fields[3]);
    EXPECT_EQ("2.25", fields[4]);
    EXPECT_FALSE(toolsEnabled);
    EXPECT_TRUE(resetEnabled);
    EXPECT_TRUE(preview);
    ASSERT_EQ(8u, readout.size());
    EXPECT_EQ(5, readout[0]);
    EXPECT_EQ(7, readout[1]);
    EXPECT_EQ(-1, readout[5]);
    // Cancelling after opening sends none of the three writes to the camera.
    EXPECT_EQ(0u, Calls({"call src1 set 0x813f"}) + Calls({"call src1 set 0x29 "}) + Calls({"call src1 set 0x813c"}));
}

TEST_F(CameraCurvesTest, OkSendsTwentyPointsAndRefusesTwentyOne)
{
    for (int points : {20, 21}) {
        SCOPED_TRACE(points);
        Camera();
        // The question is hidden so OK's result depends only on the point count.
        shell::SetIntSetting(kHideCameraCurvesWarning, 1);
        int stayed = 0;
        ModalScript script([&](CDlgCameraCurves& dialog) {
            SetPointCount(dialog, points);
            if (points == 21) {
                // With 21 points the camera error box is expected and answered with OK; the dialog
                // must stay open afterwards.
                MessageBoxScript boxes{{"An error occurred while communicating with the camera.", IDOK}};
                ClickButton(dialog.m_hWnd, IDOK);
                stayed = ::IsWindowVisible(dialog.m_hWnd) != FALSE;
                ClickButton(dialog.m_hWnd, IDCANCEL);
            } else {
                ClickButton(dialog.m_hWnd, IDOK);
            }
        });
        EXPECT_EQ(points == 20 ? IDOK : IDCANCEL, CDlgCameraCurves(nullptr).DoModal());
        if (points == 20) {
            // The curve block must be written; the search for the 0x29 write starts at the block's
            // index, so it must come after the block.
            const int block = TraceIndex(sim(), {"call src1 set 0x813f 15 {type 2 count 64"});
            EXPECT_GE(block, 0);
            EXPECT_GT(TraceIndex(sim(), {"call src1 set 0x29 15 {type 2 count 2048"}, block), block);
        } else {
            EXPECT_EQ(1, stayed);
            // A refused OK sends nothing, not even part of the curve.
            EXPECT_EQ(0u, Calls({"call src1 set 0x813f"}) + Calls({"call src1 set 0x29 "}) + Calls({"call src1 set 0x813c"}));
        }
    }
}

TEST_F(CameraCurvesTest, AsksToUseTheCurveOnlyWhenTheCameraIsNotOnItAndTheUserDidNotSayNo)
{
    struct Case {
        const char* name;
        bool cameraOnUserCurve;
        int hidden;
        int answer;     // 0: no question expected
        bool tick;
        bool setsUserCurve;
        int hiddenAfter;
    } cases[] = {
        {"asked, yes", false, 0, IDOK, false, true, 0},
        {"asked, no, ticked", false, 0, IDCANCEL, true, false, 1},
        {"hidden", false, 1, 0, false, false, 1},
        {"already on the user curve", true, 0, 0, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera();
        if (c.cameraOnUserCurve)
            SetIndex(0x813c, 4);
        shell::SetIntSetting(kHideCameraCurvesWarning, c.hidden);
        int asked = 0;
        ModalScript script([&](CDlgCameraCurves& dialog) {
            // Any question not expected is a modal loop that no script runs: the test fails.
            std::optional<ModalScript> question;
            // The question's script is made only when a question is expected.
            if (c.answer)
                question.emplace([&](CDlgOptionalMessageBox& box) {
                    ++asked;
                    if (c.tick)
                        ::CheckDlgButton(box.m_hWnd, CDlgOptionalMessageBox::kCheckBoxId, BST_CHECKED);
                    ClickButton(box.m_hWnd, c.answer == IDOK ? IDOK : IDCANCEL);
                });
            ClickButton(dialog.m_hWnd, IDOK);
        });
        // OK closes the dialog in every case, whatever the answer to the question.
        EXPECT_EQ(IDOK, CDlgCameraCurves(nullptr).DoModal());
        EXPECT_EQ(c.answer ? 1 : 0, asked);
        // For the camera already on the user curve, the one trace comes from SetIndex, so 1 − 1 =
        // 0 means the dialog did not set it again.
        EXPECT_EQ(c.setsUserCurve ? 1u : 0u, Calls({"call src1 set 0x813c 3 4 -> 0"}) - (c.cameraOnUserCurve ? 1u : 0u));
        // Starts at −1 so an unread setting fails the check.
        int32_t hidden = -1;
        shell::GetIntSetting(kHideCameraCurvesWarning, &hidden);
        EXPECT_EQ(c.hiddenAfter, hidden);
    }
}

TEST_F(CameraCurvesTest, TypedLevelsKeepTheirPartnersGapAndResetRestoresTheCurve)
{
    Camera();
    double inputWhite = 0;
    bool valid = true;
    std::string afterReset;
    ModalScript script([&](CDlgCameraCurves& dialog) {
        HWND field = ::GetDlgItem(dialog.m_hWnd, 1006);
        ::SetWindowTextA(field, "300");
        ::SendMessageA(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(1006, EN_UPDATE), reinterpret_cast<LPARAM>(field));
        // Read before Reset, so it is the value the typed 300 left.
        inputWhite = dialog.GetGroup().GetToneChannelById(0)->GetWorkingSet().inputWhite;
        valid = dialog.GetField(1006)->IsValid();
        ClickButton(dialog.m_hWnd, CDlgCameraCurves::kResetId);
        afterReset = ItemText(dialog, 1006);
        ClickButton(dialog.m_hWnd, IDCANCEL);
    });
    CDlgCameraCurves(nullptr).DoModal();
    // 300 is above the 255 the field shows after Reset; the working set keeps input white at 1.0
    // and the field is flagged invalid.
    EXPECT_DOUBLE_EQ(1.0, inputWhite);
    EXPECT_FALSE(valid);
    EXPECT_EQ("255", afterReset);
    // Typing, resetting and cancelling send nothing to the camera.
    EXPECT_EQ(0u, Calls({"call src1 set 0x813f"}) + Calls({"call src1 set 0x29 "}) + Calls({"call src1 set 0x813c"}));
}

TEST_F(CameraCurvesTest, WithoutACameraOrWithoutTheSampleTheDialogDoesNotStay)
{
    {
        // No Camera() call has made a source yet, so the dialog finds none and closes with Cancel.
        MessageBoxScript boxes{{"The camera was not found.", IDOK}};
        EXPECT_EQ(IDCANCEL, CDlgCameraCurves(nullptr).DoModal());
    }
    Camera();
    // With a camera attached, only the missing sample stops the dialog.
    fs::remove(sample);
    {
        MessageBoxScript boxes{{"The sample image, CamCurve.bin, could not be loaded.", IDOK}};
        EXPECT_EQ(IDCANCEL, CDlgCameraCurves(nullptr).DoModal());
    }
}

TEST_F(CameraCurvesTest, ToneCompensationEditOpensTheCurvesOnlyForTheUserCurve)
{
    Camera("profile M4\n");
    const auto& items = camdlg::CustomPageItems(2);
    int tone = -1;
    // Keeps the last item with an edit button; another test checks there is exactly one.
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
        if (items[i].editButton)
            tone = i;
    ASSERT_GE(tone, 0);
    bool enabledBefore = true, enabledAfter = false;
    int curvesOpened = 0;
    ModalScript script([&](CDlgCustomSettings& dialog) {
        HWND tab = ::GetDlgItem(dialog.m_hWnd, CDlgCustomSettings::kTabId);
        ::SendMessageA(tab, TCM_SETCURSEL, 2, 0);
        NMHDR header = {tab, CDlgCustomSettings::kTabId, static_cast<UINT>(TCN_SELCHANGE)};
        ::SendMessageA(dialog.m_hWnd, WM_NOTIFY, CDlgCustomSettings::kTabId, reinterpret_cast<LPARAM>(&header));
        HWND page = dialog.GetPage(2)->m_hWnd;
        HWND edit = ::GetDlgItem(page, CCustomPage::ExtraId(tone));
        enabledBefore = ::IsWindowEnabled(edit) != FALSE;
        // The last list entry, the user curve value, is picked; CB_SETCURSEL sends no
        // CBN_SELCHANGE, so the page is told by hand.
        HWND list = ::GetDlgItem(page, CCustomPage::ControlId(tone));
        ::SendMessageA(list, CB_SETCURSEL, ::SendMessageA(list, CB_GETCOUNT, 0, 0) - 1, 0);
        ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(CCustomPage::ControlId(tone), CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(list));
        enabledAfter = ::IsWindowEnabled(edit) != FALSE;
        {
            // The script is scoped to the edit click, so only a curves dialog opened by that click
            // is handled.
            ModalScript curves([&](CDlgCameraCurves& opened) {
                ++curvesOpened;
                ClickButton(opened.m_hWnd, IDCANCEL);
            });
            ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(CCustomPage::ExtraId(tone), BN_CLICKED),
                           reinterpret_cast<LPARAM>(edit));
        }
        ClickButton(dialog.m_hWnd, IDCANCEL);
    });
    CDlgCustomSettings(nullptr).DoModal();
    EXPECT_FALSE(enabledBefore);  // the camera starts on "Auto"
    EXPECT_TRUE(enabledAfter);
    EXPECT_EQ(1, curvesOpened);
    // Choosing the user curve on the page and cancelling the curves dialog send nothing to the
    // camera.
    EXPECT_EQ(0u, Calls({"call src1 set 0x813c"}) + Calls({"call src1 set 0x813f"}));
}
