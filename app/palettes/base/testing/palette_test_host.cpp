/*
 * Implements the test host: a fake main frame with a File and a Settings menu bar and one
 * accelerator, installed as the application's main window and as the palettes' host between Start
 * and Stop. It also holds images whose views log each update, stamped with the host's clock. Start
 * and Stop each return early when already in that state, and Stop undoes Start's steps in reverse.
 * The selection, the palette map and the image kinds answer the IPaletteHost queries from what the
 * test put into the vectors and the map.
 */
#include "app/palettes/base/testing/palette_test_host.h"

#include "clx/app.h"

namespace palettetest {

void CLoggingView::UpdateAdjustments(uint32_t hints, bool, CImageRecord*)
{
    // clock_ refers to the host's `now`, so the stamp is the time the test set at the moment of
    // the call, not when the view was made.
    updates.push_back({hints, clock_});
}

bool CLoggingView::SampleDevelopedColor(POINT client, int32_t, VorlatPixel* result)
{
    sampledAt.push_back(client);
    // With no sample set, the point is still logged but the answer is "off the image", and
    // `result` is left untouched.
    if (!sample)
        return false;
    *result = *sample;
    return true;
}

const std::vector<SettingsSubmenu>& TestSettingsSubmenus()
{
    // Built once, on first use. The first submenu leads with the camera control's Load, which is
    // how the palettes recognise the Settings menu; each palette finds its own submenu by its
    // first command.
    static const std::vector<SettingsSubmenu> submenus = {
        {"&Camera Control", {{32818, "&Load..."}, {32819, "&Save..."}}},
        {"&Image Adjustments", {{32922, "&Load..."}, {32923, "&Save..."}}},
        {"&White Balance", {{32861, "&Load..."}, {32862, "&Save..."}, {32865, "&Reset to Recorded Value"}}},
        {"&Advanced RAW", {{32867, "&Load..."}, {32868, "&Save..."}, {32871, "&Reset to Neutral"}}},
        {"C&urves", {{32821, "&Load..."}, {32822, "&Save..."}, {32845, "&Reset to Neutral"}}},
        {"C&olor Balance", {{32849, "&Load..."}, {32826, "&Save..."}, {32846, "&Reset to Neutral"}}},
        {"U&nsharp Mask", {{32829, "&Load..."}, {32830, "&Save..."}, {32847, "&Reset to Neutral"}}},
        {"Si&ze / Resolution", {{32833, "&Load..."}, {32834, "&Save..."}, {32848, "&Reset to 100%"}}},
    };
    return submenus;
}

namespace {

HMENU BuildMenuBar()
{
    HMENU bar = ::CreateMenu();
    HMENU file = ::CreatePopupMenu();
    ::AppendMenuA(file, MF_STRING, 57665, "E&xit");
    ::AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    HMENU settings = ::CreatePopupMenu();
    // Each submenu's first item is a Load command, which CToolBase::BuildContextMenu matches
    // against the palette's loadCommandId.
    for (const SettingsSubmenu& submenu : TestSettingsSubmenus()) {
        HMENU sub = ::CreatePopupMenu();
        for (const auto& [id, text] : submenu.items)
            ::AppendMenuA(sub, MF_STRING, id, text);
        ::AppendMenuA(settings, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), submenu.title);
    }
    ::AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(settings), "&Settings");
    return bar;
}

}  // namespace

void CPaletteTestHost::Start()
{
    if (started_)
        return;
    started_ = true;
    // A class of its own, as the program registers its main window's.
    WNDCLASSA cls{};
    // The class is registered once per process; a later Start, for the next test, finds it through
    // GetClassInfoA and skips registration.
    if (!::GetClassInfoA(::GetModuleHandleA(nullptr), "PaletteTestHost", &cls)) {
        cls.style = CS_DBLCLKS;
        cls.lpfnWndProc = ::DefWindowProcA;
        cls.hInstance = ::GetModuleHandleA(nullptr);
        cls.hCursor = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
        cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
        cls.lpszClassName = "PaletteTestHost";
        ::RegisterClassA(&cls);
    }
    frame_.CreateEx(0, "PaletteTestHost", "Palette host", WS_OVERLAPPEDWINDOW, 100, 100, 600, 400, nullptr, nullptr);
    // Kept both as the default menu and as the window's menu, because the palettes read it back
    // through ::GetMenu of the main window.
    frame_.m_hMenuDefault = BuildMenuBar();
    ::SetMenu(frame_.m_hWnd, frame_.m_hMenuDefault);
    // Ctrl+K: a command the palettes pass on to the main window.
    ACCEL accel{FCONTROL | FVIRTKEY, 'K', 33001};
    // The palettes' PreTranslateMessage translates keys with the main frame's default accelerator
    // table, so this table is what lets Ctrl+K reach the frame.
    frame_.m_hAccelTable = ::CreateAcceleratorTableA(&accel, 1);
    // Shown without activation, so the frame does not take the focus away from the palettes under
    // test.
    frame_.ShowWindow(SW_SHOWNA);
    // Saved so that Stop can put back whichever main window the application had before.
    previousMain_ = AfxGetApp()->m_pMainWnd;
    AfxGetApp()->m_pMainWnd = &frame_;
    SetPaletteHost(this);
}

void CPaletteTestHost::Stop()
{
    if (!started_)
        return;
    started_ = false;
    // The host goes back to the quiet one before the frame is destroyed, so nothing destroyed
    // along with the frame can reach this host.
    SetPaletteHost(nullptr);
    AfxGetApp()->m_pMainWnd = previousMain_;
    if (frame_.m_hAccelTable)
        ::DestroyAcceleratorTable(frame_.m_hAccelTable);
    frame_.m_hAccelTable = nullptr;
    frame_.DestroyWindow();
    // The records go before their views.
    for (auto& image : images_)
        image->record.view = nullptr;
}

TestImage& CPaletteTestHost::AddImage(int32_t kind, bool withView)
{
    // Each TestImage is held by a unique_ptr, so its address stays fixed: references returned here
    // and pointers in selected_ stay valid as more images are added.
    images_.push_back(std::make_unique<TestImage>());
    TestImage& image = *images_.back();
    image.kind = kind;
    if (withView) {
        // The view gets a reference to `now`, so every update it logs carries the clock the test
        // is moving.
        image.view = std::make_unique<CLoggingView>(now);
        image.record.view = image.view.get();
    }
    return image;
}

void CPaletteTestHost::ShowView(TestImage& image, const RECT& rect)
{
    // The view only has a window once this is called; before that it is an object that merely
    // logs.
    image.view->Create(nullptr, "view", WS_CHILD | WS_VISIBLE, rect, &frame_, 0x7100);
}

bool CPaletteTestHost::GetSelectedImageSettings(int n, CImageRecord** record)
{
    // An index outside the selection nulls the out-parameter and returns false; loops that count
    // up from 0 stop at the selection's size.
    if (n < 0 || n >= static_cast<int>(selected_.size())) {
        *record = nullptr;
        return false;
    }
    *record = &selected_[n]->record;
    return true;
}

bool CPaletteTestHost::SaveSelectedImageSettings(int n)
{
    if (n < 0 || n >= static_cast<int>(selected_.size()))
        return false;
    // Records the index, so tests can check which sidecars were written and in what order.
    sidecarsWritten.push_back(n);
    return true;
}

CAdjustmentPalette* CPaletteTestHost::GetAdjustmentPalette(PaletteKind kind)
{
    const auto it = palettes_.find(kind);
    return it == palettes_.end() ? nullptr : it->second;
}

int32_t CPaletteTestHost::GetImageKind(const CImageRecord& record)
{
    // Matched by address: a record not made by AddImage gets kind 0.
    for (const auto& image : images_)
        if (&image->record == &record)
            return image->kind;
    return 0;
}

}  // namespace palettetest
