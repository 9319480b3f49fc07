// The Preferences dialog and its pages under Wine, driven by messages: which
// pages read and write the settings and when, what each page refuses, and
// the pages' own rules (units, the working-space separator, Reset ID), and
// the context help of the camera pages' base.
// Each page's picture is kept in the scratch folder for review.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "QRV/tests/icc_builder.h"
#include "app/shell/dialogs/layout_metrics.h"
#include "app/shell/preferences/dlg_preferences.h"
#include "app/shell/preferences/profile_file_dialog.h"
#include "app/shell/preferences/tests/preferences_test_support.h"
#include "app/shell/settings/settings.h"
#include "app/shell/settings/testing/stored_settings.h"
#include "clx/messages.h"
#include "port/tests/short_reads.h"
#include "testing/gui_test.h"

namespace fs = std::filesystem;

namespace {

// Each test deletes this key before and after, so every run starts with no stored settings.
constexpr const char* kKey = "Software\\Korva\\TessalinePreferencesTests\\2.0";
constexpr const char* kPreferences = "Software\\Korva\\TessalinePreferencesTests\\2.0\\Preferences";
// Ends in a backslash, as OnMakerProfiles appends its pattern directly.
constexpr const char* kProfileFolder = "C:\\Maker\\Profiles\\";

// A value as the registry holds it, or none.
bool Stored(const char* name)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, kPreferences, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    // Only presence is checked; the type and value of the entry do not matter.
    const bool found = ::RegQueryValueExA(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    ::RegCloseKey(key);
    return found;
}

using shell::testing::Int;
using shell::testing::Str;

std::string TextOf(HWND window)
{
    // Text beyond 1023 characters is cut.
    char text[1024] = {};
    ::GetWindowTextA(window, text, sizeof text);
    return text;
}

class PreferencesTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (HasFatalFailure()) return;  // no window can be made (GuiTest::SetUp)
        ::SHDeleteKeyA(HKEY_CURRENT_USER, kKey);
        host.profileFolder = kProfileFolder;
        // Records each keep-awake mode the dialog asks the host for, in order.
        host.setCameraKeepAwake = [this](uint16_t mode) { keepAwake.push_back(mode); };
    }
    void TearDown() override
    {
        ::SHDeleteKeyA(HKEY_CURRENT_USER, kKey);
        GuiTest::TearDown();
    }

    // Runs the dialog at `startPage` with `script` inside its modal loop;
    // the script ends it. Answers the dialog's end code.
    INT_PTR Run(int startPage, const std::function<void(CDlgPreferences&)>& script)
    {
        // A new dialog each run, so its pages are created and loaded afresh.
        CDlgPreferences dialog(nullptr, host);
        dialog.SetStartPage(startPage);
        ModalScript modal([&](CDlgPreferences& d) { script(d); });
        return dialog.DoModal();
    }

    static void SelectTab(CDlgPreferences& d, int index)
    {
        HWND tab = ::GetDlgItem(d.m_hWnd, CDlgPreferences::kTabId);
        ::SendMessageA(tab, TCM_SETCURSEL, index, 0);
        NMHDR header{tab, CDlgPreferences::kTabId, static_cast<UINT>(TCN_SELCHANGE)};
        ::SendMessageA(d.m_hWnd, WM_NOTIFY, CDlgPreferences::kTabId, reinterpret_cast<LPARAM>(&header));
    }
    // The page's window stays null until the page is first shown.
    static HWND Page(CDlgPreferences& d, int index) { return d.GetPage(index)->m_hWnd; }
    static HWND Item(CDlgPreferences& d, int page, UINT id) { return ::GetDlgItem(Page(d, page), id); }
    static void SetText(CDlgPreferences& d, int page, UINT id, const char* text)
    {
        ::SetWindowTextA(Item(d, page, id), text);
    }
    static void SelectListEntry(CDlgPreferences& d, int page, UINT id, int index)
    {
        // CB_SETCURSEL does not notify, so the WM_COMMAND is sent to the page to reach its
        // handler, such as the grid page's unit change.
        HWND list = Item(d, page, id);
        ::SendMessageA(list, CB_SETCURSEL, index, 0);
        ::SendMessageA(Page(d, page), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    }
    static int ListSelection(CDlgPreferences& d, int page, UINT id)
    {
        return static_cast<int>(::SendMessageA(Item(d, page, id), CB_GETCURSEL, 0, 0));
    }
    static bool Checked(CDlgPreferences& d, int page, UINT id)
    {
        return ::SendMessageA(Item(d, page, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }

    PreferencesHost host;
    std::vector<uint16_t> keepAwake;
};

TEST_F(PreferencesTest, OpensAtTheStartPageAndCreatesEveryOtherPageWhenFirstShown)
{
    // Titles in tab order; each index is the page's constant.
    const char* titles[] = {"General", "File Locations", "Thumbnails", "Advanced Color", "Grid Lines", "CMS"};
    const INT_PTR result = Run(CDlgPreferences::kGridLines, [&](CDlgPreferences& d) {
        EXPECT_EQ(TextOf(d.m_hWnd), "Preferences");
        HWND tab = ::GetDlgItem(d.m_hWnd, CDlgPreferences::kTabId);
        ASSERT_NE(nullptr, tab);
        EXPECT_EQ(::SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0), 6);
        EXPECT_EQ(::SendMessageA(tab, TCM_GETCURSEL, 0, 0), CDlgPreferences::kGridLines);
        EXPECT_EQ(d.GetShownPage(), CDlgPreferences::kGridLines);
        for (int i = 0; i < CDlgPreferences::kPageCount; ++i) {
            // At opening only the start page has a window.
            EXPECT_EQ(d.GetPage(i)->m_hWnd != nullptr, i == CDlgPreferences::kGridLines) << i;
            char text[64] = {};
            TCITEMA item{};
            item.mask = TCIF_TEXT;
            item.pszText = text;
            item.cchTextMax = sizeof text;
            ::SendMessageA(tab, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
            EXPECT_STREQ(text, titles[i]);
        }
        // Every page fits the tab control's display area, and each is kept for review.
        RECT client{};
        ::GetClientRect(d.m_hWnd, &client);
        const fs::path folder = fs::path(TESS_SCRATCH_DIR) / "preferences";
        fs::create_directories(folder);
        for (int i = 0; i < CDlgPreferences::kPageCount; ++i) {
            // Each switch creates the page the first time; the loop ends on the last page, CMS.
            SelectTab(d, i);
            ASSERT_EQ(d.GetShownPage(), i);
            EXPECT_TRUE(::IsWindowVisible(Page(d, i)));
            EXPECT_TRUE(::IsWindowEnabled(Page(d, i)));
            RECT page{};
            ::GetWindowRect(Page(d, i), &page);
            ::MapWindowPoints(nullptr, d.m_hWnd, reinterpret_cast<POINT*>(&page), 2);
            // The page lies horizontally within the dialog's client area.
            EXPECT_GE(page.left, 0) << i;
            EXPECT_LE(page.right, client.right) << i;
            PumpUntilIdle();
            clx::test::CaptureWindow(d.m_hWnd, true)
                .SaveBmp((folder / ("page_" + std::to_string(i) + ".bmp")).string());
        }
        // Each switch hid the page before it, so only the last one shown is visible.
        for (int i = 0; i < CDlgPreferences::kPageCount; ++i)
            EXPECT_EQ(::IsWindowVisible(Page(d, i)) != FALSE, i == CDlgPreferences::kCms) << i;
        ClickButton(d.m_hWnd, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(PreferencesTest, OkAfterVisitingOnlyGeneralStoresOnlyGeneral)
{
    // Setting 1042 starts at 1 so its box loads ticked.
    shell::SetIntSetting(1042, 1);
    const INT_PTR result = Run(CDlgPreferences::kGeneral, [&](CDlgPreferences& d) {
        EXPECT_TRUE(Checked(d, 0, CPrefPageGeneral::kAutoOpenSectionId));
        ClickButton(Page(d, 0), CPrefPageGeneral::kDisplaySectionId);  // the click itself is the system's
        ::SendMessageA(Item(d, 0, CPrefPageGeneral::kDisplaySectionId), BM_SETCHECK, BST_UNCHECKED, 0);
        ClickButton(Page(d, 0), CPrefPageGeneral::kDisplaySectionId);
        EXPECT_FALSE(Checked(d, 0, CPrefPageGeneral::kAutoOpenSectionId));
        EXPECT_FALSE(::IsWindowEnabled(Item(d, 0, CPrefPageGeneral::kAutoOpenSectionId)));
        // "BMP" is the third entry of the save formats.
        SelectListEntry(d, 0, CPrefPageGeneral::kSaveFormatId, 2);
        ClickButton(d.m_hWnd, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // Values written by the General page, the only one shown; 1071 holds the data of the third
    // save-format entry.
    EXPECT_EQ(Int(1041), 0);
    EXPECT_EQ(Int(1042), 0);
    EXPECT_EQ(Int(1071), 6);
    EXPECT_TRUE(Stored("NextImageSettingsFile"));
    // Settings of pages never shown stay absent, since their StoreToSettings returns before
    // writing.
    for (const char* name : {"ThumbnailFolder", "TempFolder", "OpenExternalName", "NextThumbnailID",
                             "ClearThumbnailsOnExit", "AutoContrastClip", "BlackDropperValue", "GridColor",
                             "GridSpacing", "MonitorProfile", "RGBProfile", "CMYKProfile"})
        EXPECT_FALSE(Stored(name)) << name;
    // The awake time "for 15 minutes" keeps the camera awake in mode 1.
    EXPECT_EQ(keepAwake, std::vector<uint16_t>{1});
}

TEST_F(PreferencesTest, AnAdvancedColorRefusalStoresNoPage)
{
    const INT_PTR result = Run(CDlgPreferences::kGeneral, [&](CDlgPreferences& d) {
        ::SendMessageA(Item(d, 0, CPrefPageGeneral::kDisplaySectionId), BM_SETCHECK, BST_UNCHECKED, 0);
        SelectTab(d, CDlgPreferences::kAdvancedColor);
        // Black equal to white in the first channel is refused.
        SetText(d, 3, CPrefPageCurves::kBlackFirstId, "10");
        SetText(d, 3, CPrefPageCurves::kWhiteFirstId, "10");
        {
            MessageBoxScript boxes{{"must be greater than their corresponding Black", IDOK}};
            ClickButton(d.m_hWnd, IDOK);
        }
        // After the refusal the dialog is still open on the same page.
        EXPECT_NE(nullptr, d.m_hWnd);
        EXPECT_EQ(d.GetShownPage(), CDlgPreferences::kAdvancedColor);
        ClickButton(d.m_hWnd, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    // A refusal stops the whole store, so even the loaded General page writes nothing, and Cancel
    // afterwards stores nothing either.
    EXPECT_FALSE(Stored("DisplaySettingsSection"));
    EXPECT_FALSE(Stored("BlackDropperValue"));
    // No keep-awake request is made when nothing is stored.
    EXPECT_TRUE(keepAwake.empty());
}

// Black must be below white in each channel.
TEST_F(PreferencesTest, DropperValuesAreCheckedChannelByChannel)
{
    struct Case {
        int black[3];
        int white[3];
        bool accepted;
    } cases[] = {
        {{10, 10, 10}, {10, 250, 250}, false}, {{0, 0, 0}, {255, 255, 255}, true}, {{0, 5, 0}, {1, 5, 1}, false},
        {{0, 0, 9}, {1, 1, 9}, false},         {{254, 0, 0}, {255, 1, 1}, true},
    };
    for (const Case& c : cases) {
        ::SHDeleteKeyA(HKEY_CURRENT_USER, kKey);
        const INT_PTR result = Run(CDlgPreferences::kAdvancedColor, [&](CDlgPreferences& d) {
            for (UINT i = 0; i < 3; ++i) {
                SetText(d, 3, CPrefPageCurves::kBlackFirstId + i, std::to_string(c.black[i]).c_str());
                SetText(d, 3, CPrefPageCurves::kWhiteFirstId + i, std::to_string(c.white[i]).c_str());
            }
            if (c.accepted) {
                ClickButton(d.m_hWnd, IDOK);
                return;
            }
            {
                MessageBoxScript boxes{{"White Dropper Values", IDOK}};
                ClickButton(d.m_hWnd, IDOK);
            }
            ClickButton(d.m_hWnd, IDCANCEL);
        });
        EXPECT_EQ(result, c.accepted ? IDOK : IDCANCEL) << c.black[0] << " " << c.white[0];
        if (c.accepted) {
            // Channels pack low byte first: white 255, 1, 1 is 255 + 256 + 65536 = 65791.
            EXPECT_EQ(Int(1055), c.black[0] | c.black[1] << 8 | c.black[2] << 16);
            EXPECT_EQ(Int(1057), c.white[0] | c.white[1] << 8 | c.white[2] << 16);
        }
    }
}

TEST_F(PreferencesTest, AdvancedColorShowsPackedDroppersAndStoresTheClipInHundredths)
{
    // 65536 unpacks to 0, 0, 1.
    shell::SetIntSetting(1055, 65536);
    // The first channel of 0xFFFF0F is 0x0F, 15.
    shell::SetIntSetting(1057, 0xFFFF0F);
    shell::SetIntSetting(1068, 2);
    Run(CDlgPreferences::kAdvancedColor, [&](CDlgPreferences& d) {
        EXPECT_EQ(TextOf(Item(d, 3, CPrefPageCurves::kBlackFirstId)), "0");
        EXPECT_EQ(TextOf(Item(d, 3, CPrefPageCurves::kBlackFirstId + 2)), "1");
        EXPECT_EQ(TextOf(Item(d, 3, CPrefPageCurves::kWhiteFirstId)), "15");
        // The clip field shows hundredths as a decimal; "2.01" below is stored as 201.
        EXPECT_EQ(TextOf(Item(d, 3, CPrefPageCurves::kClipId)), "0.50");
        // Stored 2 selects the third entry.
        EXPECT_EQ(ListSelection(d, 3, CPrefPageCurves::kSampleSizeId), 2);
        SetText(d, 3, CPrefPageCurves::kClipId, "2.01");
        ClickButton(d.m_hWnd, IDOK);
    });
    EXPECT_EQ(Int(1054), 201);
    EXPECT_EQ(Int(1068), 2);

    // Reset to Default fills the controls only.
    Run(CDlgPreferences::kAdvancedColor, [&](CDlgPreferences& d) {
        // Reset changes only the controls; the Cancel that follows leaves every stored value as it
        // was.
        ClickButton(Page(d, 3), CPrefPageCurves::kResetId);
        EXPECT_EQ(TextOf(Item(d, 3, CPrefPageCurves::kClipId)), "0.50");
        EXPECT_EQ(TextOf(Item(d, 3, CPrefPageCurves::kWhiteFirstId + 1)), "255");
        EXPECT_EQ(ListSelection(d, 3, CPrefPageCurves::kSampleSizeId), 0);
        EXPECT_FALSE(Checked(d, 3, CPrefPageCurves::kKelvinId));
        ClickButton(d.m_hWnd, IDCANCEL);
    });
    EXPECT_EQ(Int(1054), 201);
    EXPECT_EQ(Int(1055), 65536);
    EXPECT_EQ(Int(1072), 1);
}

TEST_F(PreferencesTest, CancelAfterEditsStoresNothingAndTabChangesKeepTheEdits)
{
    // Next thumbnail number 57, shown as typed.
    shell::SetIntSetting(1058, 57);
    const INT_PTR result = Run(CDlgPreferences::kThumbnails, [&](CDlgPreferences& d) {
        EXPECT_EQ(TextOf(Item(d, 2, CPrefPageThumb::kNextIdFieldId)), "57");
        ClickButton(Page(d, 2), CPrefPageThumb::kResetIdButtonId);
        ::SendMessageA(Item(d, 2, CPrefPageThumb::kConfirmDeleteId), BM_SETCHECK, BST_UNCHECKED, 0);
        // Switching away and back keeps the edits, since a page loads only on its first show.
        SelectTab(d, CDlgPreferences::kGridLines);
        SelectTab(d, CDlgPreferences::kThumbnails);
        EXPECT_EQ(TextOf(Item(d, 2, CPrefPageThumb::kNextIdFieldId)), "1");
        EXPECT_FALSE(Checked(d, 2, CPrefPageThumb::kConfirmDeleteId));
        ClickButton(d.m_hWnd, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    // Cancel leaves the stored number alone.
    EXPECT_EQ(Int(1058), 57);
    for (const char* name : {"ConfirmDelete", "ClearThumbnailsOnExit", "GridColor", "GridSpacing"})
        EXPECT_FALSE(Stored(name)) << name;

    // Reset ID and OK store 1.
    Run(CDlgPreferences::kThumbnails, [&](CDlgPreferences& d) {
        ClickButton(Page(d, 2), CPrefPageThumb::kResetIdButtonId);
        ClickButton(d.m_hWnd, IDOK);
    });
    EXPECT_EQ(Int(1058), 1);
    // The box loaded ticked and was left alone, so OK writes 1.
    EXPECT_EQ(Int(1052), 1);
}

TEST_F(PreferencesTest, EnterInAPageActsAsOkAndEscapeAsCancel)
{
    const struct {
        UINT key;
        INT_PTR result;
    } cases[] = {{VK_RETURN, IDOK}, {VK_ESCAPE, IDCANCEL}};
    for (const auto& c : cases) {
        ::SHDeleteKeyA(HKEY_CURRENT_USER, kKey);
        const INT_PTR result = Run(CDlgPreferences::kGridLines, [&](CDlgPreferences& d) {
            // Enter or Escape in a page field reaches the page's OnOK or OnCancel, which posts the
            // key's command to the dialog.
            HWND field = Item(d, 4, CPrefPageGrid::kDivisionsId);
            ::SetFocus(field);
            PressKey(field, c.key);
            // The posted command needs the loop to run to close the dialog.
            PumpUntilIdle();
        });
        EXPECT_EQ(result, c.result);
        // The page's values are stored only when the key acted as OK.
        EXPECT_EQ(Stored("GridDivisions"), c.result == IDOK);
    }
}

TEST_F(PreferencesTest, GridSpacingFollowsTheUnit)
{
    // A colour outside the list loads as black and is then stored as 0.
    shell::SetIntSetting(1060, 0x123456);  // none of the ten colours
    shell::SetIntSetting(1062, 1);         // inches
    // 250 hundredths of an inch show as "2.50".
    shell::SetIntSetting(1061, 250);
    Run(CDlgPreferences::kGridLines, [&](CDlgPreferences& d) {
        EXPECT_EQ(ListSelection(d, 4, CPrefPageGrid::kColourId), 3);  // "Black"
        EXPECT_EQ(TextOf(Item(d, 4, CPrefPageGrid::kSpacingId)), "2.50");
        SelectListEntry(d, 4, CPrefPageGrid::kUnitsId, 0);  // pixels
        // Switching to pixels truncates 2.50 to 2, which is stored with unit 0.
        EXPECT_EQ(TextOf(Item(d, 4, CPrefPageGrid::kSpacingId)), "2");
        ClickButton(d.m_hWnd, IDOK);
    });
    EXPECT_EQ(Int(1060), 0);
    EXPECT_EQ(Int(1061), 2);
    EXPECT_EQ(Int(1062), 0);

    // 100 pixels show as "100"; switching to centimetres keeps the text, so it is stored as 10000
    // hundredths.
    shell::SetIntSetting(1061, 100);
    Run(CDlgPreferences::kGridLines, [&](CDlgPreferences& d) {
        EXPECT_EQ(TextOf(Item(d, 4, CPrefPageGrid::kSpacingId)), "100");
        SelectListEntry(d, 4, CPrefPageGrid::kUnitsId, 3);  // cm
        EXPECT_EQ(TextOf(Item(d, 4, CPrefPageGrid::kSpacingId)), "100");
        ClickButton(d.m_hWnd, IDOK);
    });
    EXPECT_EQ(Int(1061), 10000);
    EXPECT_EQ(Int(1062), 3);

    // Typed hundredths are kept as typed.
    Run(CDlgPreferences::kGridLines, [&](CDlgPreferences& d) {
        // The unit is still centimetres from the run before, so "2.01" is stored as 201.
        SetText(d, 4, CPrefPageGrid::kSpacingId, "2.01");
        SetText(d, 4, CPrefPageGrid::kDivisionsId, "7");
        ClickButton(d.m_hWnd, IDOK);
    });
    EXPECT_EQ(Int(1061), 201);
    EXPECT_EQ(Int(1063), 7);
}

TEST_F(PreferencesTest, FileLocationsRefusesATickedBoxWithoutItsFile)
{
    // Two boxes stored ticked with no file behind either; OK refuses each in turn.
    shell::SetIntSetting(1045, 1);
    shell::SetIntSetting(1069, 1);
    const INT_PTR result = Run(CDlgPreferences::kFiles, [&](CDlgPreferences& d) {
        EXPECT_EQ(TextOf(Item(d, 1, CPrefPageFiles::kAppNameId)), "External Application");
        EXPECT_EQ(TextOf(Item(d, 1, CPrefPageFiles::kAppPathId)), "<None>");
        {
            MessageBoxScript boxes{
                {"External Application path is invalid.  Please correct the path or uncheck the \"Open saved image "
                 "in external application\" checkbox.",
                 IDOK}};
            ClickButton(d.m_hWnd, IDOK);
        }
        ::SendMessageA(Item(d, 1, CPrefPageFiles::kOpenExternalId), BM_SETCHECK, BST_UNCHECKED, 0);
        // The click after unticking lets the page's handler disable the name field.
        ClickButton(Page(d, 1), CPrefPageFiles::kOpenExternalId);
        EXPECT_FALSE(::IsWindowEnabled(Item(d, 1, CPrefPageFiles::kAppNameId)));
        {
            MessageBoxScript boxes{{"uncheck the \"Add saved images to Canto Cumulus 5\" checkbox", IDOK}};
            ClickButton(d.m_hWnd, IDOK);
        }
        ::SendMessageA(Item(d, 1, CPrefPageFiles::kAddToCatalogueId), BM_SETCHECK, BST_UNCHECKED, 0);
        ClickButton(d.m_hWnd, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Int(1045), 0);
    EXPECT_EQ(Int(1069), 0);
    // Setting 1048 keeps the name shown.
    EXPECT_EQ(Str(1048), "External Application");
}

TEST_F(PreferencesTest, APathLongerThanAPathCanBeIsRefusedNotCut)
{
    // 303 characters, longer than MAX_PATH.
    const std::string longFolder = "C:\\" + std::string(300, 'f');
    shell::SetStringSetting(1046, longFolder.c_str());
    const INT_PTR result = Run(CDlgPreferences::kFiles, [&](CDlgPreferences& d) {
        {
            MessageBoxScript boxes{{"is longer than a path may be", IDOK}};
            ClickButton(d.m_hWnd, IDOK);
        }
        ClickButton(d.m_hWnd, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    // The refused value stays in the settings uncut.
    EXPECT_EQ(Str(1046), longFolder);
    EXPECT_FALSE(Stored("TempFolder"));
}

TEST_F(PreferencesTest, WorkingSpaceLoadsFromTheMakersFolderAndStepsOverTheSeparator)
{
    // Stored in lower case, matched to the fourth list entry regardless of case, then rewritten in
    // the list's case; that rewrite counts as a change and brings the note.
    shell::SetStringSetting(1065, "c:\\maker\\profiles\\%_qzADOBE.icm");
    shell::SetStringSetting(1064, "C:\\mon.icm");
    // Found without regard to case, written as the list names it: a change.
    Run(CDlgPreferences::kCms, [&](CDlgPreferences& d) {
        EXPECT_EQ(ListSelection(d, 5, CPrefPageCMS::kWorkingSpaceId), 3);
        MessageBoxScript boxes{{"The CMS changes you made", IDOK}};
        ClickButton(d.m_hWnd, IDOK);
    });
    EXPECT_EQ(Str(1065), std::string(kProfileFolder) + "%_QZAdobe.icm");
    // Unchanged: written, but no note.
    Run(CDlgPreferences::kCms, [&](CDlgPreferences& d) {
        EXPECT_EQ(ListSelection(d, 5, CPrefPageCMS::kWorkingSpaceId), 3);
        ClickButton(d.m_hWnd, IDOK);
    });
    EXPECT_EQ(Str(1064), "C:\\mon.icm");
    // Setting 1047 is stored empty.
    EXPECT_EQ(Str(1047), "");
    EXPECT_TRUE(Stored("CMYKProfile"));

    Run(CDlgPreferences::kCms, [&](CDlgPreferences& d) {
        // Entry 6 is a separator: from 5 the selection moves on to 7, and from 7 back to 5.
        SelectListEntry(d, 5, CPrefPageCMS::kWorkingSpaceId, 5);
        SelectListEntry(d, 5, CPrefPageCMS::kWorkingSpaceId, 6);
        EXPECT_EQ(ListSelection(d, 5, CPrefPageCMS::kWorkingSpaceId), 7);
        SelectListEntry(d, 5, CPrefPageCMS::kWorkingSpaceId, 6);
        EXPECT_EQ(ListSelection(d, 5, CPrefPageCMS::kWorkingSpaceId), 5);
        SelectListEntry(d, 5, CPrefPageCMS::kWorkingSpaceId, 8);
        MessageBoxScript boxes{{"The CMS changes you made will take effect the next time", IDOK}};
        ClickButton(d.m_hWnd, IDOK);
    });
    EXPECT_EQ(Str(1065), std::string(kProfileFolder) + "%_QZCMatch.icm");
}

TEST_F(PreferencesTest, WorkingSpaceOutsideTheListIsLeftAsStored)
{
    // A different folder, an unknown file and an empty value select nothing and are stored again
    // unchanged.
    for (const char* stored : {"C:\\Elsewhere\\%_QZAdobe.icm", "C:\\Maker\\Profiles\\Other.icm", ""}) {
        shell::SetStringSetting(1065, stored);
        Run(CDlgPreferences::kCms, [&](CDlgPreferences& d) {
            EXPECT_EQ(ListSelection(d, 5, CPrefPageCMS::kWorkingSpaceId), CB_ERR) << stored;
            ClickButton(d.m_hWnd, IDOK);
        });
        EXPECT_EQ(Str(1065), stored);
    }
}

// Cancels the profile dialog as soon as it is shown.
struct CancelFileDialog {
    // The hook watches window activation on this thread only, where the dialogs run.
    CancelFileDialog() { hook = ::SetWindowsHookExA(WH_CBT, &Proc, nullptr, ::GetCurrentThreadId()); }
    ~CancelFileDialog() { ::UnhookWindowsHookEx(hook); }
    static LRESULT CALLBACK Proc(int code, WPARAM w, LPARAM l)
    {
        if (code == HCBT_ACTIVATE) {
            char title[64] = {};
            ::GetWindowTextA(reinterpret_cast<HWND>(w), title, sizeof title);
            // Either profile dialog title is counted and cancelled by a posted command, which
            // takes effect once its loop runs.
            if (std::string(title) == "Select Profile" || std::string(title) == "Select CMYK Profile") {
                ++shown;
                ::PostMessageA(reinterpret_cast<HWND>(w), WM_COMMAND, IDCANCEL, 0);
            }
        }
        return ::CallNextHookEx(nullptr, code, w, l);
    }
    HHOOK hook = nullptr;
    static inline int shown = 0;
};

TEST_F(PreferencesTest, BrowsingForAProfileKeepsTheCurrentDirectory)
{
    const fs::path folder = fs::absolute(fs::path(TESS_SCRATCH_DIR) / "preferences_cwd");
    fs::create_directories(folder);
    char before[MAX_PATH] = {};
    ::GetCurrentDirectoryA(MAX_PATH, before);
    // The test expects the current directory to be the same after both profile dialogs have
    // closed.
    ASSERT_TRUE(::SetCurrentDirectoryA(folder.string().c_str()));
    char inside[MAX_PATH] = {};
    ::GetCurrentDirectoryA(MAX_PATH, inside);
    CancelFileDialog::shown = 0;
    Run(CDlgPreferences::kCms, [&](CDlgPreferences& d) {
        CancelFileDialog cancel;
        ClickButton(Page(d, 5), CPrefPageCMS::kMonitorBrowseId);
        ClickButton(Page(d, 5), CPrefPageCMS::kCmykBrowseId);
        ClickButton(d.m_hWnd, IDCANCEL);
    });
    char after[MAX_PATH] = {};
    ::GetCurrentDirectoryA(MAX_PATH, after);
    ::SetCurrentDirectoryA(before);
    EXPECT_EQ(CancelFileDialog::shown, 2);
    EXPECT_STREQ(after, inside);
}

TEST_F(PreferencesTest, ProfileDialogRefusesWhatDoesNotFitAndNamesAnUnreadableProfile)
{
    const fs::path folder = fs::absolute(fs::path(TESS_SCRATCH_DIR) / "preferences_profiles");
    fs::create_directories(folder);
    auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    };
    // A valid monitor profile built in memory.
    const std::vector<uint8_t> monitor = qrvtest::NarrowRgbProfile().Build();
    const std::string text = "Not a profile.";
    using shell::ProfileKind;
    // A monitor profile passes as monitor and is refused as CMYK; plain text and the first 127
    // bytes of a profile are both refused as not ICC.
    struct Case {
        std::string path;
        ProfileKind kind;
        std::string refusal;
    } cases[] = {
        {write("monitor.icm", monitor), ProfileKind::kMonitor, ""},
        {write("monitor.icm", monitor), ProfileKind::kCmyk, "This profile is not suitable as a CMYK profile."},
        {write("text.icm", {text.begin(), text.end()}), ProfileKind::kMonitor, "This file is not a valid ICC profile."},
        {write("short.icm", {monitor.begin(), monitor.begin() + 127}), ProfileKind::kMonitor,
         "This file is not a valid ICC profile."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CProfileFileDialog::CheckProfile(c.path.c_str(), c.kind), c.refusal) << c.path;
    // 200 bytes pass as a profile but are refused as damaged, with the path in the text.
    const std::string cut = write("cut.icm", {monitor.begin(), monitor.begin() + 200});
    EXPECT_EQ(CProfileFileDialog::CheckProfile(cut.c_str(), ProfileKind::kMonitor),
              "The color profile " + cut + " cannot be used: it is damaged.");
    // Reads that end early: the file could not be read, named.
    const std::string unread = write("unread.icm", monitor);
    // Reads of the file end after 0 or 100 bytes.
    for (const uint64_t end : {uint64_t{0}, uint64_t{100}}) {
        const port_test::ShortReads reads("unread.icm", end);
        EXPECT_EQ(CProfileFileDialog::CheckProfile(unread.c_str(), ProfileKind::kMonitor),
                  "The color profile " + unread + " could not be read.")
            << end;
    }
    // One read decides what is said: a later read that fails, or finds the
    // file changed, would say otherwise (or nothing, and let the file in).
    const std::string version4 = write("version4.icm", qrvtest::Version4TableProfile().Build());
    static int reads;
    reads = 0;
    // The first read returns the whole size, every later one returns 0, and reads counts them.
    port::ReadEndOverride() = [](const char*, uint64_t size) -> uint64_t { return reads++ == 0 ? size : 0; };
    const std::string said = CProfileFileDialog::CheckProfile(version4.c_str(), ProfileKind::kMonitor);
    port::ReadEndOverride() = nullptr;
    // Exactly one read was made, and its finding is what is reported.
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(said, "The color profile " + version4 + " cannot be used: it is a version 4 ICC profile.");
}

}  // namespace

namespace {

// A camera page with one control, as the camera palette's pages build theirs.
class ProbeCameraPage : public CCameraTabPageBase {
public:
    static constexpr UINT kControlId = 1234;
    UINT GetTitleId() const override { return 8193; }
    void LoadFromSettings() override {}
    void StoreToSettings() override {}

protected:
    // A fixed size, so nothing is measured.
    SIZE MeasureLayout(HDC) override { return SIZE{120, 60}; }
    int OnCreate(CREATESTRUCT*)
    {
        if (Default() == -1)
            return -1;
        return AddControl("BUTTON", "Probe", shell::kPushButtonStyle, 10, 10, 60, 20, kControlId) ? 0 : -1;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ProbeCameraPage, CCameraTabPageBase)
    ON_WM_CREATE()
END_MESSAGE_MAP()

TEST_F(PreferencesTest, CameraPagesAskForTheHelpOfTheirControlOrThemselves)
{
    clx::DialogTemplate hostTemplate(WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 200, 100, "Host");
    CDialog host;
    ASSERT_TRUE(host.CreateIndirect(hostTemplate.Get()));
    ProbeCameraPage page;
    ASSERT_TRUE(page.CreatePage(&host));
    // The high word of the style is the page style: child, disabled, clipping its children.
    EXPECT_EQ(::GetWindowLongA(page.m_hWnd, GWL_STYLE) & 0xFFFF0000, 0x4A000000);
    // SetOwnerValue answers the value it was given.
    EXPECT_EQ(page.SetOwnerValue(77), 77);
    page.ShowWindow(SW_SHOW);

    // No help identifier: the hit test answers none.
    EXPECT_EQ(page.SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(20, 20)), 0);
    page.m_nIDHelp = 300;
    // For help identifier 300 the page's topic is 0x2000012C and a control's topic is (300 +
    // 0x3000) shifted 16 bits left, plus the control's identifier.
    constexpr DWORD_PTR kPageTopic = 0x20000000 + 300;
    constexpr DWORD_PTR kControlTopic = ((300 + 0x3000) << 16) + ProbeCameraPage::kControlId;
    // (20, 20) falls on the button at 10 to 70 by 10 to 30, so it gets the control's topic; (100,
    // 50) is off it and gets the page's.
    EXPECT_EQ(static_cast<DWORD_PTR>(page.SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(20, 20))), kControlTopic);
    EXPECT_EQ(static_cast<DWORD_PTR>(page.SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(100, 50))), kPageTopic);

    // The test application records each help call, so it is emptied first.
    preferencestest::App().help.clear();
    // A help request naming the button, then one naming no control.
    for (int control : {static_cast<int>(ProbeCameraPage::kControlId), 0}) {
        HELPINFO info{};
        info.cbSize = sizeof info;
        info.iContextType = HELPINFO_WINDOW;
        info.iCtrlId = control;
        EXPECT_EQ(page.SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), TRUE);
    }
    ASSERT_EQ(preferencestest::App().help.size(), 2u);
    EXPECT_EQ(preferencestest::App().help[0].topic, kControlTopic);
    EXPECT_EQ(preferencestest::App().help[0].command, static_cast<UINT>(HELP_CONTEXT));
    EXPECT_EQ(preferencestest::App().help[1].topic, kPageTopic);
    page.DestroyWindow();
    host.DestroyWindow();
}

}  // namespace
