// Received pictures in the program: the camera's shots and the files of a
// start with "/t" go into the thumbnail folder under one number series, each
// with its own ".ipi" sidecar and its line in "Image.lst".
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/core/camera_images/sidecar_file.h"
#include "app/core/docview/image_frame.h"
#include "app/core/view_model/mouse_tools.h"
#include "app/camera/image/camera_image_doc.h"
#include "app/camera/image/camera_image_frame.h"
#include "app/camera/image/camera_image_view.h"
#include "app/shell/frame/main_frame.h"
#include "app/shell/program_folder.h"
#include "app/shell/program/tests/camera_files_fixture.h"
#include "app/shell/program/tests/full_disk.h"
#include "app/shell/program/tests/installer_run.h"
#include "app/shell/settings/registry_store.h"
#include "app/shell/settings/setting_table.h"
#include "app/shell/settings/settings.h"
#include "app/shell/settings/testing/stored_settings.h"
#include "fileio/tests/jpeg_damage_layouts.h"
#include "testing/gui_test.h"

namespace {

namespace fs = std::filesystem;
using namespace program_test;

constexpr shell::SettingId kNextImageFileNumber = 1104;
constexpr uint32_t kCurvesHint = 0x02;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ReceivedPicturesTest : public ThumbnailFolderTest {
protected:
    ReceivedPicturesTest() : ThumbnailFolderTest("received_") {}

    void SetUp() override
    {
        ThumbnailFolderTest::SetUp();
        if (HasFatalFailure()) return;
        shell::SetIntSetting(kNextImageFileNumber, 1);
    }

    // The program with the simulated camera, whose pictures are `picture`
    // of `kind` ("raw", "jpeg"); returns once the camera is there.
    void StartWithCamera(const std::string& kind, const std::string& picture)
    {
        inbox = scratch / "camera.inbox";
        std::ofstream(inbox) << "";
        InstallCameraModule("inbox " + Absolute(inbox) + "\npicture " + kind + " " + picture + "\npoll-interval 100\n");
        Start({});
        ASSERT_TRUE(WaitFor([] { return TestApp().GetKavoSource(false) != nullptr; })) << "no camera";
    }
    // A shot of the camera, received into the camera image window as its
    // `count`th picture.
    CQzThumbnailListItem* Shoot(int count)
    {
        std::ofstream(inbox) << "shutter\n";
        const bool received = WaitFor([count] {
            CCameraImageDoc* doc = CMainFrame::Get()->GetCameraImageDocument();
            return doc && doc->GetItemCount() == count;
        });
        EXPECT_TRUE(received) << "the shot never reached the camera image window";
        return received ? CMainFrame::Get()->GetCameraImageDocument()->GetItem(count - 1) : nullptr;
    }
    // The camera and its pictures come through the module's messages:
    // pumps until `done`, for 20 s at most.
    static bool WaitFor(const std::function<bool()>& done) { return PumpFor(done, 20); }
    void CloseCameraImageWindow()
    {
        if (CView* view = CMainFrame::Get()->GetCameraImageView())
            view->GetParentFrame()->SendMessage(WM_CLOSE);
        PumpUntilIdle();
    }
    std::string Thumb(const char* name) const { return Absolute(thumbs / name); }
    // The thumbnail folder on the run's small disk; the file that will fill it.
    fs::path ThumbnailsOnTheSmallDisk()
    {
        const fs::path disk = FullDiskFolder();
        EXPECT_FALSE(disk.empty()) << "run through port/tests/full_disk_run.sh";
        thumbs = disk / "Thumb";
        const fs::path filler = disk / "filler";
        std::error_code ignored;
        fs::remove_all(thumbs, ignored);
        fs::remove(filler, ignored);
        fs::create_directories(thumbs);
        shell::SetStringSetting(kThumbnailFolder, Absolute(thumbs).c_str());
        return filler;
    }
    // The camera image window active with every thumbnail selected.
    static CCameraImageFrame* SelectAllThumbnails()
    {
        auto* frame = dynamic_cast<CCameraImageFrame*>(CMainFrame::Get()->GetCameraImageView()->GetParentFrame());
        if (!frame)
            return nullptr;
        ::SendMessageA(::GetParent(frame->m_hWnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frame->m_hWnd), 0);
        frame->SendMessage(WM_COMMAND, kCmdSelectAllThumbnails, 0);
        PumpUntilIdle();
        return frame;
    }
    // "Image.lst" as the document's items give it, appended lines each.
    static std::string ListOf(CCameraImageDoc* doc)
    {
        std::string list;
        for (int i = 0; i < doc->GetItemCount(); ++i)
            list += std::to_string(doc->GetItem(i)->GetId()) + "\t" + doc->GetItem(i)->GetPath() + "\n";
        return list;
    }

    // The thumbnail folder and its read-only pictures.
    void RemoveThumbnails()
    {
        std::error_code ignored;
        for (const fs::directory_entry& entry : fs::directory_iterator(thumbs, ignored))
            ::SetFileAttributesA(Absolute(entry.path()).c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(thumbs, ignored);
    }

    fs::path inbox;
};

TEST_F(ReceivedPicturesTest, ShotsOfEveryTypeAndEveryStartDrawOnOneSeriesAndNeverShareASidecar)
{
    // Two raw shots.
    StartWithCamera("raw", rawPath);
    CQzThumbnailListItem* first = Shoot(1);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(Thumb("00000001.xqv"), first->GetPath());
    CQzThumbnailListItem* second = Shoot(2);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(Thumb("00000002.xqv"), second->GetPath());
    EXPECT_EQ(3, shell::testing::Int(kNextImageFileNumber));
    const std::string rawSidecar = ReadAll(Thumb("00000001.ipi"));
    ASSERT_FALSE(rawSidecar.empty());
    CloseCameraImageWindow();
    Finish();

    // The next start, a JPEG camera: the series goes on.
    StartWithCamera("jpeg", jpegPath);
    CQzThumbnailListItem* jpeg = Shoot(3);
    ASSERT_NE(nullptr, jpeg);
    EXPECT_EQ(Thumb("00000003.jpg"), jpeg->GetPath());
    EXPECT_EQ(4, shell::testing::Int(kNextImageFileNumber));
    // The series cleared with the settings: the numbers in use are passed over.
    shell::SetIntSetting(kNextImageFileNumber, 1);
    CQzThumbnailListItem* again = Shoot(4);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(Thumb("00000004.jpg"), again->GetPath());
    EXPECT_EQ(5, shell::testing::Int(kNextImageFileNumber));
    // A damaged stored number starts the series again at the first free number.
    shell::SetIntSetting(kNextImageFileNumber, -7);
    CQzThumbnailListItem* restarted = Shoot(5);
    ASSERT_NE(nullptr, restarted);
    EXPECT_EQ(Thumb("00000005.jpg"), restarted->GetPath());
    EXPECT_EQ(6, shell::testing::Int(kNextImageFileNumber));

    CCameraImageDoc* doc = CMainFrame::Get()->GetCameraImageDocument();
    ASSERT_EQ(5, doc->GetItemCount());
    for (const char* sidecar : {"00000001.ipi", "00000002.ipi", "00000003.ipi", "00000004.ipi", "00000005.ipi"})
        EXPECT_TRUE(fs::exists(thumbs / sidecar)) << sidecar;
    EXPECT_EQ(rawSidecar, ReadAll(Thumb("00000001.ipi"))) << "the raw picture's adjustments were replaced";
    EXPECT_EQ(ListOf(doc), ReadAll(listPath));
    CloseCameraImageWindow();
    Finish();
}

TEST_F(ReceivedPicturesTest, AFirstStartWithTAndRImportsTheFilesAndDeletesTheirSources)
{
    const std::string raw = Absolute(scratch / "in" / "DSC_0101.xqv");
    const std::string jpeg = Absolute(scratch / "in" / "DSC_0102.jpg");
    const std::string other = Absolute(scratch / "in" / "notes.jpg");
    // The camera's JPEG with a restart marker put into its coded data: still
    // the camera's, taken in and kept, its damage named since the window
    // cannot show it.
    const std::string damaged = Absolute(scratch / "in" / "DSC_0103.jpg");
    fs::create_directories(scratch / "in");
    fs::copy_file(rawPath, raw);
    fs::copy_file(jpegPath, jpeg);
    std::ofstream(other) << "not a camera's picture";
    std::string damagedBytes;
    {
        const std::string whole = ReadAll(jpegPath);
        const std::vector<uint8_t> bytes = jpeg_test::Damaged(std::vector<uint8_t>(whole.begin(), whole.end()),
                                                              jpeg_test::Damage::RestartWithoutInterval);
        damagedBytes.assign(bytes.begin(), bytes.end());
        std::ofstream(damaged, std::ios::binary) << damagedBytes;
    }

    TestApp().words = {"/t", "/r", raw, jpeg, damaged, other};
    Start({{Thumb("00000003.jpg") + " was received but could not be added to the Camera Image Window: its JPEG data "
                                    "is damaged (restart markers in scan 1 where its restart interval calls for none)",
            IDOK},
           {"notes.jpg was not created by the Korva", IDOK},
           kNoCameraModule,
           kNoCameraModule});
    CMainFrame* frame = CMainFrame::Get();
    CCameraImageDoc* doc = frame->GetCameraImageDocument();
    ASSERT_NE(nullptr, doc);
    ASSERT_EQ(2, doc->GetItemCount());
    EXPECT_EQ(Thumb("00000001.xqv"), doc->GetItem(0)->GetPath());
    EXPECT_EQ(Thumb("00000002.jpg"), doc->GetItem(1)->GetPath());
    EXPECT_TRUE(fs::exists(thumbs / "00000001.ipi"));
    EXPECT_TRUE(fs::exists(thumbs / "00000002.ipi"));
    EXPECT_EQ(ListOf(doc), ReadAll(listPath));
    EXPECT_EQ(4, shell::testing::Int(kNextImageFileNumber));
    EXPECT_FALSE(fs::exists(raw));
    EXPECT_FALSE(fs::exists(jpeg));
    EXPECT_EQ(damagedBytes, ReadAll(Thumb("00000003.jpg")));
    EXPECT_EQ(damagedBytes, ReadAll(damaged)) << "a file that was not added stays";
    EXPECT_TRUE(fs::exists(other)) << "a file that was not imported stays";
    // Imported, not opened as image windows.
    HWND client = ::FindWindowExA(TestApp().m_pMainWnd->m_hWnd, nullptr, "MDIClient", nullptr);
    for (HWND child = ::GetWindow(client, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        EXPECT_EQ(nullptr, dynamic_cast<CImageFrame*>(CWnd::FromHandlePermanent(child)));

    // A sidecar that cannot be replaced: the adjustment is reported once and
    // the sidecar keeps what it held.
    CQzThumbnailListItem* item = doc->GetItem(0);
    const std::string sidecar = item->GetSettingsFilePath();
    const std::string kept = ReadAll(sidecar);
    ASSERT_TRUE(::SetFileAttributesA(sidecar.c_str(), FILE_ATTRIBUTE_READONLY));
    auto* view = dynamic_cast<CCameraImageView*>(frame->GetCameraImageView());
    ASSERT_NE(nullptr, view);
    {
        MessageBoxScript boxes{{"An error occurred while the saving " + sidecar, IDOK}};
        view->UpdateAdjustments(kCurvesHint, false, &item->GetRecord());
        view->UpdateAdjustments(kCurvesHint, false, &item->GetRecord());
        EXPECT_EQ(1u, boxes.shown.size());
    }
    EXPECT_EQ(kept, ReadAll(sidecar));
    ::SetFileAttributesA(sidecar.c_str(), FILE_ATTRIBUTE_NORMAL);
    CloseCameraImageWindow();
    Finish();
}

// A fresh installation, the thumbnail folder left at its default (the
// program folder's "Thumb"): the installation step makes that folder, as an
// installer would, and a first start with "/t" imports into it.
TEST_F(ReceivedPicturesTest, AFirstStartWithTAfterAFreshInstallationImportsIntoTheDefaultThumbnailFolder)
{
    thumbs = shell::GetProgramFolder() + "Thumb";
    RemoveThumbnails();
    HKEY key = nullptr;
    ASSERT_TRUE(shell::GetRegistryStore().OpenKey(HKEY_CURRENT_USER, shell::SectionName(shell::kSectionPreferences), &key));
    ::RegDeleteValueA(key, "ThumbnailFolder");
    ::RegCloseKey(key);
    ASSERT_EQ(Absolute(thumbs), shell::testing::Str(kThumbnailFolder));
    ASSERT_EQ(0u, RunInstaller(shell::GetProgramFolder()));

    TestApp().words = {"/t", jpegPath};
    Start({kNoCameraModule, kNoCameraModule});
    CCameraImageDoc* doc = CMainFrame::Get()->GetCameraImageDocument();
    ASSERT_NE(nullptr, doc);
    ASSERT_EQ(1, doc->GetItemCount());
    EXPECT_EQ(Thumb("00000001.jpg"), doc->GetItem(0)->GetPath());
    EXPECT_EQ(ReadAll(jpegPath), ReadAll(Thumb("00000001.jpg")));
    EXPECT_EQ(ListOf(doc), ReadAll(listPath));
    CloseCameraImageWindow();
    Finish();
    RemoveThumbnails();
}

// A thumbnail turned while its folder's disk is full: the turn is said not
// to be kept, and the sidecar holds the adjustments it held before.
TEST_F(ReceivedPicturesTest, ATurnOnAFullDiskIsReportedAndKeepsTheSidecarByteForByte)
{
    const fs::path filler = ThumbnailsOnTheSmallDisk();
    ASSERT_FALSE(HasFailure());
    TestApp().words = {"/t", rawPath};
    Start({kNoCameraModule, kNoCameraModule});
    CMainFrame* frame = CMainFrame::Get();
    CCameraImageDoc* doc = frame->GetCameraImageDocument();
    ASSERT_NE(nullptr, doc);
    ASSERT_EQ(1, doc->GetItemCount());
    CQzThumbnailListItem* item = doc->GetItem(0);
    const std::string sidecar = item->GetSettingsFilePath();
    const std::string kept = ReadAll(sidecar);
    ASSERT_FALSE(kept.empty());
    CCameraImageFrame* cameraFrame = SelectAllThumbnails();
    ASSERT_NE(nullptr, cameraFrame);

    FillDisk(filler);
    {
        MessageBoxScript boxes{{"A disk-full error occurred while saving " + sidecar, IDOK}};
        cameraFrame->SendMessage(WM_COMMAND, qz::kCmdRotate90Cw, 0);
        PumpUntilIdle();
        EXPECT_EQ(1u, boxes.shown.size());
    }
    EXPECT_EQ(90, item->GetRecord().rotation);
    EXPECT_TRUE(kept == ReadAll(sidecar)) << "the sidecar changed";
    for (const fs::directory_entry& entry : fs::directory_iterator(thumbs))
        EXPECT_NE('~', entry.path().filename().string()[0]) << "left beside the sidecar: " << entry.path();

    // With room again the next turn is kept.
    fs::remove(filler);
    cameraFrame->SendMessage(WM_COMMAND, qz::kCmdRotate90Cw, 0);
    PumpUntilIdle();
    CImageRecord back;
    std::vector<uint8_t> bytes;
    ASSERT_EQ(port::WholeFileRead::kRead, camimg::ReadSidecarFile(sidecar.c_str(), &bytes));
    ASSERT_GT(camimg::DecodeSidecar(bytes.data(), bytes.size(), back, 0, 0).blobLength, 0);
    EXPECT_EQ(180, back.rotation);
    CloseCameraImageWindow();
    Finish();
}

// Rotate over several thumbnails while their folder's disk is full: one
// message for the command, with how many sidecars stayed as they were, not
// one for each.
TEST_F(ReceivedPicturesTest, ATurnOfSeveralThumbnailsOnAFullDiskIsSaidOnceWithHowManySidecarsStayed)
{
    const fs::path filler = ThumbnailsOnTheSmallDisk();
    ASSERT_FALSE(HasFailure());
    TestApp().words = {"/t", rawPath, jpegPath, rawPath};
    Start({kNoCameraModule, kNoCameraModule});
    CCameraImageDoc* doc = CMainFrame::Get()->GetCameraImageDocument();
    ASSERT_NE(nullptr, doc);
    ASSERT_EQ(3, doc->GetItemCount());
    std::vector<std::string> sidecars;
    std::vector<std::string> kept;
    for (int i = 0; i < 3; ++i) {
        sidecars.push_back(doc->GetItem(i)->GetSettingsFilePath());
        kept.push_back(ReadAll(sidecars.back()));
    }
    CCameraImageFrame* cameraFrame = SelectAllThumbnails();
    ASSERT_NE(nullptr, cameraFrame);
    ASSERT_EQ(2, doc->GetSelection(nullptr));

    FillDisk(filler);
    {
        MessageBoxScript boxes{{"A disk-full error occurred while saving the settings of the selected images: 3 of 3 "
                                "settings files were not changed.",
                                IDOK}};
        cameraFrame->SendMessage(WM_COMMAND, qz::kCmdRotate90Cw, 0);
        PumpUntilIdle();
        EXPECT_EQ(1u, boxes.shown.size());
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(90, doc->GetItem(i)->GetRecord().rotation) << i;
        EXPECT_TRUE(kept[i] == ReadAll(sidecars[i])) << "the sidecar changed: " << sidecars[i];
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(thumbs))
        EXPECT_NE('~', entry.path().filename().string()[0]) << "left beside a sidecar: " << entry.path();

    // With room again the next turn is kept by each, and nothing is said.
    fs::remove(filler);
    cameraFrame->SendMessage(WM_COMMAND, qz::kCmdRotate90Cw, 0);
    PumpUntilIdle();
    for (const std::string& sidecar : sidecars) {
        CImageRecord back;
        std::vector<uint8_t> bytes;
        ASSERT_EQ(port::WholeFileRead::kRead, camimg::ReadSidecarFile(sidecar.c_str(), &bytes));
        ASSERT_GT(camimg::DecodeSidecar(bytes.data(), bytes.size(), back, 0, 0).blobLength, 0);
        EXPECT_EQ(180, back.rotation) << sidecar;
    }
    CloseCameraImageWindow();
    Finish();
}

// A received picture whose line could not go into "Image.lst" is said once,
// when it arrives; the list keeps what it held.
TEST_F(ReceivedPicturesTest, APictureWhoseListLineCannotBeWrittenIsReportedOnArrival)
{
    const std::string old = "7\t" + Thumb("00000007.xqv") + "\n";
    std::ofstream(listPath, std::ios::binary) << old;
    // Another program holds the list and lets nobody write it.
    HANDLE held = ::CreateFileA(listPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    TestApp().words = {"/t", rawPath};
    Start({{"An error occurred while the saving " + listPath, IDOK}, kNoCameraModule, kNoCameraModule});
    CCameraImageDoc* doc = CMainFrame::Get()->GetCameraImageDocument();
    ASSERT_NE(nullptr, doc);
    EXPECT_EQ(1, doc->GetItemCount());
    ::CloseHandle(held);
    EXPECT_EQ(old, ReadAll(listPath));
    CloseCameraImageWindow();
    Finish();
}

}  // namespace
