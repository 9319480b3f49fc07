/*
 * Tests CheckProfileFile end to end through real files written to a scratch folder. The first test
 * writes each built profile or byte run to one file and compares the returned message id with the
 * one the role and bytes call for: 0 for a fitting profile, the header refusals, and the colour
 * engine's own reasons. The second test keeps a good profile's bytes fixed and varies only how the
 * file can be read, so each refusal there comes from the read, not the content.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "QRV/tests/icc_builder.h"
#include "app/core/engine/profile_check.h"
#include "app/shell/prefs/profile_file_check.h"
#include "filters/VorlatFilterQRVEngine.h"
#include "port/tests/short_reads.h"

namespace {

namespace fs = std::filesystem;

// Each call truncates and rewrites the file, so cases sharing a name never see an earlier case's
// bytes; the absolute path is returned so the check does not depend on the working folder.
std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const fs::path folder = fs::absolute(fs::path(TESS_SCRATCH_DIR) / "profile_file_check");
    fs::create_directories(folder);
    const fs::path path = folder / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

TEST(ProfileFileCheck, RefusesWhatDoesNotFitTheRoleOrTheEngineCannotRead)
{
    using shell::ProfileKind;
    const std::vector<uint8_t> monitor = qrvtest::NarrowRgbProfile().Build();
    const std::vector<uint8_t> printer = qrvtest::LutProfile("CMYK", "Lab ", 4, 3, "A2B0", "B2A0").Build();
    std::vector<uint8_t> spaceCmyk = printer;
    // Offset 12 is the device class the check reads, so this profile differs from the printer one
    // only in its class, which the CMYK role also accepts.
    qrvtest::PutU32(spaceCmyk, 12, qrvtest::Sig("spac"));
    std::vector<uint8_t> cmykSpaceZero = printer;
    qrvtest::PutU32(cmykSpaceZero, 16, 0);
    const std::string text = "Not a profile, whatever its name says.";
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        ProfileKind kind;
        uint32_t message;
    } cases[] = {
        {"RGB display profile as monitor", monitor, ProfileKind::kMonitor, 0},
        {"printer CMYK as CMYK", printer, ProfileKind::kCmyk, 0},
        {"colour-space CMYK as CMYK", spaceCmyk, ProfileKind::kCmyk, 0},
        {"printer CMYK as monitor", printer, ProfileKind::kMonitor, shell::kProfileNotMonitor},
        {"RGB display profile as CMYK", monitor, ProfileKind::kCmyk, shell::kProfileNotCmyk},
        {"text named .icm", std::vector<uint8_t>(text.begin(), text.end()), ProfileKind::kMonitor,
         shell::kProfileNotIcc},
        {"127 bytes", std::vector<uint8_t>(monitor.begin(), monitor.begin() + 127), ProfileKind::kMonitor,
         shell::kProfileNotIcc},
        {"version 4 display profile", qrvtest::Version4TableProfile().Build(), ProfileKind::kMonitor,
         kMessageProfileVersion},
        {"display profile with tags cut off", std::vector<uint8_t>(monitor.begin(), monitor.begin() + 200),
         ProfileKind::kMonitor, kMessageProfileUnusable},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell::CheckProfileFile(Write("chosen.icm", c.bytes).c_str(), c.kind), c.message) << c.what;
    // A path with no file behind it is refused as not a profile, not as unreadable.
    EXPECT_EQ(shell::CheckProfileFile("no such file.icm", ProfileKind::kMonitor), shell::kProfileNotIcc);
}

// A profile whose reads fail or end early, even within its header, could not
// be read: that says nothing of whether it is a profile. Nor does a file
// larger than any profile, which is not read.
TEST(ProfileFileCheck, SaysAProfileNotReadWholeCouldNotBeRead)
{
    using shell::ProfileKind;
    const std::string path = Write("unread.icm", qrvtest::NarrowRgbProfile().Build());
    const uint64_t size = std::filesystem::file_size(path);
    // Offset 100 ends the read inside the 128-byte header and size - 1 one byte short of the end;
    // each must give unreadable, not not-a-profile.
    for (const uint64_t end : {uint64_t{0}, uint64_t{100}, size - 1}) {
        const port_test::ShortReads reads("unread.icm", end);
        EXPECT_EQ(shell::CheckProfileFile(path.c_str(), ProfileKind::kMonitor), kMessageProfileUnreadable) << end;
    }
    // With the short reads gone the same file passes, so the refusals above came from the reads
    // alone.
    EXPECT_EQ(shell::CheckProfileFile(path.c_str(), ProfileKind::kMonitor), 0u);
    // A folder opens on some systems, but no read of it gives a profile.
    const std::string folder = path + ".folder";
    std::filesystem::create_directories(folder);
    EXPECT_EQ(shell::CheckProfileFile(folder.c_str(), ProfileKind::kMonitor), kMessageProfileUnreadable);
    std::filesystem::remove(folder);
    // One byte over the limit is refused as unreadable whatever the file holds.
    ASSERT_TRUE(port_test::WriteHollowFile(path, kProfileFileMaxBytes + 1));
    EXPECT_EQ(shell::CheckProfileFile(path.c_str(), ProfileKind::kMonitor), kMessageProfileUnreadable);
    std::filesystem::remove(path);
}

}  // namespace
