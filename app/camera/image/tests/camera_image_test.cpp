// The camera image window over the engine: received images become cells of
// the strip with their "Image.lst" line and ".ipi" sidecar, a new document
// reads them back, the selection shows the image, adjustments mark it
// unsaved, and the delete walk removes what the scripted answers say.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "app/core/docview/tests/image_view_fixture.h"
#include "app/core/document/image_doc.h"
#include "app/core/document/image_doc_host.h"
#include "app/core/load/load_context.h"
#include "app/core/procset/palette_settings_file.h"
#include "app/core/procset/record_settings.h"
#include "app/core/save/develop_save.h"
#include "app/core/save/tests/fault_stream.h"
#include "app/core/view_model/mouse_tools.h"
#include "app/camera/image/camera_image_doc.h"
#include "app/camera/image/camera_image_frame.h"
#include "app/camera/image/camera_image_host.h"
#include "app/camera/image/camera_image_view.h"
#include "app/shell/errorlog/error_log.h"
#include "app/shell/save/dlg_yes_no.h"
#include "app/shell/settings/settings.h"
#include "clx/mdi.h"
#include "port/tests/short_reads.h"

using namespace docview_test;

namespace {

class CSettingsHost final : public IImageDocHost {
public:
    int32_t GetIntSetting(uint32_t id, int32_t fallback) override
    {
        const auto it = ints.find(id);
        return it == ints.end() ? fallback : it->second;
    }
    std::string GetStringSetting(uint32_t id) override { return strings[id]; }
    void SetIntSetting(uint32_t id, int32_t value) override { ints[id] = value; }
    void SetStringSetting(uint32_t id, const std::string& text) override { strings[id] = text; }
    // The save dialog: what it was asked, and the scripted choice (Cancel without one).
    bool PromptSaveAs(SaveAsRequest& request) override
    {
        prompts.push_back(request);
        if (!saveChoice)
            return false;
        request.path = saveChoice->path;
        request.format = saveChoice->format;
        request.extension = saveChoice->extension;
        request.caption = saveChoice->caption;
        request.addToCatalogue = saveChoice->addToCatalogue;
        request.openInEditor = saveChoice->openInEditor;
        return true;
    }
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
    std::optional<SaveAsRequest> saveChoice;
    std::vector<SaveAsRequest> prompts;
};

// The palettes' side of a new image and the camera-image-added mark.
class CCameraHost final : public ICameraImageHost {
public:
    bool WriteCurrentSettings(const char*) override { return false; }
    uint8_t GetDefaultViewOption() override { return 0; }
    void GetCurrentOrientation(uint8_t* flip, int32_t* rotation) override
    {
        *flip = 0;
        *rotation = 0;
    }
    std::string GetStartupFailure() override { return {}; }
    void SetCameraImageAdded(bool added) override { imageAdded = added; }
    int32_t AddToCatalogue(const std::vector<std::string>& paths, std::string&) override
    {
        catalogued.push_back(paths);
        return 0;
    }
    void OpenInExternalEditor(const std::vector<std::string>& quotedPaths) override { edited.push_back(quotedPaths); }

    bool imageAdded = false;
    std::vector<std::vector<std::string>> catalogued;
    std::vector<std::vector<std::string>> edited;
};

// Answers each yes/no dialog of a walk with the next button of a script and
// records its question and whether it offered the "to All" answers. A
// question beyond the script is a failure and is cancelled: every dialog
// is closed on every path.
class YesNoAnswers {
public:
    explicit YesNoAnswers(std::vector<UINT> presses) : presses_(std::move(presses))
    {
        clx::SetModalHook([this](CWnd& modal) { Answer(modal); });
    }
    ~YesNoAnswers()
    {
        EXPECT_TRUE(presses_.empty()) << presses_.size() << " answers left over";
        clx::SetModalHook([](CWnd& w) {
            ADD_FAILURE() << "unexpected modal loop of a " << w.GetRuntimeClass()->m_lpszClassName;
            w.EndModalLoop(IDCANCEL);
        });
    }
    struct Question {
        std::string text;
        bool toAll;
    };
    std::vector<Question> questions;

private:
    void Answer(CWnd& modal)
    {
        auto* dialog = dynamic_cast<CDlgYesNo*>(&modal);
        if (!dialog) {
            ADD_FAILURE() << "modal window is a " << modal.GetRuntimeClass()->m_lpszClassName;
            modal.EndModalLoop(IDCANCEL);
            return;
        }
        char text[1024] = "";
        ::GetWindowTextA(::GetDlgItem(dialog->m_hWnd, 0xFFFF), text, sizeof text);
        questions.push_back({text, ::GetDlgItem(dialog->m_hWnd, CDlgYesNo::kYesToAllId) != nullptr});
        UINT press = IDCANCEL;
        if (presses_.empty())
            ADD_FAILURE() << "unexpected question: " << text;
        else {
            press = presses_.front();
            presses_.erase(presses_.begin());
        }
        GuiTest::ClickButton(dialog->m_hWnd, static_cast<int>(press));
    }

    std::vector<UINT> presses_;
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path)
{
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A file's last write set to a day long past, and read back: any rewrite
// since gives it the time of that rewrite.
constexpr uint64_t kLongAgo = 126227808000000000;  // 2001-01-01, in 100 ns since 1601
bool SetLastWriteLongAgo(const std::string& path)
{
    HANDLE file = ::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const FILETIME time{static_cast<DWORD>(kLongAgo), static_cast<DWORD>(kLongAgo >> 32)};
    const bool set = ::SetFileTime(file, nullptr, nullptr, &time) != 0;
    ::CloseHandle(file);
    return set;
}
uint64_t LastWrite(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
}

std::string SettingsNotRead(uint32_t id, const std::string& sidecar)
{
    return "The settings of thumbnail " + std::to_string(id) + " could not be read from " + sidecar +
           ".  The picture is not shown, saved or changed until they can be read; its settings file is kept as it "
           "is.";
}

class CameraImageTest : public ImageViewTest {
protected:
    void SetUp() override
    {
        ImageViewTest::SetUp();
        if (HasFatalFailure()) return;
        host.drawing = MakeManager(16384);
        listFolder = folder + "\\list\\";
        thumbFolder = folder + "\\Thumb\\";
        std::filesystem::create_directories(listFolder);
        std::filesystem::create_directories(thumbFolder);
        CCameraImageDoc::SetImageListFolder(listFolder);
        settings.ints[kSettingThumbnailSectionOpen] = 1;
        settings.ints[kSettingDisplaySettingsSection] = 0;
        SetImageDocHost(&settings);
        SetCameraImageHost(&camera);
        SetLoadImageManager(saving);
        main = new CMDIFrameWnd;
        ASSERT_TRUE(main->LoadFrame(0, WS_OVERLAPPEDWINDOW)) << ::GetLastError();
        main->SetWindowPos(nullptr, 0, 0, 900, 600, SWP_NOZORDER | SWP_SHOWWINDOW);
    }
    void TearDown() override
    {
        if (main)
            main->SendMessage(WM_CLOSE);
        PumpUntilIdle();
        TakeQuit();
        AfxGetApp()->m_pMainWnd = nullptr;
        SetLoadImageManager(nullptr);
        SetCameraImageHost(nullptr);
        SetImageDocHost(nullptr);
        CCameraImageDoc::SetImageListFolder("");
        ImageViewTest::TearDown();
    }

    // A raw file as the camera writes it, of its small sensor (only a
    // sensor's mosaic is the camera's raw); its samples follow the name's
    // length. Each is written once in the program and copied after.
    std::string WriteShot(const std::string& name)
    {
        static std::map<size_t, std::string> written;
        const std::string path = thumbFolder + name;
        if (const auto it = written.find(name.size()); it != written.end()) {
            std::ofstream(path, std::ios::binary).write(it->second.data(), static_cast<std::streamsize>(it->second.size()));
            return path;
        }
        Tags tags;
        const uint8_t cfa[8] = {0, 2, 0, 2, 0, 1, 1, 2};
        tags.Set(0xA302, kTagTypeBytes, cfa, sizeof cfa);
        tags.SetText(0x10F, "KORVA");
        tags.SetText(kTagModel, "KORVA M4X");
        tags.SetLong(kTagFileKind, kFileKindRaw);
        std::vector<uint8_t> samples(static_cast<size_t>(kShotWidth) * kShotHeight * 2);
        for (size_t i = 0; i < samples.size(); i += 2)
            samples[i] = static_cast<uint8_t>(i * 13 + name.size());
        EXPECT_EQ(0, WriteImageFile(MakeImage(saving, 64, kShotWidth, kShotHeight, samples), tags.tags, kFormatRawTiff,
                                    path))
            << path;
        written[name.size()] = ReadAll(path);
        return path;
    }
    static constexpr int32_t kShotWidth = 2012, kShotHeight = 1324;

    CCameraImageFrame* OpenWindow()
    {
        doc = new CCameraImageDoc;
        EXPECT_TRUE(doc->OnNewDocument());
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CCameraImageView);
        context.m_pCurrentDoc = doc;
        cameraFrame = new CCameraImageFrame;
        if (!cameraFrame->LoadFrame(0, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, main, &context)) {
            ADD_FAILURE() << "no frame";
            return nullptr;
        }
        cameraFrame->SetWindowPos(nullptr, 0, 0, 700, 500, SWP_NOZORDER);
        cameraFrame->InitialUpdateFrame(doc, TRUE);
        EXPECT_TRUE(PumpUntilIdle());
        return cameraFrame;
    }
    void CloseWindow()
    {
        cameraFrame->SendMessage(WM_CLOSE);
        EXPECT_TRUE(PumpUntilIdle());
        cameraFrame = nullptr;
        doc = nullptr;
    }
    std::vector<std::string> AddShots(int count)
    {
        std::vector<std::string> paths;
        for (int i = 1; i <= count; ++i) {
            paths.push_back(WriteShot("0000000" + std::to_string(i) + ".xqv"));
            EXPECT_TRUE(doc->AddReceivedImage(nullptr, 0, paths.back(), true)) << paths.back();
        }
        EXPECT_TRUE(PumpUntilIdle());
        return paths;
    }
    std::string List() const { return ReadAll(listFolder + "Image.lst"); }
    void SelectAll()
    {
        CQzThumbnailListBox& strip = cameraFrame->GetThumbnailListBox();
        strip.SelectRange(TRUE, 0, strip.GetItemCount() - 1);
        EXPECT_TRUE(PumpUntilIdle());
    }

    CSettingsHost settings;
    CCameraHost camera;
    CMDIFrameWnd* main = nullptr;
    CCameraImageDoc* doc = nullptr;
    CCameraImageFrame* cameraFrame = nullptr;
    std::string listFolder;
    std::string thumbFolder;
};

TEST_F(CameraImageTest, ReceivedImagesBecomeCellsWithListLinesAndSidecarsAndComeBackInANewWindow)
{
    ASSERT_TRUE(OpenWindow());
    settings.ints[kSettingNextThumbnailId] = 1;
    const std::vector<std::string> paths = AddShots(3);
    CQzThumbnailListBox& strip = cameraFrame->GetThumbnailListBox();
    ASSERT_EQ(3, strip.GetItemCount());
    EXPECT_EQ(4, settings.ints[kSettingNextThumbnailId]);
    EXPECT_TRUE(camera.imageAdded);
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
        EXPECT_EQ('\0', sidecar[sidecar.size() - 2]);
        EXPECT_EQ('\0', sidecar.back()) << "a new image is not saved";
    }
    // A raw-only shot's preview is its mosaic, developed: a picture in the
    // cell (scaled to 80 on its longer side), not the X of a failed preview.
    const clx::test::Image cells = clx::test::CaptureWindow(strip.m_hWnd);
    for (int i = 0; i < 3; ++i) {
        CQzThumbnailListItem* item = strip.GetThumbnailItem(i);
        ASSERT_TRUE(item->GetPreviewChain()) << i;
        EXPECT_EQ(80, std::max(item->GetPreviewSize().cx, item->GetPreviewSize().cy)) << i;
        // Inside the square, off the X's diagonals.
        RECT cell{};
        strip.GetItemRect(i, &cell);
        EXPECT_NE(::GetSysColor(COLOR_BTNSHADOW), cells.PixelAt(cell.left + 4 + 40, cell.top + 4 + 20)) << i;
    }
    clx::test::CaptureWindow(cameraFrame->m_hWnd, true).SaveBmp(std::string(TESS_SCRATCH_DIR) + "/camera_image_window.bmp");
    // A camera picture for running the program with the simulated camera.
    ::CopyFileA(paths[0].c_str(), (std::string(TESS_SCRATCH_DIR) + "/camera_shot.xqv").c_str(), FALSE);
    CloseWindow();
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

// A next-image settings file that cannot be read: the pictures get the
// neutral file's settings, never the damaged file's nor a record's leftovers,
// and the user is told once, again only after a read succeeded.
TEST_F(CameraImageTest, ANextImageSettingsFileThatCannotBeReadGivesNeutralSettingsAndIsToldOnce)
{
    CQzRecordSettings look;
    look.curvesOn = 1;
    CQzUSM entry;
    entry.intensity = 40;
    look.usm.Insert(0, 1, entry);
    const std::string good = folder + "\\Look.set";
    ASSERT_EQ(0u, WriteImageAdjustmentFile(good.c_str(), look).id);
    const std::string cut = folder + "\\Cut.set";
    {
        std::string bytes = ReadAll(good);
        bytes.resize(bytes.size() - 7);
        std::ofstream(cut, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    settings.ints[kSettingNextImageSettings] = 0;
    ASSERT_TRUE(OpenWindow());
    const auto shoot = [&](const std::string& settingsFile, const char* name) -> CImageRecord& {
        settings.strings[kSettingNextImageSettingsFile] = settingsFile;
        EXPECT_TRUE(doc->AddReceivedImage(nullptr, 0, WriteShot(name), true)) << name;
        EXPECT_TRUE(PumpUntilIdle());
        return doc->GetItem(doc->GetItemCount() - 1)->GetRecord();
    };
    const auto neutral = [](CImageRecord& record) {
        CQzRecordSettings expected;
        SetNeutralImageAdjustments(expected, 2000, 1312);  // as the shot develops
        return ImageAdjustmentBlob(expected) == ImageAdjustmentBlob(record);
    };

    EXPECT_TRUE(neutral(shoot(cut, "00000001.xqv")));
    ASSERT_EQ(1u, settings.messages.size());
    EXPECT_NE(std::string::npos, settings.messages[0].find(cut)) << settings.messages[0];
    EXPECT_NE(std::string::npos, settings.messages[0].find("neutral settings")) << settings.messages[0];
    EXPECT_TRUE(neutral(shoot(cut, "00000002.xqv")));
    EXPECT_TRUE(neutral(shoot(folder + "\\Gone.set", "00000003.xqv")));
    EXPECT_EQ(1u, settings.messages.size()) << "told once";

    CImageRecord& adjusted = shoot(good, "00000004.xqv");
    EXPECT_EQ(1u, adjusted.curvesOn);
    EXPECT_EQ(1, adjusted.usm.GetCount());
    // An empty setting names no file: neutral, and nothing to tell.
    EXPECT_TRUE(neutral(shoot("", "00000005.xqv")));
    EXPECT_EQ(1u, settings.messages.size());
    EXPECT_TRUE(neutral(shoot(cut, "00000006.xqv")));
    EXPECT_EQ(2u, settings.messages.size()) << "told again after a good read";
    EXPECT_EQ(6, doc->GetItemCount());
}

// A preview that the strip cannot draw (a one-bit picture) keeps the X, and
// the error log names the thumbnail, its file and the cause, also outside a
// run, when the log is switched off, and leaves it off.
TEST_F(CameraImageTest, APreviewThatCannotBeDrawnKeepsTheXAndTheLogSaysWhichAndWhy)
{
    const std::string log = folder + "\\ErrorLog.txt";
    shell::SetErrorLogPath(log);
    shell::SetErrorLogging(false);
    CQzThumbnailListItem item;
    item.SetId(7);
    item.SetPath(thumbFolder + "00000007.xqv");
    // Its settings read, as the document gives every picture it shows.
    item.SetSettingsLoaded(true);
    item.GetRecord().secondData = MakeImage(saving, 1, 40, 30);
    AddRefImageData(item.GetRecord().secondData);
    item.BuildPreviewChain(host.drawing);
    EXPECT_EQ(nullptr, item.GetPreviewChain());
    const std::vector<std::string> lines = shell::ReadErrorLogLines(log);
    EXPECT_FALSE(shell::IsErrorLogging());
    shell::SetErrorLogPath("");
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("Thumbnail 7 (" + thumbFolder + "00000007.xqv) cannot be drawn: "))
        << lines[0];
}

// A picture hundreds of times as long as it is wide whose file holds no
// thumbnail: its cell shows the picture 80 pixels long and at least one pixel
// across. Scaled by the one factor, its short side rounded to no pixel and
// the cell showed nothing.
TEST_F(CameraImageTest, AThinPictureIsDrawnInItsCellAtLeastOnePixelAcross)
{
    const struct {
        int32_t width, height;
        SIZE preview;
    } cases[] = {
        {8191, 3, {80, 1}}, {3, 8191, {1, 80}}, {1024, 1, {80, 1}}, {641, 2, {80, 1}},
        {319, 1, {80, 1}},  {160, 120, {80, 60}},
    };
    const SIZE cell = GetThumbnailCellSize();
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, cell.cx, cell.cy);
    ::ReleaseDC(nullptr, screen);
    ASSERT_TRUE(dc && bitmap);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        CQzThumbnailListItem item;
        item.SetId(1);
        item.SetPath(thumbFolder + "00000001.jpg");
        item.SetSettingsLoaded(true);
        std::vector<uint8_t> red(static_cast<size_t>(c.width) * c.height * 3);
        for (size_t i = 0; i < red.size(); i += 3)
            red[i] = 230;
        item.GetRecord().secondData = MakeImage(saving, 32, c.width, c.height, red);
        AddRefImageData(item.GetRecord().secondData);
        item.BuildPreviewChain(host.drawing);
        ASSERT_TRUE(item.GetPreviewChain());
        EXPECT_EQ(c.preview.cx, item.GetPreviewSize().cx);
        EXPECT_EQ(c.preview.cy, item.GetPreviewSize().cy);
        item.Paint(nullptr, dc);
        // The middle of the picture, centred in the cell's square (4 pixels from its top).
        const int x = (cell.cx - 80) / 2 + (80 - c.preview.cx) / 2 + c.preview.cx / 2;
        const int y = 4 + (80 - c.preview.cy) / 2 + c.preview.cy / 2;
        const COLORREF drawn = ::GetPixel(dc, x, y);
        EXPECT_GT(GetRValue(drawn), 200) << std::hex << drawn;
        EXPECT_LT(GetGValue(drawn), 40) << std::hex << drawn;
    }
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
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
    auto* view = static_cast<CCameraImageView*>(cameraFrame->GetActiveView());
    CQzThumbnailListBox& strip = cameraFrame->GetThumbnailListBox();
    paletteTargets.clear();
    strip.SetItemSelected(1, TRUE);
    EXPECT_TRUE(PumpUntilIdle());
    EXPECT_EQ(CCameraImageView::kOneSelected, view->GetDisplayMode());
    EXPECT_EQ(" - 2", doc->GetTitleText());
    EXPECT_TRUE(doc->GetItem(1)->GetRecord().imageData) << "selecting loads the full image";
    ASSERT_FALSE(paletteTargets.empty());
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
    const Case cases[] = {
        {kHintSaved, true, true, true},  // the document's saved notice
        {0x02, true, false, true},       // curves
        {0x100, true, false, true},
        {0x8002, true, true, false},     // an update that is not an adjustment
        {0x08, true, true, false},       // no bit of the adjustments
    };
    for (const Case& c : cases) {
        item->SetSaved(c.savedBefore);
        ASSERT_TRUE(::DeleteFileA(item->GetSettingsFilePath().c_str()));
        view->UpdateAdjustments(c.hints);
        EXPECT_EQ(c.savedAfter, item->IsSaved()) << std::hex << c.hints;
        EXPECT_EQ(c.rewritten, Exists(item->GetSettingsFilePath())) << std::hex << c.hints;
        if (c.rewritten)
            EXPECT_EQ(c.savedAfter ? '\1' : '\0', ReadAll(item->GetSettingsFilePath()).back()) << std::hex << c.hints;
        item->WriteItemSettings();
    }
}

TEST_F(CameraImageTest, DeleteWalkRemovesWhatTheAnswersSayAndRewritesTheList)
{
    constexpr UINT kYes = CDlgYesNo::kYesId, kYesToAll = CDlgYesNo::kYesToAllId, kNo = CDlgYesNo::kNoId,
                   kNoToAll = CDlgYesNo::kNoToAllId, kCancel = IDCANCEL;
    struct Case {
        const char* name;
        std::vector<UINT> presses;
        std::vector<uint32_t> asked;  // ids, last first
        std::vector<bool> toAll;
        std::vector<uint32_t> kept;
    };
    const Case cases[] = {
        {"yes then no to all", {kYes, kNoToAll}, {3, 2}, {true, true}, {1, 2}},
        {"yes to all", {kYesToAll}, {3}, {true}, {}},
        {"no, yes, then the last asked with three answers", {kNo, kYes, kYes}, {3, 2, 1}, {true, true, false}, {3}},
        {"cancel stops the walk", {kYes, kCancel}, {3, 2}, {true, true}, {1, 2}},
    };
    for (const Case& c : cases) {
        std::error_code ignored;
        std::filesystem::remove(listFolder + "Image.lst", ignored);
        settings.ints[kSettingNextThumbnailId] = 1;
        ASSERT_TRUE(OpenWindow());
        const std::vector<std::string> paths = AddShots(3);
        SelectAll();
        std::vector<YesNoAnswers::Question> questions;
        {
            YesNoAnswers answers(c.presses);
            cameraFrame->DeleteSelectedThumbnails();
            EXPECT_TRUE(PumpUntilIdle());
            questions = answers.questions;
        }
        ASSERT_EQ(c.asked.size(), questions.size()) << c.name;
        for (size_t i = 0; i < c.asked.size(); ++i) {
            EXPECT_EQ("Thumbnail " + std::to_string(c.asked[i]) +
                          " has not been saved.  Remove the thumbnail anyway?",
                      questions[i].text)
                << c.name;
            EXPECT_EQ(c.toAll[i], questions[i].toAll) << c.name;
        }
        std::string expected;
        for (uint32_t id = 1; id <= 3; ++id) {
            const bool kept = std::find(c.kept.begin(), c.kept.end(), id) != c.kept.end();
            const std::string& path = paths[id - 1];
            EXPECT_EQ(kept, Exists(path)) << c.name << " image " << id;
            EXPECT_EQ(kept, Exists(path.substr(0, path.size() - 4) + ".ipi")) << c.name << " sidecar " << id;
            if (kept)
                expected += std::to_string(id) + "\t" + path + "\r\n";
        }
        EXPECT_EQ(expected, List()) << c.name;
        EXPECT_EQ(static_cast<int>(c.kept.size()), doc->GetItemCount()) << c.name;
        EXPECT_EQ(static_cast<int>(c.kept.size()), cameraFrame->GetThumbnailListBox().GetItemCount()) << c.name;
        CloseWindow();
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
    doc->GetItem(0)->SetSaved(true);
    settings.ints[kSettingConfirmDelete] = 1;
    SelectAll();
    {
        YesNoAnswers answers({CDlgYesNo::kNoId});
        cameraFrame->DeleteSelectedThumbnails();
        EXPECT_TRUE(PumpUntilIdle());
        EXPECT_EQ(1u, answers.questions.size());
    }
    EXPECT_EQ(1, doc->GetItemCount());
    EXPECT_EQ(2u, doc->GetItem(0)->GetId());
    // What stays is selected again after the walk.
    EXPECT_EQ(1, cameraFrame->GetThumbnailListBox().GetSelectedCount());

    settings.ints[kSettingConfirmDelete] = 0;
    cameraFrame->DeleteSelectedThumbnails();
    EXPECT_TRUE(PumpUntilIdle());
    EXPECT_EQ(0, doc->GetItemCount());
    EXPECT_EQ("", List());
}

// Writes through a file stream, except that the file whose name holds
// `failing` cannot be made.
std::string g_failingName;
IVorlatError* FailingForOneName(const char* path, IVorlatStream** out)
{
    if (!g_failingName.empty() && std::string(path).find(g_failingName) != std::string::npos)
        return IVorlatError::Add(nullptr, 0, __LINE__, 0, 1006);
    IVorlatFileStream* stream = nullptr;
    if (IVorlatError* err = IVorlatFileStream::CreateFileStream(&stream))
        return err;
    _VorlatFile file{};
    std::snprintf(file.path, sizeof file.path, "%s", path);
    if (IVorlatError* err = stream->SetFile(file)) {
        stream->Destroy();
        return err;
    }
    *out = stream;
    return nullptr;
}

SaveAsRequest TiffChoice(const std::string& path, const char* caption)
{
    SaveAsRequest choice;
    choice.path = path;
    choice.format = kFormatTiff;
    choice.extension = ".tif";
    choice.caption = caption;
    return choice;
}

TEST_F(CameraImageTest, SavingOneImageWritesTheChosenFileAndKeepsItsThumbnailSaved)
{
    settings.ints[kSettingDefaultFileSaveFormat] = 1;
    ASSERT_TRUE(OpenWindow());
    AddShots(2);
    CQzThumbnailListBox& strip = cameraFrame->GetThumbnailListBox();
    strip.SetItemSelected(1, TRUE);
    EXPECT_TRUE(PumpUntilIdle());
    const std::string out = folder + "\\saved_one.tif";
    settings.saveChoice = TiffChoice(out, "Studio run  ");
    settings.saveChoice->openInEditor = true;
    cameraFrame->SendMessage(WM_COMMAND, kCmdFileSave);
    EXPECT_TRUE(PumpUntilIdle());

    ASSERT_EQ(1u, settings.prompts.size());
    EXPECT_EQ("Image2", settings.prompts[0].proposedName);
    EXPECT_EQ(0, settings.prompts[0].typeIndex) << "DefaultFileSaveFormat 1 starts with the raw type";
    EXPECT_TRUE(settings.prompts[0].rawOffered) << "a raw shot may be saved as raw";
    EXPECT_FALSE(settings.prompts[0].severalImages);
    EXPECT_TRUE(settings.messages.empty()) << settings.messages.front();
    EXPECT_TRUE(Exists(out));
    CQzThumbnailListItem* item = doc->GetItem(1);
    EXPECT_TRUE(item->IsSaved());
    EXPECT_FALSE(doc->GetItem(0)->IsSaved());
    EXPECT_EQ('\1', ReadAll(item->GetSettingsFilePath()).back()) << "the sidecar keeps the saved state";
    EXPECT_STREQ("Studio run  ", static_cast<const char*>(item->GetRecord().name));
    EXPECT_EQ(std::vector<std::vector<std::string>>({{"\"" + out + "\""}}), camera.edited);
    EXPECT_TRUE(camera.catalogued.empty());

    // Cancel in the dialog saves nothing and leaves the thumbnail as it was.
    settings.saveChoice.reset();
    item->SetSaved(false);
    cameraFrame->SendMessage(WM_COMMAND, kCmdFileSaveAs);
    EXPECT_TRUE(PumpUntilIdle());
    EXPECT_EQ(2u, settings.prompts.size());
    EXPECT_FALSE(item->IsSaved());
}

// A write that fails (a full disk, another fault) is told with the image
// window's words and cause, for one image as for several.
TEST_F(CameraImageTest, AFailedSaveSaysWhyAsTheImageWindowDoesForOneImageAndForSeveral)
{
    const std::string out = folder + "\\failing\\";
    std::filesystem::create_directories(out);
    shell::SetStringSetting(1186, "Img");
    shell::SetStringSetting(1187, "");
    shell::SetIntSetting(1188, 3);
    shell::SetIntSetting(1189, 1);
    ASSERT_TRUE(OpenWindow());
    AddShots(2);
    const struct {
        bool several;
        int32_t fault;  // the file library's error of the failing write
        std::string message;
    } cases[] = {
        {false, 1006, "A disk-full error occurred while saving " + out + "one.tif."},
        {true, 1006, "A disk-full error occurred while saving " + out + "Img001.tif."},
        {false, 1101, "An error occurred while the saving " + out + "one.tif.\n\nThe file could not be written. [-236]"},
        {true, 1101, "An error occurred while the saving " + out + "Img001.tif.\n\nThe file could not be written. [-236]"},
    };
    save_test::CFaultStream::Budget() = 0;
    SetSaveStreamFactory(save_test::CFaultStream::Create);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        save_test::CFaultStream::Value() = c.fault;
        shell::SetIntSetting(1189, 1);
        settings.messages.clear();
        CQzThumbnailListBox& strip = cameraFrame->GetThumbnailListBox();
        strip.SetItemSelected(0, TRUE);
        strip.SetItemSelected(1, c.several ? TRUE : FALSE);
        EXPECT_TRUE(PumpUntilIdle());
        settings.saveChoice = TiffChoice(out + "one.tif", "");
        cameraFrame->SendMessage(WM_COMMAND, kCmdFileSaveAs);
        EXPECT_TRUE(PumpUntilIdle());
        EXPECT_EQ(std::vector<std::string>{c.message}, settings.messages);
        EXPECT_FALSE(doc->GetItem(0)->IsSaved());
    }
    SetSaveStreamFactory(nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(out));
    shell::SetIntSetting(1189, 1);
}

TEST_F(CameraImageTest, SavingOneImageThatDidNotLoadSaysSoAndDevelopsNothing)
{
    ASSERT_TRUE(OpenWindow());
    const std::vector<std::string> paths = AddShots(1);
    // The file goes after it was received: the selection cannot load it.
    ASSERT_TRUE(::DeleteFileA(paths[0].c_str())) << ::GetLastError();
    cameraFrame->GetThumbnailListBox().SetItemSelected(0, TRUE);
    EXPECT_TRUE(PumpUntilIdle());
    ASSERT_FALSE(doc->GetItem(0)->GetRecord().imageData);
    settings.saveChoice = TiffChoice(folder + "\\never.tif", "");
    cameraFrame->SendMessage(WM_COMMAND, kCmdFileSave);
    EXPECT_TRUE(PumpUntilIdle());
    EXPECT_TRUE(settings.prompts.empty()) << "no dialog for an image that is not there";
    ASSERT_EQ(1u, settings.messages.size());
    EXPECT_EQ(0u, settings.messages[0].find("One of the selected images failed to load.")) << settings.messages[0];
    EXPECT_FALSE(Exists(folder + "\\never.tif"));
    EXPECT_FALSE(doc->GetItem(0)->IsSaved());
}

TEST_F(CameraImageTest, SavingSeveralStopsAtTheFirstFailureAndKeepsWhatWasSaved)
{
    const std::string out = folder + "\\several\\";
    std::filesystem::create_directories(out);
    shell::SetStringSetting(1186, "Img");
    shell::SetStringSetting(1187, "");
    shell::SetIntSetting(1188, 3);
    shell::SetIntSetting(1189, 1);
    settings.ints[kSettingAutoRemoveThumbnail] = 1;
    ASSERT_TRUE(OpenWindow());
    AddShots(3);
    SelectAll();
    settings.saveChoice = TiffChoice(out + "a.tmp", "Series");
    settings.saveChoice->addToCatalogue = true;
    g_failingName = "Img002";
    SetSaveStreamFactory(FailingForOneName);
    cameraFrame->SendMessage(WM_COMMAND, kCmdFileSaveAs);
    EXPECT_TRUE(PumpUntilIdle());
    SetSaveStreamFactory(nullptr);

    ASSERT_EQ(1u, settings.prompts.size());
    EXPECT_TRUE(settings.prompts[0].severalImages);
    EXPECT_EQ("", settings.prompts[0].proposedName);
    EXPECT_TRUE(settings.prompts[0].rawOffered);
    EXPECT_TRUE(Exists(out + "Img001.tif"));
    EXPECT_FALSE(Exists(out + "Img002.tif"));
    EXPECT_FALSE(Exists(out + "Img003.tif")) << "the run stops before the third image";
    // The file, then why, as the image window says it.
    EXPECT_EQ(std::vector<std::string>({"An error occurred while the saving " + out +
                                        "Img002.tif.\n\nThe file could not be created, or memory ran out. [-252]"}),
              settings.messages);
    ASSERT_EQ(3, doc->GetItemCount()) << "no automatic removal after a failure";
    EXPECT_TRUE(doc->GetItem(0)->IsSaved());
    EXPECT_FALSE(doc->GetItem(1)->IsSaved());
    EXPECT_FALSE(doc->GetItem(2)->IsSaved());
    EXPECT_TRUE(camera.catalogued.empty()) << "nothing is catalogued after a failure";

    // Again without the fault: every image saved under the next numbers,
    // catalogued together, and the saved thumbnails removed.
    g_failingName.clear();
    settings.messages.clear();
    SelectAll();
    cameraFrame->SendMessage(WM_COMMAND, kCmdFileSaveAs);
    EXPECT_TRUE(PumpUntilIdle());
    EXPECT_TRUE(settings.messages.empty()) << settings.messages.front();
    const std::vector<std::string> saved = {out + "Img003.tif", out + "Img004.tif", out + "Img005.tif"};
    for (const std::string& path : saved)
        EXPECT_TRUE(Exists(path)) << path;
    EXPECT_EQ(std::vector<std::vector<std::string>>({saved}), camera.catalogued);
    EXPECT_EQ(0, doc->GetItemCount());
    EXPECT_EQ("", List());
    shell::SetIntSetting(1189, 1);
}

TEST_F(CameraImageTest, EscapeTypedDuringASaveOfSeveralStopsBeforeTheNextImage)
{
    const std::string out = folder + "\\escaped\\";
    std::filesystem::create_directories(out);
    shell::SetStringSetting(1186, "Esc");
    shell::SetIntSetting(1188, 2);
    shell::SetIntSetting(1189, 1);
    ASSERT_TRUE(OpenWindow());
    AddShots(2);
    SelectAll();
    settings.saveChoice = TiffChoice(out + "a.tmp", "");
    ::PostMessageA(host.main, WM_KEYDOWN, VK_ESCAPE, 0);
    cameraFrame->SendMessage(WM_COMMAND, kCmdFileSave);
    EXPECT_TRUE(PumpUntilIdle());
    ASSERT_EQ(1u, settings.messages.size());
    EXPECT_EQ(0u, settings.messages[0].find("The save operation has been aborted.")) << settings.messages[0];
    EXPECT_TRUE(std::filesystem::is_empty(out));
    EXPECT_FALSE(doc->GetItem(0)->IsSaved());
    shell::SetIntSetting(1189, 1);
}

// A camera set to JPEG hands over its picture in memory, without an
// embedded preview: the cell comes from the picture itself.
TEST_F(CameraImageTest, AJpegReceivedInMemoryWithoutAPreviewBecomesACell)
{
    ASSERT_TRUE(OpenWindow());
    Tags tags;
    tags.SetText(0x10F, "KORVA");
    tags.SetText(kTagModel, "KORVA M4X");
    std::vector<uint8_t> pixels(96 * 64 * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 7);
    const std::string path = thumbFolder + "00000005.jpg";
    // Quality 5, as the camera's JPEG files come.
    ASSERT_EQ(0, WriteImageFile(MakeImage(saving, 32, 96, 64, pixels), tags.tags, kFormatExifJpeg, path, 5));
    const std::string bytes = ReadAll(path);
    ASSERT_FALSE(bytes.empty());

    EXPECT_TRUE(doc->AddReceivedImage(bytes.data(), static_cast<uint32_t>(bytes.size()), path, true));
    EXPECT_TRUE(PumpUntilIdle());
    ASSERT_EQ(1, doc->GetItemCount());
    CQzThumbnailListItem* item = doc->GetItem(0);
    EXPECT_FALSE(item->IsCameraRaw());
    EXPECT_TRUE(item->GetPreviewChain()) << "the cell shows the picture, not the X";
    EXPECT_TRUE(Exists(thumbFolder + "00000005.ipi"));
    EXPECT_EQ(std::to_string(item->GetId()) + "\t" + path + "\n", List());
    EXPECT_EQ(1, cameraFrame->GetThumbnailListBox().GetItemCount());
    EXPECT_TRUE(settings.messages.empty());

    // Its save dialog has no raw type; with a raw shot not loaded yet beside it, the raw type stays.
    cameraFrame->GetThumbnailListBox().SetItemSelected(0, TRUE);
    EXPECT_TRUE(PumpUntilIdle());
    cameraFrame->SendMessage(WM_COMMAND, kCmdFileSave);
    EXPECT_TRUE(PumpUntilIdle());
    AddShots(1);
    ASSERT_EQ(2, doc->GetItemCount());
    ASSERT_FALSE(doc->GetItem(1)->GetRecord().imageData);
    SelectAll();
    cameraFrame->SendMessage(WM_COMMAND, kCmdFileSave);
    EXPECT_TRUE(PumpUntilIdle());
    ASSERT_EQ(2u, settings.prompts.size());
    EXPECT_FALSE(settings.prompts[0].severalImages);
    EXPECT_FALSE(settings.prompts[0].rawOffered);
    EXPECT_FALSE(settings.prompts[0].sixteenBitCapable);
    EXPECT_TRUE(settings.prompts[1].severalImages);
    EXPECT_TRUE(settings.prompts[1].rawOffered) << "the raw shot not loaded may hold raw data";
}

// "Image.lst" whose reads end early (a file system that gives less than the
// size it reported, or a read that fails at once): the window says so and
// shows none of it. Ids never repeat in the list, and the lines not read
// hold ids too: no picture is added meanwhile (said once, the file kept),
// and once the list reads, a new one takes an id that no line holds. A
// thumbnail removed while the list cannot be read never rewrites it from a
// part, and that is said; the rewrite starts from the whole list on disk.
// Every thumbnail comes back once the list reads whole.
TEST_F(CameraImageTest, AListReadShortIsSaidAndNeverRewrittenFromThePartRead)
{
    settings.ints[kSettingNextThumbnailId] = 1;
    ASSERT_TRUE(OpenWindow());
    const std::vector<std::string> paths = AddShots(4);
    CloseWindow();
    const std::string listPath = listFolder + "Image.lst";
    const std::string list = List();
    const uint64_t size = list.size();
    std::string wholeList;
    for (size_t i = 0; i < paths.size(); ++i)
        wholeList += std::to_string(i + 1) + "\t" + paths[i] + "\r\n";
    const std::string notRead = "The thumbnail list could not be read from " + listPath +
                                ".  Its thumbnails are not shown; they stay in the list and come back when it can "
                                "be read.";
    const std::string notAdded = "The thumbnail list could not be read from " + listPath +
                                 ".  A new thumbnail could take an id that the list already holds, so pictures are "
                                 "not added to the Camera Image Window until it can be read.";
    const std::string notRewritten = "The thumbnail list could not be read from " + listPath +
                                     ", so it was not rewritten.  The removed pictures and their settings files are "
                                     "deleted; their lines stay in the list and are left out when it can be read.";
    struct Case {
        uint64_t readEnd;
        bool wholeAtRewrite;  // the list reads whole again before the rewrite
    };
    const Case cases[] = {{0, false}, {8, false}, {size / 2, true}, {size - 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("reads end at " + std::to_string(c.readEnd) + " of " + std::to_string(size));
        std::ofstream(listPath, std::ios::binary | std::ios::trunc) << list;
        settings.messages.clear();
        // A reset id, as "Reset ID" leaves it: 3 and 4 are the list's.
        settings.ints[kSettingNextThumbnailId] = 3;
        const std::string shot = WriteShot("00000009.xqv");
        const std::string shotSidecar = thumbFolder + "00000009.ipi";
        std::optional<port_test::ShortReads> reads(std::in_place, "Image.lst", c.readEnd);
        ASSERT_TRUE(OpenWindow());
        EXPECT_EQ(0, doc->GetItemCount());
        EXPECT_EQ(std::vector<std::string>{notRead}, settings.messages);
        // A picture received meanwhile is not added: its file stays.
        EXPECT_FALSE(doc->AddReceivedImage(nullptr, 0, shot, true));
        EXPECT_FALSE(doc->AddReceivedImage(nullptr, 0, shot, true));
        EXPECT_EQ(0, doc->GetItemCount());
        EXPECT_EQ(list, List());
        EXPECT_EQ(3, settings.ints[kSettingNextThumbnailId]);
        EXPECT_TRUE(Exists(shot));
        EXPECT_FALSE(Exists(shotSidecar));
        EXPECT_EQ((std::vector<std::string>{notRead, notAdded}), settings.messages) << "said once";

        // Readable again: the new thumbnail's id is none of the list's.
        reads.reset();
        ASSERT_TRUE(doc->AddReceivedImage(nullptr, 0, shot, true));
        EXPECT_TRUE(PumpUntilIdle());
        ASSERT_EQ(1, doc->GetItemCount());
        EXPECT_EQ(5u, doc->GetItem(0)->GetId());
        EXPECT_EQ(6, settings.ints[kSettingNextThumbnailId]);
        const std::string appended = "5\t" + shot + "\n";
        EXPECT_EQ(list + appended, List());

        if (!c.wholeAtRewrite) {
            // Its removal cannot start from the whole list: no rewrite, and that is said.
            reads.emplace("Image.lst", c.readEnd);
            doc->DeleteItem(0, true);
            EXPECT_EQ(list + appended, List());
            EXPECT_FALSE(Exists(shot));
            EXPECT_FALSE(Exists(shotSidecar));
            EXPECT_EQ((std::vector<std::string>{notRead, notAdded, notRewritten}), settings.messages);
            reads.reset();
        } else {
            doc->DeleteItem(0, true);
            EXPECT_EQ(wholeList, List()) << "the whole list less the thumbnail removed";
            EXPECT_EQ((std::vector<std::string>{notRead, notAdded}), settings.messages);
        }
        CloseWindow();

        ASSERT_TRUE(OpenWindow());
        ASSERT_EQ(4, doc->GetItemCount());
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(static_cast<uint32_t>(i + 1), doc->GetItem(i)->GetId());
            EXPECT_EQ(paths[static_cast<size_t>(i)], doc->GetItem(i)->GetPath());
        }
        CloseWindow();
    }
}

// A list larger than any list (and in the 32-bit program one larger than the
// process can hold) is not read, as one read short is not: said, nothing
// shown, and left as it is.
TEST_F(CameraImageTest, AListLargerThanAnyIsSaidAndLeftAsItIs)
{
    const std::string listPath = listFolder + "Image.lst";
    const std::string notRead = "The thumbnail list could not be read from " + listPath +
                                ".  Its thumbnails are not shown; they stay in the list and come back when it can "
                                "be read.";
    std::vector<uint64_t> sizes = {camimg::kImageListMaxBytes + 1};
    if (sizeof(size_t) == 4)
        sizes.push_back(uint64_t{3} << 30);
    for (const uint64_t size : sizes) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(port_test::WriteHollowFile(listPath, size));
        settings.messages.clear();
        ASSERT_TRUE(OpenWindow());
        EXPECT_EQ(0, doc->GetItemCount());
        EXPECT_EQ(std::vector<std::string>{notRead}, settings.messages);
        CloseWindow();
        EXPECT_EQ(size, std::filesystem::file_size(listPath));
    }
    std::filesystem::remove(listPath);
}

// A sidecar whose reads end early is not the picture's settings: they are
// read again when the image is next needed, and nothing is written over the
// sidecar meanwhile.
TEST_F(CameraImageTest, ASidecarReadShortIsNotThePicturesSettingsAndIsNotWrittenOver)
{
    ASSERT_TRUE(OpenWindow());
    AddShots(1);
    {
        CQzThumbnailListItem* item = doc->GetItem(0);
        CImageRecord& record = item->GetRecord();
        record.whiteBalanceOn = 1;
        record.whiteBalance.gain1 = 1.75;
        record.exposureOn = 1;
        record.exposure.exposureCompensation = -150;
        item->SetSaved(true);
        ASSERT_TRUE(item->WriteItemSettings());
    }
    const std::string sidecarPath = doc->GetItem(0)->GetSettingsFilePath();
    CloseWindow();
    const std::string sidecar = ReadAll(sidecarPath);
    const uint64_t size = sidecar.size();
    for (const uint64_t readEnd : {uint64_t{0}, uint64_t{100}, size / 2, size - 1}) {
        SCOPED_TRACE("reads end at " + std::to_string(readEnd) + " of " + std::to_string(size));
        settings.messages.clear();
        {
            const port_test::ShortReads reads(".ipi", readEnd);
            ASSERT_TRUE(OpenWindow());
            ASSERT_EQ(1, doc->GetItemCount());
            SelectAll();
            doc->TurnSelectedImages([](CImageRecord& record) { record.rotation = 90; });
            EXPECT_TRUE(sidecar == ReadAll(sidecarPath)) << "the sidecar is as it was";
            // Said when it is selected and when it is not turned; never as a failed save.
            EXPECT_EQ(std::vector<std::string>(2, SettingsNotRead(1, sidecarPath)), settings.messages);
            cameraFrame->GetThumbnailListBox().SetItemSelected(0, FALSE);
            EXPECT_TRUE(PumpUntilIdle());
        }
        // Needed again, the image gets its sidecar's settings.
        cameraFrame->GetThumbnailListBox().SetItemSelected(0, TRUE);
        EXPECT_TRUE(PumpUntilIdle());
        CQzThumbnailListItem* item = doc->GetItem(0);
        const CImageRecord& record = item->GetRecord();
        EXPECT_TRUE(item->IsSaved());
        EXPECT_EQ(1u, record.whiteBalanceOn);
        EXPECT_EQ(1.75, record.whiteBalance.gain1);
        EXPECT_EQ(1u, record.exposureOn);
        EXPECT_EQ(-150, record.exposure.exposureCompensation);
        EXPECT_EQ(0, record.rotation);
        CloseWindow();
        EXPECT_TRUE(sidecar == ReadAll(sidecarPath));
    }
}

// A picture flipped and turned 180 in its sidecar, that sidecar read short
// or failing: the picture is never shown, saved, copied or changed as if it
// had no settings. Selecting it says so, naming the sidecar, and shows a
// text (its cell the X); Save, the palettes, Flip and Rotate refuse it with
// that text; a save of several leaves it out and names it. No message calls
// the failed read a failed save, and the sidecar stays as it was. Once it
// reads whole, the picture is shown with its settings.
TEST_F(CameraImageTest, APictureWhoseSettingsCannotBeReadIsNeverShownSavedOrChangedAsIfItHadNone)
{
    const std::string out = folder + "\\unread\\";
    std::filesystem::create_directories(out);
    shell::SetStringSetting(1186, "Unr");
    shell::SetStringSetting(1187, "");
    shell::SetIntSetting(1188, 3);
    settings.ints[kSettingNextThumbnailId] = 1;
    settings.ints[kSettingAutoRemoveThumbnail] = 1;
    ASSERT_TRUE(OpenWindow());
    AddShots(2);
    {
        CQzThumbnailListItem* item = doc->GetItem(0);
        item->GetRecord().flip = 1;
        item->GetRecord().rotation = 180;
        ASSERT_TRUE(item->WriteItemSettings());
    }
    const std::string sidecarPath = doc->GetItem(0)->GetSettingsFilePath();
    CloseWindow();
    const std::string sidecar = ReadAll(sidecarPath);
    const uint64_t size = sidecar.size();
    for (const uint64_t readEnd : {uint64_t{0}, size / 2}) {
        SCOPED_TRACE("reads end at " + std::to_string(readEnd) + " of " + std::to_string(size));
        shell::SetIntSetting(1189, 1);
        const std::string notRead = SettingsNotRead(1, sidecarPath);
        std::optional<port_test::ShortReads> reads(std::in_place, "00000001.ipi", readEnd);
        // The window opens on the other thumbnail.
        settings.ints[kSettingLastThumbnail] = 1;
        ASSERT_TRUE(OpenWindow());
        ASSERT_EQ(2, doc->GetItemCount());
        CQzThumbnailListItem* unread = doc->GetItem(0);
        CQzThumbnailListBox& strip = cameraFrame->GetThumbnailListBox();
        auto* view = static_cast<CCameraImageView*>(cameraFrame->GetActiveView());
        EXPECT_FALSE(unread->GetPreviewChain()) << "its cell is not drawn unturned";
        EXPECT_TRUE(doc->GetItem(1)->GetPreviewChain());
        settings.messages.clear();
        paletteTargets.clear();

        strip.SetItemSelected(1, FALSE);
        strip.SetItemSelected(0, TRUE);
        EXPECT_TRUE(PumpUntilIdle());
        EXPECT_EQ(std::vector<std::string>{notRead}, settings.messages);
        EXPECT_NE(CCameraImageView::kOneSelected, view->GetDisplayMode()) << "a text, not the picture";
        EXPECT_EQ(nullptr, view->GetRecord());
        ASSERT_FALSE(paletteTargets.empty());
        EXPECT_EQ((std::pair<WPARAM, LPARAM>(static_cast<WPARAM>(kTargetUnread), 0)), paletteTargets.back())
            << "nothing for the palettes, and not taken for no picture";
        CImageRecord* record = nullptr;
        EXPECT_FALSE(doc->GetSelectedImageSettings(0, &record, false));

        // Save, Flip, Rotate, a copy and the palettes' write are each refused with the same words.
        settings.messages.clear();
        settings.saveChoice = TiffChoice(out + "one.tif", "");
        cameraFrame->SendMessage(WM_COMMAND, kCmdFileSave);
        EXPECT_TRUE(PumpUntilIdle());
        EXPECT_TRUE(settings.prompts.empty()) << "no save dialog";
        for (const UINT command : {qz::kCmdFlipHorizontal, qz::kCmdRotate180}) {
            cameraFrame->SendMessage(WM_COMMAND, command);
            EXPECT_TRUE(PumpUntilIdle());
        }
        doc->CreateCopy(0);
        EXPECT_FALSE(doc->SaveSelectedImageSettings(0));
        EXPECT_EQ(std::vector<std::string>(5, notRead), settings.messages);
        EXPECT_EQ(0, unread->GetRecord().rotation);
        EXPECT_FALSE(unread->IsSaved());

        // Several: the readable one is saved, turned and written; this one is named and left out.
        settings.messages.clear();
        SelectAll();
        EXPECT_TRUE(settings.messages.empty()) << settings.messages.front();
        cameraFrame->SendMessage(WM_COMMAND, kCmdFileSaveAs);
        EXPECT_TRUE(PumpUntilIdle());
        ASSERT_EQ(1u, settings.prompts.size());
        EXPECT_TRUE(settings.prompts[0].severalImages);
        EXPECT_TRUE(Exists(out + "Unr001.tif"));
        EXPECT_FALSE(Exists(out + "Unr002.tif")) << "only the picture whose settings were read";
        EXPECT_TRUE(doc->GetItem(1)->IsSaved());
        EXPECT_FALSE(unread->IsSaved());
        EXPECT_EQ(2, doc->GetItemCount()) << "no automatic removal of a selection that holds it";
        doc->TurnSelectedImages([](CImageRecord& turned) { turned.rotation = 90; });
        EXPECT_EQ(90, doc->GetItem(1)->GetRecord().rotation);
        EXPECT_EQ(0, unread->GetRecord().rotation);
        ASSERT_TRUE(doc->GetSelectedImageSettings(0, &record, false));
        EXPECT_EQ(&doc->GetItem(1)->GetRecord(), record);
        EXPECT_FALSE(doc->GetSelectedImageSettings(1, &record, false));
        EXPECT_EQ(std::vector<std::string>(2, notRead), settings.messages);
        for (const std::string& message : settings.messages)
            EXPECT_EQ(std::string::npos, message.find("saving")) << message;
        EXPECT_TRUE(sidecar == ReadAll(sidecarPath)) << "the sidecar is as it was";

        // Read whole again: shown with its own settings, its cell drawn.
        reads.reset();
        settings.messages.clear();
        strip.SelectRange(FALSE, 0, 1);
        strip.SetItemSelected(0, TRUE);
        EXPECT_TRUE(PumpUntilIdle());
        EXPECT_TRUE(settings.messages.empty()) << settings.messages.front();
        EXPECT_EQ(CCameraImageView::kOneSelected, view->GetDisplayMode());
        EXPECT_EQ(&unread->GetRecord(), view->GetRecord());
        EXPECT_EQ(1, unread->GetRecord().flip);
        EXPECT_EQ(180, unread->GetRecord().rotation);
        EXPECT_TRUE(unread->GetPreviewChain());
        CloseWindow();
        EXPECT_TRUE(sidecar == ReadAll(sidecarPath));
        settings.prompts.clear();
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
    }
    shell::SetIntSetting(1189, 1);
}

// A picture whose settings say it was saved, their file read short: that
// it was saved is not known, and the question before its removal says what
// is, naming the file. No keeps it and leaves "Image.lst" as it was on disk,
// not rewritten; so does a walk whose every answer is No. Read whole again,
// its settings say saved and it goes without a question.
TEST_F(CameraImageTest, RemovingAPictureWhoseSettingsCannotBeReadAsksSoAndNoWritesNothing)
{
    settings.ints[kSettingNextThumbnailId] = 1;
    settings.ints[kSettingConfirmDelete] = 1;
    ASSERT_TRUE(OpenWindow());
    AddShots(2);
    for (int i = 0; i < 2; ++i) {
        doc->GetItem(i)->SetSaved(i == 0);
        ASSERT_TRUE(doc->GetItem(i)->WriteItemSettings());
    }
    const std::string sidecarPath = doc->GetItem(0)->GetSettingsFilePath();
    CloseWindow();
    const std::string listPath = listFolder + "Image.lst";
    const std::string list = List();
    const std::string unreadQuestion = "The settings of thumbnail 1 could not be read from " + sidecarPath +
                                       ", so whether it has been saved is not known.  Remove the thumbnail anyway?";
    const std::string unsavedQuestion = "Thumbnail 2 has not been saved.  Remove the thumbnail anyway?";
    struct Case {
        const char* name;
        bool both;  // both thumbnails selected, else the first alone
        std::vector<UINT> presses;
        std::vector<std::string> asked;  // last first
    };
    const Case cases[] = {
        {"alone, No", false, {CDlgYesNo::kNoId}, {unreadQuestion}},
        {"with another, No to both", true, {CDlgYesNo::kNoId, CDlgYesNo::kNoId}, {unsavedQuestion, unreadQuestion}},
        {"with another, No to All", true, {CDlgYesNo::kNoToAllId}, {unsavedQuestion}},
    };
    std::optional<port_test::ShortReads> reads(std::in_place, "00000001.ipi", 0);
    settings.ints[kSettingLastThumbnail] = 1;
    ASSERT_TRUE(OpenWindow());
    ASSERT_EQ(2, doc->GetItemCount());
    CQzThumbnailListBox& strip = cameraFrame->GetThumbnailListBox();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        strip.SelectRange(FALSE, 0, 1);
        strip.SetItemSelected(0, TRUE);
        if (c.both)
            strip.SetItemSelected(1, TRUE);
        EXPECT_TRUE(PumpUntilIdle());
        ASSERT_FALSE(doc->GetItem(0)->AreSettingsLoaded());
        ASSERT_TRUE(SetLastWriteLongAgo(listPath));
        std::vector<YesNoAnswers::Question> questions;
        {
            YesNoAnswers answers(c.presses);
            cameraFrame->DeleteSelectedThumbnails();
            EXPECT_TRUE(PumpUntilIdle());
            questions = answers.questions;
        }
        ASSERT_EQ(c.asked.size(), questions.size());
        for (size_t i = 0; i < c.asked.size(); ++i)
            EXPECT_EQ(c.asked[i], questions[i].text);
        EXPECT_EQ(2, doc->GetItemCount());
        EXPECT_EQ(list, List());
        EXPECT_EQ(kLongAgo, LastWrite(listPath)) << "the list was written again";
    }

    // Its settings read whole again: saved, so no question.
    reads.reset();
    strip.SelectRange(FALSE, 0, 1);
    strip.SetItemSelected(0, TRUE);
    EXPECT_TRUE(PumpUntilIdle());
    cameraFrame->DeleteSelectedThumbnails();
    EXPECT_TRUE(PumpUntilIdle());
    ASSERT_EQ(1, doc->GetItemCount());
    EXPECT_EQ(2u, doc->GetItem(0)->GetId());
    EXPECT_FALSE(Exists(sidecarPath));
    EXPECT_EQ("2\t" + doc->GetItem(0)->GetPath() + "\r\n", List());
}

TEST_F(CameraImageTest, AnImageThatCannotBeOpenedAddsNothing)
{
    ASSERT_TRUE(OpenWindow());
    const std::string path = thumbFolder + "00000009.xqv";
    std::ofstream(path, std::ios::binary) << "not an image";
    EXPECT_FALSE(doc->AddReceivedImage(nullptr, 0, path, true));
    EXPECT_EQ(0, doc->GetItemCount());
    EXPECT_FALSE(Exists(thumbFolder + "00000009.ipi"));
    EXPECT_FALSE(Exists(listFolder + "Image.lst"));
}

}  // namespace
