// The installation step as scripts/run runs it: install_profiles.exe puts the
// default profiles, as the program itself makes them, into the maker's
// folder, the neutral settings file and the camera curves sample beside
// itself (the program folder of an installed copy), and leaves ones that are
// there alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <windows.h>

#include "Vorlat/VorlatManager.h"
#include "app/core/engine/develop_engine.h"
#include "app/core/engine/image_open.h"
#include "app/core/load/image_load.h"
#include "app/core/load/load_context.h"
#include "app/core/procset/palette_settings_file.h"
#include "app/core/record/image_record.h"
#include "app/shell/preferences/preference_lists.h"
#include "app/shell/program/install/default_profiles.h"
#include "app/shell/program/install/profile_contents.h"
#include "app/shell/program/startup_win.h"
#include "app/shell/program/tests/installer_run.h"
#include "app/shell/program/tests/program_fixture.h"
#include "clx/resources.h"

namespace fs = std::filesystem;
using namespace program_test;

namespace {

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class InstallTest : public ProgramTest {
protected:
    InstallTest() : ProgramTest("install_") {}
};

TEST_F(InstallTest, InstallationPutsTheNeutralSettingsAndTheCameraCurvesSampleBesideTheProgramAndKeepsTheirOwn)
{
    const fs::path folder = scratch / "Tessaline";
    fs::create_directories(folder);
    // A new installation: the fixture's profiles are the test program's.
    fs::remove_all(shell::GetProfileFolder());
    ASSERT_EQ(0u, RunInstaller(folder));
    const fs::path file = folder / "Neutral.set";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(ReadBytes(file), NeutralImageAdjustmentBlob());
    // The profiles are the ones the program makes: the raw camera profiles
    // undo the tone its develop composes from its stored tone tables.
    for (const std::string& name : shell::DefaultProfileNames())
        EXPECT_TRUE(ReadBytes(shell::GetProfileFolder() + name) == shell::DefaultProfileContent(name)) << name;
    // Every working space the colour management page offers is there.
    for (uint32_t id = shell::kWorkingSpaceFirst; id <= shell::kWorkingSpaceLast; ++id) {
        const std::string entry = static_cast<const char*>(clx::LoadStr(id));
        const size_t newline = entry.find('\n');
        if (newline != std::string::npos)
            EXPECT_TRUE(fs::exists(shell::GetProfileFolder() + entry.substr(newline + 1))) << entry;
    }

    // The camera curves sample: a developed picture in the sample's raw
    // format that the program's loader reads, within the dialog's preview.
    const fs::path sample = folder / "CamCurve.bin";
    ASSERT_TRUE(fs::exists(sample));
    {
        IVorlatManager* manager = nullptr;
        _VorlatFile page{};
        std::strncpy(page.path, Absolute(scratch / "install_page.tmp").c_str(), sizeof page.path - 1);
        ASSERT_EQ(nullptr, IVorlatManager::CreateManager(&manager, page, 1 << 24, 65536, 0));
        IVorlatManager* engineManager = GetImageManager();
        SetImageManager(manager);
        SetLoadImageManager(manager);
        {
            CImageRecord record;
            EXPECT_EQ(0, LoadImageFile(&record, Absolute(sample).c_str(), false, 0));
            int32_t width = 0, height = 0, colorSpace = 0;
            ASSERT_NE(nullptr, record.imageData);
            EXPECT_TRUE(GetDevelopedImageSize(record.imageData, &width, &height));
            EXPECT_EQ(201, std::max(width, height));
            EXPECT_GT(std::min(width, height), 100);
            EXPECT_EQ(nullptr, record.imageData->GetColorSpace(&colorSpace));
            EXPECT_EQ(33, colorSpace);
            EXPECT_EQ(32, GetImageFileKind(record.tags));
        }
        SetLoadImageManager(nullptr);
        SetImageManager(engineManager);
        manager->Destroy();
    }

    // The user's own settings and sample under the default names stay.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "mine";
    std::ofstream(sample, std::ios::binary | std::ios::trunc) << "my sample";
    ASSERT_EQ(0u, RunInstaller(folder));
    const std::vector<uint8_t> kept = ReadBytes(file);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "mine");
    const std::vector<uint8_t> keptSample = ReadBytes(sample);
    EXPECT_EQ(std::string(keptSample.begin(), keptSample.end()), "my sample");
}

}  // namespace
