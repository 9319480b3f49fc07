/*
 * Runs the camera control palette. On creation it sizes a tab control, an LCD panel and two shot
 * buttons to fit the largest page and the button labels, reads the shutter and aperture lists from
 * the camera source, and restores the last shown tab. Camera change notifications arrive through
 * OnCapabilityChanged, which re-reads the value lists, enables the buttons, and refreshes the LCD
 * and every page that has a window. Page windows are made lazily in SelectPage, which is reached
 * from creation, tab changes and LCD clicks. Shots and settings-file loads and saves each fetch
 * the camera source and hold it while they talk to the camera.
 */
#include "app/camera/control/tool_camera_control.h"

#include <algorithm>

#include "app/camera/app/kavo_setting_source.h"
#include "app/camera/app/orla_kavo.h"
#include "app/camera/control/camera_control_file.h"
#include "app/camera/control/lcd_model.h"
#include "app/camera/queue/queue_manager.h"
#include "app/core/settings/camera_control.h"
#include "app/palettes/base/palette_host.h"
#include "app/palettes/base/palette_table.h"
#include "app/palettes/base/settings_file_ui.h"
#include "app/shell/dialogs/ui_font.h"
#include "app/shell/program/camera_messages.h"
#include "app/shell/program/orla_command_queue.h"
#include "app/shell/settings/settings.h"
#include "clx/app.h"
#include "clx/msgmap.h"
#include "clx/resources.h"

namespace {

// Keeps the last shown tab index across sessions. OnDestroy writes it and OnCreate reads it,
// clamping it to 0..3.
constexpr shell::SettingId kPageSetting = 1097;          // "CameraControlPage"
// Zero until the one-time shoot warning has been shown; RunShot sets it to 1 right after showing
// it.
constexpr shell::SettingId kShootWarningSetting = 1105;  // "ShootWarningDone"

constexpr UINT kAutofocusShootText = 24740;  // "AF and Shoot"
constexpr UINT kShootText = 24741;           // "Shoot"
constexpr UINT kShootWarning = 9353;
constexpr UINT kAutofocusFailed = 9351;
constexpr UINT kNotAllSet = 9358;
constexpr UINT kCameraNotFound = 16544;
constexpr UINT kCameraError = 16545;
constexpr UINT kLoadFilter = 16451;
constexpr UINT kSaveFilter = 16452;

// Capability ids compared against the capability argument of ReadValueLists and
// OnCapabilityChanged, where 0 stands for all capabilities. The first two are also passed to
// CanStart to enable the buttons.
constexpr uint32_t kCapAutofocus = 30;
constexpr uint32_t kCapCapture = 17;
constexpr uint32_t kCapShutter = 0x8112;
constexpr uint32_t kCapAperture = 0x8113;
// The focus mode's page value for single servo, the one mode in which a
// failed autofocus stops the shot.
constexpr uint16_t kSingleServo = 2;

// Copies each entry's text into a plain string, keeping the order; an empty input gives an empty
// list.
std::vector<std::string> Texts(const std::vector<CQzString>& entries)
{
    std::vector<std::string> texts;
    texts.reserve(entries.size());
    for (const CQzString& entry : entries)
        texts.emplace_back(entry.GetString());
    return texts;
}

// Pixel width of the string resource when drawn with the font currently selected into dc.
int TextWidth(HDC dc, UINT id)
{
    const CString text = clx::LoadStr(id);
    SIZE size{};
    ::GetTextExtentPoint32A(dc, text, text.GetLength(), &size);
    return size.cx;
}

}  // namespace

BEGIN_MESSAGE_MAP(CToolCameraControl, CToolBase)
    ON_WM_CREATE()
    ON_NOTIFY(TCN_SELCHANGE, CToolCameraControl::kTabId, OnTabChange)
    ON_WM_DESTROY()
    ON_BN_CLICKED(CToolCameraControl::kAutofocusShootId, AutofocusAndShoot)
    ON_BN_CLICKED(CToolCameraControl::kShootId, Shoot)
    ON_MESSAGE(WM_CAMERA_LCD_CLICK, OnLcdClick)
END_MESSAGE_MAP()

CToolCameraControl::CToolCameraControl()
    : CToolBase(PaletteInfoOf(PaletteId::CameraControl).positionSettingId,
                PaletteInfoOf(PaletteId::CameraControl).loadCommandId, PaletteInfoOf(PaletteId::CameraControl).helpId),
      m_exposure1(*this),
      m_exposure2(*this),
      m_storage(*this),
      m_mechanical(*this),
      m_pages{&m_exposure1, &m_exposure2, &m_storage, &m_mechanical}
{
}

BOOL CToolCameraControl::Create(CWnd* parent)
{
    const PaletteInfo& info = PaletteInfoOf(PaletteId::CameraControl);
    return CreatePalette(info.titleStringId, info.resizable, parent, kPaletteStyle);
}

COrlaKavoSource* CToolCameraControl::GetCameraSource()
{
    return GetPaletteHost().GetCameraSource(true);
}

int CToolCameraControl::OnCreate(CREATESTRUCT* cs)
{
    // Returning -1 cancels window creation. That happens when the base fails, a control cannot be
    // built, or no camera source is found (after a message box).
    if (CToolBase::OnCreate(cs) == -1)
        return -1;
    // The pages lie over the tab control: the palette paints under them.
    ::SetWindowLongA(m_hWnd, GWL_STYLE, ::GetWindowLongA(m_hWnd, GWL_STYLE) & ~WS_CLIPCHILDREN);
    if (!BuildControls())
        return -1;
    COrlaKavoSource* source = GetCameraSource();
    if (!source) {
        AfxMessageBox(kCameraNotFound, MB_OK);
        return -1;
    }
    CKavoSourceHold hold(*source);
    // The lists are read here as well, because OnCapabilityChanged returns without reading
    // anything when it finds no source or IsOpen is false.
    ReadValueLists(*source, 0);
    OnCapabilityChanged(0, 0);
    int32_t page = 0;
    shell::GetIntSetting(kPageSetting, &page);
    // A stored index out of range is pulled into it, so 7 becomes 3 and -2 becomes 0.
    m_tabs.SetCurSel(std::clamp<int32_t>(page, 0, 3));
    SelectPage();
    return 0;
}

bool CToolCameraControl::BuildControls()
{
    const int line = shell::LayoutLineSpacing();
    const int large = shell::LayoutGapLarge();
    const int small = shell::LayoutGapSmall();
    const int w = shell::GetUiCharWidth();
    HFONT font = shell::GetUiFont();

    // The screen DC, with the UI font selected, measures the pages and labels before any child
    // window exists; the previous font is put back before the DC is released.
    HDC screen = ::GetDC(nullptr);
    HGDIOBJ previous = ::SelectObject(screen, font);
    int pageWidth = 0, pageHeight = 0;
    for (CCameraPage* page : m_pages) {
        const SIZE size = page->GetLayoutSize(screen);
        pageWidth = std::max<int>(pageWidth, size.cx);
        pageHeight = std::max<int>(pageHeight, size.cy);
    }
    // Both buttons share one width: the wider label plus 24 pixels of padding.
    const int button = std::max(TextWidth(screen, kAutofocusShootText), TextWidth(screen, kShootText)) + 24;
    ::SelectObject(screen, previous);
    ::ReleaseDC(nullptr, screen);

    const int lcdHeight = m_lcd.GetHeight();
    // A zero LCD height fails creation, since the client height is built from it.
    if (lcdHeight == 0)
        return false;
    int tabWidth = pageWidth + 8;
    const int tabHeight = pageHeight + 5 + line;
    // Wide enough for the whole panel too, whatever the font makes of the rest.
    int lcdWidth = 0;
    for (const camctl::LcdElement& element : camctl::LcdElements())
        lcdWidth = std::max<int>(lcdWidth, element.rect.right + 2);
    // Takes the largest of three widths: the button pair with spacing and margins, the page plus
    // 12, and the LCD extent plus margins. Example: large 6, button 80, w 7 gives 186; page 200
    // gives 212; LCD 150 gives 162; so the client is 212.
    const int clientWidth = std::max({2 * large + 2 * (button + w), pageWidth + 12, lcdWidth + 2 * large});
    const int clientHeight = tabHeight + large + line + 1 + lcdHeight + 4 * small;
    // Widens the tab to clientWidth - 4, so that with its left offset of 2 it ends 2 pixels from
    // the right edge; with the numbers above, 208 + 4 is not below 212, so the tab width stays.
    if (tabWidth + 4 < clientWidth)
        tabWidth = clientWidth - 4;

    // Turns the client size into an outer window size using the current styles; the window is
    // resized only when its size differs, and its position is kept.
    RECT frame{0, 0, clientWidth, clientHeight};
    ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE)));
    const CRect window = GetWindowRect();
    if (window.Width() != frame.right - frame.left || window.Height() != frame.bottom - frame.top)
        SetWindowPos(nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    const RECT tabRect{2, 1, 2 + tabWidth, 1 + tabHeight};
    if (!m_tabs.Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | TCS_RAGGEDRIGHT, tabRect, this,
                       kTabId))
        return false;
    m_tabs.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (int i = 0; i < 4; ++i)
        m_tabs.InsertItem(i, clx::LoadStr(m_pages[i]->GetTitleId()));
    // Becomes the tab's display area, inside which SelectPage centres each page.
    m_pageRect = tabRect;
    m_tabs.AdjustRect(FALSE, &m_pageRect);

    int y = tabHeight + 1 + 2 * small;
    if (!m_lcd.Create(WS_CHILD | WS_VISIBLE, CRect(large, y, clientWidth - large, y + lcdHeight), this, kLcdId))
        return false;
    y += lcdHeight + 2 * small;
    // Centres the button pair, whose total width is 2*(button+w); the gap between the buttons is
    // 2*w.
    const int left = (clientWidth - 2 * (button + w)) / 2;
    if (!m_autofocusShoot.Create(clx::LoadStr(kAutofocusShootText), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                 CRect(left, y, left + button, y + line), this, kAutofocusShootId) ||
        !m_shoot.Create(clx::LoadStr(kShootText), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                        CRect(left + button + 2 * w, y, left + 2 * button + 2 * w, y + line), this, kShootId))
        return false;
    m_autofocusShoot.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    m_shoot.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return true;
}

void CToolCameraControl::OnDestroy()
{
    CToolBase::OnDestroy();
    // The tab is saved only when a page was shown; resetting to -1 keeps a later SelectPage from
    // hiding a destroyed page.
    if (m_currentPage >= 0)
        shell::SetIntSetting(kPageSetting, m_currentPage);
    m_currentPage = -1;
    for (CCameraPage* page : m_pages)
        if (page->m_hWnd)
            page->DestroyWindow();
}

void CToolCameraControl::ReadValueLists(COrlaKavoSource& source, uint32_t capability)
{
    // Capability 0 reloads both lists, and a shutter or aperture capability reloads only its own
    // list; any other value leaves both lists as they are.
    if (capability == 0 || capability == kCapShutter) {
        std::vector<CQzString> entries;
        source.GetShutterSpeed(&entries);
        m_shutterSpeeds = Texts(entries);
    }
    if (capability == 0 || capability == kCapAperture) {
        std::vector<CQzString> entries;
        source.GetAperture(&entries);
        m_apertures = Texts(entries);
    }
}

void CToolCameraControl::OnCapabilityChanged(uint32_t capability, int32_t flag)
{
    COrlaKavoSource* source = GetPaletteHost().GetCameraSource(false);
    // Without a source or an open window nothing is refreshed. Pages without a window are skipped,
    // since SelectPage reads the camera when it makes them.
    if (!source || !IsOpen())
        return;
    CKavoSourceHold hold(*source);
    // Flag 0 means the list itself may have changed; flag 1 skips the re-read and refreshes values
    // only.
    if (flag == 0)
        ReadValueLists(*source, capability);
    if (capability == 0 || capability == kCapAutofocus)
        m_autofocusShoot.EnableWindow(source->CanStart(kCapAutofocus));
    if (capability == 0 || capability == kCapCapture)
        m_shoot.EnableWindow(source->CanStart(kCapCapture));
    m_lcd.Refresh(*source, m_shutterSpeeds, m_apertures, capability);
    for (CCameraPage* page : m_pages)
        if (page->m_hWnd)
            page->OnCapabilityChanged(capability, flag);
}

void CToolCameraControl::RefreshLcd(uint32_t capability)
{
    COrlaKavoSource* source = GetPaletteHost().GetCameraSource(false);
    // Does nothing until the LCD window exists.
    if (source && m_lcd.m_hWnd)
        m_lcd.Refresh(*source, m_shutterSpeeds, m_apertures, capability);
}

void CToolCameraControl::SelectPage()
{
    const int index = m_tabs.GetCurSel();
    // No selection (-1) or an index past 3 leaves the shown page unchanged.
    if (index < 0 || index > 3)
        return;
    CWaitCursor wait;
    if (m_currentPage >= 0) {
        CCameraPage& shown = *m_pages[m_currentPage];
        shown.OnActivatePage(FALSE);
        shown.ShowWindow(SW_HIDE);
    }
    CCameraPage& page = *m_pages[index];
    if (!page.m_hWnd && page.CreatePage(this)) {
        const SIZE size = page.GetLayoutSize(nullptr);
        // Centres the page in the display area. Example: left 4, width 300, page width 280 gives x
        // = 4 + 10 = 14.
        const int x = m_pageRect.left + (m_pageRect.right - m_pageRect.left - size.cx) / 2;
        const int y = m_pageRect.top + (m_pageRect.bottom - m_pageRect.top - size.cy) / 2;
        page.SetWindowPos(nullptr, x, y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        page.EnableWindow(TRUE);
        // A page made now has empty controls: it reads the camera once.
        page.OnCapabilityChanged(0, 0);
    }
    if (!page.m_hWnd)
        return;
    page.OnActivatePage(TRUE);
    page.ShowWindow(SW_SHOW);
    m_currentPage = index;
}

void CToolCameraControl::OnTabChange(NMHDR*, LRESULT* result)
{
    SelectPage();
    *result = 0;
}

LRESULT CToolCameraControl::OnLcdClick(WPARAM id, LPARAM kind)
{
    // A negative index means the clicked element belongs to no page, so the click is ignored.
    const int32_t index = camctl::PageOfLcdElement(static_cast<int32_t>(kind));
    if (index < 0)
        return 0;
    // Switches tabs first, so the element's page has a window before the click is forwarded to it.
    if (index != m_currentPage) {
        m_tabs.SetCurSel(index);
        SelectPage();
    }
    if (m_pages[index]->m_hWnd)
        m_pages[index]->SendMessage(WM_CAMERA_LCD_CLICK, id, kind);
    return 0;
}

void CToolCameraControl::AutofocusAndShoot()
{
    RunShot(true);
}

void CToolCameraControl::Shoot()
{
    RunShot(false);
}

void CToolCameraControl::RunShot(bool autofocus)
{
    // The warning appears once, before the first shot ever made.
    int32_t warned = 0;
    shell::GetIntSetting(kShootWarningSetting, &warned);
    if (warned == 0) {
        AfxMessageBox(kShootWarning, MB_OK | MB_ICONINFORMATION);
        shell::SetIntSetting(kShootWarningSetting, 1);
    }
    CWaitCursor wait;
    COrlaKavoSource* source = GetCameraSource();
    if (!source) {
        AfxMessageBox(kCameraError, MB_OK);
        return;
    }
    // Every return after this point calls Leave, so Enter and Leave stay paired on every path.
    source->Enter();
    // Autofocus at once, not queued: the shot waits for it.
    if (autofocus && source->StartAutofocus(nullptr) != 0 && source->GetCapability8120() == kSingleServo) {
        source->Leave();
        AfxMessageBox(kAutofocusFailed, MB_OK);
        return;
    }
    COrlaCommandQueue queue;
    // A camera that cannot capture leaves the queue empty: it is never
    // submitted, since an empty queue would never become idle.
    const int32_t queued = source->QueueCapture(&queue);
    // Stays 0 when nothing was queued, so only the queue error is reported.
    int32_t waited = 0;
    if (queued == 0)
        waited = WaitForCommandQueue(&queue);
    source->Leave();
    // An error from queueing takes precedence over one from waiting; the queue's own error is
    // checked only when both are zero.
    if (queued != 0 || waited != 0)
        AfxMessageBox(shell::GetCameraErrorMessageId(queued != 0 ? queued : waited), MB_OK);
    else if (queue.HasError())
        AfxMessageBox(shell::GetShotErrorMessageId(queue.GetError()), MB_OK);
}

void CToolCameraControl::LoadSettingsFile()
{
    CString path;
    // A cancelled dialog changes nothing.
    if (!AskSettingsFilePath(GetDialogOwner(), true, kLoadFilter, &path))
        return;
    ApplySettingsFile(path);
    // Refreshes everything even after a failed apply, because some settings may have been written.
    OnCapabilityChanged(0, 0);
}

void CToolCameraControl::ApplySettingsFile(const char* path)
{
    CQzCameraControl control;
    const SettingsFileMessage message = ReadCameraControlFile(path, control);
    // A file that cannot be read is reported, and the camera is left untouched.
    if (message.id != 0) {
        ShowSettingsFileMessage(message);
        return;
    }
    COrlaKavoSource* source = GetCameraSource();
    if (!source) {
        AfxMessageBox(kCameraNotFound, MB_OK);
        return;
    }
    int32_t result = 0;
    {
        CKavoSourceHold hold(*source);
        CKavoSettingSource settings(*source);
        result = control.WriteToCamera(&settings);
    }
    // These two results get their own camera error messages; any other nonzero result gets the
    // general message that not all settings were set.
    if (result == 134 || result == 147)
        AfxMessageBox(shell::GetCameraErrorMessageId(result), MB_OK);
    else if (result != 0)
        AfxMessageBox(kNotAllSet, MB_OK);
}

void CToolCameraControl::SaveSettingsFile()
{
    CString path;
    if (AskSettingsFilePath(GetDialogOwner(), false, kSaveFilter, &path))
        WriteSettingsFile(path);
}

void CToolCameraControl::WriteSettingsFile(const char* path)
{
    // The camera is read first: a camera that does not answer leaves the
    // user's file as it was.
    COrlaKavoSource* source = GetCameraSource();
    if (!source) {
        AfxMessageBox(kCameraNotFound, MB_OK);
        return;
    }
    CQzCameraControl control;
    int32_t result = 0;
    {
        CKavoSourceHold hold(*source);
        CKavoSettingSource settings(*source);
        result = control.ReadFromCamera(&settings);
    }
    // A failed read shows the camera error and returns before the file is written.
    if (result != 0) {
        AfxMessageBox(shell::GetCameraErrorMessageId(result), MB_OK);
        return;
    }
    ShowSettingsFileMessage(WriteCameraControlFile(path, control));
}

void CToolCameraControl::FineTuneWhiteBalance(CWnd* parent)
{
    // The white balance dialog is run by the palette host, with parent as its owner.
    GetPaletteHost().RunWhiteBalanceDialog(parent);
}
