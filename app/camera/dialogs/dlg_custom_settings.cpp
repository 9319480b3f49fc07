/*
 * Shows the camera's custom settings block on three tab pages that all edit one shared array,
 * m_block. A copy of the block as last read, m_cameraBlock, tells whether anything was edited.
 * OnCreate puts the camera into its custom settings mode and reads the current bank. A successful
 * OK writes the block and leaves the mode, and Cancel leaves it too. Changing the bank can store
 * edits first, then switches the bank and reads its block, going back to the previous bank on
 * failure. Pages are created when first chosen, so values are pushed only into pages that exist.
 */
#include "app/camera/dialogs/dlg_custom_settings.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "app/camera/app/kavo_source_hold.h"
#include "app/camera/dialogs/camera_dialog_rules.h"
#include "app/camera/dialogs/camera_source.h"
#include "app/shell/dialogs/layout_metrics.h"
#include "app/shell/dialogs/ui_font.h"
#include "app/shell/util/text_measure.h"
#include "clx/app.h"
#include "clx/cmdtarget.h"
#include "clx/resources.h"
#include "clx/string.h"

namespace {

constexpr UINT kCaption = 9760;
constexpr UINT kResetQuestion = 9761;
constexpr UINT kStoreQuestion = 9762;
constexpr UINT kOk = 16528;
constexpr UINT kReset = 24811;
constexpr UINT kCancel = 16529;
constexpr UINT kHelp = 16530;
// Caps the bank list: there are ten bank names to measure, and the drop-down is sized for ten
// items.
constexpr uint32_t kMostBanks = 10;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgCustomSettings, CDlgBase)
    ON_WM_CREATE()
    ON_BN_CLICKED(CDlgCustomSettings::kResetId, OnReset)
    ON_CBN_SELCHANGE(CDlgCustomSettings::kBankId, OnBankChange)
    ON_NOTIFY(TCN_SELCHANGE, CDlgCustomSettings::kTabId, OnSelChangeTab)
END_MESSAGE_MAP()

CDlgCustomSettings::CDlgCustomSettings(CWnd* parent) : CDlgBase(parent) {}

int CDlgCustomSettings::OnCreate(CREATESTRUCT* cs)
{
    if (CDlgBase::OnCreate(cs) == -1)
        return -1;
    COrlaKavoSource* source = camdlg::GetCameraSource(true);
    if (!source) {
        camdlg::ShowCameraNotFound();
        return -1;
    }
    m_kind = source->GetCameraKind();
    const uint32_t bankCount = std::min(source->GetCustomBankCount(), kMostBanks);
    const bool gridModes = source->HasGridDisplayModes();
    for (CCustomPage* page : m_pages) {
        // The pages learn the camera kind and the grid modes before CreateControls measures them.
        page->SetCameraKind(m_kind);
        page->SetGridModes(gridModes);
    }
    HDC dc = ::GetDC(m_hWnd);
    if (!dc)
        return -1;
    // The UI font is selected so pages and strings are measured as they will be drawn; the old
    // object is put back and the DC released before the result is checked.
    HGDIOBJ previous = ::SelectObject(dc, shell::GetUiFont());
    const bool made = CreateControls(dc, bankCount);
    ::SelectObject(dc, previous);
    ::ReleaseDC(m_hWnd, dc);
    if (!made)
        return -1;

    CWaitCursor wait;
    // Holds the source busy for the bank, mode and read calls below, until OnCreate returns.
    CKavoSourceHold busy(*source);
    // The bank is shown before the read; a bank the list lacks leaves no selection.
    SelectBank(camdlg::BankNumberToStringId(source->GetCustomBank()));
    if (camdlg::ShowCameraError(source->SetCustomSettingsMode(true)))
        return -1;
    if (camdlg::ShowCameraError(source->ReadCustomSettings(m_block, false))) {
        // The camera does not stay in its custom settings mode for a dialog that never opens.
        source->SetCustomSettingsMode(false);
        return -1;
    }
    // The block as read becomes the reference that OnBankChange compares edits against.
    std::memcpy(m_cameraBlock, m_block, sizeof m_block);
    m_tab.SetCurSel(0);
    ShowSelectedPage();
    return 0;
}

// The bank list on top, the tab control with the pages, the buttons in a
// row under it on the right.
bool CDlgCustomSettings::CreateControls(HDC dc, uint32_t bankCount)
{
    int pageWidth = 0;
    int pageHeight = 0;
    for (CCustomPage* page : m_pages) {
        const SIZE size = page->GetLayoutSize(dc);
        pageWidth = std::max<int>(pageWidth, size.cx);
        pageHeight = std::max<int>(pageHeight, size.cy);
    }
    const int margin = shell::LayoutGapLarge();
    const int gap = shell::LayoutGapSmall();
    const int rowHeight = shell::LayoutEditHeight();
    const int lineSpacing = shell::LayoutLineSpacing();
    const uint32_t buttons[] = {kOk, kReset, kCancel, kHelp, 0};
    const int buttonWidth = shell::LayoutMinSize(shell::GetMaxStringWidth(dc, buttons) + 2 * shell::kLayoutMargin);
    const int buttonsWidth = 4 * buttonWidth + 3 * gap;
    const uint32_t banks[] = {9938, 9939, 9940, 9941, 9942, 9943, 9944, 9945, 9946, 9947, 0};
    const int bankWidth = shell::GetMaxStringWidth(dc, banks) + shell::LayoutComboExtraWidth();

    // The tab control fits the largest page with 8 pixels to spare, or the four buttons if they
    // are wider.
    const int tabWidth = std::max(pageWidth + 8, buttonsWidth);
    const int tabHeight = pageHeight + lineSpacing + 5;
    const int tabTop = margin + rowHeight + margin;
    const int buttonTop = tabTop + tabHeight + margin;
    FitClientSize(margin + tabWidth + margin, buttonTop + rowHeight + margin);
    SetWindowText(clx::LoadStr(kCaption));

    m_bankList.m_itemHeight = rowHeight - 6;
    const RECT bankRect = {margin, margin, margin + bankWidth,
                           margin + rowHeight + static_cast<int>(kMostBanks) * m_bankList.m_itemHeight + 2};
    if (!m_bankList.Create(shell::kDropListStyle | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, bankRect, this, kBankId))
        return false;
    m_bankList.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(shell::GetUiFont()), FALSE);
    for (uint32_t bank = 1; bank <= bankCount; ++bank) {
        const uint32_t name = camdlg::BankNumberToStringId(bank);
        // Each item's data is its own string ID, which is the value SelectBank and OnBankChange
        // work with.
        m_bankList.AddStringId(name, static_cast<int>(name));
    }

    if (!m_tab.Create(shell::kChildWindowStyle | WS_TABSTOP, CRect(margin, tabTop, margin + tabWidth, tabTop + tabHeight),
                      this, kTabId))
        return false;
    CTabPageBase* pages[kPageCount];
    std::copy(std::begin(m_pages), std::end(m_pages), pages);
    // AddPageTabs returns the area the pages are shown in; ShowSelectedPage places each page
    // there.
    m_pageRect = CTabPageBase::AddPageTabs(m_tab, pages, kPageCount, m_hWnd);

    // The buttons end at the tab control's right edge; for example, tabWidth 400 and buttonsWidth
    // 340 put OK 60 pixels in from the left margin.
    int x = margin + tabWidth - buttonsWidth;
    const std::pair<uint32_t, UINT> row[] = {{kOk, IDOK}, {kReset, kResetId}, {kCancel, IDCANCEL}, {kHelp, kHelpButtonId}};
    for (const auto& [text, id] : row) {
        const DWORD style = shell::kPushButtonStyle | (id == IDOK ? BS_DEFPUSHBUTTON : 0);
        if (!AddControl("BUTTON", text, style, x, buttonTop, buttonWidth, rowHeight, id))
            return false;
        x += buttonWidth + gap;
    }
    return true;
}

BOOL CDlgCustomSettings::OnInitDialog()
{
    // Focus goes to OK, and returning FALSE keeps it there.
    GotoDlgCtrl(::GetDlgItem(m_hWnd, IDOK));
    return FALSE;
}

void CDlgCustomSettings::SelectBank(uint32_t bankId)
{
    m_bank = bankId;
    // m_bank keeps the ID even when it is 0 or not listed; the list then shows no selection.
    if (!bankId || !m_bankList.SelectByData(static_cast<int>(bankId)))
        m_bankList.SetCurSel(-1);
}

void CDlgCustomSettings::OnSelChangeTab(NMHDR*, LRESULT* result)
{
    ShowSelectedPage();
    *result = 0;
}

// A page is made the first time it is chosen and shows its values then.
void CDlgCustomSettings::ShowSelectedPage()
{
    const int selected = m_tab.GetCurSel();
    CCustomPage* page = GetPage(selected);
    if (!page)
        return;
    // m_shownPage starts at -1, so the first call replaces no page; it only moves on when the page
    // was actually shown.
    if (page->ShowInPlaceOf(GetPage(m_shownPage), this, m_pageRect))
        m_shownPage = selected;
}

void CDlgCustomSettings::TakeValues()
{
    // Each page writes its controls into m_block, the array it was constructed with.
    for (CCustomPage* page : m_pages)
        page->StoreToSettings();
}

void CDlgCustomSettings::ShowValuesOfCreatedPages()
{
    for (CCustomPage* page : m_pages)
        if (page->m_hWnd)
            page->LoadFromSettings();
}

void CDlgCustomSettings::OnOK()
{
    CWaitCursor wait;
    COrlaKavoSource* source = camdlg::GetCameraSource(true);
    if (!source) {
        camdlg::ShowCameraNotFound();
        return;
    }
    TakeValues();
    int32_t result;
    {
        // The hold is scoped to the write, so it is released before any error message appears.
        CKavoSourceHold busy(*source);
        result = source->WriteCustomSettings(m_block);
    }
    // On a refused write the dialog stays open and the camera stays in custom settings mode.
    if (camdlg::ShowCameraError(result))
        return;
    source->SetCustomSettingsMode(false);
    EndDialog(IDOK);
}

void CDlgCustomSettings::OnCancel()
{
    CWaitCursor wait;
    // Cancel closes even without a camera; the mode is left only if one is found.
    if (COrlaKavoSource* source = camdlg::GetCameraSource(true))
        source->SetCustomSettingsMode(false);
    EndDialog(IDCANCEL);
}

// The camera's defaults into the pages; nothing reaches the camera before
// OK. A read that fails changes nothing.
void CDlgCustomSettings::OnReset()
{
    if (AfxMessageBox(kResetQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    CWaitCursor wait;
    COrlaKavoSource* source = camdlg::GetCameraSource(true);
    if (!source) {
        camdlg::ShowCameraNotFound();
        return;
    }
    uint32_t defaults[kWords] = {};
    if (camdlg::ShowCameraError(source->ReadCustomSettings(defaults, true)))
        return;
    // m_cameraBlock is not updated here, so defaults that differ from the camera's block count as
    // edits when the bank changes.
    std::memcpy(m_block, defaults, sizeof m_block);
    ShowValuesOfCreatedPages();
}

void CDlgCustomSettings::OnBankChange()
{
    CWaitCursor wait;
    // Taken before any SelectBank call, which overwrites m_bank.
    const uint32_t previous = m_bank;
    COrlaKavoSource* source = camdlg::GetCameraSource(true);
    if (!source) {
        // The list goes back to the bank still in use.
        SelectBank(previous);
        camdlg::ShowCameraNotFound();
        return;
    }
    const uint32_t chosen = static_cast<uint32_t>(m_bankList.GetSelectedData());
    if (chosen == previous)
        return;
    if (previous == 0) {
        // Not knowing the bank the edits belong to, the list goes back to
        // the one the camera reports.
        SelectBank(camdlg::BankNumberToStringId(source->GetCustomBank()));
        return;
    }
    // Edits on the shown pages go into m_block first, and a copy is kept in case the new bank
    // cannot be read.
    TakeValues();
    uint32_t edited[kWords];
    std::memcpy(edited, m_block, sizeof edited);
    // The question is asked only when the edits differ from the block last read from the camera.
    if (std::memcmp(m_block, m_cameraBlock, sizeof m_block) != 0) {
        CString question;
        AfxFormatString1(question, kStoreQuestion, clx::LoadStr(previous));
        const int answer = AfxMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION);
        // Cancel keeps the old bank; No falls through and drops the edits; Yes writes them to the
        // old bank first.
        if (answer == IDCANCEL) {
            SelectBank(previous);
            return;
        }
        if (answer == IDYES) {
            int32_t result;
            {
                CKavoSourceHold busy(*source);
                result = source->WriteCustomSettings(m_block);
            }
            // A failed store keeps the old bank and its edits.
            if (camdlg::ShowCameraError(result)) {
                SelectBank(previous);
                return;
            }
        }
    }
    // This hold lasts to the end of the method, over the switch, the read and any switch back.
    CKavoSourceHold busy(*source);
    if (camdlg::ShowCameraError(source->SetCustomBank(static_cast<uint16_t>(camdlg::StringIdToBankNumber(chosen))))) {
        SelectBank(previous);
        return;
    }
    if (camdlg::ShowCameraError(source->ReadCustomSettings(m_block, false))) {
        // Back to the bank whose values the dialog keeps, on the camera too.
        std::memcpy(m_block, edited, sizeof m_block);
        source->SetCustomBank(static_cast<uint16_t>(camdlg::StringIdToBankNumber(previous)));
        SelectBank(previous);
        return;
    }
    // After a good read, the new block is both the shown values and the reference for the next
    // comparison.
    SelectBank(chosen);
    std::memcpy(m_cameraBlock, m_block, sizeof m_block);
    ShowValuesOfCreatedPages();
}
