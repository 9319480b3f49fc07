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
#include "port/tests/short_reads.h"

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

// A profile there that could not be read whole may be the user's own, even
// under a default's name: the installation keeps it byte for byte, names it,
// and installs the rest around it.
TEST_F(InstallTest, AProfileNotReadWholeIsKeptAsItIsAndSaid)
{
    const std::string profiles = shell::GetProfileFolder();
    const std::string path = profiles + "QZMonitor.icm";
    std::vector<uint8_t> users(8612);
    for (size_t i = 0; i < users.size(); ++i)
        users[i] = static_cast<uint8_t>(i * 7 + i / 251);
    // The tests after this one start from the default profile again.
    struct Removed {
        const std::string& path;
        ~Removed() { DeleteFileA(path.c_str()); }
    } removed{path};
    const auto put = [&] {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(users.data()), static_cast<std::streamsize>(users.size()));
    };
    // Reads that give nothing (a failed read) or end early.
    for (const uint64_t readEnd : {uint64_t{0}, uint64_t{100}, uint64_t{4000}}) {
        SCOPED_TRACE("reads end at " + std::to_string(readEnd) + " of " + std::to_string(users.size()));
        put();
        std::vector<std::string> unread;
        bool written = false;
        {
            const port_test::ShortReads reads("QZMonitor.icm", readEnd);
            written = shell::WriteDefaultProfiles(profiles, &unread);
        }
        EXPECT_TRUE(written);
        EXPECT_EQ(std::vector<std::string>{"QZMonitor.icm"}, unread);
        EXPECT_TRUE(ReadBytes(path) == users) << "the file is as it was";
    }

    // The installation step itself, while another program holds the profile
    // open to itself alone.
    put();
    fs::remove(profiles + "QZCMYK.icm");
    const fs::path folder = scratch / "Tessaline";
    fs::create_directories(folder);
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    std::string said;
    const DWORD code = RunInstaller(folder, &said);
    CloseHandle(held);
    EXPECT_EQ(1u, code) << said;
    EXPECT_NE(std::string::npos, said.find("install_profiles: could not read " + path + " whole; it was kept as it is"))
        << said;
    EXPECT_EQ(std::string::npos, said.find("could not write")) << said;
    EXPECT_TRUE(ReadBytes(path) == users) << "the file is as it was";
    EXPECT_TRUE(ReadBytes(profiles + "QZCMYK.icm") == shell::DefaultProfileContent("QZCMYK.icm"));
    EXPECT_TRUE(fs::exists(folder / "Neutral.set"));
    EXPECT_TRUE(fs::exists(folder / "CamCurve.bin"));
}

// The neutral settings file and the camera curves sample beside the program
// are made only where there is none: one there that could not be read whole
// (held open by another program to itself alone) may be the user's own, so
// it stays byte for byte, is named, and the rest is installed.
TEST_F(InstallTest, ASettingsFileOrSampleNotReadWholeIsKeptAsItIsAndSaid)
{
    const fs::path folder = scratch / "Tessaline";
    fs::create_directories(folder);
    const std::string mine = "my own, not the default";
    for (const char* name : {"Neutral.set", "CamCurve.bin"}) {
        SCOPED_TRACE(name);
        for (const char* other : {"Neutral.set", "CamCurve.bin"})
            fs::remove(folder / other);
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << mine;
        HANDLE held = CreateFileA(Absolute(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);
        std::string said;
        const DWORD code = RunInstaller(folder, &said);
        CloseHandle(held);
        EXPECT_EQ(1u, code) << said;
        EXPECT_NE(std::string::npos,
                  said.find("install_profiles: could not read " + Absolute(folder) + "\\" + name +
                            " whole; it was kept as it is"))
            << said;
        EXPECT_EQ(std::string::npos, said.find("could not write")) << said;
        const std::vector<uint8_t> kept = ReadBytes(path);
        EXPECT_EQ(mine, std::string(kept.begin(), kept.end()));
        for (const char* other : {"Neutral.set", "CamCurve.bin"})
            EXPECT_TRUE(fs::exists(folder / other)) << other;
    }
}

}  // namespace
