/*
 * Tests the view's adjustment clipboard commands (copy all, copy the groups ticked in the dialog,
 * and paste) by sending WM_COMMAND to views shown in frames of their own. ClipboardHost logs what
 * the view tells the palettes and gives the copy dialog a scripted answer, while a hidden window
 * plays another program that fills or empties the clipboard. Expected clipboard bytes come from
 * the codec's own writer, and expected record state comes from Blobs, PastedBlobs and Flags, so
 * results are checked against the codec rather than against fixed bytes. TearDown empties the
 * clipboard first, then closes the frames, and only then releases the records.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/core/docview/tests/image_view_fixture.h"
#include "app/core/testing/blob_test_util.h"
#include "app/core/testing/record_settings_test_util.h"
#include "clx/thread.h"
#include "testing/watchdog.h"

using namespace docview_test;
using namespace core_test;

namespace {

// The two sections tied to raw development; a paste onto a non-raw image that has a tag store
// drops these bits, as the jpeg case expects.
constexpr uint32_t kRawSections = qz::kAdjustExposure | qz::kAdjustWhiteBalance;
// Every section bit except noise reduction, which is the update hint a full paste onto a raw
// record is expected to report.
constexpr uint32_t kSixSections = qz::kAdjustCurves | qz::kAdjustColourBalance | qz::kAdjustSizeRes |
                                  qz::kAdjustUsm | kRawSections;

// A view that keeps the update hints it was asked to apply.
class HintRecordingView : public TestImageView {
    DECLARE_DYNCREATE(HintRecordingView)
public:
    // Records the hint before forwarding, so the test sees one entry for each update the view asks
    // for.
    void UpdateAdjustments(uint32_t hints, bool unadjusted, CImageRecord* item) override
    {
        updates.push_back(hints);
        TestImageView::UpdateAdjustments(hints, unadjusted, item);
    }
    // ShowView clears this once the frame is up, so it holds only the updates caused by the test's
    // own commands.
    std::vector<uint32_t> updates;
};
IMPLEMENT_DYNCREATE(HintRecordingView, TestImageView)

const char* PaletteName(AdjustmentPalette palette)
{
    // Indexed by the palette's integer value, so the logged names follow the order of
    // AdjustmentPalette.
    static const char* const names[] = {"curves", "colour", "size", "usm", "exposure", "wb", "enhancements"};
    return names[static_cast<int32_t>(palette)];
}

// One LoadPaletteSettings call, with the settings copied out as a blob so they can be compared
// after the settings object has gone.
struct LoadedSettings {
    AdjustmentPalette palette;
    std::vector<uint8_t> blob;
    uint8_t on;
};

// The fixture's host for drawing, and the palettes and the copy-settings
// dialog as a log and a scripted answer.
struct ClipboardHost final : CQuietViewHost {
    // Drawing-related calls are forwarded to the fixture's host so the views still paint, while
    // palette and dialog calls are captured here.
    explicit ClipboardHost(TestHost& drawingHost) : base(drawingHost) {}
    void DoIdleWork() override { base.DoIdleWork(); }
    int32_t GetSynchronousPainting() const override { return base.GetSynchronousPainting(); }
    void SetSynchronousPainting(int32_t mark) override { base.SetSynchronousPainting(mark); }
    HWND GetMainWindow() const override { return base.GetMainWindow(); }
    IVorlatManager* GetDrawingManager() const override { return base.GetDrawingManager(); }
    // Messages are logged instead of shown, so a test can assert which failure message a command
    // raised and that only one was raised.
    void ShowMessage(int32_t id) override { messages.push_back(id); }

    // Counts each time the view asks, and answers with the scripted choice; nullopt acts as a
    // cancelled dialog.
    std::optional<CopySettingsChoice> AskCopySettings() override
    {
        ++dialogs;
        return choice;
    }
    // Tests compare the whole log, so the order of these calls is part of what is checked.
    void SetPaletteEnabled(AdjustmentPalette palette, bool on, CImageRecord&) override
    {
        calls.push_back(std::string("enable ") + PaletteName(palette) + (on ? " on" : " off"));
    }
    void RefreshPalette(AdjustmentPalette palette) override
    {
        calls.push_back(std::string("refresh ") + PaletteName(palette));
    }
    // Logged in sequence with the palette calls; the full-paste test expects it just before the
    // white balance refresh.
    void KeepGrayPointRatios() override { calls.push_back("keep gray point"); }
    // Reached in these tests only by a paste into a view without a record; each call keeps the
    // palette, its blob and the flag byte.
    void LoadPaletteSettings(AdjustmentPalette palette, const IQzState& settings, uint8_t on) override
    {
        loaded.push_back({palette, Blob(settings), on});
    }
    // The selection count the record-less view consults; the thumbnail test expects paste to be
    // enabled only from two upward.
    int32_t GetSelectedThumbnailCount() const override { return thumbnails; }
    // Counted so tests can check that thumbnails are saved once after a record-less paste and
    // never after a paste onto a record.
    void SaveSelectedThumbnailSettings() override { ++thumbnailSaves; }

    TestHost& base;
    // Empty by default, so the dialog reads as cancelled until a test sets a choice.
    std::optional<CopySettingsChoice> choice;
    int32_t dialogs = 0;
    int32_t thumbnails = 0;
    int32_t thumbnailSaves = 0;
    std::vector<int32_t> messages;
    std::vector<std::string> calls;
    std::vector<LoadedSettings> loaded;
};

// The settings objects in the block's order.
std::vector<const IQzState*> Objects(const CQzRecordSettings& record)
{
    // Kept in the block's section order, so index i of Blobs lines up with the qz::kSection
    // constants used below, such as kSectionSizeRes.
    return {&record.curves, &record.colourBalance, &record.sizeRes,       &record.usm,
            &record.exposure, &record.whiteBalance, &record.noiseReduction};
}

std::vector<std::vector<uint8_t>> Blobs(const CQzRecordSettings& record)
{
    std::vector<std::vector<uint8_t>> blobs;
    for (const IQzState* object : Objects(record))
        blobs.push_back(Blob(*object));
    return blobs;
}

// The source's blobs as a paste leaves them in the target: size and
// resolution read for the target's developed image.
std::vector<std::vector<uint8_t>> PastedBlobs(const CQzRecordSettings& from, const CImageRecord& to)
{
    // The size and resolution section is read again against the target's developed image, because
    // its stored data depends on the image size; the other sections are expected as copied.
    std::vector<std::vector<uint8_t>> blobs = Blobs(from);
    int32_t width = 0, height = 0;
    // A failed size lookup falls back to 0 by 0 instead of leaving partly written values.
    if (!GetDevelopedImageSize(to.imageData, &width, &height))
        width = height = 0;
    CQzSizeRes sizeRes;
    const std::vector<uint8_t>& blob = blobs[qz::kSectionSizeRes];
    // SetDataForImage must accept the blob; a zero result would leave sizeRes at its default and
    // make the expected blob wrong.
    EXPECT_NE(sizeRes.SetDataForImage(blob.data(), static_cast<int32_t>(blob.size()), width, height), 0);
    blobs[qz::kSectionSizeRes] = Blob(sizeRes);
    return blobs;
}

// Six flags, because size and resolution has none, so from the third entry on a flag's index does
// not match its section's index (index 2 here is usm).
std::vector<uint32_t> Flags(const CQzRecordSettings& record)
{
    return {record.curvesOn, record.colourBalanceOn, record.usmOn, record.exposureOn, record.whiteBalanceOn,
            record.noiseReductionOn};
}

// Builds a header with nothing after it: each given size goes into its 4-byte slot at byte 4*i,
// and slots not given stay zero, so Header({}) is a header of all zero sizes.
std::vector<uint8_t> Header(std::vector<uint32_t> sizes)
{
    std::vector<uint8_t> block(qz::kAdjustmentHeaderSize);
    for (size_t i = 0; i < sizes.size(); ++i)
        PutU32(block, 4 * i, sizes[i]);
    return block;
}

// The block as the codec writes it for a record.
std::vector<uint8_t> Block(const CQzRecordSettings& record, uint32_t mask)
{
    // The buffer is measured first and then written at exactly that size, so the expected bytes
    // carry no spare room that the view's block would lack.
    std::vector<uint8_t> block(static_cast<size_t>(qz::MeasureAdjustmentBlock(record, mask)));
    EXPECT_TRUE(qz::WriteAdjustmentBlock(record, mask, block.data(), static_cast<int64_t>(block.size())));
    return block;
}

// Asks the view's update handler for a command's state through a CCmdUI that only records Enable;
// a handler that never calls Enable reads as disabled.
bool Enabled(CImageDisplayView* view, UINT command)
{
    struct Enabling : CCmdUI {
        void Enable(BOOL on) override { enabled = on != FALSE; }
        bool enabled = false;
    } ui;
    ui.m_nID = command;
    view->OnCmdMsg(command, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    return ui.enabled;
}

// Thread entry that plays another program: it opens the clipboard under a window of its own,
// empties it, and returns 0 only when both the open and the empty succeeded.
DWORD WINAPI EmptyFromAnotherThread(void*)
{
    HWND window = ::CreateWindowExA(0, "STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // EmptyClipboard runs only once the open has succeeded, because && stops at the first false.
    const bool emptied = OpenClipboardPatiently(window) && ::EmptyClipboard();
    ::CloseClipboard();
    ::DestroyWindow(window);
    return emptied ? 0 : 1;
}

class AdjustmentClipboardTest : public ImageViewTest {
protected:
    void SetUp() override
    {
        ImageViewTest::SetUp();
        // A fatal failure in the base setup leaves nothing to build on, so the rest of the setup
        // is skipped.
        if (HasFatalFailure()) return;
        // From here on, palette and dialog calls from the views reach ClipboardHost.
        SetImageViewHost(&palettes);
        WNDCLASSA cls{};
        cls.lpfnWndProc = ::DefWindowProcA;
        cls.hInstance = ::GetModuleHandleA(nullptr);
        // RegisterClassA's result is not checked, so a class left registered by an earlier test in
        // the process is simply reused.
        cls.lpszClassName = "TessClipboardTestOther";
        ::RegisterClassA(&cls);
        // This window is the other program that empties the clipboard or puts its own bytes on it.
        other = ::CreateWindowExA(0, cls.lpszClassName, "", 0, 0, 0, 10, 10, nullptr, nullptr, cls.hInstance,
                                  nullptr);
        // Each test starts with no adjustments block left over from an earlier one.
        EmptyTheClipboard();
    }
    void TearDown() override
    {
        // Emptying the clipboard first lets a view that still owns it free its block while the
        // views are still alive.
        EmptyTheClipboard();
        for (HGLOBAL block : putBlocks)
            ::GlobalFree(block);
        ::DestroyWindow(other);
        // Each frame is closed and the queue is pumped until idle, so its view is fully destroyed
        // before the records it shows are cleared.
        for (CFrameWnd* shown : frames) {
            shown->SendMessage(WM_CLOSE);
            EXPECT_TRUE(PumpUntilIdle());
        }
        records.clear();
        ImageViewTest::TearDown();
    }

    // A view on a record of its own, in a frame of its own.
    HintRecordingView* ShowRecord(bool raw)
    {
        // MakeRecord fills the fixture's record, which ShowView displays; the record is then moved
        // into records so the next call can make a fresh one while this view's record stays alive.
        MakeRecord(raw, 48, 32);
        HintRecordingView* view = ShowView();
        records.push_back(std::move(record));
        return view;
    }
    // Without a record when none was made since the last view.
    HintRecordingView* ShowView()
    {
        // ShowIn sets the fixture's frame; the frame is taken here and the field cleared, so
        // TearDown closes every frame exactly once through frames.
        auto* view = static_cast<HintRecordingView*>(ShowIn(new TestDoc, RUNTIME_CLASS(HintRecordingView), 160, 120));
        frames.push_back(frame);
        frame = nullptr;
        // Drops any hints caused by showing the view.
        if (view)
            view->updates.clear();
        return view;
    }

    // Another program's window takes the clipboard (the view that owned it frees its block).
    void EmptyTheClipboard()
    {
        // An ASSERT inside a void helper returns only from this helper, not from the test.
        ASSERT_TRUE(OpenClipboardPatiently(other));
        ::EmptyClipboard();
        ::CloseClipboard();
    }
    // Another program puts bytes of its own under the adjustments format.
    void PutOnClipboard(const std::vector<uint8_t>& bytes)
    {
        // SetClipboardData takes moveable global memory, so the bytes are copied into such a
        // block.
        HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        ASSERT_NE(block, nullptr);
        std::memcpy(::GlobalLock(block), bytes.data(), bytes.size());
        ::GlobalUnlock(block);
        // Kept so that TearDown can free it.
        putBlocks.push_back(block);
        ASSERT_TRUE(OpenClipboardPatiently(other));
        ::EmptyClipboard();
        EXPECT_NE(::SetClipboardData(qz::kAdjustmentClipboardFormat, block), nullptr);
        ::CloseClipboard();
    }
    // Opens the clipboard with no owner window and returns nullopt both when the clipboard cannot
    // be opened and when the format is absent, so comparing against a vector fails in either case.
    static std::optional<std::vector<uint8_t>> ClipboardBytes()
    {
        if (!OpenClipboardPatiently(nullptr))
            return std::nullopt;
        std::optional<std::vector<uint8_t>> bytes;
        if (HANDLE data = ::GetClipboardData(qz::kAdjustmentClipboardFormat)) {
            const auto* at = static_cast<const uint8_t*>(::GlobalLock(data));
            // Copies the whole global block, as many bytes as GlobalSize reports.
            bytes.emplace(at, at + ::GlobalSize(data));
            ::GlobalUnlock(data);
        }
        ::CloseClipboard();
        return bytes;
    }

    ClipboardHost palettes{host};
    HWND other = nullptr;
    std::vector<HGLOBAL> putBlocks;
    std::vector<CFrameWnd*> frames;
    std::vector<std::unique_ptr<CImageRecord>> records;
};

}  // namespace

// A raw source with every setting edited is copied whole and pasted into a second raw view; the
// paste must leave the target's noise reduction alone, raise no message and save no thumbnails.
TEST_F(AdjustmentClipboardTest, CopyAllInOneViewPastesEverySettingButNoiseReductionIntoAnother)
{
    HintRecordingView* source = ShowRecord(true);
    ASSERT_NE(source, nullptr);
    CImageRecord& from = *records.back();
    EditEverySetting(from);
    HintRecordingView* target = ShowRecord(true);
    ASSERT_NE(target, nullptr);
    CImageRecord& to = *records.back();
    // Kept to show that noise reduction comes through the paste unchanged.
    const std::vector<uint8_t> noiseReduction = Blob(to.noiseReduction);

    EXPECT_TRUE(Enabled(source, kCmdCopyAllAdjustments));
    // Paste is disabled while the clipboard holds no adjustments block, since SetUp emptied it.
    EXPECT_FALSE(Enabled(target, kCmdPaste));
    source->SendMessage(WM_COMMAND, kCmdCopyAllAdjustments);
    ASSERT_NE(source->GetClipboardBlock(), nullptr);
    // The copied bytes are the codec's block for kAdjustAll, noise reduction included; only the
    // paste leaves that section out.
    EXPECT_EQ(ClipboardBytes(), Block(from, qz::kAdjustAll));
    EXPECT_TRUE(Enabled(target, kCmdPaste));

    target->SendMessage(WM_COMMAND, kCmdPaste);
    const std::vector<std::vector<uint8_t>> want = PastedBlobs(from, to), got = Blobs(to);
    // Hex makes a mismatching section print readably; every section before noise reduction must
    // match what the paste should leave.
    for (int32_t i = 0; i < qz::kSectionNoiseReduction; ++i)
        EXPECT_EQ(Hex(got[i]), Hex(want[i])) << "section " << i;
    EXPECT_EQ(got[qz::kSectionNoiseReduction], noiseReduction);
    EXPECT_EQ(Flags(to), (std::vector<uint32_t>{1, 1, 1, 1, 1, 0}));  // colour balance's 0x101 travels as a byte
    // A single update that carries the six pasted section bits.
    EXPECT_EQ(target->updates, std::vector<uint32_t>{kSixSections});
    const std::vector<std::string> calls = {
        "enable curves on", "refresh curves", "refresh colour", "enable colour on", "refresh curves",
        "refresh colour",   "refresh size",   "enable usm on",  "refresh usm",      "enable exposure on",
        "refresh exposure", "enable wb on",   "keep gray point", "refresh wb",      "refresh enhancements"};
    EXPECT_EQ(palettes.calls, calls);
    EXPECT_TRUE(palettes.messages.empty());
    EXPECT_EQ(palettes.thumbnailSaves, 0);
}

// A non-raw record starts with an empty sharpening list; copying all must still mark every section
// present, with a usm flag of 0 and a blob equal to the empty list's.
TEST_F(AdjustmentClipboardTest, CopyAllOfAnEmptySharpeningListStillWritesItsSection)
{
    HintRecordingView* view = ShowRecord(false);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(records.back()->usm.GetCount(), 0);
    view->SendMessage(WM_COMMAND, kCmdCopyAllAdjustments);
    const std::optional<std::vector<uint8_t>> bytes = ClipboardBytes();
    ASSERT_TRUE(bytes);
    qz::AdjustmentBlock block;
    ASSERT_TRUE(qz::ReadAdjustmentBlock(bytes->data(), bytes->size(), block));
    for (const qz::AdjustmentSection& section : block.sections)
        EXPECT_TRUE(section.present);
    const qz::AdjustmentSection& usm = block.sections[qz::kSectionUsm];
    EXPECT_EQ(usm.flag, 0);
    EXPECT_EQ(std::vector<uint8_t>(usm.blob, usm.blob + usm.blobSize), Blob(records.back()->usm));
    // The header slot for usm is one more than its blob size, so a 20-byte blob would be announced
    // as 21.
    EXPECT_EQ(U32At(*bytes, 4 * qz::kSectionUsm), static_cast<uint32_t>(usm.blobSize) + 1);
}

// Pastes the same full block onto three targets; exposure and white balance are applied only when
// the target is raw or has no tag store at all.
TEST_F(AdjustmentClipboardTest, ExposureAndWhiteBalanceArePastedOnlyOntoRawImagesOrRecordsWithoutTags)
{
    CQzRecordSettings edited;
    EditEverySetting(edited);
    struct Case {
        const char* name;
        bool raw;
        bool tags;  // a JPEG's tag store: no raw file kind
        uint32_t applied;
    } cases[] = {
        {"raw", true, true, kSixSections},
        {"jpeg", false, true, kSixSections & ~kRawSections},
        {"no tag store", false, false, kSixSections},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HintRecordingView* view = ShowRecord(c.raw);
        ASSERT_NE(view, nullptr);
        CImageRecord& to = *records.back();
        // Gives the record a tag store when the case wants one and it has none yet.
        if (c.tags && !to.tags) {
            ASSERT_EQ(0, Deepest(IVorlatTagControl::CreateTagControl(&to.tags)));
        }
        const std::vector<std::vector<uint8_t>> before = Blobs(to);
        // Put on the clipboard by the other window, so the view pastes a block it does not own.
        PutOnClipboard(Block(edited, qz::kAdjustAll));
        // Cleared so that only this paste's palette calls are searched below.
        palettes.calls.clear();
        view->SendMessage(WM_COMMAND, kCmdPaste);
        EXPECT_EQ(view->updates, std::vector<uint32_t>{c.applied});
        const std::vector<std::vector<uint8_t>> after = Blobs(to), want = PastedBlobs(edited, to);
        const uint32_t bits[] = {qz::kAdjustCurves, qz::kAdjustColourBalance, qz::kAdjustSizeRes, qz::kAdjustUsm,
                                 qz::kAdjustExposure, qz::kAdjustWhiteBalance};
        for (int32_t i = 0; i < 6; ++i)
            EXPECT_EQ(after[i], (c.applied & bits[i]) ? want[i] : before[i]) << "section " << i;
        // The exposure flag is on only when its section was pasted; otherwise it stays at 0.
        EXPECT_EQ(to.exposureOn, (c.applied & qz::kAdjustExposure) ? 1u : 0u);
        // A "refresh wb" call stands for the raw palettes being told of the paste.
        const bool palettesToldOfRawSettings =
            std::find(palettes.calls.begin(), palettes.calls.end(), "refresh wb") != palettes.calls.end();
        EXPECT_EQ(palettesToldOfRawSettings, (c.applied & kRawSections) != 0);
    }
}

// Each command asks the dialog once and copies only the ticked groups; a cancel silently leaves
// the other program's block in place, while a choice with nothing ticked also leaves it but shows
// the write-failure message.
TEST_F(AdjustmentClipboardTest, CopyImageAdjustmentsCopiesTheGroupsTickedInTheDialog)
{
    HintRecordingView* view = ShowRecord(true);
    ASSERT_NE(view, nullptr);
    EditEverySetting(*records.back());
    // An all-zero header is put on the clipboard before each case, so a case that writes nothing
    // shows up as this marker still being there.
    const std::vector<uint8_t> marker = Header({});
    struct Case {
        const char* name;
        std::optional<CopySettingsChoice> choice;
        std::optional<uint32_t> mask;  // nothing: the other program's block stays
        bool failed;
    } cases[] = {
        {"cancelled", std::nullopt, std::nullopt, false},
        {"nothing ticked", CopySettingsChoice{}, std::nullopt, true},
        {"curves and white balance", CopySettingsChoice{true, false, false, false, false, true},
         qz::kAdjustCurves | qz::kAdjustWhiteBalance, false},
        {"size and sharpening", CopySettingsChoice{false, false, true, true, false, false},
         qz::kAdjustSizeRes | qz::kAdjustUsm, false},
        {"all six", CopySettingsChoice{true, true, true, true, true, true}, kSixSections, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutOnClipboard(marker);
        palettes.choice = c.choice;
        palettes.messages.clear();
        palettes.dialogs = 0;
        view->SendMessage(WM_COMMAND, kCmdCopyImageAdjustments);
        EXPECT_EQ(palettes.dialogs, 1);
        EXPECT_EQ(palettes.messages, c.failed ? std::vector<int32_t>{kMessageClipboardWriteFailed}
                                              : std::vector<int32_t>{});
        if (c.mask)
            EXPECT_EQ(ClipboardBytes(), Block(*records.back(), *c.mask));
        else
            EXPECT_EQ(ClipboardBytes(), marker);
        // The view holds a block exactly when it wrote one.
        EXPECT_EQ(view->GetClipboardBlock() != nullptr, c.mask.has_value());
    }
}

// Two views copy in turn, then another thread empties the clipboard; the second view must free its
// block once, and later WM_DESTROYCLIPBOARD notices must free nothing more.
TEST_F(AdjustmentClipboardTest, BlockIsFreedOnceWhenAnotherProgramTakesTheClipboard)
{
    HintRecordingView* first = ShowRecord(false);
    HintRecordingView* second = ShowRecord(false);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->CopyAdjustments(qz::kAdjustAll));
    ASSERT_NE(first->GetClipboardBlock(), nullptr);

    // Copying again in another view takes the clipboard from the first
    // (whose handle the new block may well reuse).
    ASSERT_TRUE(second->CopyAdjustments(qz::kAdjustCurves));
    // Taking the clipboard reached the first view, which dropped its handle.
    EXPECT_EQ(first->GetClipboardBlock(), nullptr);
    const HGLOBAL secondBlock = second->GetClipboardBlock();
    ASSERT_NE(secondBlock, nullptr);

    // Another program, on a thread of its own, empties the clipboard.
    HANDLE thread = ::CreateThread(nullptr, 0, EmptyFromAnotherThread, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    DWORD ended = WAIT_TIMEOUT;
    // Waits in 100 ms slices for up to 10 s on the fair clock, handling sent messages while
    // waiting so that the clipboard notice to this thread's window can arrive.
    for (clx::test::FairClock waited; ended == WAIT_TIMEOUT && waited.Seconds() < 10;)
        ended = clx::WaitServicingSent(thread, 100);
    EXPECT_EQ(ended, WAIT_OBJECT_0);
    // Starts at 1 so that a failed GetExitCodeThread reads as a failure.
    DWORD code = 1;
    ::GetExitCodeThread(thread, &code);
    ::CloseHandle(thread);
    EXPECT_EQ(code, 0u);
    // Under Wine the emptying thread can end before the view has handled its
    // WM_DESTROYCLIPBOARD (seen on a loaded machine): the notice is waited for.
    // Wine sends it with a 5 s timeout on the clock and takes back a notice not
    // yet received by then; at load 100 the view's thread once got none. The
    // clipboard has left the view either way; the notice the system meant is
    // then given by hand, so that what is judged is still the view's answer.
    if (!PumpFor([&] { return second->GetClipboardBlock() == nullptr; }, 10)) {
        // Before the notice is sent by hand, the view must already have lost ownership; otherwise
        // sending it would hide a real fault.
        ASSERT_NE(::GetClipboardOwner(), second->GetSafeHwnd()) << "the view still owns the clipboard";
        std::printf("note: no WM_DESTROYCLIPBOARD came from the other thread's EmptyClipboard; sent by hand\n");
        second->SendMessage(WM_DESTROYCLIPBOARD);
    }
    EXPECT_EQ(second->GetClipboardBlock(), nullptr);
    // GlobalSize gives 0 for a handle that is no longer valid, which shows the old block was
    // freed.
    EXPECT_EQ(::GlobalSize(secondBlock), 0u);
    EXPECT_FALSE(Enabled(second, kCmdPaste));

    // A late or repeated notice frees nothing more.
    second->SendMessage(WM_DESTROYCLIPBOARD);
    first->SendMessage(WM_DESTROYCLIPBOARD);
    EXPECT_EQ(second->GetClipboardBlock(), nullptr);
    // After the empty, no adjustments data is left to read.
    EXPECT_FALSE(ClipboardBytes());
}

// A block copied from a view that is then closed stays on the clipboard and still pastes into a
// new view.
TEST_F(AdjustmentClipboardTest, AdjustmentsCopiedFromAnImageThatWasClosedStillPaste)
{
    HintRecordingView* source = ShowRecord(false);
    ASSERT_NE(source, nullptr);
    CImageRecord& from = *records.back();
    EditEverySetting(from);
    ASSERT_TRUE(source->CopyAdjustments(qz::kAdjustCurves | qz::kAdjustUsm));
    const std::vector<uint8_t> copied = Block(from, qz::kAdjustCurves | qz::kAdjustUsm);
    // The block stays on the clipboard when its view goes.
    CFrameWnd* sourceFrame = frames.back();
    frames.pop_back();
    sourceFrame->SendMessage(WM_CLOSE);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(ClipboardBytes(), copied);

    HintRecordingView* target = ShowRecord(false);
    ASSERT_NE(target, nullptr);
    target->SendMessage(WM_COMMAND, kCmdPaste);
    EXPECT_EQ(target->updates, std::vector<uint32_t>{qz::kAdjustCurves | qz::kAdjustUsm});
    EXPECT_EQ(Blob(records.back()->curves), Blob(from.curves));
    EXPECT_TRUE(palettes.messages.empty());
}

// Malformed blocks and a format that is announced but never rendered each raise the read-failure
// message and change nothing; then a good block fails the same way while another thread holds the
// clipboard open.
TEST_F(AdjustmentClipboardTest, UnreadableDataShowsTheMessageAndChangesNothing)
{
    HintRecordingView* view = ShowRecord(true);
    ASSERT_NE(view, nullptr);
    CImageRecord& to = *records.back();
    CQzRecordSettings edited;
    EditEverySetting(edited);
    const std::vector<uint8_t> good = Block(edited, qz::kAdjustAll);
    // Slot 0 holds the curves section's size.
    const uint32_t curves = U32At(good, 0);

    std::vector<uint8_t> beyond = good;  // the sizes add up past the block's end
    // Growing noise reduction's size by one makes the sizes add up to one byte past the block.
    PutU32(beyond, 4 * qz::kSectionNoiseReduction, U32At(good, 4 * qz::kSectionNoiseReduction) + 1);
    std::vector<uint8_t> wrapping = good;  // the sum wraps in 32 bits
    // Slot 1 is chosen so that slot 0 plus slot 1 is 0xFFFFFFFF + 2; for example, curves = 100
    // gives slot 1 = 0xFFFFFF9D, and the 32-bit sum wraps to 1.
    PutU32(wrapping, 4, 0xFFFFFFFFu - curves + 2);
    struct Case {
        const char* name;
        std::optional<std::vector<uint8_t>> bytes;  // nothing: announced, never rendered
    } cases[] = {
        {"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 27)},
        {"sizes beyond the block", beyond},
        {"sizes wrapping in 32 bits", wrapping},
        {"no data", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bytes) {
            PutOnClipboard(*c.bytes);
        } else {
            // A null handle announces the format for delayed rendering; the other window uses
            // DefWindowProcA, so nothing is ever rendered.
            ASSERT_TRUE(OpenClipboardPatiently(other));
            ::EmptyClipboard();
            ::SetClipboardData(qz::kAdjustmentClipboardFormat, nullptr);
            ::CloseClipboard();
        }
        const std::vector<std::vector<uint8_t>> before = Blobs(to);
        const std::vector<uint32_t> flags = Flags(to);
        palettes.messages.clear();
        palettes.calls.clear();
        view->updates.clear();
        view->SendMessage(WM_COMMAND, kCmdPaste);
        EXPECT_EQ(palettes.messages, std::vector<int32_t>{kMessageClipboardReadFailed});
        EXPECT_EQ(Blobs(to), before);
        EXPECT_EQ(Flags(to), flags);
        EXPECT_TRUE(palettes.calls.empty());
        EXPECT_TRUE(view->updates.empty());
        // The clipboard was closed again.
        EXPECT_TRUE(OpenClipboardPatiently(other));
        ::CloseClipboard();
    }

    // A good block on a clipboard that another program keeps open: the
    // paste says so instead of doing nothing.
    PutOnClipboard(good);
    const std::vector<std::vector<uint8_t>> before = Blobs(to);
    palettes.messages.clear();
    // Manual-reset events, so each one stays set once it has been signalled.
    HANDLE opened = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    bool held = false;
    // The holder opens the clipboard with a message-only window of its own and keeps it open until
    // release is set, so the view's open fails for the whole paste.
    std::thread holder([&] {
        HWND own = ::CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        held = ::OpenClipboard(own) != FALSE;
        ::SetEvent(opened);
        clx::test::WaitFair(release, 20);
        if (held)
            ::CloseClipboard();
        ::DestroyWindow(own);
    });
    // The paste is sent only after the holder reports that it opened the clipboard.
    clx::test::WaitFair(opened, 20);
    view->SendMessage(WM_COMMAND, kCmdPaste);
    ::SetEvent(release);
    holder.join();
    ::CloseHandle(opened);
    ::CloseHandle(release);
    // Checked only after the join, because an ASSERT returning while the thread is still joinable
    // would end the program through std::thread's destructor.
    ASSERT_TRUE(held);
    EXPECT_EQ(palettes.messages, std::vector<int32_t>{kMessageClipboardReadFailed});
    EXPECT_EQ(Blobs(to), before);
}

// A header whose sizes are all 0 reads as a valid block with no sections: the view still runs one
// update with hint 0 and refreshes only the enhancements palette.
TEST_F(AdjustmentClipboardTest, HeaderOfZeroSizesRunsTheUpdateWithNoBits)
{
    HintRecordingView* view = ShowRecord(true);
    ASSERT_NE(view, nullptr);
    const std::vector<std::vector<uint8_t>> before = Blobs(*records.back());
    PutOnClipboard(Header({0, 0, 0, 0, 0, 0, 0}));
    view->SendMessage(WM_COMMAND, kCmdPaste);
    EXPECT_EQ(view->updates, std::vector<uint32_t>{0});
    EXPECT_EQ(palettes.calls, std::vector<std::string>{"refresh enhancements"});
    EXPECT_TRUE(palettes.messages.empty());
    EXPECT_EQ(Blobs(*records.back()), before);
}

// With no record, paste hands each readable section to the palettes for the selected thumbnails,
// then saves those thumbnails once.
TEST_F(AdjustmentClipboardTest, WithoutARecordThePalettesLoadEachSectionForTheSelectedThumbnails)
{
    HintRecordingView* view = ShowView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetRecord(), nullptr);
    CQzRecordSettings edited;
    EditEverySetting(edited);
    // Turned off so the test can check that the flag byte travels with the usm section.
    edited.usmOn = 0;
    std::vector<uint8_t> block = Block(edited, qz::kAdjustAll);
    // Colour balance's blob names another class: that section is left out.
    block[qz::kAdjustmentHeaderSize + U32At(block, 0) + 1] ^= 0xFF;

    // Put on the clipboard before the enabling checks, so those checks see a block that is present
    // but partly spoiled.
    PutOnClipboard(block);
    struct Enabling {
        int32_t thumbnails;
        bool paste;
    } enabling[] = {{0, false}, {1, false}, {2, true}};
    for (const Enabling& e : enabling) {
        palettes.thumbnails = e.thumbnails;
        // Paste is enabled only from two selected thumbnails upward, and both copy commands stay
        // disabled without a record.
        EXPECT_EQ(Enabled(view, kCmdPaste), e.paste) << e.thumbnails << " selected";
        EXPECT_FALSE(Enabled(view, kCmdCopyAllAdjustments));
        EXPECT_FALSE(Enabled(view, kCmdCopyImageAdjustments));
    }

    palettes.thumbnails = 3;
    view->SendMessage(WM_COMMAND, kCmdPaste);
    // Expected blobs come straight from edited, with no size re-read, since there is no target
    // record.
    const std::vector<std::vector<uint8_t>> want = Blobs(edited);
    // Five loads in section order: colour balance is missing because its blob was spoiled, noise
    // reduction gets no load, and usm's flag is 0 as set above.
    struct Expected {
        AdjustmentPalette palette;
        int32_t section;
        uint8_t on;
    } expected[] = {
        {AdjustmentPalette::kCurves, qz::kSectionCurves, 1},
        {AdjustmentPalette::kSizeRes, qz::kSectionSizeRes, 0},
        {AdjustmentPalette::kUnsharpMask, qz::kSectionUsm, 0},
        {AdjustmentPalette::kExposure, qz::kSectionExposure, 1},
        {AdjustmentPalette::kWhiteBalance, qz::kSectionWhiteBalance, 1},
    };
    ASSERT_EQ(palettes.loaded.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(PaletteName(expected[i].palette));
        EXPECT_EQ(palettes.loaded[i].palette, expected[i].palette);
        EXPECT_EQ(Hex(palettes.loaded[i].blob), Hex(want[expected[i].section]));
        EXPECT_EQ(palettes.loaded[i].on, expected[i].on);
    }
    // The view itself updates once, with no bits.
    EXPECT_EQ(view->updates, std::vector<uint32_t>{0});
    EXPECT_EQ(palettes.calls, std::vector<std::string>{"refresh enhancements"});
    // The selected thumbnails are saved exactly once.
    EXPECT_EQ(palettes.thumbnailSaves, 1);
    EXPECT_TRUE(palettes.messages.empty());
}
