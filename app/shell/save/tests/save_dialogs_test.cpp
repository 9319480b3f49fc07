// The save dialog, the file-name series dialog and the yes/no dialog under
// Wine, driven by messages: the section's controls by file type, what is
// stored after OK and not after Cancel, the refusals of the accepting step,
// the naming mode, the series rules and the five answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/dialogs/tests/dialog_test_support.h"
#include "app/shell/dialogs/ui_font.h"
#include "app/shell/save/dlg_file_save.h"
#include "app/shell/save/dlg_save_multiple.h"
#include "app/shell/save/dlg_yes_no.h"
#include "app/shell/settings/settings.h"
#include "testing/file_dialog_script.h"
#include "testing/gui_test.h"
#include "testing/watchdog.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTypeList = 1136;

std::string TextOf(HWND window)
{
    char text[1024] = {};
    ::GetWindowTextA(window, text, sizeof text);
    return text;
}

int32_t IntSetting(shell::SettingId id)
{
    int32_t value = -1;
    shell::GetIntSetting(id, &value);
    return value;
}

std::string StringSetting(shell::SettingId id)
{
    CQzString text;
    shell::GetStringSetting(id, text);
    return static_cast<const char*>(text);
}

std::string Absolute(const fs::path& path)
{
    return fs::absolute(path).make_preferred().string();
}

// The save dialog with a script run once the system dialog is ready.
class ScriptedFileSave : public CDlgFileSave {
public:
    using CDlgFileSave::CDlgFileSave;
    std::function<void(ScriptedFileSave&)> script;
    int refusals = 0;

    CWindow System() const { return GetParent(); }
    HWND Section() const { return m_hWnd; }
    void ChooseType(int filterIndex)
    {
        CWindow types = System().GetDlgItem(kTypeList);
        types.SendMessage(CB_SETCURSEL, static_cast<WPARAM>(filterIndex - 1));
        System().SendMessage(WM_COMMAND, MAKEWPARAM(kTypeList, CBN_SELENDOK), reinterpret_cast<LPARAM>(types.m_hWnd));
    }
    std::string NameText() const { return static_cast<const char*>(System().GetDlgItemText(FileNameControlId())); }
    void Confirm(const char* name = nullptr) const
    {
        if (name)
            SetControlText(FileNameControlId(), name);
        System().PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
    void Cancel() const { System().PostMessage(WM_COMMAND, IDCANCEL, 0); }

protected:
    void OnInitDone() override
    {
        CDlgFileSave::OnInitDone();
        if (script)
            script(*this);
    }
    bool OnFileNameOK() override
    {
        const bool refused = CDlgFileSave::OnFileNameOK();
        // A refused name would keep the dialog waiting for a user.
        if (refused && ++refusals > 0)
            Cancel();
        return refused;
    }
};

class SaveDialogsTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (HasFatalFailure()) return;  // no window can be made (GuiTest::SetUp)
        // The system dialog makes the folder it showed the current one; the
        // scratch paths are relative to the folder the tests started in.
        static const fs::path startFolder = fs::current_path();
        fs::current_path(startFolder);
        shell::SetUiFont(nullptr);
        folder_ = fs::absolute(fs::path(TESS_SCRATCH_DIR) / ("save_" + std::to_string(::GetCurrentProcessId())));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // The section's stored values, as a user left them.
        shell::SetStringSetting(1185, (Absolute(folder_) + "\\").c_str());
        shell::SetIntSetting(1045, 1);
        shell::SetStringSetting(1048, "Retoucher");
        shell::SetIntSetting(1069, 1);
        shell::SetIntSetting(1190, 1);
        shell::SetIntSetting(1191, 4);
        shell::SetIntSetting(1192, 3);
        shell::SetIntSetting(1193, 1);
        shell::SetIntSetting(1196, 0);
        shell::SetIntSetting(1197, 0);
        shell::SetStringSetting(1186, "Img");
        shell::SetStringSetting(1187, "");
        shell::SetIntSetting(1188, 4);
        shell::SetIntSetting(1189, 12);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        GuiTest::TearDown();
    }
    fs::path folder_;
};

// What the section shows for one type.
struct SectionState {
    bool compressionChecked, compressionEnabled, levelEnabled, openInEnabled, eightEnabled, sixteenEnabled;
    bool eightChecked, sixteenChecked, captionEnabled;
    bool operator==(const SectionState&) const = default;
};

SectionState ReadSection(HWND section)
{
    const auto on = [section](int id) { return ::IsWindowEnabled(::GetDlgItem(section, id)) != FALSE; };
    const auto checked = [section](int id) { return ::IsDlgButtonChecked(section, id) == BST_CHECKED; };
    return {checked(1019), on(1019), on(1138), on(1007), on(1020), on(1021), checked(1020), checked(1021), on(1047)};
}

TEST_F(SaveDialogsTest, EachFileTypeSetsTheSectionAndTheNamesExtension)
{
    const std::string proposed = Absolute(folder_ / "DSC_0001.xqv");
    // From the sixteen-bit capable raw type through every other type and back to TIFF RGB.
    const struct {
        int index;
        const char* extension;
        SectionState state;
    } steps[] = {
        {1, ".xqv", {false, false, false, false, false, true, false, true, true}},
        {2, ".bmp", {false, false, false, true, true, false, true, false, false}},
        {3, ".jpg", {true, false, true, true, true, false, true, false, true}},
        {4, ".jpg", {true, false, true, true, true, false, true, false, true}},
        {5, ".tif", {false, false, false, true, true, true, true, false, true}},
        {6, ".tif", {false, false, false, true, true, false, true, false, true}},
    };
    std::vector<SectionState> seen;
    std::vector<std::string> names;
    bool sixteenKept = false, eightKept = false;
    ScriptedFileSave dialog(proposed.c_str(), 0, true, CDlgFileSave::kFlagsOneFile, nullptr);
    dialog.script = [&](ScriptedFileSave& d) {
        for (const auto& step : steps) {
            d.ChooseType(step.index);
            seen.push_back(ReadSection(d.Section()));
            names.push_back(d.NameText());
        }
        // TIFF RGB of a capable source keeps the depth shown before it: the
        // raw type's 16 bits, then the 8 bits the user picks.
        d.ChooseType(1);
        d.ChooseType(5);
        sixteenKept = ::IsDlgButtonChecked(d.Section(), 1021) == BST_CHECKED;
        ::SendMessageA(::GetDlgItem(d.Section(), 1020), BM_CLICK, 0, 0);
        d.ChooseType(5);
        eightKept = ::IsDlgButtonChecked(d.Section(), 1020) == BST_CHECKED &&
                    ::IsDlgButtonChecked(d.Section(), 1021) != BST_CHECKED;
        d.Cancel();
    };
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    ASSERT_EQ(std::size(steps), seen.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(steps[i].index);
        EXPECT_TRUE(steps[i].state == seen[i]);
        EXPECT_EQ("DSC_0001" + std::string(steps[i].extension), fs::path(names[i]).filename().string());
    }
    EXPECT_TRUE(sixteenKept);
    EXPECT_TRUE(eightKept);
    // Cancel stored nothing.
    EXPECT_EQ(4, IntSetting(1191));
    EXPECT_EQ(0, IntSetting(1196));
}

// Runs `look` from a timer inside the dialog's own loop once the system
// dialog is the active window, as the user meets it, however long a busy
// desktop takes to make it so.
class WhenActive {
public:
    WhenActive(HWND dialog, std::function<void()> look)
        : WhenActive(dialog, Repeat{[look = std::move(look)] {
                         look();
                         return false;
                     }})
    {
    }
    // `step` runs at each tick while it answers true: the real keys it
    // sends are taken before the next tick (input comes before timers).
    struct Repeat {
        std::function<bool()> step;
    };
    WhenActive(HWND dialog, Repeat repeat) : dialog_(dialog), look_(std::move(repeat.step))
    {
        g_self = this;
        timer_ = ::SetTimer(nullptr, 0, 50, &Tick);
    }
    ~WhenActive()
    {
        ::KillTimer(nullptr, timer_);
        g_self = nullptr;
    }
    WhenActive(const WhenActive&) = delete;
    WhenActive& operator=(const WhenActive&) = delete;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        WhenActive* self = g_self;
        if (!self || self->done_)
            return;
        if (::GetActiveWindow() != self->dialog_) {
            // Below the watchdog's limit, to fail with the reason.
            if (self->clock_.Seconds() < 200)
                return;
            ADD_FAILURE() << "the save dialog never became the active window";
            self->done_ = true;
            ::PostMessageA(self->dialog_, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        self->done_ = !self->look_();
    }
    static inline WhenActive* g_self = nullptr;
    HWND dialog_;
    std::function<bool()> look_;
    clx::test::FairClock clock_;
    UINT_PTR timer_ = 0;
    bool done_ = false;
};

// Typed keys and Return reach the name from the start. A control of the
// section that has the focus when the type disables it hands it back to the
// name instead of leaving the dialog without one.
TEST_F(SaveDialogsTest, TheKeyboardFocusIsOnTheNameAtOpeningAndComesBackWhenATypeDisablesItsControl)
{
    using clx::test::DescribeFocus;
    const struct {
        const char* what;
        int before;  // the type that enables the control
        int control;
        int after;  // the type that disables it
    } cases[] = {
        {"the caption, then BMP", 5, 1047, 2},
        {"16-bit of the raw type, then BMP", 1, 1021, 2},
        {"the JPEG level, then TIFF", 3, 1138, 5},
        {"Open in, then the raw type", 5, 1007, 1},
    };
    std::optional<WhenActive> active;
    ScriptedFileSave dialog(Absolute(folder_ / "DSC_0001.xqv").c_str(), 0, true, CDlgFileSave::kFlagsOneFile, nullptr);
    dialog.script = [&](ScriptedFileSave& d) {
        active.emplace(d.System().m_hWnd, [&] {
            HWND system = d.System().m_hWnd;
            EXPECT_TRUE(clx::test::FileNameHasFocus(system)) << "at opening: " << DescribeFocus();
            for (int type = 1; type <= 6; ++type) {
                d.ChooseType(type);
                EXPECT_TRUE(clx::test::FileNameHasFocus(system)) << "type " << type << ": " << DescribeFocus();
            }
            for (const auto& c : cases) {
                SCOPED_TRACE(c.what);
                d.ChooseType(c.before);
                HWND control = ::GetDlgItem(d.Section(), c.control);
                ::SendMessageA(system, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
                ASSERT_EQ(control, ::GetFocus()) << DescribeFocus();
                d.ChooseType(c.after);
                ASSERT_FALSE(::IsWindowEnabled(control));
                EXPECT_TRUE(clx::test::FileNameHasFocus(system)) << DescribeFocus();
            }
            d.Cancel();
        });
    };
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    active.reset();

    // The naming mode hides the name: Save has the focus, where Return saves.
    int focusId = 0;
    std::string focus;
    ScriptedFileSave series(nullptr, CDlgFileSave::kStoredType, false, CDlgFileSave::kFlagsSeries, nullptr);
    series.script = [&](ScriptedFileSave& d) {
        active.emplace(d.System().m_hWnd, [&] {
            focusId = ::GetDlgCtrlID(::GetFocus());
            focus = DescribeFocus();
            d.Cancel();
        });
    };
    EXPECT_EQ(IDCANCEL, series.DoModal());
    active.reset();
    EXPECT_EQ(IDOK, focusId) << focus;
}

// Real keys into the save dialog, as a user presses them the moment it is
// up: `typed` (nothing in the naming mode), then Return once the name box
// holds it all. A step of WhenActive; fails with the reason, and cancels,
// when the typing never arrives or Return leaves the dialog open.
std::function<bool()> TypeAndReturn(ScriptedFileSave& d, std::string typed)
{
    enum class Stage { kType, kUntilTyped, kUntilClosed };
    struct State {
        Stage stage = Stage::kType;
        clx::test::FairClock since;
    };
    auto state = std::make_shared<State>();
    return [&d, typed = std::move(typed), state]() {
        const auto fail = [&](const std::string& why) {
            ADD_FAILURE() << why << "; the name box holds \"" << d.NameText()
                          << "\", the focus: " << clx::test::DescribeFocus();
            d.Cancel();
            return false;
        };
        switch (state->stage) {
        case Stage::kType:
            GuiTest::SendTypedText(typed.c_str());
            state->stage = Stage::kUntilTyped;
            state->since = clx::test::FairClock();
            return true;
        case Stage::kUntilTyped:
            if (d.NameText().find(typed) == std::string::npos)
                return state->since.Seconds() < 20 || fail("the typed name never reached the name box");
            GuiTest::SendKeyStroke(VK_RETURN);
            state->stage = Stage::kUntilClosed;
            state->since = clx::test::FairClock();
            return true;
        case Stage::kUntilClosed:
            return state->since.Seconds() < 20 || fail("Return left the dialog open");
        }
        return false;
    };
}

// The name proposed, whether at opening or rewritten for the type chosen, is
// replaced by a name typed at once, and Return saves under exactly that name.
TEST_F(SaveDialogsTest, ANameTypedAtOnceReplacesTheProposedOne)
{
    const std::string proposed = Absolute(folder_ / "SIM1.xqv");
    const struct {
        const char* what;
        int type;  // chosen before typing; 0 keeps the raw type
        std::string typed;
        std::string saved;
    } cases[] = {
        {"at opening", 0, "holiday.xqv", Absolute(folder_ / "holiday.xqv")},
        {"after BMP was chosen", 2, "holiday.bmp", Absolute(folder_ / "holiday.bmp")},
        {"a full path", 0, Absolute(folder_ / "cam1.xqv"), Absolute(folder_ / "cam1.xqv")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<WhenActive> active;
        ScriptedFileSave dialog(proposed.c_str(), 0, true, CDlgFileSave::kFlagsOneFile, nullptr);
        dialog.script = [&](ScriptedFileSave& d) {
            if (c.type > 0)
                d.ChooseType(c.type);
            active.emplace(d.System().m_hWnd, WhenActive::Repeat{TypeAndReturn(d, c.typed)});
        };
        EXPECT_EQ(IDOK, dialog.DoModal());
        active.reset();
        EXPECT_EQ(0, dialog.GetPathName().CompareNoCase(c.saved.c_str())) << dialog.GetPathName();
    }
}

// With no name to give, Return saves in the naming mode as the Save button
// does, with the focus where the dialog puts it. On "File Names...", reached
// by Tab, Return opens the naming dialog as a click does.
TEST_F(SaveDialogsTest, ReturnSavesInTheNamingModeAndOpensTheNamesOnFileNames)
{
    std::optional<WhenActive> active;
    ScriptedFileSave series(nullptr, CDlgFileSave::kStoredType, false, CDlgFileSave::kFlagsSeries, nullptr);
    series.script = [&](ScriptedFileSave& d) {
        active.emplace(d.System().m_hWnd, WhenActive::Repeat{TypeAndReturn(d, "")});
    };
    EXPECT_EQ(IDOK, series.DoModal());
    active.reset();
    EXPECT_EQ(0, series.refusals);
    EXPECT_TRUE(series.IsNamingMode());

    std::string title, walk;
    ModalScript names([&](CDlgSaveMultiple& d) {
        title = TextOf(d.m_hWnd);
        ClickButton(d.m_hWnd, IDCANCEL);
    });
    ScriptedFileSave again(nullptr, CDlgFileSave::kStoredType, false, CDlgFileSave::kFlagsSeries, nullptr);
    again.script = [&](ScriptedFileSave& d) {
        auto presses = std::make_shared<int>(0);
        auto since = std::make_shared<std::optional<clx::test::FairClock>>();
        active.emplace(d.System().m_hWnd, WhenActive::Repeat{[&, presses, since] {
                           if (names.runs > 0 || (*since && (*since)->Seconds() > 20) || *presses == 40) {
                               d.Cancel();
                               return false;
                           }
                           if (*since)
                               return true;
                           if (::GetFocus() == ::GetDlgItem(d.Section(), CDlgFileSave::kFileNamesId)) {
                               GuiTest::SendKeyStroke(VK_RETURN);
                               since->emplace();
                               return true;
                           }
                           walk += clx::test::DescribeFocus() + "; ";
                           ++*presses;
                           GuiTest::SendKeyStroke(VK_TAB);
                           return true;
                       }});
    };
    EXPECT_EQ(IDCANCEL, again.DoModal());
    active.reset();
    EXPECT_EQ(1, names.runs) << walk;
    EXPECT_EQ("Generate Multiple File Names", title);
}

// Tab, real key presses, walks the whole dialog: from where the focus starts
// through the section's controls and those of the system dialog, and back.
TEST_F(SaveDialogsTest, TabPassesThroughTheSectionAndComesBackToTheStart)
{
    const std::string proposed = Absolute(folder_ / "DSC_0001.jpg");
    const struct {
        const char* what;
        const char* path;
        DWORD flags;
        std::vector<int> section;  // of the section's controls, those Tab must reach
    } cases[] = {
        {"one file", proposed.c_str(), CDlgFileSave::kFlagsOneFile, {1138, 1020, 1007, 1008, 1047}},
        {"naming mode", nullptr, CDlgFileSave::kFlagsSeries, {1138, 1020, 1007, 1008, 1047, 1029}},
    };
    // Of the system dialog's own: the type list and Save.
    const std::vector<int> system = {1136, IDOK};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<WhenActive> active;
        std::string walk;  // where each press went
        std::vector<int> reached, reachedOutside;
        bool back = false;
        // The JPEG type: every tab stop of the section enabled.
        ScriptedFileSave dialog(c.path, 2, false, c.flags, nullptr);
        dialog.script = [&](ScriptedFileSave& d) {
            auto start = std::make_shared<HWND>(nullptr);
            auto presses = std::make_shared<int>(0);
            active.emplace(d.System().m_hWnd, WhenActive::Repeat{[&, start, presses] {
                               HWND focus = ::GetFocus();
                               if (!*start) {
                                   *start = focus;
                               } else {
                                   walk += clx::test::DescribeFocus() + "; ";
                                   (focus && ::IsChild(d.Section(), focus) ? reached : reachedOutside)
                                       .push_back(::GetDlgCtrlID(focus));
                                   back = focus == *start;
                               }
                               if (back || *presses == 40) {
                                   d.Cancel();
                                   return false;
                               }
                               ++*presses;
                               GuiTest::SendKeyStroke(VK_TAB);
                               return true;
                           }});
        };
        EXPECT_EQ(IDCANCEL, dialog.DoModal());
        active.reset();
        EXPECT_TRUE(back) << walk;
        const auto has = [](const std::vector<int>& ids, int id) {
            return std::find(ids.begin(), ids.end(), id) != ids.end();
        };
        for (int id : c.section)
            EXPECT_TRUE(has(reached, id)) << id << " never reached: " << walk;
        for (int id : system)
            EXPECT_TRUE(has(reachedOutside, id)) << id << " never reached: " << walk;
    }
}

TEST_F(SaveDialogsTest, WithoutRawDataTheListHasNoRawTypeAndEachListedTypeSavesAsItself)
{
    const std::string proposed = Absolute(folder_ / "Image7");
    std::vector<std::string> listed;
    int shownFirst = 0;
    std::string nameFirst;
    SectionState jpegState{};
    struct Seen {
        uint32_t code;
        std::string extension;
        bool cmyk;
    };
    std::vector<Seen> seen;
    // Started on the raw type, which is not there: Exif JPEG instead.
    ScriptedFileSave dialog(proposed.c_str(), 0, false, CDlgFileSave::kFlagsOneFile, nullptr, false);
    dialog.script = [&](ScriptedFileSave& d) {
        HWND types = d.System().GetDlgItem(kTypeList).m_hWnd;
        for (LRESULT i = 0, n = ::SendMessageA(types, CB_GETCOUNT, 0, 0); i < n; ++i) {
            char text[256] = "";
            ::SendMessageA(types, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            listed.push_back(text);
        }
        shownFirst = static_cast<int>(::SendMessageA(types, CB_GETCURSEL, 0, 0)) + 1;
        nameFirst = fs::path(d.NameText()).filename().string();
        jpegState = ReadSection(d.Section());
        for (int index = 1; index <= 5; ++index) {
            d.ChooseType(index);
            seen.push_back({d.GetFormatCode(), d.GetExtension(), d.IsCmykTiff()});
        }
        d.ChooseType(4);
        d.Confirm();
    };
    ASSERT_EQ(IDOK, dialog.DoModal());
    EXPECT_EQ(std::vector<std::string>({"BMP Format", "JPEG Format (Exif compliant)", "JPEG Format (JFIF compliant)",
                                        "TIFF Format (RGB)", "TIFF Format (CMYK)"}),
              listed);
    EXPECT_EQ(2, shownFirst);
    EXPECT_EQ("Image7.jpg", nameFirst);
    EXPECT_TRUE((SectionState{true, false, true, true, true, false, true, false, true}) == jpegState);
    const struct {
        uint32_t code;
        const char* extension;
        bool cmyk;
    } expected[] = {{0x100, ".bmp", false}, {0x20, ".jpg", false}, {0x10, ".jpg", false},
                    {1, ".tif", false},     {1, ".tif", true}};
    ASSERT_EQ(std::size(expected), seen.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(expected[i].code, seen[i].code);
        EXPECT_EQ(expected[i].extension, seen[i].extension);
        EXPECT_EQ(expected[i].cmyk, seen[i].cmyk);
    }
    // The type stored is the TIFF RGB of all six, as a dialog with the raw type stores it.
    EXPECT_EQ(4, IntSetting(1191));
    EXPECT_EQ(1u, dialog.GetFormatCode());
    EXPECT_EQ("Image7.tif", fs::path(static_cast<const char*>(dialog.GetPathName())).filename().string());

    // The stored type comes back on the same entry; a stored raw type starts on Exif JPEG.
    for (const auto& start : {std::pair{5, 5}, std::pair{0, 2}}) {
        shell::SetIntSetting(1191, start.first);
        int shown = 0;
        ScriptedFileSave again(nullptr, CDlgFileSave::kStoredType, false, CDlgFileSave::kFlagsSeries, nullptr, false);
        again.script = [&](ScriptedFileSave& d) {
            shown = static_cast<int>(d.System().GetDlgItem(kTypeList).SendMessage(CB_GETCURSEL)) + 1;
            d.Cancel();
        };
        EXPECT_EQ(IDCANCEL, again.DoModal());
        EXPECT_EQ(start.second, shown) << start.first;
    }
}

TEST_F(SaveDialogsTest, OkStoresTheChoicesAndTheDialogReportsThem)
{
    const std::string proposed = Absolute(folder_ / "DSC_0002");
    std::string caption;
    ScriptedFileSave dialog(proposed.c_str(), 2, false, CDlgFileSave::kFlagsOneFile, nullptr);
    dialog.m_strCaption = "Harbour";
    dialog.script = [&](ScriptedFileSave& d) {
        EXPECT_EQ("Open in Retoucher", TextOf(::GetDlgItem(d.Section(), 1007)));
        caption = TextOf(::GetDlgItem(d.Section(), 1047));
        ::SetDlgItemTextA(d.Section(), 1047, "Harbour at dusk");
        ::SendDlgItemMessageA(d.Section(), 1138, CB_SETCURSEL, 4, 0);
        ::SendMessageA(::GetDlgItem(d.Section(), 1008), BM_CLICK, 0, 0);  // off
        d.Confirm();
    };
    ASSERT_EQ(IDOK, dialog.DoModal());
    EXPECT_EQ("Harbour", caption);
    EXPECT_EQ(0, CString(proposed.c_str()).CompareNoCase(
                     static_cast<const char*>(dialog.GetPathName().Left(dialog.GetPathName().GetLength() - 4))));
    EXPECT_EQ(0x20u, dialog.GetFormatCode());
    EXPECT_EQ(".jpg", dialog.GetExtension());
    EXPECT_EQ(5, dialog.GetCompression());
    EXPECT_FALSE(dialog.IsCmykTiff());
    EXPECT_FALSE(dialog.GetBitDepthOption());
    EXPECT_TRUE(dialog.m_bOpenInEditor);
    EXPECT_FALSE(dialog.m_bAddToCatalogue);
    EXPECT_EQ("Harbour at dusk", dialog.m_strCaption);
    EXPECT_EQ(0, CString(StringSetting(1185).c_str()).CompareNoCase((Absolute(folder_) + "\\").c_str()));
    EXPECT_EQ(2, IntSetting(1191));
    EXPECT_EQ(1, IntSetting(1197));
    EXPECT_EQ(4, IntSetting(1192));
    EXPECT_EQ(0, IntSetting(1196));
    EXPECT_EQ(0, IntSetting(1193));
    EXPECT_EQ(1, IntSetting(1190));
    // Nothing of the write test stays behind.
    EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(SaveDialogsTest, AFolderWithoutWriteAccessIsRefusedWith9741AndNothingStored)
{
    // The test's set-up links this name to a small folder of the host's
    // /proc, where nobody (root included) can make a file. The series mode,
    // where the system dialog makes no test file of its own first: the
    // section's write test is what refuses the folder.
    const fs::path locked = fs::path(TESS_SCRATCH_DIR) / "save_unwritable";
    ASSERT_TRUE(fs::is_directory(locked)) << "made by the test's set-up";
    const std::string unwritable = Absolute(locked) + "\\";
    shell::SetStringSetting(1185, unwritable.c_str());
    ScriptedFileSave dialog(nullptr, 4, false, CDlgFileSave::kFlagsSeries, nullptr);
    dialog.script = [](ScriptedFileSave& d) { d.Confirm(); };
    MessageBoxScript boxes{{"New files cannot be created in the selected folder.", IDOK}};
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    EXPECT_EQ(1, dialog.refusals);
    EXPECT_EQ(4, IntSetting(1191));
    EXPECT_EQ(unwritable, StringSetting(1185));
}

// A camera original is refused at once, saying why, where the program will
// not replace it: the image's own file under any name that leads to it, and
// any file the camera-file test accepts. Where it may be replaced (the
// original's own raw data saved as raw again, or any other file), the replace
// question comes and its answer is the one that counts.
TEST_F(SaveDialogsTest, ACameraOriginalIsRefusedWithoutAskingAndAReplaceAnsweredYesIsKept)
{
    const std::string jpeg = Absolute(folder_ / "DSC_0005.jpg");
    const std::string raw = Absolute(folder_ / "DSC_0006.xqv");
    const std::string other = Absolute(folder_ / "Developed.tif");
    const std::string camera = Absolute(folder_ / "DSC_0007.jpg");
    for (const std::string& path : {jpeg, raw, other})
        std::ofstream(path) << "camera";
    std::ofstream(camera) << "Korva";
    // A second name of the JPEG and of the raw: one file each.
    const std::string jpegLink = Absolute(folder_ / "Holiday.jpg");
    const std::string rawLink = Absolute(folder_ / "Holiday.xqv");
    fs::create_hard_link(jpeg, jpegLink);
    fs::create_hard_link(raw, rawLink);
    const struct {
        const char* what;
        std::string original;
        bool rawAllowed;
        int type;  // the list's entry chosen, 1-based (raw first)
        std::string typed;
        MessageBoxScript::Box box;  // the one message the confirmation brings
        bool saved;
    } cases[] = {
        {"a camera JPEG under its own name", jpeg, false, 3, jpeg,
         {jpeg + " is a camera original, which is not replaced.", IDOK}, false},
        {"a raw original developed under its own name", raw, true, 5, raw,
         {raw + " is a camera original, which is not replaced.", IDOK}, false},
        {"a raw original saved as raw again: Yes", raw, true, 1, raw, {raw + " already exists.", IDYES}, true},
        {"another file: No keeps it", raw, true, 5, other, {other + " already exists.", IDNO}, false},
        {"another file: Yes", jpeg, false, 5, other, {other + " already exists.", IDYES}, true},
        {"the JPEG under its second name", jpeg, false, 3, jpegLink,
         {jpegLink + " is a camera original, which is not replaced.", IDOK}, false},
        {"the raw as raw under its second name: Yes", raw, true, 1, rawLink, {rawLink + " already exists.", IDYES},
         true},
        {"another camera original, told by its contents", jpeg, false, 3, camera,
         {camera + " is a camera original, which is not replaced.", IDOK}, false},
        {"another camera original as raw", raw, true, 1, camera,
         {camera + " is a camera original, which is not replaced.", IDOK}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedFileSave dialog(c.original.c_str(), 0, true, CDlgFileSave::kFlagsOneFile, nullptr);
        dialog.SetCameraOriginal(c.original, c.rawAllowed);
        dialog.SetCameraFileTest([](const char* path) {
            std::ifstream in(path);
            std::string text;
            return std::getline(in, text) && text == "Korva";
        });
        dialog.script = [&](ScriptedFileSave& d) {
            d.ChooseType(c.type);
            d.Confirm(c.typed.c_str());
        };
        INT_PTR answer = 0;
        {
            MessageBoxScript boxes{c.box};
            answer = dialog.DoModal();
        }
        EXPECT_EQ(c.saved ? IDOK : IDCANCEL, answer);
        EXPECT_EQ(c.saved ? 0 : 1, dialog.refusals);
        if (c.saved) {
            EXPECT_EQ(0, dialog.GetPathName().CompareNoCase(c.typed.c_str()));
        }
    }
    // Nothing was written over.
    for (const std::string& path : {jpeg, raw, other})
        EXPECT_EQ(6u, fs::file_size(path)) << path;
    EXPECT_EQ(5u, fs::file_size(camera));
}

TEST_F(SaveDialogsTest, NamingModeHidesTheFileNameAndShowsTheNextName)
{
    std::string sample;
    bool nameHidden = false, buttonShown = false;
    ScriptedFileSave dialog(nullptr, CDlgFileSave::kStoredType, false, CDlgFileSave::kFlagsSeries, nullptr);
    dialog.script = [&](ScriptedFileSave& d) {
        // Not shown yet when the system dialog is ready: the controls' own visibility.
        const auto shown = [](HWND control) { return (::GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE) != 0; };
        nameHidden = !shown(d.System().GetDlgItem(d.FileNameControlId()).m_hWnd);
        buttonShown = shown(::GetDlgItem(d.Section(), 1029));
        sample = TextOf(::GetDlgItem(d.Section(), 1030));
        d.ChooseType(2);
        EXPECT_EQ("Next: Img0012.bmp", TextOf(::GetDlgItem(d.Section(), 1030)));
        d.Cancel();
    };
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    EXPECT_TRUE(dialog.IsNamingMode());
    EXPECT_TRUE(nameHidden);
    EXPECT_TRUE(buttonShown);
    EXPECT_EQ("Next: Img0012.tif", sample);
}

TEST_F(SaveDialogsTest, TheSeriesDialogKeepsNumberAndLengthTogetherAndStoresOnOk)
{
    shell::SetIntSetting(1188, 5);
    shell::SetIntSetting(1189, 12345);
    CDlgSaveMultiple dialog(nullptr);
    dialog.SetExtension(".jpg");
    dialog.SetSettingIds(1186, 1187, 1188, 1189);
    std::vector<std::string> samples;
    std::string afterShrink, lengthText;
    int afterTyping = 0;
    {
        ModalScript script([&](CDlgSaveMultiple& d) {
            EXPECT_EQ("Generate Multiple File Names", TextOf(d.m_hWnd));
            samples.push_back(d.GetSampleText());
            // The slider from 5 to 2: the number keeps its two rightmost digits.
            d.LengthSlider().SetPos(2);
            ::SendMessageA(d.m_hWnd, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0),
                           reinterpret_cast<LPARAM>(d.LengthSlider().m_hWnd));
            afterShrink = TextOf(::GetDlgItem(d.m_hWnd, CDlgSaveMultiple::kNumberId));
            lengthText = TextOf(::GetDlgItem(d.m_hWnd, CDlgSaveMultiple::kLengthTextId));
            // Seven digits typed while the length is 2: the slider follows to 7.
            ::SetDlgItemTextA(d.m_hWnd, CDlgSaveMultiple::kNumberId, "1234567");
            afterTyping = d.LengthSlider().GetPos();
            ::SetDlgItemTextA(d.m_hWnd, CDlgSaveMultiple::kSuffixId, "_x");
            samples.push_back(d.GetSampleText());
            ClickButton(d.m_hWnd, IDOK);
        });
        EXPECT_EQ(IDOK, dialog.DoModal());
    }
    ASSERT_EQ(2u, samples.size());
    EXPECT_EQ("Sample: Img12345.jpg", samples[0]);
    EXPECT_EQ("45", afterShrink);
    EXPECT_EQ("2", lengthText);
    EXPECT_EQ(7, afterTyping);
    EXPECT_EQ("Sample: Img1234567_x.jpg", samples[1]);
    EXPECT_EQ(7, IntSetting(1188));
    EXPECT_EQ(1234567, IntSetting(1189));
    EXPECT_EQ("_x", StringSetting(1187));

    // Cancel stores nothing.
    {
        ModalScript script([&](CDlgSaveMultiple& d) {
            ::SetDlgItemTextA(d.m_hWnd, CDlgSaveMultiple::kPrefixId, "Other");
            ClickButton(d.m_hWnd, IDCANCEL);
        });
        EXPECT_EQ(IDCANCEL, dialog.DoModal());
    }
    EXPECT_EQ("Img", StringSetting(1186));
}

TEST_F(SaveDialogsTest, TheYesNoDialogOffersItsButtonsByModeAndAnswersByNumber)
{
    const struct {
        WORD mode;
        std::vector<int> buttons;
        int press;  // 0: Escape
        INT_PTR answer;
    } cases[] = {
        {1, {1000, 1002, IDCANCEL}, 0, 4},
        {1, {1000, 1002, IDCANCEL}, 1000, 0},
        {0, {1000, 1001, 1002, 1003, IDCANCEL}, 1001, 1},
        {0, {1000, 1001, 1002, 1003, IDCANCEL}, 1003, 3},
        {0, {1000, 1001, 1002, 1003, IDCANCEL}, 0, 4},
        {1, {1000, 1002, IDCANCEL}, 1002, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " press " << c.press);
        CDlgYesNo dialog(nullptr);
        dialog.SetText("Thumbnail 7 has not been saved.  Remove the thumbnail anyway?");
        dialog.SetMode(c.mode);
        ModalScript script([&](CDlgYesNo& d) {
            std::vector<int> ids;
            for (HWND child = ::GetWindow(d.m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
                if (TextOf(child).find("Thumbnail") == std::string::npos)
                    ids.push_back(::GetDlgCtrlID(child));
            EXPECT_EQ(c.buttons, ids);
            EXPECT_NE(0, ::GetWindowLongA(::GetDlgItem(d.m_hWnd, 1002), GWL_STYLE) & BS_DEFPUSHBUTTON);
            if (c.press == 0)
                PressKey(d.m_hWnd, VK_ESCAPE);
            else
                ClickButton(d.m_hWnd, c.press);
        });
        EXPECT_EQ(c.answer, dialog.DoModal());
    }
}

}  // namespace
