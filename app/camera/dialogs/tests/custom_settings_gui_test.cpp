// The custom settings dialog under Wine over the simulated camera: the
// custom settings mode around it, the block written in one step on OK, the
// pages made lazily, the banks with their question, Reset, and the kinds'
// own items.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/camera/app/orla_kavo.h"
#include "app/camera/dialogs/camera_source.h"
#include "app/camera/dialogs/custom_settings_items.h"
#include "app/camera/dialogs/dlg_custom_settings.h"
#include "app/camera/dialogs/tests/camera_dialogs_fixture.h"
#include "clx/controls.h"

using camera_test::TraceCount;
using camera_test::TraceIndex;
using camdlg_test::CameraDialogsTest;
using camdlg_test::KeepPicture;

namespace {

using Custom = CameraDialogsTest;

// The table index of the item that shows block word `word` on page `page`.
int ItemOf(int page, int word)
{
    // Linear search over the page's table; -1 when no item on that page shows the word.
    const auto& items = camdlg::CustomPageItems(page);
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
        if (items[i].word == word)
            return i;
    return -1;
}

// Pages are made lazily: a page not shown yet has no window, and then no control is found.
HWND ItemControl(CDlgCustomSettings& dialog, int page, int word)
{
    CCustomPage* shown = dialog.GetPage(page);
    return shown && shown->m_hWnd ? ::GetDlgItem(shown->m_hWnd, CCustomPage::ControlId(ItemOf(page, word))) : nullptr;
}

void ShowPage(CDlgCustomSettings& dialog, int page)
{
    // TCM_SETCURSEL does not notify the parent, so the change is sent by hand; that is what makes
    // the dialog create and show the page.
    HWND tab = ::GetDlgItem(dialog.m_hWnd, CDlgCustomSettings::kTabId);
    ::SendMessageA(tab, TCM_SETCURSEL, page, 0);
    NMHDR header = {tab, CDlgCustomSettings::kTabId, static_cast<UINT>(TCN_SELCHANGE)};
    ::SendMessageA(dialog.m_hWnd, WM_NOTIFY, CDlgCustomSettings::kTabId, reinterpret_cast<LPARAM>(&header));
}

// Chooses the list entry whose data is `value`, as the user would.
void ChooseData(HWND owner, HWND list, int value)
{
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the notice goes to the owner by hand: the page for
    // an item's list, the dialog for the bank list.
    const int count = static_cast<int>(::SendMessageA(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        if (static_cast<int>(::SendMessageA(list, CB_GETITEMDATA, i, 0)) == value) {
            ::SendMessageA(list, CB_SETCURSEL, i, 0);
            ::SendMessageA(owner, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(list), CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(list));
            return;
        }
    // Reached only when no entry holds that data.
    ADD_FAILURE() << "no entry with data " << value;
}

int SelectedData(HWND list)
{
    const LRESULT at = ::SendMessageA(list, CB_GETCURSEL, 0, 0);
    // CB_ERR, when nothing is selected, gives -1.
    return at < 0 ? -1 : static_cast<int>(::SendMessageA(list, CB_GETITEMDATA, at, 0));
}

// Flips the check state and sends BN_CLICKED, as a click on a plain check box would.
void ClickCheck(HWND owner, HWND check)
{
    ::SendMessageA(check, BM_SETCHECK, ::SendMessageA(check, BM_GETCHECK, 0, 0) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
    ::SendMessageA(owner, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(check), BN_CLICKED), reinterpret_cast<LPARAM>(check));
}

}  // namespace

TEST_F(Custom, OkWritesTheBlockOnceInsideTheCustomSettingsMode)
{
    COrlaKavoSource& camera = Camera("profile M4X\n");
    // Sharpening "High" (index 2) lives on page 3, which is never shown.
    SetIndex(0x813b, 2);
    std::string bank;
    ModalScript script([&](CDlgCustomSettings& dialog) {
        HWND banks = ::GetDlgItem(dialog.m_hWnd, CDlgCustomSettings::kBankId);
        // The bank list's data as the dialog opened.
        bank = std::to_string(SelectedData(banks));
        // Only the first page exists at opening.
        EXPECT_EQ(nullptr, dialog.GetPage(1)->m_hWnd);
        EXPECT_EQ(nullptr, dialog.GetPage(2)->m_hWnd);
        // Metering area "Average" on page 1.
        ChooseData(dialog.GetPage(0)->m_hWnd, ItemControl(dialog, 0, 7), 5);
        KeepPicture(dialog, "custom_settings");
        ClickButton(dialog.m_hWnd, IDOK);
    });
    EXPECT_EQ(IDOK, CDlgCustomSettings(nullptr).DoModal());
    EXPECT_EQ("9938", bank);  // "Bank A"
    // The trace must run: the mode on, the block read, its first to last word written, then the
    // mode off; each search starts at the previous find.
    const int modeOn = TraceIndex(sim(), {"call src1 set 0x8141 1 1 -> 0"});
    const int firstRead = TraceIndex(sim(), {"call src1 get 0x8126"}, modeOn);
    const int firstWrite = TraceIndex(sim(), {"call src1 set 0x8126"}, firstRead);
    const int lastWrite = TraceIndex(sim(), {"call src1 set 0x8159"}, firstWrite);
    const int modeOff = TraceIndex(sim(), {"call src1 set 0x8141 1 0 -> 0"}, lastWrite);
    EXPECT_GE(modeOn, 0);
    EXPECT_GT(firstRead, modeOn);
    EXPECT_GT(firstWrite, firstRead);
    EXPECT_GT(lastWrite, firstWrite);
    EXPECT_GT(modeOff, lastWrite);
    // The edited item's write appears exactly once.
    EXPECT_EQ(1u, Calls({"call src1 set 0x812d 3 4 -> 0"}));
    // The unseen page's words go back as the camera holds them.
    EXPECT_EQ(2u, Calls({"call src1 set 0x813b 3 2 -> 0"}));  // the test's, then the block's
    // Nothing is left busy on the camera after the block.
    EXPECT_EQ(0, camera.GetBusyCount());
}

TEST_F(Custom, CancelAfterResetSendsNothingButTheModesEnd)
{
    Camera("profile M4\n");
    SetIndex(0x8126, 1);  // bracketing order away from its default
    int before = -1, after = -1;
    ModalScript script([&](CDlgCustomSettings& dialog) {
        HWND list = ItemControl(dialog, 0, 0);
        // Data 2 is shown for the index 1 the test set.
        before = SelectedData(list);
        {
            // Yes to the reset question.
            MessageBoxScript boxes{{"reset all items to their default values", IDYES}};
            ClickButton(dialog.m_hWnd, CDlgCustomSettings::kResetId);
        }
        // Reset shows the default's data 1 without writing it.
        after = SelectedData(list);
        ClickButton(dialog.m_hWnd, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, CDlgCustomSettings(nullptr).DoModal());
    EXPECT_EQ(2, before);
    EXPECT_EQ(1, after);
    EXPECT_EQ(1u, Calls({"call src1 set 0x8126"}));  // the test's own
    // The mode still ends, and once, though Cancel writes nothing.
    EXPECT_EQ(1u, Calls({"call src1 set 0x8141 1 0 -> 0"}));
}

TEST_F(Custom, ApertureRingIsCheckedForZeroAndStoresTheInverse)
{
    Camera("profile M4\n");
    bool checked = false;
    ModalScript script([&](CDlgCustomSettings& dialog) {
        // Page 2 is shown first so that its controls exist.
        ShowPage(dialog, 2);
        HWND ring = ItemControl(dialog, 2, 19);
        checked = ::SendMessageA(ring, BM_GETCHECK, 0, 0) == BST_CHECKED;
        // Unchecking makes the written word 1.
        ClickCheck(dialog.GetPage(2)->m_hWnd, ring);
        ClickButton(dialog.m_hWnd, IDOK);
    });
    EXPECT_EQ(IDOK, CDlgCustomSettings(nullptr).DoModal());
    EXPECT_TRUE(checked);  // the camera's false is word 0
    EXPECT_EQ(1u, Calls({"call src1 set 0x8138 1 1 -> 0"}));
}

TEST_F(Custom, KindZeroShowsOnlyTheItemsOfEveryKind)
{
    Camera("profile Other\n");
    std::vector<std::pair<int, int>> missing, present;
    ModalScript script([&](CDlgCustomSettings& dialog) {
        // Each of the three pages is shown so that it is created.
        for (int page = 0; page < 3; ++page) {
            ShowPage(dialog, page);
            for (const camdlg::PageItem& item : camdlg::CustomPageItems(page)) {
                // Table entries with a negative word show no block word and are not checked.
                if (item.word < 0)
                    continue;
                const bool shown = ItemControl(dialog, page, item.word) != nullptr;
                // An item should be shown exactly when it belongs to every kind: one shown without
                // that goes to present, one absent with it to missing.
                if (shown != (item.kinds == camdlg::kAllKinds))
                    (shown ? present : missing).push_back({page, item.word});
            }
        }
        KeepPicture(dialog, "custom_settings_page3_kind0");
        ClickButton(dialog.m_hWnd, IDCANCEL);
    });
    // Only the controls found are checked, not DoModal's result.
    CDlgCustomSettings(nullptr).DoModal();
    EXPECT_TRUE(missing.empty());
    EXPECT_TRUE(present.empty());
}

TEST_F(Custom, BankChangeAsksAboutUnsavedChanges)
{
    // The simulated camera keeps one set of values for all its banks: what
    // the new bank shows is what the camera holds after the answer.
    struct Case {
        int answer;
        const char* bankSet;  // the bank index sent, or null
        int writesOfEdit;     // how often the edited word went out
        int selected;         // the bank shown afterwards
        int shown;            // the edited item afterwards
    } cases[] = {
        {IDCANCEL, nullptr, 0, 9938, 5},
        {IDNO, "call src1 set 0x8125 3 1 -> 0", 0, 9939, 1},
        {IDYES, "call src1 set 0x8125 3 1 -> 0", 1, 9939, 5},
    };
    // Camera is called again for each case, so each case's counts are its own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Camera("profile M4H\n");
        int selected = 0;
        int shown = -1;
        ModalScript script([&](CDlgCustomSettings& dialog) {
            // The metering item is edited to data 5 in Bank A before the switch.
            ChooseData(dialog.GetPage(0)->m_hWnd, ItemControl(dialog, 0, 7), 5);
            HWND banks = ::GetDlgItem(dialog.m_hWnd, CDlgCustomSettings::kBankId);
            {
                // The question about Bank A's changes gets the case's answer.
                MessageBoxScript boxes{{"Changes have been made to Bank A.", c.answer}};
                // 9939 is the next bank's entry; in the cases its write sends bank index 1.
                ChooseData(dialog.m_hWnd, banks, 9939);
            }
            selected = SelectedData(banks);
            shown = SelectedData(ItemControl(dialog, 0, 7));
            ClickButton(dialog.m_hWnd, IDCANCEL);
        });
        CDlgCustomSettings(nullptr).DoModal();
        EXPECT_EQ(c.selected, selected);
        // The bank is written for No and Yes only.
        EXPECT_EQ(c.bankSet ? 1u : 0u, Calls({"call src1 set 0x8125"}));
        if (c.bankSet) {
            EXPECT_EQ(1u, Calls({c.bankSet}));
        }
        EXPECT_EQ(c.shown, shown);
        // Only Yes writes the edit before the switch.
        EXPECT_EQ(static_cast<size_t>(c.writesOfEdit), Calls({"call src1 set 0x812d 3 4 -> 0"}));
    }
}

TEST_F(Custom, ChoosingTheCurrentBankDoesNothing)
{
    Camera("profile M4\n");
    ModalScript script([&](CDlgCustomSettings& dialog) {
        // Bank A's entry again, the bank already selected.
        ChooseData(dialog.m_hWnd, ::GetDlgItem(dialog.m_hWnd, CDlgCustomSettings::kBankId), 9938);
        ClickButton(dialog.m_hWnd, IDCANCEL);
    });
    CDlgCustomSettings(nullptr).DoModal();
    EXPECT_EQ(0u, Calls({"call src1 set 0x8125"}));
}

TEST_F(Custom, AFailedReadAtOpeningShowsTheErrorAndEndsTheModeAgain)
{
    // The first read of the block fails with a CF card error.
    Camera("profile M4\nfail card source get 0x8126\n");
    // The dialog never runs a script; only the error box is answered.
    MessageBoxScript boxes{{"problem with the CF card", IDOK}};
    EXPECT_EQ(IDCANCEL, CDlgCustomSettings(nullptr).DoModal());
    // The mode is turned on and off once each, though opening failed.
    EXPECT_EQ(1u, Calls({"call src1 set 0x8141 1 1 -> 0"}));
    EXPECT_EQ(1u, Calls({"call src1 set 0x8141 1 0 -> 0"}));
}

TEST_F(Custom, AFailedBankReadKeepsTheEditsAndThePreviousBankOnTheCameraToo)
{
    Camera("profile M4\n");
    int selected = 0;
    int shown = -1;
    ModalScript script([&](CDlgCustomSettings& dialog) {
        ChooseData(dialog.GetPage(0)->m_hWnd, ItemControl(dialog, 0, 7), 5);
        // The camera stops offering a setting: the new bank cannot be read.
        tree->Act("caplist 0x8133");
        {
            // No to saving the changes, then OK to the error of reading the new bank.
            MessageBoxScript boxes{{"Changes have been made to Bank A.", IDNO},
                                   {"An error occurred while communicating with the camera.", IDOK}};
            // 9940 is the third bank's entry, sent as bank index 2.
            ChooseData(dialog.m_hWnd, ::GetDlgItem(dialog.m_hWnd, CDlgCustomSettings::kBankId), 9940);
        }
        selected = SelectedData(::GetDlgItem(dialog.m_hWnd, CDlgCustomSettings::kBankId));
        shown = SelectedData(ItemControl(dialog, 0, 7));
        ClickButton(dialog.m_hWnd, IDCANCEL);
    });
    CDlgCustomSettings(nullptr).DoModal();
    // The dialog stays on Bank A with the edit kept.
    EXPECT_EQ(9938, selected);
    EXPECT_EQ(5, shown);
    // After the move to bank index 2 the camera is sent back to bank index 0.
    const int away = TraceIndex(sim(), {"call src1 set 0x8125 3 2 -> 0"});
    EXPECT_GE(away, 0);
    EXPECT_GT(TraceIndex(sim(), {"call src1 set 0x8125 3 0 -> 0"}, away), away);
}

TEST_F(Custom, AFailedWriteKeepsTheDialogOpen)
{
    // One word's write in the block is refused with a battery error.
    Camera("profile M4\nfail battery source set 0x8127 1\n");
    int stayed = 0;
    ModalScript script([&](CDlgCustomSettings& dialog) {
        {
            MessageBoxScript boxes{{"main battery is almost empty", IDOK}};
            ClickButton(dialog.m_hWnd, IDOK);
            stayed = ::IsWindowVisible(dialog.m_hWnd) != FALSE;
        }
        ClickButton(dialog.m_hWnd, IDOK);
    });
    EXPECT_EQ(IDOK, CDlgCustomSettings(nullptr).DoModal());
    EXPECT_EQ(1, stayed);
    // The mode ends once, after the OK that succeeded, not at the refused one.
    EXPECT_EQ(1u, Calls({"call src1 set 0x8141 1 0 -> 0"}));
}
