// The frame and the document windows: the palette target of the active
// window, the camera image window opened and closed by its command, and the
// selected thumbnails' records, through documents that give a target.
#include <vector>

#include "app/core/record/image_record.h"
#include "app/shell/frame/frame_ids.h"
#include "app/shell/frame/tests/frame_test_support.h"
#include "clx/docmanager.h"
#include "clx/doctemplate.h"
#include "clx/document.h"
#include "clx/msgmap.h"
#include "clx/view.h"

using frametest::FrameTest;

namespace {

// The images of the tests' documents: the palettes read and change them.
CImageRecord* Record(int n)
{
    // Six records shared by every test in this file; they outlive each test, so a change made to
    // one (such as the resets below) is still there in later tests. `n` must lie in 0..5.
    static CImageRecord records[6];
    return &records[n];
}

// A document of either kind: it reports the kind and record it is given,
// its selected thumbnails' records, and which selected thumbnails' sidecars
// it was asked to rewrite.
class TargetDoc : public CDocument, public IPaletteTargetSource {
    DECLARE_DYNCREATE(TargetDoc)
public:
    static PaletteTargetKind nextKind;
    static CImageRecord* nextRecord;
    // Both fields copy the static `nextKind` and `nextRecord` when the template creates the
    // document, so a test sets those statics before it opens a window.
    PaletteTargetKind kind = nextKind;
    CImageRecord* record = nextRecord;
    // `selected` holds records 1 and 2 and `items` holds records 3 to 5; `byIndex` chooses between
    // the two lists.
    std::vector<CImageRecord*> selected{Record(1), Record(2)};
    std::vector<CImageRecord*> items{Record(3), Record(4), Record(5)};
    std::vector<int> sidecarsWritten;

    void GetPaletteTarget(PaletteTargetKind* k, CImageRecord** r) override
    {
        *k = kind;
        *r = record;
    }
    // Out-of-range `n` returns false and leaves `*r` as it was. For example, `n` = 2 fails against
    // `selected`, which has two entries, but with `byIndex` it gives `items[2]`, which is
    // `Record(5)`.
    bool GetSelectedImageSettings(int n, CImageRecord** r, bool byIndex) override
    {
        const std::vector<CImageRecord*>& list = byIndex ? items : selected;
        if (n < 0 || n >= static_cast<int>(list.size()))
            return false;
        *r = list[static_cast<size_t>(n)];
        return true;
    }
    // Each accepted `n` is logged in call order, so the test can tell which selected thumbnails
    // had their sidecars rewritten.
    bool SaveSelectedImageSettings(int n) override
    {
        if (n < 0 || n >= static_cast<int>(selected.size()))
            return false;
        sidecarsWritten.push_back(n);
        return true;
    }
};
IMPLEMENT_DYNCREATE(TargetDoc, CDocument)
PaletteTargetKind TargetDoc::nextKind = kTargetOne;
// These are the defaults until a test changes them. A test that sets them should set both, since
// they are never reset.
CImageRecord* TargetDoc::nextRecord = Record(0);

// A view that shows its image with or without adjustments, and records it.
class PlainView : public CView, public IShowOriginalTarget {
    DECLARE_DYNCREATE(PlainView)
public:
    // The state is static because the template creates views through the runtime class, so the
    // tests read and steer them without holding a view pointer.
    static bool showOriginalEnabled;
    static bool autoFit;
    static std::vector<int> showOriginal;  // the flags it was given, in order
    static std::vector<LPARAM> hints;      // update hints, in order

    void OnDraw(CDC*) override {}
    void OnUpdate(CView*, LPARAM hint, CObject*) override { hints.push_back(hint); }
    // Expects the full hint mask 32767. It logs `on` as 1 or 0, so pressing and then releasing the
    // button yields {1, 0}.
    void UpdateAdjustments(unsigned allHints, bool on) override
    {
        EXPECT_EQ(32767u, allHints);
        showOriginal.push_back(on ? 1 : 0);
    }
    bool IsAutoFit() const override { return autoFit; }

protected:
    // The button's enabled state comes from the static flag, so a test can disable it by clearing
    // the flag and pumping.
    void OnUpdateShowOriginal(CCmdUI* ui) { ui->Enable(showOriginalEnabled); }
    void OnShowOriginal() {}
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(PlainView, CView)
bool PlainView::showOriginalEnabled = true;
bool PlainView::autoFit = false;
std::vector<int> PlainView::showOriginal;
std::vector<LPARAM> PlainView::hints;

BEGIN_MESSAGE_MAP(PlainView, CView)
    ON_COMMAND(ID_SHOW_ORIGINAL, OnShowOriginal)
    ON_UPDATE_COMMAND_UI(ID_SHOW_ORIGINAL, OnUpdateShowOriginal)
END_MESSAGE_MAP()

class TargetTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        if (HasFatalFailure()) return;
        // Both templates build the same document and view types. Only the resource id, and so the
        // template, tells the camera image window apart from an ordinary image window.
        images = new CMultiDocTemplate(IDR_IMAGE_DOC, RUNTIME_CLASS(TargetDoc), RUNTIME_CLASS(CMDIChildWnd),
                                       RUNTIME_CLASS(PlainView));
        cameraImages = new CMultiDocTemplate(IDR_CAMERA_IMAGE_DOC, RUNTIME_CLASS(TargetDoc),
                                             RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(PlainView));
        // The templates are added before `MakeFrame`, so they are already registered when the
        // frame is made.
        AfxGetApp()->AddDocTemplate(images);
        AfxGetApp()->AddDocTemplate(cameraImages);
        // The statics survive from one test to the next, so they go back to their defaults here.
        PlainView::showOriginal.clear();
        PlainView::hints.clear();
        PlainView::showOriginalEnabled = true;
        PlainView::autoFit = false;
        MakeFrame();
    }
    void TearDown() override
    {
        // The frame is destroyed first, while its documents' templates still exist. After that the
        // document manager holding this test's templates is deleted and cleared, so the next
        // `SetUp` adds its templates afresh.
        DestroyFrame();
        CWinApp* app = AfxGetApp();
        delete app->m_pDocManager;
        app->m_pDocManager = nullptr;
        FrameTest::TearDown();
    }

    CMultiDocTemplate* images = nullptr;
    CMultiDocTemplate* cameraImages = nullptr;
};

}  // namespace

TEST_F(TargetTest, APaletteOpenedTakesTheActiveWindowsTarget)
{
    // Both outputs start with non-empty values, so the check proves that the frame overwrites them
    // with none and null when no window is open.
    PaletteTargetKind kind = -1;
    CImageRecord* record = Record(1);
    frame->GetPaletteTarget(&kind, &record);
    EXPECT_EQ(kTargetNone, kind);
    EXPECT_EQ(nullptr, record);

    TargetDoc::nextKind = kTargetOne;
    TargetDoc::nextRecord = Record(0);
    // A null path opens a new untitled document, and its `TargetDoc` takes `kTargetOne` and
    // `Record(0)` from the statics just set.
    ASSERT_NE(nullptr, images->OpenDocumentFile(nullptr));
    PumpUntilIdle();
    frame->GetPaletteTarget(&kind, &record);
    EXPECT_EQ(kTargetOne, kind);
    EXPECT_EQ(Record(0), record);

    frame->SendMessage(WM_COMMAND, ID_VIEW_SIZE_RES);
    EXPECT_EQ(Record(0), frame->m_wndSizeRes.GetTargetRecord());
    // The palette's settings are the target record's own `sizeRes` member, compared by address.
    EXPECT_EQ(&Record(0)->sizeRes, &frame->m_wndSizeRes.GetSettings());
    // The palette that follows no image is handed nothing.
    frame->SendMessage(WM_COMMAND, ID_VIEW_INFORMATION);
    EXPECT_TRUE(frame->m_wndInformation.IsOpen());
    // Curves was never opened in this test, so its target stays null.
    EXPECT_EQ(nullptr, frame->m_wndCurves.GetTargetRecord()) << "only the palette shown takes the target";
}

TEST_F(TargetTest, CameraImageCommandOpensAndClosesItsWindowAndGivesTheSelectedRecords)
{
    CImageRecord* record = nullptr;
    EXPECT_FALSE(frame->GetSelectedImageSettings(0, &record, false)) << "no camera image window";

    // The camera image document reports several targets and no single record.
    TargetDoc::nextKind = kTargetSeveral;
    TargetDoc::nextRecord = nullptr;
    frame->SendMessage(WM_COMMAND, ID_VIEW_CAMERA_IMAGE);
    PumpUntilIdle();
    ASSERT_NE(nullptr, frame->GetCameraImageView());
    EXPECT_EQ(cameraImages, frame->GetCameraImageView()->GetDocument()->GetDocTemplate());
    // Runs the frame's update handler for the command; an `m_nCheck` of 1 means the menu item
    // shows as checked.
    clx::StateCmdUI ui(ID_VIEW_CAMERA_IMAGE);
    ui.DoUpdate(frame, true);
    EXPECT_EQ(1, ui.m_nCheck);

    // Palettes walk the selection until it ends.
    std::vector<CImageRecord*> walked;
    // The walk stops at the first false, after `Record(1)` and `Record(2)`.
    for (int n = 0; frame->GetSelectedImageSettings(n, &record, false); ++n)
        walked.push_back(record);
    EXPECT_EQ(std::vector<CImageRecord*>({Record(1), Record(2)}), walked);
    EXPECT_FALSE(frame->GetSelectedImageSettings(2, &record, false));
    EXPECT_EQ(nullptr, record);
    // With `byIndex` the index counts into all items instead of the selection, so 2 reaches the
    // third item.
    ASSERT_TRUE(frame->GetSelectedImageSettings(2, &record, true));
    EXPECT_EQ(Record(5), record);

    // Already open: the start-up step leaves it alone.
    CView* view = frame->GetCameraImageView();
    frame->SendMessage(WM_DEFERRED_STARTUP, 0, 0);
    EXPECT_EQ(view, frame->GetCameraImageView());

    // The same command, sent a second time, closes the window it opened.
    frame->SendMessage(WM_COMMAND, ID_VIEW_CAMERA_IMAGE);
    PumpUntilIdle();
    EXPECT_EQ(nullptr, frame->GetCameraImageView());
    clx::StateCmdUI after(ID_VIEW_CAMERA_IMAGE);
    after.DoUpdate(frame, true);
    EXPECT_EQ(0, after.m_nCheck);
}

TEST_F(TargetTest, ResetsOfSeveralThumbnailsChangeEachAndRewriteTheirSidecars)
{
    TargetDoc::nextKind = kTargetSeveral;
    TargetDoc::nextRecord = nullptr;
    frame->SendMessage(WM_COMMAND, ID_VIEW_CAMERA_IMAGE);
    PumpUntilIdle();
    ASSERT_NE(nullptr, frame->GetCameraImageView());
    auto* doc = static_cast<TargetDoc*>(frame->GetCameraImageView()->GetDocument());
    frame->SendMessage(WM_SET_PALETTE_TARGET, kTargetSeveral, 0);
    for (int n : {1, 2}) {
        // Each selected record is given one USM entry and a noise value of 2, so the resets below
        // have something to clear.
        Record(n)->usm.Insert(0, 1, CQzUSM());
        Record(n)->noiseReduction.lineNoiseReduction = 2;
    }

    // Through the palette's closed object, the frame's selection and the
    // camera image document's sidecars.
    frame->SendMessage(WM_COMMAND, ID_SETTINGS_USM_RESET);
    EXPECT_EQ(0, Record(1)->usm.GetCount());
    EXPECT_EQ(0, Record(2)->usm.GetCount());
    // Indices 0 and 1 are the two selected positions, in the order they were rewritten.
    EXPECT_EQ(std::vector<int>({0, 1}), doc->sidecarsWritten);
    EXPECT_FALSE(frame->m_wndUnsharpMask.IsOpen());

    // Noise reduction resets every selected image and writes no sidecar.
    doc->sidecarsWritten.clear();
    frame->SendMessage(WM_COMMAND, ID_SETTINGS_NR_RESET);
    EXPECT_EQ(0, Record(1)->noiseReduction.lineNoiseReduction);
    EXPECT_EQ(0, Record(2)->noiseReduction.lineNoiseReduction);
    EXPECT_TRUE(doc->sidecarsWritten.empty());
}

namespace {

// Returns the centre of button `index` in the toolbar's own client coordinates, where `Click`
// aims.
CPoint ButtonCentre(CMyToolBar& bar, int index)
{
    CRect button;
    bar.GetItemRect(index, &button);
    return button.CenterPoint();
}

}  // namespace

TEST_F(TargetTest, ShowOriginalShowsTheUnadjustedImageWhileHeldAndNothingWhileDisabled)
{
    CMyToolBar& bar = frame->GetToolBar();
    // No image window: the button has no handler and is disabled.
    Click(bar.m_hWnd, ButtonCentre(bar, bar.m_nShowOriginalIndex));
    EXPECT_TRUE(PlainView::showOriginal.empty());

    ASSERT_NE(nullptr, images->OpenDocumentFile(nullptr));
    PumpUntilIdle();
    ASSERT_TRUE(bar.GetToolBarCtrl().IsButtonEnabled(ID_SHOW_ORIGINAL));
    Click(bar.m_hWnd, ButtonCentre(bar, bar.m_nShowOriginalIndex));
    // The click's press logs 1 and its release logs 0.
    EXPECT_EQ(std::vector<int>({1, 0}), PlainView::showOriginal);

    PlainView::showOriginal.clear();
    PlainView::showOriginalEnabled = false;
    // The pump lets the update handler disable the button before it is clicked.
    PumpUntilIdle();
    Click(bar.m_hWnd, ButtonCentre(bar, bar.m_nShowOriginalIndex));
    EXPECT_TRUE(PlainView::showOriginal.empty());
}

TEST_F(TargetTest, DoubleClickOnTheCursorButtonsUpdatesTheActiveImagesViews)
{
    CMyToolBar& bar = frame->GetToolBar();
    // Without an image window nothing happens.
    Click(bar.m_hWnd, ButtonCentre(bar, bar.m_nZoomCursorIndex), true);
    ASSERT_NE(nullptr, images->OpenDocumentFile(nullptr));
    PumpUntilIdle();
    PlainView::hints.clear();
    Click(bar.m_hWnd, ButtonCentre(bar, bar.m_nZoomCursorIndex), true);
    Click(bar.m_hWnd, ButtonCentre(bar, bar.m_nGrabCursorIndex), true);
    PlainView::autoFit = true;
    Click(bar.m_hWnd, ButtonCentre(bar, bar.m_nZoomCursorIndex), true);
    // The hints come in the order zoom, grab, then zoom again with `autoFit` set; the two zoom
    // clicks give different hints.
    EXPECT_EQ(std::vector<LPARAM>({8, 1, 10}), PlainView::hints);
}
