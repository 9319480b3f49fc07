/*
 * Tests the unsharp mask palette, whose list holds one entry per colour with an intensity, a halo
 * width and a threshold. Raising the intensity slider above 0 for the chosen colour adds and
 * selects that colour's entry, and dropping it back to 0 deletes it. Typed values are clamped into
 * the sliders' ranges. The list selection drives the buttons: several lines can be removed at
 * once, but only a single line moves. The apply check redraws only when the list has entries,
 * several selected images disable the editor while reset still reaches them, and the simulation
 * warning follows the target.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "app/palettes/base/apply_flags.h"
#include "app/palettes/base/testing/palette_test_host.h"
#include "app/palettes/tool_unsharp_mask.h"
#include "testing/gui_test.h"

namespace {

using palettetest::CPaletteTestHost;
using palettetest::TestImage;
using U = CToolUnsharpMask;

class UnsharpMaskPaletteTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (HasFatalFailure()) return;  // no window can be made (GuiTest::SetUp)
        host.Start();
        // The global apply flag starts on, so the entry list is usable unless a test turns it off.
        UnsharpMaskApplyFlag = true;
        host.Register(PaletteKind::UnsharpMask, &usm);
    }
    void TearDown() override
    {
        if (usm.IsOpen())
            usm.DestroyWindow();
        host.Stop();
        GuiTest::TearDown();
    }

    HWND Item(UINT id) const { return ::GetDlgItem(usm.m_hWnd, static_cast<int>(id)); }
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        const int count = static_cast<int>(::SendMessageA(Item(U::kEntryListId), LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char text[128] = {};
            ::SendMessageA(Item(U::kEntryListId), LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
            lines.emplace_back(text);
        }
        return lines;
    }
    // The track bar between the slider's two step buttons.
    HWND Track(UINT id) const { return ::FindWindowExA(Item(id), nullptr, TRACKBAR_CLASSA, nullptr); }
    int Slider(UINT id) const { return static_cast<int>(::SendMessageA(Track(id), TBM_GETPOS, 0, 0)); }
    // The user drags a slider to `pos`.
    void Drag(UINT id, int pos)
    {
        ::SendMessageA(Track(id), TBM_SETPOS, TRUE, pos);
        ::SendMessageA(usm.m_hWnd, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, pos), reinterpret_cast<LPARAM>(Item(id)));
    }
    void Command(UINT id, UINT code) { ::SendMessageA(usm.m_hWnd, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(Item(id))); }
    // CB_SETCURSEL raises no notification, so CBN_SELCHANGE is sent by hand afterwards.
    void ChooseColour(int colour)
    {
        ::SendMessageA(Item(U::kColourListId), CB_SETCURSEL, colour, 0);
        Command(U::kColourListId, CBN_SELCHANGE);
    }
    // LB_SETSEL with index -1 clears every line first; a single LBN_SELCHANGE then reports the
    // whole new selection.
    void SelectLines(std::initializer_list<int> lines)
    {
        ::SendMessageA(Item(U::kEntryListId), LB_SETSEL, FALSE, -1);
        for (int line : lines)
            ::SendMessageA(Item(U::kEntryListId), LB_SETSEL, TRUE, line);
        Command(U::kEntryListId, LBN_SELCHANGE);
    }
    bool Enabled(UINT id) const { return ::IsWindowEnabled(Item(id)) != FALSE; }
    // Only colour and intensity are set. The other fields keep their defaults, which show in the
    // list as halo width 5% and threshold 0.
    static CQzUSM Entry(uint32_t colour, uint16_t intensity)
    {
        CQzUSM entry;
        entry.colour = colour;
        entry.intensity = intensity;
        return entry;
    }

    CPaletteTestHost host;
    CToolUnsharpMask usm;
};

TEST_F(UnsharpMaskPaletteTest, IntensityMakesAndDeletesTheColoursLine)
{
    TestImage& image = host.AddImage();
    image.record.usm.Insert(0, 1, Entry(1, 50));
    image.record.usmOn = 1;
    ASSERT_TRUE(usm.Create(&host.Frame()));
    usm.SetTarget(1, &image.record);
    // Each line reads colour name, intensity, halo width and threshold; colour 1 shows as Red.
    EXPECT_EQ(Lines(), std::vector<std::string>{"Red, 50%, 5%, 0"});

    ChooseColour(2);
    EXPECT_EQ(Slider(U::kIntensitySliderId), 0);
    // Raising the intensity above 0 for a colour that has no line appends a line for it, with its
    // colour number 2 as the item data.
    Drag(U::kIntensitySliderId, 30);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Red, 50%, 5%, 0", "Green, 30%, 5%, 0"}));
    ASSERT_EQ(image.record.usm.GetCount(), 2);
    EXPECT_EQ(image.record.usm.GetAt(1).intensity, 30);
    EXPECT_EQ(::SendMessageA(Item(U::kEntryListId), LB_GETSEL, 1, 0), 1) << "the new line is selected";
    EXPECT_EQ(::SendMessageA(Item(U::kEntryListId), LB_GETITEMDATA, 1, 0), 2);
    EXPECT_TRUE(usm.ApplyPending());

    // The palette as the user sees it, kept for review.
    {
        const std::filesystem::path scratch = std::filesystem::path(TESS_SCRATCH_DIR);
        std::filesystem::create_directories(scratch);
        EXPECT_TRUE(clx::test::CaptureWindow(usm.m_hWnd, true).SaveBmp((scratch / "unsharp_mask_palette.bmp").string()));
    }
    // Dropping the intensity to 0 deletes Green's line. The sliders fall back to the defaults 0, 5
    // and 0, while Green stays chosen.
    Drag(U::kIntensitySliderId, 0);
    EXPECT_EQ(Lines(), std::vector<std::string>{"Red, 50%, 5%, 0"});
    EXPECT_EQ(::SendMessageA(Item(U::kColourListId), CB_GETCURSEL, 0, 0), 2) << "Green stays chosen";
    EXPECT_EQ(Slider(U::kIntensitySliderId), 0);
    EXPECT_EQ(Slider(U::kHaloWidthSliderId), 5);
    EXPECT_EQ(Slider(U::kThresholdSliderId), 0);
    EXPECT_EQ(usm.GetSettings().GetCount(), 1) << "the own copy follows";
}

TEST_F(UnsharpMaskPaletteTest, TypedValuesAreClampedIntoTheSliders)
{
    ASSERT_TRUE(usm.Create(&host.Frame()));
    // With no target, edits go to the palette's own copy of the list, which GetSettings reads
    // back.
    usm.SetTarget(0, nullptr);
    ChooseColour(0);
    ::SetWindowTextA(Item(U::kIntensityEditId), "40");
    // Typing 40 with colour 0 chosen moves the slider and creates that colour's entry, just as
    // dragging would.
    EXPECT_EQ(Slider(U::kIntensitySliderId), 40);
    ASSERT_EQ(usm.GetSettings().GetCount(), 1);
    // Each row gives a typed value and where its slider must land: halo width has a floor of 1,
    // threshold a ceiling of 255, and intensity a floor of 0.
    const struct {
        UINT edit, slider;
        const char* text;
        int want;
    } cases[] = {
        {U::kHaloWidthEditId, U::kHaloWidthSliderId, "0", 1},
        {U::kThresholdEditId, U::kThresholdSliderId, "300", 255},
        {U::kIntensityEditId, U::kIntensitySliderId, "-5", 0},
    };
    for (const auto& c : cases) {
        ::SetWindowTextA(Item(c.edit), c.text);
        EXPECT_EQ(Slider(c.slider), c.want) << c.text;
    }
    EXPECT_EQ(usm.GetSettings().GetCount(), 0) << "intensity 0 deleted the entry";
}

TEST_F(UnsharpMaskPaletteTest, RemovesEverySelectedLineAndMovesOneAtATime)
{
    TestImage& image = host.AddImage();
    // This builds four lines, colours 0 to 3 in that order, each at intensity 20.
    for (uint32_t colour : {0u, 1u, 2u, 3u})
        image.record.usm.Insert(image.record.usm.GetCount(), 1, Entry(colour, 20));
    image.record.usmOn = 1;
    ASSERT_TRUE(usm.Create(&host.Frame()));
    usm.SetTarget(1, &image.record);

    // The first line cannot move up and the last cannot move down.
    SelectLines({0});
    EXPECT_FALSE(Enabled(U::kMoveUpId));
    EXPECT_TRUE(Enabled(U::kMoveDownId));
    SelectLines({3});
    EXPECT_TRUE(Enabled(U::kMoveUpId));
    EXPECT_FALSE(Enabled(U::kMoveDownId));
    Command(U::kMoveUpId, BN_CLICKED);
    EXPECT_EQ(Lines()[2], "Blue, 20%, 5%, 0");
    EXPECT_EQ(::SendMessageA(Item(U::kEntryListId), LB_GETSEL, 2, 0), 1) << "the moved line stays selected";

    // Two neighbours at once: both go, nothing else.
    image.view->updates.clear();
    // With two lines selected, the colour list and both move buttons are disabled and only Remove
    // works; removing them redraws once, with hint value 4.
    SelectLines({0, 1});
    EXPECT_TRUE(Enabled(U::kRemoveId));
    EXPECT_FALSE(Enabled(U::kColourListId));
    EXPECT_FALSE(Enabled(U::kMoveUpId));
    Command(U::kRemoveId, BN_CLICKED);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Blue, 20%, 5%, 0", "Green, 20%, 5%, 0"}));
    ASSERT_EQ(1u, image.view->updates.size());
    EXPECT_EQ(4u, image.view->updates[0].hints);

    // Nothing selected: nothing to remove.
    ChooseColour(5);
    // Choosing a colour that has no line leaves the list with nothing selected.
    EXPECT_FALSE(Enabled(U::kRemoveId));
    EXPECT_FALSE(Enabled(U::kMoveUpId));
    EXPECT_FALSE(Enabled(U::kMoveDownId));
}

TEST_F(UnsharpMaskPaletteTest, FlagRedrawsOnlyAListThatHasEntriesAndSeveralImagesDisableTheEditor)
{
    TestImage& image = host.AddImage();
    ASSERT_TRUE(usm.Create(&host.Frame()));
    UnsharpMaskApplyFlag = false;
    // With the global flag off the entry list is disabled; checking the box turns the flag on and
    // enables the list.
    usm.SetTarget(1, &image.record);
    EXPECT_FALSE(Enabled(U::kEntryListId));
    ::SendMessageA(Item(kApplyCheckId), BM_SETCHECK, BST_CHECKED, 0);
    Command(kApplyCheckId, BN_CLICKED);
    EXPECT_TRUE(UnsharpMaskApplyFlag);
    EXPECT_TRUE(image.view->updates.empty()) << "an empty list changes nothing";
    EXPECT_TRUE(Enabled(U::kEntryListId));

    // The entry goes straight into the record, so unchecking now turns off a non-empty list and
    // must redraw.
    image.record.usm.Insert(0, 1, Entry(3, 10));
    ::SendMessageA(Item(kApplyCheckId), BM_SETCHECK, BST_UNCHECKED, 0);
    Command(kApplyCheckId, BN_CLICKED);
    ASSERT_EQ(1u, image.view->updates.size());
    EXPECT_EQ(4u, image.view->updates[0].hints);

    // Several thumbnails: the check box and the editor are off, and a reset
    // empties every selected image's list.
    TestImage& a = host.AddImage();
    TestImage& b = host.AddImage();
    a.record.usm.Insert(0, 1, Entry(1, 10));
    b.record.usm.Insert(0, 1, Entry(2, 10));
    host.Select({&a, &b});
    usm.SetTarget(2, nullptr);
    EXPECT_FALSE(Enabled(kApplyCheckId));
    EXPECT_FALSE(Enabled(U::kEntryListId));
    EXPECT_FALSE(Enabled(U::kColourListId));
    usm.ResetSettings();
    EXPECT_EQ(a.record.usm.GetCount(), 0);
    EXPECT_EQ(b.record.usm.GetCount(), 0);
}

TEST_F(UnsharpMaskPaletteTest, SimulationWarningFollowsTheViewAndTheTarget)
{
    TestImage& image = host.AddImage();
    // The target and the warning are both set before the window exists; the palette holds them and
    // shows the warning once it is created.
    usm.SetTarget(1, &image.record);
    usm.ShowSimulationWarning(true);
    ASSERT_TRUE(usm.Create(&host.Frame()));
    EXPECT_TRUE(::IsWindowVisible(Item(U::kWarningId)));
    {
        MessageBoxScript boxes{{"Unsharp Mask simulation for the active image may not be entirely accurate", IDOK}};
        Command(U::kWarningId, BN_CLICKED);
    }
    // Dropping the target hides the warning and also clears the palette's own state, not only the
    // control.
    usm.SetTarget(0, nullptr);
    EXPECT_FALSE(::IsWindowVisible(Item(U::kWarningId)));
    EXPECT_FALSE(usm.IsSimulationWarningShown());
}

}  // namespace
