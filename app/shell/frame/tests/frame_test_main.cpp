// main() of the frame tests: the host application, the main window class
// that the frame is made with, and the registry section of the tests.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include "app/core/engine/image_open.h"
#include "app/core/record/image_record.h"
#include "app/shell/settings/registry_store.h"
#include "app/shell/settings/settings.h"
#include "app/shell/frame/frame_ids.h"
#include "app/shell/frame/tests/frame_test_support.h"

namespace frametest {

namespace {
// `main` sets this before any test runs, and `Host()` dereferences it without a check.
HostApp* g_host = nullptr;
}

HostApp& Host()
{
    return *g_host;
}

// Called from `FrameTest::SetUp`, so each test starts with no camera, no progress thread and every
// counter at zero.
void HostApp::Reset()
{
    camera = false;
    source = nullptr;
    cameraOpens = 0;
    cameraName.clear();
    idleBudget = 0;
    idleRuns = 0;
    timerId = 0;
    timerInterval = 0;
    gridLinesCalls = 0;
    gridLines = false;
    progress = nullptr;
    progressThread = nullptr;
    synchronousPainting = false;
    paintingMarks.clear();
    handOvers.clear();
}

// Returns the earlier value and logs every call in `paintingMarks`, even calls that leave the
// value unchanged.
bool HostApp::SetSynchronousPainting(bool on)
{
    const bool previous = synchronousPainting;
    synchronousPainting = on;
    paintingMarks.push_back(on);
    return previous;
}

// Hands the thread to the caller and clears both pointers, so a second call returns null.
CWinThread* HostApp::TakeProgressThread()
{
    CWinThread* thread = progressThread;
    progressThread = nullptr;
    progress = nullptr;
    return thread;
}

// An open request is counted only while no camera is present. For example, `open` true with
// `camera` false raises `cameraOpens` and still returns false.
bool HostApp::HasKavoSource(bool open)
{
    if (open && !camera)
        ++cameraOpens;
    return camera;
}

COrlaKavoSource* HostApp::GetKavoSource(bool open)
{
    HasKavoSource(open);
    return camera ? source : nullptr;
}

// Returns false when there is no camera, and also when a camera has no name.
bool HostApp::GetCameraName(CQzString& name)
{
    if (!camera || cameraName.empty())
        return false;
    name = CQzString(cameraName.c_str());
    return true;
}

// Returns true while the run count is below the budget. With `idleBudget` 3, runs 1 and 2 return
// true and run 3 returns false; with a budget of 0 the first run already returns false.
bool HostApp::DoIdleWork(long, bool)
{
    ++idleRuns;
    return idleRuns < idleBudget;
}

void HostApp::SetDefaultGridLines(bool on)
{
    ++gridLinesCalls;
    gridLines = on;
}

// Gives the record a new tag control holding the file-kind tag as a single long. If creation
// fails, `ASSERT_EQ` returns before the record is touched.
void SetFileKind(CImageRecord& record, int32_t kind)
{
    IVorlatTagControl* tags = nullptr;
    IVorlatError* err = IVorlatTagControl::CreateTagControl(&tags);
    ASSERT_EQ(nullptr, err);
    // Any earlier control is destroyed, because the record is about to point at the new one.
    if (record.tags)
        record.tags->Destroy();
    record.tags = tags;
    EXPECT_EQ(nullptr, tags->AddTag(kTagFileKind));
    EXPECT_EQ(nullptr, tags->SetTagValue(kTagFileKind, kTagTypeLongs, sizeof kind, &kind, 0));
}

void FrameTest::SetUp()
{
    GuiTest::SetUp();
    // The tests' registry key is deleted here and again in `TearDown`, so every test starts
    // without stored settings.
    if (HasFatalFailure()) return;  // no window can be made (GuiTest::SetUp)
    ::SHDeleteKeyA(HKEY_CURRENT_USER, kTestsKey);
    Host().Reset();
}

void FrameTest::TearDown()
{
    DestroyFrame();
    ::SHDeleteKeyA(HKEY_CURRENT_USER, kTestsKey);
    GuiTest::TearDown();
}

void FrameTest::MakeFrame()
{
    frame = new CMainFrame;
    ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    // The frame is installed as the application's main window before it is shown.
    AfxGetApp()->m_pMainWnd = frame;
    frame->ShowWindow(SW_SHOWNORMAL);
    frame->UpdateWindow();
    PumpUntilIdle();
}

void FrameTest::DestroyFrame()
{
    // A frame is destroyed only if it is still the live main frame with a window. A test that
    // closed it with `WM_CLOSE` has already cleared `frame`, and `CMainFrame::Get()` is then null.
    if (frame && CMainFrame::Get() == frame && frame->m_hWnd)
        frame->DestroyWindow();
    frame = nullptr;
    PumpUntilIdle();
    TakeQuit();
    AfxGetApp()->m_pMainWnd = nullptr;
}

void FrameTest::SetInt(uint32_t id, int32_t value)
{
    ASSERT_TRUE(shell::SetIntSetting(id, value)) << id;
}

int32_t FrameTest::GetInt(uint32_t id)
{
    // On a failed read the call records a failed expectation and returns -1.
    int32_t value = -1;
    EXPECT_TRUE(shell::GetIntSetting(id, &value)) << id;
    return value;
}

bool FrameTest::ReadPosition(const char* name, int32_t (&fields)[5])
{
    HKEY key = nullptr;
    // The version segment matches the "2.0" passed to the registry store in `main`.
    const std::string path = std::string(kTestsKey) + "\\2.0\\WindowPositions";
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD size = sizeof fields;
    const LONG result = ::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(fields), &size);
    ::RegCloseKey(key);
    // Succeeds only for a `REG_BINARY` value of exactly five 32-bit fields (20 bytes).
    return result == ERROR_SUCCESS && type == REG_BINARY && size == sizeof fields;
}

}  // namespace frametest

int main(int argc, char** argv)
{
    frametest::HostApp app;
    frametest::g_host = &app;
    shell::GetRegistryStore().SetNames("Korva", "TessalineFrameTests", "2.0");
    // The main window class, registered as the application registers it.
    WNDCLASSA cls{};
    // `CS_DBLCLKS` lets windows of this class receive double-click messages.
    cls.style = CS_DBLCLKS;
    cls.lpfnWndProc = ::DefWindowProcA;
    cls.hInstance = ::GetModuleHandleA(nullptr);
    cls.hCursor = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    cls.lpszClassName = "Tessaline1";
    // If registration fails, the program exits with 2 before any test runs.
    if (!::RegisterClassA(&cls))
        return 2;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
