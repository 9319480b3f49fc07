// The image document opened, saved and saved again through the engine, and
// the document manager's File Open, with a recording host in place of the
// program's settings, dialogs and main frame.

#include <array>
#include <cstdio>
#include <fstream>
#include <map>

#include "app/core/docview/common_image_frame.h"
#include "app/core/document/doc_manager_new.h"
#include "app/core/document/open_files_dialog.h"
#include "app/core/document/tests/open_dialog_script.h"
#include "app/core/docview/image_view.h"
#include "app/core/document/image_doc.h"
#include "app/core/document/image_doc_host.h"
#include "app/core/load/image_load.h"
#include "app/core/load/load_context.h"
#include "app/core/save/tests/save_test_util.h"
#include "fileio/tests/jpeg_damage_layouts.h"
#include "fileio/tests/mosaic_beside_rgb.h"
#include "clx/doctemplate.h"
#include "clx/view.h"
#include "testing/gui_test.h"

using namespace save_test;
using open_test::DialogOwner;
using open_test::OpenDialogScript;

namespace {

// Records every call a document makes to its host and answers from fields the test sets: settings
// from the maps, Save As from `answer`, messages with `messageAnswer`, and cataloguing with
// `catalogueAnswer` and `catalogueText`.
class CRecordingHost final : public IImageDocHost {
public:
    int32_t GetIntSetting(uint32_t id, int32_t fallback) override
    {
        const auto it = ints.find(id);
        // An unset id answers the caller's fallback, as an empty settings store would.
        return it == ints.end() ? fallback : it->second;
    }
    // operator[] inserts an empty string for an unknown id, so an unset string setting reads as
    // "".
    std::string GetStringSetting(uint32_t id) override { return strings[id]; }
    void SetIntSetting(uint32_t id, int32_t value) override { ints[id] = value; }
    void SetStringSetting(uint32_t id, const std::string& text) override { strings[id] = text; }
    bool PromptSaveAs(SaveAsRequest& request) override
    {
        // Every prompt is recorded before it is answered, Cancel included, so a test can check
        // what the document offered even when nothing is saved.
        prompts.push_back(request);
        // An empty answer path stands for Cancel; SaveAsRequest's default has an empty path, so
        // resetting `answer` cancels.
        if (answer.path.empty())
            return false;
        const SaveAsRequest in = request;
        // The prepared answer replaces every field except the proposed name, which stays as the
        // document sent it.
        request = answer;
        request.proposedName = in.proposedName;
        return true;
    }
    int32_t ShowMessage(const std::string& text, uint32_t) override
    {
        messages.push_back(text);
        return messageAnswer;
    }
    // Progress is ignored: the tests check results and messages, not the progress window.
    void BeginProgress(int32_t, const char*) override {}
    void StepProgress() override {}
    void SetPaletteTarget(PaletteTargetKind kind, CImageRecord* record) override
    {
        // Kept in call order, so a test can check the first target after opening and the last one
        // after closing or copying.
        targets.push_back({kind, record});
    }
    void OpenInExternalEditor(const std::string& path) override { editorPaths.push_back(path); }
    int32_t AddToCatalogue(const std::string& path, std::string& text) override
    {
        cataloguePaths.push_back(path);
        text = catalogueText;
        return catalogueAnswer;
    }

    std::map<uint32_t, int32_t> ints;
    std::map<uint32_t, std::string> strings;
    // Its path decides OK or Cancel; the other out fields become the document's save options.
    SaveAsRequest answer;
    std::vector<SaveAsRequest> prompts;
    std::vector<std::string> messages;
    std::vector<std::pair<PaletteTargetKind, CImageRecord*>> targets;
    std::vector<std::string> editorPaths;
    // IDNO by default, so the offer to open a foreign file in the external editor is declined
    // unless a test answers Yes.
    int32_t messageAnswer = IDNO;
    std::vector<std::string> cataloguePaths;
    // 0 by default, which makes the document show no catalogue message.
    int32_t catalogueAnswer = 0;
    std::string catalogueText;
};

// Opens documents without frames: enough for the manager's File Open.
class CFramelessTemplate : public CMultiDocTemplate {
public:
    // No frame or view classes, so documents open without windows.
    CFramelessTemplate() : CMultiDocTemplate(0, RUNTIME_CLASS(CImageDoc), nullptr, nullptr) {}
    // Mirrors the template contract: a document that fails to open is removed and deleted, and
    // null is returned. An opened one gets its path without touching the recent-file list.
    CDocument* OpenDocumentFile(const char* path, BOOL) override
    {
        CDocument* doc = CreateNewDocument();
        if (doc && !doc->OnOpenDocument(path)) {
            RemoveDocument(doc);
            delete doc;
            return nullptr;
        }
        if (doc)
            doc->SetPathName(path, FALSE);
        return doc;
    }
};

// The document manager with another open dialog buffer.
class CSmallBufferDocManager : public CDocManagerNew {
public:
    // The base constructor sets its own sizes first; these overwrite them, so the first and
    // largest open-dialog buffers can be chosen per test.
    CSmallBufferDocManager(size_t first, size_t limit)
    {
        openFirstChars_ = first;
        openLimitChars_ = limit;
    }
};

// A view that adds its zoom to the frame's title.
class CZoomTitleView : public CView, public IFrameTitleText {
    DECLARE_DYNCREATE(CZoomTitleView)
public:
    void OnDraw(CDC*) override {}
    // The frame puts this text after the document title, giving "DSC_0001.xqv @ 50%" in the title
    // test.
    std::string GetFrameTitleText() const override { return " @ 50%"; }
};
IMPLEMENT_DYNCREATE(CZoomTitleView, CView)

// A failed attempt to make the output stream, as a full or lost disk gives.
IVorlatError* FailingStream(const char*, IVorlatStream**)
{
    // Returns an error on every call and never makes a stream, so any save that uses this factory
    // fails before it writes anything.
    return IVorlatError::Add(nullptr, 0, __LINE__, 0, 1006);
}

template <class State>
std::vector<uint8_t> StateBlob(const State& state)
{
    // Sized by the state's own GetSize and filled by GetData, so two curve or USM states can be
    // compared byte by byte after a save and reopen.
    std::vector<uint8_t> blob(static_cast<size_t>(state.GetSize()));
    state.GetData(blob.data(), static_cast<int32_t>(blob.size()));
    return blob;
}

class ImageDocument : public SaveFixture {
protected:
    void SetUp() override
    {
        SaveFixture::SetUp();
        // The fixture's manager and the recording host are installed after the base setup, so
        // every document the tests open loads through that manager and reports to this host.
        SetLoadImageManager(manager);
        SetImageDocHost(&host);
    }
    void TearDown() override
    {
        // Documents are deleted before the host is removed, so their destructors still find it
        // installed.
        for (CImageDoc* doc : docs)
            delete doc;
        SetImageDocHost(nullptr);
        SetLoadImageManager(nullptr);
        SaveFixture::TearDown();
    }

    // The full path as the document keeps it.
    std::string Path(const std::string& name) const
    {
        return std::filesystem::path(At(name)).make_preferred().string();
    }

    // A raw camera file, written by the file library: the camera's small
    // sensor's mosaic unless told otherwise, the only other size that opens
    // as its raw being the large sensor's. Each layout is written once in the
    // program and copied after.
    std::string WriteRawFile(const std::string& name, int32_t width = 2012, int32_t height = 1324,
                             const char* model = "KORVA M4X")
    {
        // Keyed by model and size and static, so each layout is written by the library once per
        // run; later calls, from this test or others, copy the stored bytes.
        static std::map<std::string, std::vector<uint8_t>> written;
        const std::string key = std::string(model) + " " + std::to_string(width) + "x" + std::to_string(height);
        const std::string path = Path(name);
        if (const auto it = written.find(key); it != written.end()) {
            WriteAll(path, it->second);
            return path;
        }
        Tags tags;
        SetSourceTags(tags, model, true);
        std::vector<uint8_t> samples = RawSamples(width, height);
        // Colour space 64 is kColorSpaceRawMosaic in the document, so these samples open as a
        // mosaic to be demosaiced.
        IVorlatImage* image = MakeImage(manager, 64, width, height, samples);
        EXPECT_EQ(0, WriteWithLibrary(path, image, tags.tags, kFormatRawTiff));
        image->Destroy();
        // The file just written becomes the stored copy for this key.
        written[key] = ReadAll(path);
        return path;
    }

    // `count` camera JPEGs named "Evening light ... 0001.jpg", each name
    // `length` characters long: small, as a hundred and twenty are open at once.
    std::vector<std::string> ManyCameraFiles(int count, size_t length)
    {
        // One small camera JPEG is written once per run and its bytes are copied under every name.
        static const std::vector<uint8_t> jpeg = [this] {
            Tags tags;
            SetSourceTags(tags, "KORVA M4X", false);
            IVorlatImage* image = MakeImage(manager, 32, 16, 16, MarkedPixels(16, 16, false));
            const std::string path = Path("many.jpg");
            EXPECT_EQ(0, WriteWithLibrary(path, image, tags.tags, kFormatExifJpeg, 5));
            image->Destroy();
            return ReadAll(path);
        }();
        std::vector<std::string> names;
        for (int n = 1; n <= count; ++n) {
            char number[16];
            std::snprintf(number, sizeof number, " %04d.jpg", n);
            const std::string words = "Evening light over the harbour wall, the second roll of the day, frame";
            // The words are cut so that the name plus " 0001.jpg" (9 characters) is exactly
            // `length` long; for example, length 12 gives "Eve 0001.jpg". Filler 'x's cover
            // lengths longer than the words.
            std::string name = words.substr(0, length > 9 ? std::min(words.size(), length - 9) : 0);
            name.append(length - name.size() - 9, 'x');
            name += number;
            names.push_back(name);
            WriteAll(Path(name), jpeg);
        }
        return names;
    }

    CImageDoc* Open(const std::string& path)
    {
        auto* doc = new CImageDoc;
        doc->m_bAutoDelete = false;  // the fixture deletes it
        docs.push_back(doc);
        EXPECT_TRUE(doc->OnOpenDocument(path.c_str())) << path;
        // Sets the path as a template would after opening, so Save and the title code see the
        // file's name.
        doc->SetPathName(path.c_str(), FALSE);
        CDevelopParams params(doc->GetRecord());
        // Every opened document gets an RGB matrix camera profile before any test develops or
        // saves it.
        WriteCameraProfile(params, qrvtest::RgbMatrixProfile(563).Build());
        return doc;
    }

    CRecordingHost host;
    std::vector<CImageDoc*> docs;
};

TEST_F(ImageDocument, OpeningARawFileDemosaicsItAndKeepsTheRawFormat)
{
    // A raw file opens, is demosaiced and keeps raw as its save format.
    CImageDoc* doc = Open(WriteRawFile("DSC_0001.xqv"));
    EXPECT_TRUE(doc->IsOpened());
    EXPECT_TRUE(doc->IsRawImage());
    EXPECT_EQ(doc->GetSaveFormat(), kSaveFormatRaw);
    EXPECT_FALSE(doc->IsModified());
    CImageRecord& record = doc->GetRecord();
    ASSERT_NE(record.imageData, nullptr);
    int32_t colorSpace = 0;
    ASSERT_EQ(0, Deepest(record.imageData->GetColorSpace(&colorSpace)));
    // After demosaicing, the image data is no longer in the mosaic colour space.
    EXPECT_NE(colorSpace, 64);
    EXPECT_NE(record.thirdData, nullptr);  // the raw data, kept for saving
    // Opening sends exactly one target, the no-image reset, and shows no message.
    ASSERT_EQ(host.targets.size(), 1u);
    EXPECT_EQ(host.targets[0].first, kTargetNone);
    EXPECT_TRUE(host.messages.empty());

    // Closing clears the palettes' target again.
    doc->OnCloseDocument();
    // Closing an opened document sends a second no-image target.
    ASSERT_EQ(host.targets.size(), 2u);
    EXPECT_EQ(host.targets[1].first, kTargetNone);
}

TEST_F(ImageDocument, FilesThatCannotBeOpenedAreReportedAndLeaveTheDocumentUnopened)
{
    const std::string missing = Path("missing.xqv");
    auto* doc = new CImageDoc;
    docs.push_back(doc);
    // A missing file fails with the plain "could not be opened" message and leaves the document
    // unopened.
    EXPECT_FALSE(doc->OnOpenDocument(missing.c_str()));
    EXPECT_FALSE(doc->IsOpened());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], missing + " could not be opened.");

    // A TIFF that no camera made: refused, and offered to the external editor when that is set up.
    Tags tags;
    IVorlatImage* image = MakeImage(manager, 32, 8, 8, std::vector<uint8_t>(8 * 8 * 3, 0x80));
    const std::string foreign = Path("foreign.tif");
    ASSERT_EQ(0, WriteWithLibrary(foreign, image, tags.tags, kFormatTiff));
    image->Destroy();
    // Turns on the external-editor offer, so the refusal asks whether to open the file in the
    // named editor.
    host.ints[kSettingOpenExternal] = 1;
    host.strings[kSettingOpenExternalName] = "Painter";
    EXPECT_FALSE(doc->OnOpenDocument(foreign.c_str()));
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_NE(host.messages[1].find(foreign + " was not created by the Korva M4/M4H/M4X"), std::string::npos);
    EXPECT_NE(host.messages[1].find("open this file in Painter?"), std::string::npos);
    // The host answers IDNO by default, so no editor is started.
    EXPECT_TRUE(host.editorPaths.empty());
    host.messageAnswer = IDYES;
    EXPECT_FALSE(doc->OnOpenDocument(foreign.c_str()));
    // With Yes, the path goes to the editor wrapped in double quotes.
    EXPECT_EQ(host.editorPaths, std::vector<std::string>{"\"" + foreign + "\""});
}

// A mosaic whose maker note names it the camera's raw opened as the
// camera's, developed at 2000 x 1312 whatever it held: a 400 x 250 mosaic
// stretched five times, a 3000 x 1324 one; one beside a full-size RGB IFD 0
// was said to be a file that could not be opened. Each is now refused as a
// file the camera did not make, as another model's raw is. The camera's raw
// under a TIFF name opens, and saves at the size the window reports for it.
TEST_F(ImageDocument, OnlyTheCamerasOwnMosaicOpensAsItsRawWhateverTheName)
{
    // The refusal text used when the external-editor setting is off, which it is here because the
    // host's integer settings start empty.
    const std::string notCamera =
        " was not created by the Korva M4/M4H/M4X or has been edited and was not saved in XQV format.  It cannot be "
        "opened by this application.";
    // Writes prebuilt bytes of a mosaic stored next to a full-size RGB first IFD; the flag picks
    // the variant.
    const auto beside = [&](const std::string& name, bool big) {
        const std::vector<uint8_t> bytes = tiff_test::MosaicBesideFullRgbIfd0(big);
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    };
    // Wrong sizes, another model and both "beside" layouts must all be refused as files the camera
    // did not make.
    const std::string refused[] = {
        WriteRawFile("small.tif", 400, 250),
        WriteRawFile("wide.tif", 3000, 1324),
        WriteRawFile("other_model.xqv", 4028, 1324, "KORVA Z9 "),
        beside("beside_full_ifd0_ii.tif", false),
        beside("beside_full_ifd0_mm.tif", true),
    };
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        host.messages.clear();
        auto* doc = new CImageDoc;
        docs.push_back(doc);
        EXPECT_FALSE(doc->OnOpenDocument(path.c_str()));
        EXPECT_FALSE(doc->IsOpened());
        // Exactly one message per file, the refusal and nothing else.
        EXPECT_EQ(host.messages, std::vector<std::string>{path + notCamera});
        std::filesystem::remove(path);
    }

    host.messages.clear();
    // The camera's own size opens as raw even under a TIFF name.
    CImageDoc* doc = Open(WriteRawFile("camera.tif", 2012, 1324));
    ASSERT_TRUE(doc->IsOpened());
    EXPECT_TRUE(doc->IsRawImage());
    const CImageRecord& record = doc->GetRecord();
    // Opens at 2000 x 1312, not the 2012 x 1324 written, and the developed TIFF below must have
    // the same size.
    EXPECT_EQ(record.sizeRes.GetPixelWidth(), 2000.0);
    EXPECT_EQ(record.sizeRes.GetPixelHeight(), 1312.0);
    host.answer.path = Path("camera_developed.tif");
    host.answer.format = kFormatTiff;
    ASSERT_TRUE(doc->SaveImageAs(nullptr)) << (host.messages.empty() ? "" : host.messages[0]);
    const Reread tiff = ReadBack(manager, host.answer.path);
    ASSERT_EQ(tiff.error, 0);
    EXPECT_EQ(tiff.width, 2000);
    EXPECT_EQ(tiff.height, 1312);
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
}

TEST_F(ImageDocument, SaveAsTiffDevelopsTheImageAndTakesTheNewName)
{
    CImageDoc* doc = Open(WriteRawFile("DSC_0002.xqv"));
    doc->SetModifiedFlag(TRUE);
    // Setting 0 together with a raw document is expected to start the dialog on type 0.
    host.ints[kSettingDefaultFileSaveFormat] = 0;
    host.answer.path = Path("developed.tif");
    host.answer.format = kFormatTiff;
    host.answer.addToCatalogue = true;
    host.answer.openInEditor = true;
    // A -1 answer must show the host's text, so the only message should be that text.
    host.catalogueAnswer = -1;
    host.catalogueText = "The catalogue is not running.";
    ASSERT_TRUE(doc->SaveImageAs(nullptr)) << (host.messages.empty() ? "" : host.messages[0]);

    ASSERT_EQ(host.prompts.size(), 1u);
    EXPECT_EQ(host.prompts[0].typeIndex, 0);  // as the document: raw
    EXPECT_EQ(host.prompts[0].proposedName, "DSC_0002.xqv");
    EXPECT_TRUE(host.prompts[0].sixteenBitCapable);
    EXPECT_EQ(host.cataloguePaths, std::vector<std::string>{host.answer.path});
    EXPECT_EQ(host.messages, std::vector<std::string>{host.catalogueText});
    EXPECT_EQ(host.editorPaths, std::vector<std::string>{"\"" + host.answer.path + "\""});
    // The format chosen in the dialog replaces raw as the document's save format.
    EXPECT_EQ(doc->GetSaveFormat(), static_cast<uint32_t>(kFormatTiff));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(std::string(doc->GetPathName()), host.answer.path);
    // A successful save sets the record's mark to 1.
    EXPECT_EQ(doc->GetRecord().mark, 1);
    const Reread tiff = ReadBack(manager, host.answer.path);
    ASSERT_EQ(tiff.error, 0);
    EXPECT_EQ(tiff.format, kFormatTiff);
    EXPECT_EQ(tiff.colorSpace, 32);
    EXPECT_GT(tiff.width, 0);
    EXPECT_GT(tiff.height, 0);

    // Cancel in the dialog saves nothing.
    host.answer.path.clear();
    // With an empty answer path the dialog counts as cancelled, and nothing is saved.
    EXPECT_FALSE(doc->SaveImageAs(nullptr));
}

TEST_F(ImageDocument, SaveAsRawKeepsTheSettingsForTheNextOpen)
{
    CImageDoc* doc = Open(WriteRawFile("DSC_0003.xqv"));
    CImageRecord& record = doc->GetRecord();
    record.usmOn = 1;
    CQzUSM entry;
    entry.colour = 2;
    entry.intensity = 60;
    entry.threshold = 4;
    // One USM entry inserted at index 0, with curves, flip and name set, so each survives a raw
    // save and reopen.
    record.usm.Insert(0, 1, entry);
    record.curvesOn = 1;
    record.flip = 1;
    record.name = "Evening";
    host.answer.path = Path("again.xqv");
    // Raw format sends the save through the settings writer rather than the developer.
    host.answer.format = kSaveFormatRaw;
    ASSERT_TRUE(doc->SaveImageAs(nullptr)) << (host.messages.empty() ? "" : host.messages[0]);

    CImageDoc* reopened = Open(host.answer.path);
    const CImageRecord& again = reopened->GetRecord();
    EXPECT_EQ(again.usmOn, 1u);
    EXPECT_EQ(again.curvesOn, 1u);
    EXPECT_EQ(again.flip, 1);
    EXPECT_EQ(std::string(static_cast<const char*>(again.name)), "Evening");
    EXPECT_EQ(again.sizeRes.GetImageWidth(), record.sizeRes.GetImageWidth());
    EXPECT_EQ(again.sizeRes.GetImageHeight(), record.sizeRes.GetImageHeight());
    // Curves and USM must reread byte for byte as they were serialised.
    EXPECT_EQ(StateBlob(again.curves), StateBlob(record.curves));
    ASSERT_EQ(again.usm.GetCount(), 1);
    EXPECT_EQ(StateBlob(again.usm), StateBlob(record.usm));
    EXPECT_EQ(SettingsTagPresent(reopened->GetRecord()), 1);
}

TEST_F(ImageDocument, AFailedSaveOverTheOpenedFileLeavesItAsItWas)
{
    const std::string path = WriteRawFile("DSC_0004.xqv");
    CImageDoc* doc = Open(path);
    doc->GetRecord().usmOn = 1;
    doc->SetModifiedFlag(TRUE);
    const std::vector<uint8_t> original = ReadAll(path);
    // Every output stream now fails; DoFileSave of a named raw document writes in place without a
    // dialog.
    SetSaveStreamFactory(FailingStream);
    EXPECT_FALSE(doc->DoFileSave());
    SetSaveStreamFactory(nullptr);
    // The failed save leaves the file untouched and the document still modified.
    EXPECT_EQ(ReadAll(path), original);
    EXPECT_TRUE(doc->IsModified());
    ASSERT_EQ(host.messages.size(), 1u);
    // The file, then why: the output could not be made.
    const std::string named = "An error occurred while the saving " + path + ".\n\n";
    EXPECT_EQ(named, host.messages[0].substr(0, named.size()));
    EXPECT_NE(std::string::npos, host.messages[0].find("could not be created", named.size())) << host.messages[0];
    EXPECT_TRUE(host.prompts.empty());  // File Save of a named file asks nothing

    // The same save with a working disk replaces the file.
    EXPECT_TRUE(doc->DoFileSave());
    EXPECT_NE(ReadAll(path), original);
    EXPECT_FALSE(doc->IsModified());
}

// A camera JPEG whose coded data is damaged is not opened: the message names
// the file and the damage, and the file is left as it is.
TEST_F(ImageDocument, ACameraJpegOfDamagedDataIsRefusedNamingTheDamage)
{
    Tags tags;
    SetSourceTags(tags, "KORVA M4X", false);
    IVorlatImage* image = MakeImage(manager, 32, 96, 64, MarkedPixels(96, 64, false));
    const std::string whole = Path("DSC_0010.jpg");
    ASSERT_EQ(0, WriteWithLibrary(whole, image, tags.tags, kFormatExifJpeg, 5));
    image->Destroy();
    const std::array<std::string, 8> phrases = DefaultJpegDamagePhrases();
    const struct {
        jpeg_test::Damage damage;
        uint32_t named;  // kind | scan << 8
    } cases[] = {
        {jpeg_test::Damage::RestartWithoutInterval, kJpegRestartUnexpected | 1 << 8},
        {jpeg_test::Damage::ScanLengthIntoData, kJpegSegmentLength | 1 << 8},
    };
    // Each case writes its damaged copy to the same path and checks the refusal names that damage.
    for (const auto& c : cases) {
        const std::string path = Path("DSC_0011.jpg");
        const std::vector<uint8_t> damaged = jpeg_test::Damaged(ReadAll(whole), c.damage);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));
        host.messages.clear();
        auto* doc = new CImageDoc;
        docs.push_back(doc);
        EXPECT_FALSE(doc->OnOpenDocument(path.c_str()));
        EXPECT_FALSE(doc->IsOpened());
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0],
                  path + " could not be opened: its JPEG data is damaged (" + JpegDamageDetail(phrases, c.named) + ").");
        // Refusing the file does not change it.
        EXPECT_EQ(ReadAll(path), damaged);
    }
}

TEST_F(ImageDocument, FileSaveOfACameraJpegOrTiffAsksForANewNameAndNeverReplacesTheOriginal)
{
    const struct {
        const char* name;
        int32_t format;
        int32_t option;
    } cases[] = {{"DSC_0005.jpg", static_cast<int32_t>(kFormatExifJpeg), 5},
                 {"DSC_0006.tif", static_cast<int32_t>(kFormatTiff), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tags tags;
        SetSourceTags(tags, "KORVA M4X", false);
        IVorlatImage* image = MakeImage(manager, 32, 96, 64, MarkedPixels(96, 64, false));
        const std::string path = Path(c.name);
        ASSERT_EQ(0, WriteWithLibrary(path, image, tags.tags, c.format, c.option));
        image->Destroy();
        CImageDoc* doc = Open(path);
        ASSERT_TRUE(doc->IsOpened());
        // A crop change gives the document something to save, and the flag marks it modified.
        doc->GetRecord().sizeRes.SetCropRect(QzDblRect{20, 20, 120, 100});
        doc->SetModifiedFlag(TRUE);
        const std::vector<uint8_t> original = ReadAll(path);
        host.prompts.clear();
        host.messages.clear();

        // Cancelled: nothing written, still modified.
        host.answer = SaveAsRequest{};
        // File Save of a JPEG or TIFF goes to the dialog and names the original as the file it
        // keeps.
        EXPECT_FALSE(doc->DoFileSave());
        ASSERT_EQ(host.prompts.size(), 1u);
        EXPECT_EQ(host.prompts[0].keptOriginal, path);
        EXPECT_EQ(ReadAll(path), original);
        EXPECT_TRUE(doc->IsModified());

        // A new name chosen: the developed image goes there, the original stays.
        host.answer.path = Path(std::string("developed_") + c.name + ".tif");
        host.answer.format = kFormatTiff;
        // The developed TIFF goes to the new name and the original's bytes stay the same.
        EXPECT_TRUE(doc->DoFileSave()) << (host.messages.empty() ? "" : host.messages[0]);
        EXPECT_EQ(ReadAll(path), original);
        EXPECT_TRUE(std::filesystem::exists(host.answer.path));
        EXPECT_TRUE(host.messages.empty());
    }
    // Save As itself names no kept file.
    CImageDoc* raw = Open(WriteRawFile("DSC_0007.xqv"));
    host.prompts.clear();
    host.answer = SaveAsRequest{};
    // Save As passes an empty kept file.
    EXPECT_FALSE(raw->SaveImageAs(nullptr));
    ASSERT_EQ(host.prompts.size(), 1u);
    EXPECT_TRUE(host.prompts[0].keptOriginal.empty());
}

TEST_F(ImageDocument, FileOpenStartsInTheLastFolderAndOpensEverySelectedFile)
{
    DialogOwner owner;
    std::vector<std::string> names = {"a.xqv", "b.xqv", "c.xqv"};
    for (const std::string& name : names)
        WriteRawFile(name);
    const std::string folder = std::filesystem::path(At("")).make_preferred().string();
    std::string trimmed = folder;
    // Trailing separators are removed, so the folder can be compared with and without the
    // backslash the setting is written back with.
    while (!trimmed.empty() && (trimmed.back() == '\\' || trimmed.back() == '/'))
        trimmed.pop_back();

    // Three sensor raws open and developed at once are more than the
    // fixture's memory budget holds: only paging at idle, which this test
    // never reaches, would make room.
    IVorlatManager* roomy = nullptr;
    ASSERT_EQ(0, Deepest(IVorlatManager::CreateManager(&roomy, FileName(ScratchPath("page") + ".tmp"), 1 << 27,
                                                       65536, 0)));
    // Both the loader and the image code use the roomier manager until the end of the test.
    SetLoadImageManager(roomy);
    SetImageManager(roomy);
    CDocManagerNew manager;
    manager.AddDocTemplate(new CFramelessTemplate);
    // The stored folder has spaces around it and no trailing separator. The dialog is still
    // expected to start in the trimmed folder, and the setting comes back with one backslash.
    host.strings[kSettingLastOpenFolder] = "  " + trimmed + " ";
    host.ints[kSettingLastOpenFormat] = 2;
    {
        OpenDialogScript script({{OpenDialogScript::Step::kType, OpenDialogScript::Quoted(names), 5}});
        manager.OnFileOpen();
        ASSERT_EQ(script.seen.size(), 1u);
        EXPECT_EQ(std::filesystem::path(script.seen[0].folder), std::filesystem::path(trimmed));
        // The dialog starts on the last-used type read from the setting.
        EXPECT_EQ(script.seen[0].type, 2);
    }
    // The type chosen in the dialog is written back as the new last-used type.
    EXPECT_EQ(host.ints[kSettingLastOpenFormat], 5);
    EXPECT_EQ(host.strings[kSettingLastOpenFolder], trimmed + "\\");
    // All three selected files open, one document each.
    EXPECT_EQ(manager.GetOpenDocumentCount(), 3);
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();

    // A save prompt shows nothing.
    {
        OpenDialogScript none({});
        CString name;
        // A save prompt answers false with no dialog, so a script with no steps is enough.
        EXPECT_FALSE(manager.DoPromptFileName(name, 0, 0, FALSE, nullptr));
    }
    // Documents close before the fixture's managers are put back and the roomy one is destroyed.
    manager.CloseAllDocuments(TRUE);
    SetImageManager(this->manager);
    SetLoadImageManager(this->manager);
    roomy->Destroy();
}

// Sixty long names or a hundred and twenty short ones typed into the File
// name box are each well past the dialog's answer in a buffer of 1040
// characters: every file opens, from the first buffer or a grown one.
TEST_F(ImageDocument, FileOpenOfManyFilesTypedIntoTheDialogOpensThemAll)
{
    DialogOwner owner;
    std::string folder = std::filesystem::path(At("")).make_preferred().string();
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    // As long as a path may be.
    const size_t longName = std::min<size_t>(120, MAX_PATH - 12 - folder.size());
    const struct {
        int count;
        size_t length;
        size_t firstChars;
    } cases[] = {{60, longName, COpenFilesDialog::kFirstChars}, {120, 12, COpenFilesDialog::kFirstChars},
                 {60, longName, 1040}, {120, 12, 1040}};
    // A hundred and twenty images open at once: tiles smaller than the
    // fixture's, or its memory budget would refuse the last ones.
    IVorlatManager* roomy = MakeManager(16384);
    SetLoadImageManager(roomy);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " names of " + std::to_string(c.length) + " characters, buffer " +
                     std::to_string(c.firstChars));
        const std::vector<std::string> names = ManyCameraFiles(c.count, c.length);
        // The limit stays at kLimitChars, so the 1040-character buffer may grow as far as needed.
        CSmallBufferDocManager manager(c.firstChars, COpenFilesDialog::kLimitChars);
        manager.AddDocTemplate(new CFramelessTemplate);
        host.strings[kSettingLastOpenFolder] = folder;
        host.messages.clear();
        {
            OpenDialogScript script({{OpenDialogScript::Step::kType, OpenDialogScript::Quoted(names)}});
            manager.OnFileOpen();
        }
        EXPECT_EQ(c.count, manager.GetOpenDocumentCount());
        // After each case the folder setting ends in a backslash.
        EXPECT_EQ(folder + "\\", host.strings[kSettingLastOpenFolder]);
        EXPECT_TRUE(host.messages.empty()) << host.messages.front();
        manager.CloseAllDocuments(TRUE);
        // Files are removed after each case because cases with the same count and length reuse the
        // same names.
        for (const std::string& name : names)
            std::filesystem::remove(At(name));
    }
    // Here `manager` is the fixture's own manager again; the loop's local manager has gone out of
    // scope.
    SetLoadImageManager(manager);
    roomy->Destroy();
}

// Where the buffer may not grow, the system's answer ends cut: the names that
// arrived whole open, the cut one never does, and the message says where the
// opened ones end.
TEST_F(ImageDocument, FileOpenOfAListTheSystemCutOpensOnlyWholeNamesAndSaysWhereItStopped)
{
    DialogOwner owner;
    std::string folder = std::filesystem::path(At("")).make_preferred().string();
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    const std::vector<std::string> names = ManyCameraFiles(60, std::min<size_t>(120, MAX_PATH - 12 - folder.size()));
    // First and largest size are both 1040, so the buffer cannot grow and the long list comes back
    // cut.
    CSmallBufferDocManager manager(1040, 1040);
    manager.AddDocTemplate(new CFramelessTemplate);
    host.strings[kSettingLastOpenFolder] = folder;
    {
        OpenDialogScript script({{OpenDialogScript::Step::kType, OpenDialogScript::Quoted(names)}});
        manager.OnFileOpen();
    }
    std::vector<std::string> opened;
    POSITION pos = manager.GetFirstDocTemplatePosition();
    CDocTemplate* tmpl = manager.GetNextDocTemplate(pos);
    for (POSITION doc = tmpl->GetFirstDocPosition(); doc;)
        opened.push_back(static_cast<const char*>(tmpl->GetNextDoc(doc)->GetPathName()));
    ASSERT_GT(opened.size(), 0u);
    // Some files open, but not all of them.
    ASSERT_LT(opened.size(), names.size());
    for (size_t i = 0; i < opened.size(); ++i)
        EXPECT_EQ(std::filesystem::path(opened[i]), std::filesystem::path(folder) / names[i]);
    ASSERT_EQ(host.messages.size(), 1u);
    // One message gives the count that opened and the last whole name, and asks the user to choose
    // the rest again.
    EXPECT_EQ(host.messages[0], "The system returned the names of only the first " + std::to_string(opened.size()) +
                                    " files chosen, up to " + names[opened.size() - 1] +
                                    ": the files after it were not opened.  Please choose them again.");
    manager.CloseAllDocuments(TRUE);
}

}  // namespace

namespace {

HWND FrameOf(CDocument* doc)
{
    // The frame of the first view, or null when the document has no view.
    POSITION pos = doc->GetFirstViewPosition();
    CView* view = pos ? doc->GetNextView(pos) : nullptr;
    return view ? view->GetParentFrame()->m_hWnd : nullptr;
}

std::string TextOf(HWND wnd)
{
    // Titles are read into 256 characters, enough for the short titles compared here.
    char text[256] = "";
    ::GetWindowTextA(wnd, text, static_cast<int>(sizeof text));
    return text;
}

TEST_F(ImageDocument, FramesTitleWindowNumbersZoomAndChangesAndCopiesTakeFreeNames)
{
    const std::string path = WriteRawFile("DSC_0001.xqv");
    auto* main = new CMDIFrameWnd;
    ASSERT_TRUE(main->LoadFrame(0, WS_OVERLAPPEDWINDOW));
    main->SetWindowPos(nullptr, 0, 0, 800, 600, SWP_NOZORDER | SWP_SHOWWINDOW);
    // The copy title search looks through the children of this MDI frame, so it must be the
    // application's main window.
    AfxGetApp()->m_pMainWnd = main;
    auto* tmpl = new CMultiDocTemplate(0, RUNTIME_CLASS(CImageDoc), RUNTIME_CLASS(CCommonImageFrame),
                                       RUNTIME_CLASS(CZoomTitleView));
    {
        auto* doc = dynamic_cast<CImageDoc*>(tmpl->OpenDocumentFile(path.c_str()));
        ASSERT_NE(doc, nullptr);
        GuiTest::PumpUntilIdle();
        // The title is the file name plus the view's zoom text.
        EXPECT_EQ(TextOf(FrameOf(doc)), "DSC_0001.xqv @ 50%");

        // A second window on the same document, then a change.
        CFrameWnd* second = tmpl->CreateNewFrame(doc, nullptr);
        ASSERT_NE(second, nullptr);
        tmpl->InitialUpdateFrame(second, doc, TRUE);
        // With two frames, UpdateFrameCounts numbers them, and the change that follows adds " *"
        // through SetModifiedFlag.
        doc->UpdateFrameCounts();
        doc->SetModifiedFlag(TRUE);
        GuiTest::PumpUntilIdle();
        EXPECT_EQ(TextOf(second->m_hWnd), "DSC_0001.xqv:2 @ 50% *");

        // Create Copy, twice: the second copy finds the first one's window.
        doc->OnCmdMsg(kCmdCreateCopy, CN_COMMAND, nullptr, nullptr);
        GuiTest::PumpUntilIdle();
        // The second copy sees the first copy's window title and gets "1" appended.
        doc->OnCmdMsg(kCmdCreateCopy, CN_COMMAND, nullptr, nullptr);
        GuiTest::PumpUntilIdle();
        std::vector<std::string> titles;
        POSITION pos = tmpl->GetFirstDocPosition();
        while (pos)
            titles.push_back(static_cast<const char*>(tmpl->GetNextDoc(pos)->GetTitle()));
        // The original keeps its extension in its title; copies drop it before "Copy".
        EXPECT_EQ(titles, (std::vector<std::string>{"DSC_0001.xqv", "DSC_0001Copy", "DSC_0001Copy1"}));
        // A copy is the palettes' target at once, and shows the same image.
        ASSERT_FALSE(host.targets.empty());
        EXPECT_EQ(host.targets.back().first, kTargetOne);
        ASSERT_NE(host.targets.back().second, nullptr);
        // The newest target is the last copy's record, which shares the original's image data.
        EXPECT_EQ(host.targets.back().second->imageData, doc->GetRecord().imageData);

        // The reset from the main frame collapses the section.
        auto* frame = static_cast<CCommonImageFrame*>(CWnd::FromHandlePermanent(FrameOf(doc)));
        frame->SetSectionState(1);
        // A reset with wParam 0 leaves the section state as it is, and the frame answers 1; wParam
        // 1 collapses it to 0.
        EXPECT_EQ(frame->SendMessage(kWmResetViewSections, 0, 0), 1);
        EXPECT_EQ(frame->GetSectionState(), 1);
        frame->SendMessage(kWmResetViewSections, 1, 0);
        EXPECT_EQ(frame->GetSectionState(), 0);
        // Without a shooting-data pane the toggle is disabled, and a menu's disabled command does nothing.
        frame->SendMessage(WM_COMMAND, kCmdToggleShootingData);
        EXPECT_EQ(frame->GetSectionState(), 0);
    }
    // Documents close before the main window, and the template is deleted only after the windows
    // are gone.
    tmpl->CloseAllDocuments(TRUE);
    GuiTest::PumpUntilIdle();
    if (main)
        main->SendMessage(WM_CLOSE);
    GuiTest::PumpUntilIdle();
    GuiTest::TakeQuit();
    AfxGetApp()->m_pMainWnd = nullptr;
    delete tmpl;
}

}  // namespace

namespace {

// The drawing manager of the test and quiet answers for the rest.
struct ViewHost final : CQuietViewHost {
    // Gives image views the test's manager and main window; everything else keeps the quiet
    // answers.
    HWND GetMainWindow() const override { return main; }
    IVorlatManager* GetDrawingManager() const override { return manager; }
    IVorlatManager* manager = nullptr;
    HWND main = nullptr;
};

TEST_F(ImageDocument, ImageViewsMarkChangesAndACopyShowsTheSameImageInAViewOfItsOwn)
{
    const std::string path = WriteRawFile("DSC_0005.xqv");
    ViewHost viewHost;
    viewHost.manager = manager;
    // Installed before any image view is created, and removed only after all windows have closed.
    SetImageViewHost(&viewHost);
    auto* main = new CMDIFrameWnd;
    ASSERT_TRUE(main->LoadFrame(0, WS_OVERLAPPEDWINDOW));
    main->SetWindowPos(nullptr, 0, 0, 800, 600, SWP_NOZORDER | SWP_SHOWWINDOW);
    AfxGetApp()->m_pMainWnd = main;
    auto* tmpl = new CMultiDocTemplate(0, RUNTIME_CLASS(CImageDoc), RUNTIME_CLASS(CCommonImageFrame),
                                       RUNTIME_CLASS(CImageView));
    auto* doc = dynamic_cast<CImageDoc*>(tmpl->OpenDocumentFile(path.c_str()));
    ASSERT_NE(doc, nullptr);
    GuiTest::PumpUntilIdle();
    POSITION first = doc->GetFirstViewPosition();
    auto* view = dynamic_cast<CImageView*>(doc->GetNextView(first));
    ASSERT_NE(view, nullptr);
    // Only a change of an adjustment that is not merely shown marks the document.
    const struct {
        uint32_t hints;
        bool modified;
    } hints[] = {{0x8001, false}, {0x8, false}, {0x1, true}};
    for (const auto& c : hints) {
        view->UpdateAdjustments(c.hints);
        GuiTest::PumpUntilIdle();
        EXPECT_EQ(doc->IsModified() != FALSE, c.modified) << std::hex << c.hints;
    }
    // Cleared so the copy starts from an unmodified original.
    doc->SetModifiedFlag(FALSE);
    doc->OnCmdMsg(kCmdCreateCopy, CN_COMMAND, nullptr, nullptr);
    GuiTest::PumpUntilIdle();

    POSITION pos = tmpl->GetFirstDocPosition();
    // Skips the original; the next document is the copy.
    tmpl->GetNextDoc(pos);
    auto* copy = dynamic_cast<CImageDoc*>(pos ? tmpl->GetNextDoc(pos) : nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(copy->GetTitle())), "DSC_0005Copy");
    POSITION views = copy->GetFirstViewPosition();
    auto* copyView = dynamic_cast<CImageView*>(copy->GetNextView(views));
    ASSERT_NE(copyView, nullptr);
    // CopyFrom tied the copy's first view to its own record.
    EXPECT_EQ(copy->GetRecord().view, copyView);
    EXPECT_EQ(copyView->GetRecord(), &copy->GetRecord());
    // Original and copy show the same image data.
    EXPECT_EQ(copy->GetRecord().imageData, doc->GetRecord().imageData);
    views = doc->GetFirstViewPosition();
    // The original's record still points to its own view, not to the copy's.
    EXPECT_EQ(doc->GetRecord().view, doc->GetNextView(views));

    tmpl->CloseAllDocuments(TRUE);
    GuiTest::PumpUntilIdle();
    if (main)
        main->SendMessage(WM_CLOSE);
    GuiTest::PumpUntilIdle();
    GuiTest::TakeQuit();
    AfxGetApp()->m_pMainWnd = nullptr;
    SetImageViewHost(nullptr);
    delete tmpl;
}

}  // namespace
