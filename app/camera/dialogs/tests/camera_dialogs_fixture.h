// The camera dialogs' tests: a simulated camera made the dialogs' current
// source, and the helpers that read the dialogs' controls.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/camera/app/orla_kavo.h"
#include "app/camera/dialogs/camera_source.h"
#include "app/palettes/base/palette_host.h"
#include "app/camera/tests/tree_fixture.h"
#include "app/shell/dialogs/ui_font.h"
#include "app/shell/settings/settings.h"
#include "testing/gui_test.h"

namespace camdlg_test {

// What the dialogs get as the current camera source.
inline COrlaKavoSource*& CurrentSource()
{
    static COrlaKavoSource* source = nullptr;
    return source;
}

inline std::string TextOf(HWND window)
{
    char text[512] = {};
    ::GetWindowTextA(window, text, sizeof text);
    return text;
}

inline std::string ItemText(CWnd& dialog, int id)
{
    return TextOf(::GetDlgItem(dialog.m_hWnd, id));
}

inline void KeepPicture(CWnd& dialog, const char* name)
{
    const std::filesystem::path folder = std::filesystem::path(TESS_SCRATCH_DIR) / "camera_dialogs";
    std::filesystem::create_directories(folder);
    clx::test::CaptureWindow(dialog.m_hWnd, true).SaveBmp((folder / (std::string(name) + ".bmp")).string());
}

// The palettes' host as the dialogs see it here: only the camera source.
class CCameraSourceHost : public CQuietPaletteHost {
public:
    COrlaKavoSource* GetCameraSource(bool) override { return CurrentSource(); }
};

class CameraDialogsTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (HasFatalFailure())
            return;
        shell::SetUiFont(nullptr);
        SetPaletteHost(&sourceHost);
        shell::SetIntSetting(1072, 1);
    }
    void TearDown() override
    {
        CurrentSource() = nullptr;
        tree.reset();
        SetPaletteHost(nullptr);
        GuiTest::TearDown();
    }
    // A simulated camera with the scenario, made the current source.
    COrlaKavoSource& Camera(const std::string& scenario = "")
    {
        CurrentSource() = nullptr;
        tree.reset();
        tree = std::make_unique<camera_test::SimTree<COrlaKavoModule>>(scenario);
        CurrentSource() = dynamic_cast<COrlaKavoSource*>(tree->OpenSource());
        EXPECT_NE(nullptr, CurrentSource());
        return *CurrentSource();
    }
    size_t Calls(std::initializer_list<const char*> pieces)
    {
        if (!tree) {  // a dialog whose window could not be made never attached it
            ADD_FAILURE() << "no camera was attached";
            return 0;
        }
        return camera_test::TraceCount(tree->sim, pieces);
    }
    const kavosim::CSimModule& sim() const { return tree->sim; }
    void SetIndex(uint32_t cap, uint32_t index)
    {
        COrlaKavoSource* source = CurrentSource();
        ASSERT_EQ(0, source->CallModule(source, kKavoSet, cap, kKavoDataUintValue,
                                        reinterpret_cast<void*>(static_cast<uintptr_t>(index)), nullptr, nullptr));
    }

    std::unique_ptr<camera_test::SimTree<COrlaKavoModule>> tree;
    CCameraSourceHost sourceHost;
};

}  // namespace camdlg_test
