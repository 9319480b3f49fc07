/*
 * Checks how profile files are judged: CheckProfileFile reads a file and reports a fault and a
 * version, ProfileFaultMessage turns that result into a message id, and ProfileFaultText fills the
 * message's template. FindUnusableEngineProfile goes through the profiles set by
 * SetColorProfilePaths, choosing them by a bit mask. Test profiles are built in memory and written
 * to a scratch folder. Each test clears the global profile paths or string table it set, so later
 * tests start clean.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "QRV/tests/icc_builder.h"
#include "app/core/engine/develop_engine.h"
#include "app/core/engine/profile_check.h"
#include "app/core/text/string_resource.h"
#include "filters/VorlatFilterQRVEngine.h"
#include "port/tests/short_reads.h"

namespace {

namespace fs = std::filesystem;

// Writes the word at offset 16, the ICC header's colour space field, so a valid table profile can
// claim another space.
std::vector<uint8_t> WithSpace(std::vector<uint8_t> profile, uint32_t space)
{
    qrvtest::PutU32(profile, 16, space);
    return profile;
}

fs::path Scratch()
{
    // The folder sits under the build's scratch directory and is created on each call if it is
    // missing.
    const fs::path folder = fs::absolute(fs::path(TESS_SCRATCH_DIR) / "profile_check");
    fs::create_directories(folder);
    return folder;
}

std::string WriteProfile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    // An existing file of the same name is overwritten; the case loop reuses "case.icm".
    const fs::path path = Scratch() / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

TEST(ProfileCheck, TellsWhyTheEngineCannotUseAProfile)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> profile;
        // kNone means usable; the version is read from the header, and 0 means the header was not
        // readable.
        ProfileFault fault;
        int32_t version;
        uint32_t message;
    } cases[] = {
        {"version 2 matrix profile", qrvtest::NarrowRgbProfile().Build(), ProfileFault::kNone, 2, 0},
        {"version 2 CMYK tables", qrvtest::LutProfile("CMYK", "Lab ", 4, 3, "A2B0", "B2A0").Build(),
         ProfileFault::kNone, 2, 0},
        {"lightness-chroma-hue", qrvtest::LabIdentityProfile("Lch ").Build(), ProfileFault::kNone, 2, 0},
        {"version 4 with parametric curves", qrvtest::ParametricRgbProfile(0x04300000).Build(), ProfileFault::kNone, 4,
         0},
        {"version 4 with tables the engine does not read", qrvtest::Version4TableProfile().Build(),
         ProfileFault::kVersion, 4, kMessageProfileVersion},
        {"version 4 whose tags a version 2 reader takes", qrvtest::NarrowRgbProfile().Version(0x04200000).Build(),
         ProfileFault::kNone, 4, 0},
        {"version 2 with parametric curves", qrvtest::ParametricRgbProfile(0x02100000).Build(), ProfileFault::kNone, 2,
         0},
        {"CMYK tables under colour space 0",
         WithSpace(qrvtest::LutProfile("CMYK", "Lab ", 4, 3, "A2B0", "B2A0").Build(), 0), ProfileFault::kUnusable, 2,
         kMessageProfileUnusable},
        {"text", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'r', 'o', 'f', 'i', 'l', 'e'}, ProfileFault::kUnusable, 0,
         kMessageProfileUnusable},
        {"empty", {}, ProfileFault::kUnusable, 0, kMessageProfileUnusable},
    };
    for (const Case& c : cases) {
        // Each case rewrites the same file before it is checked.
        const ProfileCheck check = CheckProfileFile(WriteProfile("case.icm", c.profile).c_str());
        EXPECT_EQ(check.fault, c.fault) << c.what;
        EXPECT_EQ(check.version, c.version) << c.what;
        EXPECT_EQ(ProfileFaultMessage(check), c.message) << c.what;
    }
    // A missing file is judged unreadable; its version is not checked.
    const ProfileCheck missing = CheckProfileFile((Scratch() / "missing.icm").string().c_str());
    EXPECT_EQ(missing.fault, ProfileFault::kUnreadable);
    EXPECT_EQ(ProfileFaultMessage(missing), kMessageProfileUnreadable);
}

TEST(ProfileCheck, FindsTheFirstUnusableEngineProfileOfTheMask)
{
    const std::string good = WriteProfile("good.icm", qrvtest::NarrowRgbProfile().Build());
    const std::string lch = WriteProfile("lch.icm", qrvtest::LabIdentityProfile("Lch ").Build());
    const std::string version4 = WriteProfile("v4.icm", qrvtest::Version4TableProfile().Build());
    // Roles 0 to 3 get good, version 4, Lch and version 4 again.
    ASSERT_EQ(1, SetColorProfilePaths(good.c_str(), version4.c_str(), lch.c_str(), version4.c_str()));
    ProfileCheck check;
    // Mask bit n chooses role n: 0x1 | 0x4 picks only the usable roles 0 and 2, so -1 means none
    // failed.
    EXPECT_EQ(-1, FindUnusableEngineProfile(0x1 | 0x4, &check));
    EXPECT_EQ(check.fault, ProfileFault::kNone);
    // With all four roles chosen, the first failing one, role 1, is returned.
    EXPECT_EQ(1, FindUnusableEngineProfile(0xF, &check));
    EXPECT_EQ(check.fault, ProfileFault::kVersion);
    // Only role 3 is chosen, so its own version fault is what is found.
    EXPECT_EQ(3, FindUnusableEngineProfile(0x8, &check));
    SetColorProfilePaths("", "", "", "");
}

// A profile path naming a file larger than any profile (a hole: it costs no
// disk), and in the 32-bit program one larger than the process can hold, is
// not read into memory: the profile could not be read, and that is said.
TEST(ProfileCheck, AProfileLargerThanAnyIsNotReadAndSaidSo)
{
    const std::string good = WriteProfile("good.icm", qrvtest::NarrowRgbProfile().Build());
    // One byte over the limit; a 32-bit build also tries 3 GiB, which is more than the process can
    // hold.
    std::vector<uint64_t> sizes = {kProfileFileMaxBytes + 1};
    if (sizeof(size_t) == 4)
        sizes.push_back(uint64_t{3} << 30);
    const std::string large = (Scratch() / "large.icm").string();
    for (const uint64_t size : sizes) {
        // Creates a file of this size without writing data, as the comment above describes.
        ASSERT_TRUE(port_test::WriteHollowFile(large, size)) << size;
        const ProfileCheck check = CheckProfileFile(large.c_str());
        EXPECT_EQ(check.fault, ProfileFault::kUnreadable) << size;
        EXPECT_EQ(ProfileFaultMessage(check), kMessageProfileUnreadable) << size;
        // As the working, CMYK and monitor profile.
        for (const int32_t role : {0, 1, 3}) {
            const char* paths[4] = {good.c_str(), good.c_str(), good.c_str(), good.c_str()};
            // Only one role holds the large file each time, so the index returned must be that
            // role.
            paths[role] = large.c_str();
            ASSERT_EQ(1, SetColorProfilePaths(paths[0], paths[1], paths[2], paths[3]));
            ProfileCheck found;
            EXPECT_EQ(role, FindUnusableEngineProfile(0xF, &found)) << size;
            EXPECT_EQ(found.fault, ProfileFault::kUnreadable) << size;
        }
    }
    SetColorProfilePaths("", "", "", "");
    fs::remove(large);
}

#if !defined(_WIN32)
// The program's own table is checked in the program's tests.
TEST(ProfileCheck, MessageNamesTheProfileAndItsVersion)
{
    // The message id maps to a template where %1 is the path and %2 the version.
    const std::map<uint32_t, std::string> table = {{kMessageProfileVersion, "%1 is a version %2 profile."}};
    qz::SetStringTable(&table);
    ProfileCheck check;
    check.fault = ProfileFault::kVersion;
    check.version = 4;
    EXPECT_EQ(ProfileFaultText("C:\\Profiles\\v4.icc", check), "C:\\Profiles\\v4.icc is a version 4 profile.");
    // A default ProfileCheck has no fault, so no text is produced.
    EXPECT_EQ(ProfileFaultText("C:\\Profiles\\v4.icc", ProfileCheck{}), "");
    // Clears the table so later tests do not see it.
    qz::SetStringTable(nullptr);
}
#endif

}  // namespace
