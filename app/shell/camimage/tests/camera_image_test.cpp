// The camera image window over the engine: received images become cells of
// the strip with their "Image.lst" line and ".ipi" sidecar, a new document
// reads them back, the selection shows the image, adjustments mark it
// unsaved, and the delete walk removes what the scripted answers say.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "app/core/docview/tests/image_view_fixture.h"
#include "app/core/document/image_doc_host.h"
#include "app/core/load/load_context.h"
#include "app/shell/camimage/camera_image_doc.h"
#include "app/shell/camimage/camera_image_frame.h"
#include "app/shell/camimage/camera_image_host.h"
#include "app/shell/camimage/camera_image_view.h"
#include "clx/mdi.h"

using namespace docview_test;

namespace {

// Keeps settings in maps so a test can seed ints before opening a window and read back what the
// document wrote. Every message is recorded and answered Yes, and save-as always declines.
class CSettingsHost final : public IImageDocHost {
public:
    int32_t GetIntSetting(uint32_t id, int32_t fallback) override
    {
        // An id that was never set returns the fallback. GetStringSetting instead inserts and
        // returns an empty string for an unknown id.
        const auto it = ints.find(id);
        return it == ints.end() ? fallback : it->second;
    }
    std::string GetStringSetting(uint32_t id) override { return strings[id]; }
    void SetIntSetting(uint32_t id, int32_t value) override { ints[id] = value; }
    void SetStringSetting(uint32_t id, const std::string& text) override { strings[id] = text; }
    bool PromptSaveAs(SaveAsRequest&) override { return false; }
    int32_t ShowMessage(const std::string& text, uint32_t) override
    {
        messages.push_back(text);
        return IDYES;
    }
    void BeginProgress(int32_t, const char*) override {}
    void StepProgress() override {}
    void SetPaletteTarget(PaletteTargetKind, CImageRecord*) override {}
    void OpenInExternalEditor(const std::string&) override {}
    int32_t AddToCatalogue(const std::string&, std::string&) override { return 0; }

    std::map<uint32_t, int32_t> ints;
    std::map<uint32_t, std::string> strings;
    std::vector<std::string> messages;
};

// Answers the removal question from a script and records what was asked.
class CScriptedCameraHost final : public ICameraImageHost {
public:
    // No palettes: writing settings fails, and a new image gets view option 0, no flip and zero
    // rotation.
    bool WriteCurrentSettings(const char*) override { return false; }
    uint8_t GetDefaultViewOption() override { return 0; }
    void GetCurrentOrientation(uint8_t* flip, int32_t* rotation) override
    {
        *flip = 0;
        *rotation = 0;
    }
    RemoveAnswer AskRemoveUnsaved(const std::string& text, bool more) override
    {
        // Each answer is taken from the front of the script. An empty script fails the test and
        // answers Cancel, so a walk that asks more than expected stops rather than removing
        // thumbnails.
        questions.push_back({text, more});
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text;
            return RemoveAnswer::kCancel;
        }
        const RemoveAnswer answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    std::string GetStartupFailure() override { return {}; }
    void SetCameraImageAdded(bool added) override { imageAdded = added; }

    // This mirrors the mark: the tests expect it set after adding and cleared once the window
    // closes.
    bool imageAdded = false;
    struct Question {
        std::string text;
        bool more;
    };
    std::vector<RemoveAnswer> answers;
    std::vector<Question> questions;
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened reads as an empty string, which List() relies on before any list
    // exists.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path)
{
    // True for folders as well as files.
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class CameraImageTest : public ImageViewTest {
protected:
    void SetUp() override
    {
        ImageViewTest::SetUp();
        host.drawing = MakeManager(16384);
        listFolder = folder + "\\list\\";
        thumbFolder = folder + "\\Thumb\\";
        // The folders must exist before the list folder is handed to the document.
        std::filesystem::create_directories(listFolder);
        std::filesystem::create_directories(thumbFolder);
        CCameraImageDoc::SetImageListFolder(listFolder);
        settings.ints[kSettingThumbnailSectionOpen] = 1;
        settings.ints[kSettingDisplaySettingsSection] = 0;
        SetImageDocHost(&settings);
        // The hosts are installed before any window exists and are removed in TearDown only after
        // the windows are gone.
        SetCameraImageHost(&camera);
        SetLoadImageManager(saving);
        // Every camera window is created as a child of this MDI frame.
        main = new CMDIFrameWnd;
        ASSERT_TRUE(main->LoadFrame(0, WS_OVERLAPPEDWINDOW)) << ::GetLastError();
        main->SetWindowPos(nullptr, 0, 0, 900, 600, SWP_NOZORDER | SWP_SHOWWINDOW);
    }
    void TearDown() override
    {
        // Closing the main frame and pumping destroys every window while the hosts and the list
        // folder are still installed.
        main->SendMessage(WM_CLOSE);
        PumpUntilIdle();
        TakeQuit();
        // Cleared so that no later test reaches the closed frame through the application object.
        AfxGetApp()->m_pMainWnd = nullptr;
        SetLoadImageManager(nullptr);
        SetCameraImageHost(nullptr);
        SetImageDocHost(nullptr);
        // The list folder is static, so it is reset to keep it from outliving this fixture's
        // folders.
        CCameraImageDoc::SetImageListFolder("");
        ImageViewTest::TearDown();
    }

    // A raw file as the camera writes it.
    std::string WriteShot(const std::string& name)
    {
        Tags tags;
        const uint8_t cfa[8] = {0, 2, 0, 2, 0, 1, 1, 2};
        // These tags make the file a camera raw, which the strip reports through IsCameraRaw.
        tags.Set(0xA302, kTagTypeBytes, cfa, sizeof cfa);
        tags.SetText(0x10F, "KORVA");
        tags.SetText(kTagModel, "KORVA M4X");
        tags.SetLong(kTagFileKind, kFileKindRaw);
        // 64 by 48 samples of two bytes. Only the first byte of each is set, from its offset and
        // the name's length.
        std::vector<uint8_t> samples(64 * 48 * 2);
        for (size_t i = 0; i < samples.size(); i += 2)
            samples[i] = static_cast<uint8_t>(i * 13 + name.size());
        const std::string path = thumbFolder + name;
        EXPECT_EQ(0, WriteImageFile(MakeImage(saving, 64, 64, 48, samples), tags.tags, kFormatRawTiff, path)) << path;
        return path;
    }

    CCameraImageFrame* OpenWindow()
    {
        // OnNewDocument reads the list file, so a window opened after earlier adds gets their
        // items back.
        doc = new CCameraImageDoc;
        EXPECT_TRUE(doc->OnNewDocument());
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CCameraImageView);
        context.m_pCurrentDoc = doc;
        cameraFrame = new CCameraImageFrame;
        // On failure the method returns null, so ASSERT_TRUE(OpenWindow()) ends the test.
        if (!cameraFrame->LoadFrame(0, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, main, &context)) {
            ADD_FAILURE() << "no frame";
            return nullptr;
        }
        cameraFrame->SetWindowPos(nullptr, 0, 0, 700, 500, SWP_NOZORDER);
        cameraFrame->InitialUpdateFrame(doc, TRUE);
        // Pumping lets the idle pass restore the selection and handle the added mark before the
        // test looks.
        EXPECT_TRUE(PumpUntilIdle());
        return cameraFrame;
    }
    void CloseWindow()
    {
        cameraFrame->SendMessage(WM_CLOSE);
        EXPECT_TRUE(PumpUntilIdle());
        // Once closed, neither the frame nor the document is used again, so the pointers are
        // dropped rather than deleted.
        cameraFrame = nullptr;
        doc = nullptr;
    }
    std::vector<std::string> AddShots(int count)
    {
        std::vector<std::string> paths;
        for (int i = 1; i <= count; ++i) {
            // Names run "00000001.xqv", "00000002.xqv", and so on; a count of 10 or more would
            // make names one digit longer.
            paths.push_back(WriteShot("0000000" + std::to_string(i) + ".xqv"));
            EXPECT_TRUE(doc->AddReceivedImage(nullptr, 0, paths.back(), true)) << paths.back();
        }
        // The pump lets the idle pass read the added mark and select the last thumbnail.
        EXPECT_TRUE(PumpUntilIdle());
        return paths;
    }
    std::string List() const { return ReadAll(listFolder + "Image.lst"); }
    void SelectAll()
    {
        CQzThumbnailListBox& strip = cameraFrame->GetThumbnailListBox();
        // Selects cells 0 to count-1; the pump lets the view and palettes react.
        strip.SelectRange(TRUE, 0, strip.GetItemCount() - 1);
        EXPECT_TRUE(PumpUntilIdle());
    }

    CSettingsHost settings;
    CScriptedCameraHost camera;
    CMDIFrameWnd* main = nullptr;
    CCameraImageDoc* doc = nullptr;
    CCameraImageFrame* cameraFrame = nullptr;
    std::string listFolder;
    std::string thumbFolder;
};

TEST_F(CameraImageTest, ReceivedImagesBecomeCellsWithListLinesAndSidecarsAndComeBackInANewWindow)
{
    ASSERT_TRUE(OpenWindow());
    // Seeding 1 makes the ids 1, 2 and 3 and leaves the setting at 4.
    settings.ints[kSettingNextThumbnailId] = 1;
    const std::vector<std::string> paths = AddShots(3);
    CQzThumbnailListBox& strip = cameraFrame->GetThumbnailListBox();
    ASSERT_EQ(3, strip.GetItemCount());
    EXPECT_EQ(4, settings.ints[kSettingNextThumbnailId]);
    EXPECT_TRUE(camera.imageAdded);
    // Lines added on receipt end in "\n", while the list rewritten by the delete walk is expected
    // with "\r\n".
    EXPECT_EQ("1\t" + paths[0] + "\n2\t" + paths[1] + "\n3\t" + paths[2] + "\n", List());
    char count[16] = "";
    ::GetWindowTextA(cameraFrame->GetCountLabel(), count, sizeof count);
    EXPECT_STREQ("3", count);
    for (int i = 0; i < 3; ++i) {
        CQzThumbnailListItem* item = strip.GetThumbnailItem(i);
        ASSERT_TRUE(item);
        EXPECT_EQ(static_cast<uint32_t>(i + 1), item->GetId());
        EXPECT_TRUE(item->IsCameraRaw());
        const std::string sidecar = ReadAll(item->GetSettingsFilePath());
        ASSERT_GT(sidecar.size(), 2u);
        // The sidecar's last byte is the saved flag, which a new image has clear.
        EXPECT_EQ('\0', sidecar[sidecar.size() - 2]);
        EXPECT_EQ('\0', sidecar.back()) << "a new image is not saved";
    }
    clx::test::CaptureWindow(cameraFrame->m_hWnd, true).SaveBmp(std::string(TESS_SCRATCH_DIR) + "/camera_image_window.bmp");
    // A camera picture for running the program with the simulated camera.
    ::CopyFileA(paths[0].c_str(), (std::string(TESS_SCRATCH_DIR) + "/camera_shot.xqv").c_str(), FALSE);
    CloseWindow();
    // Closing the window clears the added mark.
    EXPECT_FALSE(camera.imageAdded) << "closing the window clears the mark";

    // The next run reads the list; the stored selection is beyond the end.
    settings.ints[kSettingLastThumbnail] = 25;
    ASSERT_TRUE(OpenWindow());
    ASSERT_EQ(3, doc->GetItemCount());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(static_cast<uint32_t>(i + 1), doc->GetItem(i)->GetId());
        EXPECT_EQ(paths[static_cast<size_t>(i)], doc->GetItem(i)->GetPath());
    }
    EXPECT_EQ(3, cameraFrame->GetThumbnailListBox().GetItemCount());
    CQzThumbnailListItem* selected = nullptr;
    EXPECT_EQ(1, doc->GetSelection(&selected));
    EXPECT_EQ(doc->GetItem(2), selected);
}

TEST_F(CameraImageTest, StoredThumbnailIndexSelectsThatOneOrTheLast)
{
    struct Case {
        int32_t stored;
        int expected;
    };
    ASSERT_TRUE(OpenWindow());
    AddShots(3);
    CloseWindow();
    // Indexes 0 to 2 are kept as they are; 3, -1 and 10001 select the last, and the setting is
    // rewritten to the index chosen.
    for (const Case& c : {Case{1, 1}, Case{0, 0}, Case{2, 2}, Case{3, 2}, Case{-1, 2}, Case{10001, 2}}) {
        settings.ints[kSettingLastThumbnail] = c.stored;
        ASSERT_TRUE(OpenWindow());
        CQzThumbnailListBox& strip = cameraFrame->GetThumbnailListBox();
        int index = -1;
        EXPECT_EQ(1, strip.GetSelectedCount()) << c.stored;
        strip.GetSelectedItems(1, &index);
        EXPECT_EQ(c.expected, index) << c.stored;
        EXPECT_EQ(c.expected, settings.ints[kSettingLastThumbnail]) << c.stored;
        CloseWindow();
    }
}

TEST_F(CameraImageTest, SelectionShowsOneImageOrATextAndTellsThePalettes)
{
    ASSERT_TRUE(OpenWindow());
    AddShots(2);
    // The view is the one the create context named, so the cast holds.
    auto* view = static_cast<CCameraImageView*>(cameraFrame->GetActiveView());
    CQzThumbnailListBox& strip = cameraFrame->GetThumbnailListBox();
    paletteTargets.clear();
    strip.SetItemSelected(1, TRUE);
    EXPECT_TRUE(PumpUntilIdle());
    EXPECT_EQ(CCameraImageView::kOneSelected, view->GetDisplayMode());
    // The title suffix is built from the item's id, and the item at index 1 has id 2.
    EXPECT_EQ(" - 2", doc->GetTitleText());
    EXPECT_TRUE(doc->GetItem(1)->GetRecord().imageData) << "selecting loads the full image";
    ASSERT_FALSE(paletteTargets.empty());
    // Kind 1 with the record's address means one image; after SelectAll, kind 2 with 0 means
    // several.
    EXPECT_EQ(1u, paletteTargets.back().first);
    EXPECT_EQ(reinterpret_cast<LPARAM>(&doc->GetItem(1)->GetRecord()), paletteTargets.back().second);
    char title[256] = "";
    ::GetWindowTextA(cameraFrame->m_hWnd, title, sizeof title);
    EXPECT_NE(std::string::npos, std::string(title).find(" - 2")) << title;

    SelectAll();
    EXPECT_EQ(CCameraImageView::kSeveralSelected, view->GetDisplayMode());
    EXPECT_EQ(2u, paletteTargets.back().first);
    EXPECT_EQ(0, paletteTargets.back().second);
    strip.SelectRange(FALSE, 0, 1);
    EXPECT_TRUE(PumpUntilIdle());
    EXPECT_EQ(CCameraImageView::kNothingSelected, view->GetDisplayMode());
    // With nothing selected the count is 0, and a null out-pointer is accepted.
    EXPECT_EQ(0, doc->GetSelection(nullptr));
}

TEST_F(CameraImageTest, AnAdjustmentMarksTheImageUnsavedAndTheSavedNoticeKeepsItSaved)
{
    ASSERT_TRUE(OpenWindow());
    AddShots(1);
    CQzThumbnailListBox& strip = cameraFrame->GetThumbnailListBox();
    strip.SetItemSelected(0, TRUE);
    EXPECT_TRUE(PumpUntilIdle());
    auto* view = static_cast<CCameraImageView*>(cameraFrame->GetActiveView());
    CQzThumbnailListItem* item = doc->GetItem(0);
    struct Case {
        uint32_t hints;
        bool savedBefore;
        bool savedAfter;
        bool rewritten;
    };
    // kHintSaved keeps the image saved. 0x02 and 0x100 mark it unsaved. 0x8002 and 0x08 change
    // nothing and leave the sidecar unwritten.
    const Case cases[] = {
        {kHintSaved, true, true, true},  // the document's saved notice
        {0x02, true, false, true},       // curves
        {0x100, true, false, true},
        {0x8002, true, true, false},     // an update that is not an adjustment
        {0x08, true, true, false},       // no bit of the adjustments
    };
    for (const Case& c : cases) {
        item->SetSaved(c.savedBefore);
        // The sidecar is deleted so that its coming back shows the view rewrote it.
        ASSERT_TRUE(::DeleteFileA(item->GetSettingsFilePath().c_str()));
        view->UpdateAdjustments(c.hints);
        EXPECT_EQ(c.savedAfter, item->IsSaved()) << std::hex << c.hints;
        EXPECT_EQ(c.rewritten, Exists(item->GetSettingsFilePath())) << std::hex << c.hints;
        if (c.rewritten)
            EXPECT_EQ(c.savedAfter ? '\1' : '\0', ReadAll(item->GetSettingsFilePath()).back()) << std::hex << c.hints;
        // The sidecar is restored so the next case has one to delete.
        item->WriteItemSettings();
    }
}

TEST_F(CameraImageTest, DeleteWalkRemovesWhatTheAnswersSayAndRewritesTheList)
{
    struct Case {
        const char* name;
        std::vector<RemoveAnswer> answers;
        std::vector<uint32_t> asked;  // ids, last first
        std::vector<bool> more;
        std::vector<uint32_t> kept;
    };
    // Ids are asked last first, and more stays true until the last candidate. In "no, yes, yes", 3
    // is kept, 2 removed, then 1 is asked with more false and removed, leaving only 3. No to All
    // after 3 keeps 2 and 1 without asking about 1. Cancel on 2 keeps 2 and 1.
    const Case cases[] = {
        {"yes then no to all", {RemoveAnswer::kYes, RemoveAnswer::kNoToAll}, {3, 2}, {true, true}, {1, 2}},
        {"yes to all", {RemoveAnswer::kYesToAll}, {3}, {true}, {}},
        {"no, yes, then the last asked with three answers",
         {RemoveAnswer::kNo, RemoveAnswer::kYes, RemoveAnswer::kYes},
         {3, 2, 1},
         {true, true, false},
         {3}},
        {"cancel stops the walk", {RemoveAnswer::kYes, RemoveAnswer::kCancel}, {3, 2}, {true, true}, {1, 2}},
    };
    for (const Case& c : cases) {
        std::error_code ignored;
        // Removing the list and resetting the id makes every case start with ids 1 to 3.
        std::filesystem::remove(listFolder + "Image.lst", ignored);
        settings.ints[kSettingNextThumbnailId] = 1;
        ASSERT_TRUE(OpenWindow());
        const std::vector<std::string> paths = AddShots(3);
        SelectAll();
        camera.answers = c.answers;
        camera.questions.clear();
        cameraFrame->DeleteSelectedThumbnails();
        EXPECT_TRUE(PumpUntilIdle());
        ASSERT_EQ(c.asked.size(), camera.questions.size()) << c.name;
        for (size_t i = 0; i < c.asked.size(); ++i) {
            EXPECT_EQ("Thumbnail " + std::to_string(c.asked[i]) +
                          " has not been saved.  Remove the thumbnail anyway?",
                      camera.questions[i].text)
                << c.name;
            EXPECT_EQ(c.more[i], camera.questions[i].more) << c.name;
        }
        std::string expected;
        for (uint32_t id = 1; id <= 3; ++id) {
            const bool kept = std::find(c.kept.begin(), c.kept.end(), id) != c.kept.end();
            const std::string& path = paths[id - 1];
            EXPECT_EQ(kept, Exists(path)) << c.name << " image " << id;
            // The sidecar takes the image's name with its four-character extension swapped for
            // ".ipi".
            EXPECT_EQ(kept, Exists(path.substr(0, path.size() - 4) + ".ipi")) << c.name << " sidecar " << id;
            if (kept)
                expected += std::to_string(id) + "\t" + path + "\r\n";
        }
        EXPECT_EQ(expected, List()) << c.name;
        EXPECT_EQ(static_cast<int>(c.kept.size()), doc->GetItemCount()) << c.name;
        EXPECT_EQ(static_cast<int>(c.kept.size()), cameraFrame->GetThumbnailListBox().GetItemCount()) << c.name;
        CloseWindow();
        // Files the walk already removed just fail to delete again.
        for (const std::string& path : paths) {
            ::DeleteFileA(path.c_str());
            ::DeleteFileA((path.substr(0, path.size() - 4) + ".ipi").c_str());
        }
    }
}

TEST_F(CameraImageTest, SavedThumbnailsGoWithoutAQuestionAndConfirmingCanBeOff)
{
    ASSERT_TRUE(OpenWindow());
    AddShots(2);
    // Item 0, id 1, is saved and goes without a question; id 2 is asked, answered No, and stays.
    doc->GetItem(0)->SetSaved(true);
    settings.ints[kSettingConfirmDelete] = 1;
    camera.answers = {RemoveAnswer::kNo};
    SelectAll();
    cameraFrame->DeleteSelectedThumbnails();
    EXPECT_TRUE(PumpUntilIdle());
    ASSERT_EQ(1u, camera.questions.size());
    EXPECT_EQ(1, doc->GetItemCount());
    EXPECT_EQ(2u, doc->GetItem(0)->GetId());
    // What stays is selected again after the walk.
    EXPECT_EQ(1, cameraFrame->GetThumbnailListBox().GetSelectedCount());

    // With confirming off, the unsaved id 2 goes without a question; the walk's own reselection is
    // what gives this second delete its selection.
    settings.ints[kSettingConfirmDelete] = 0;
    camera.questions.clear();
    cameraFrame->DeleteSelectedThumbnails();
    EXPECT_TRUE(PumpUntilIdle());
    EXPECT_TRUE(camera.questions.empty());
    EXPECT_EQ(0, doc->GetItemCount());
    EXPECT_EQ("", List());
}

TEST_F(CameraImageTest, AnImageThatCannotBeOpenedAddsNothing)
{
    ASSERT_TRUE(OpenWindow());
    const std::string path = thumbFolder + "00000009.xqv";
    std::ofstream(path, std::ios::binary) << "not an image";
    // An unreadable file adds no item, sidecar or list line.
    EXPECT_FALSE(doc->AddReceivedImage(nullptr, 0, path, true));
    EXPECT_EQ(0, doc->GetItemCount());
    EXPECT_FALSE(Exists(thumbFolder + "00000009.ipi"));
    EXPECT_FALSE(Exists(listFolder + "Image.lst"));
}

}  // namespace
