// Curves files read for the camera: the master curve only, at most 20
// points, and the Curves palette's messages for files that are no Curves.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/camera/dialogs/camera_curves_file.h"
#include "app/core/curves/lut_channel.h"
#include "app/core/curves/lut_group.h"
#include "app/core/procset/palette_settings_file.h"
#include "app/core/settings/usm.h"

namespace {

// Builds a path in a subfolder of the test scratch folder, creating the subfolder first so the
// first write on a fresh tree does not fail; the same name always gives the same path, so a rerun
// overwrites the earlier file.
std::string Scratch(const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::path(TESS_SCRATCH_DIR) / "camera_curves_file";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

// A Curves group whose master has `points` points and whose red curve is bent.
void MakeCurves(CQzLutGroup& group, int points)
{
    // The reading test sets this same kind on its empty group before reading, so written and read
    // groups match.
    group.SetKind(1);
    // Channels 1 to 3 are added here, but the master is fetched as id 0 without being added.
    for (uint32_t id = 1; id <= 3; ++id)
        group.AddChannel(id, {}, {}, {});
    CQzLutChannel* master = group.GetToneChannelById(0);
    // The limit is set before the loop so the 21-point case can build a master holding more points
    // than the camera accepts.
    master->SetMaxPoints(0);
    master->Reset(true);
    // The loop starts from the count Reset leaves, so those points count toward `points`; for
    // points = 20, point i sits at x = (i + 0.5) / 21 and y = (i + 0.7) / 21, so x rises from
    // about 0.024 to 19.5 / 21, about 0.929.
    for (int i = master->GetPointCount(); i < points; ++i)
        master->AddPoint((i + 0.5) / (points + 1), (i + 0.7) / (points + 1));
    // The bent red curve lets the reading test prove that colour curves from the file are dropped.
    group.GetToneChannelById(1)->SetGamma(2.0);
}

// The buffer is sized by GetSize before GetData fills it; the blob is both a bare-group file's
// content and the byte-for-byte snapshot that shows a refused read changed nothing.
std::vector<uint8_t> Blob(const CQzLutGroup& group)
{
    std::vector<uint8_t> blob(static_cast<size_t>(group.GetSize()));
    group.GetData(blob.data(), static_cast<int32_t>(blob.size()));
    return blob;
}

}  // namespace

TEST(CameraCurvesFile, TakesTheMasterOfAFileOfAtMostTwentyPoints)
{
    // Both the settings container and a bare serialised group must be accepted.
    for (bool container : {false, true}) {
        SCOPED_TRACE(container ? "container" : "bare group");
        CQzLutGroup written;
        MakeCurves(written, 20);
        ASSERT_EQ(20, written.GetToneChannelById(0)->GetPointCount());
        // Separate names keep the two forms from overwriting each other within one run.
        const std::string path = Scratch(container ? "twenty.qcv" : "twenty_bare.qcv");
        const SettingsFileMessage stored = container ? WriteSettingsFile(SettingsFileKind::Curves, path.c_str(), written, true)
                                                     : WriteSettingsBlob(path.c_str(), Blob(written));
        // An id of 0 means the write worked, as in every write check in these tests.
        ASSERT_EQ(0u, stored.id);

        CQzLutGroup group;
        group.SetKind(1);
        EXPECT_EQ(0u, camdlg::ReadCameraCurvesFile(path.c_str(), group).id);
        EXPECT_EQ(20, group.GetToneChannelById(0)->GetPointCount());
        // After reading, the master is the selected channel.
        EXPECT_EQ(0, group.GetCurrentChannelId());
        // The colour curves are not the camera's: reset.
        for (uint32_t id = 1; id <= 3; ++id)
            EXPECT_EQ(0u, group.GetToneChannelById(id)->GetModifiedFlags(~0u)) << id;
    }
}

TEST(CameraCurvesFile, RefusedFilesLeaveTheCurveAsItWas)
{
    CQzLutGroup tooMany;
    // One point more than the reader accepts.
    MakeCurves(tooMany, 21);
    const std::string many = Scratch("many.qcv");
    ASSERT_EQ(0u, WriteSettingsBlob(many.c_str(), Blob(tooMany)).id);

    CQzUSMList usm;
    const std::string noCurves = Scratch("usm.qum");
    // A valid settings file, but of the unsharp mask kind, not Curves.
    ASSERT_EQ(0u, WriteSettingsFile(noCurves.c_str(), usm, true).id);

    CQzLutGroup balance;
    MakeCurves(balance, 2);
    const std::string colourBalance = Scratch("balance.qca");
    // The group inside is a valid Curves group, yet the container's kind makes the file get the
    // same message as the garbage file.
    ASSERT_EQ(0u, WriteSettingsFile(SettingsFileKind::ColourBalance, colourBalance.c_str(), balance, true).id);

    const std::string garbage = Scratch("garbage.qcv");
    // 64 copies of one byte: neither a container nor a group.
    ASSERT_EQ(0u, WriteSettingsBlob(garbage.c_str(), std::vector<uint8_t>(64, 0x5A)).id);

    struct Case {
        std::string path;
        uint32_t message;
    } cases[] = {
        {many, 9601},
        {noCurves, 9230},
        {colourBalance, 9223},
        {garbage, 9223},
        {Scratch("missing.qcv"), 16496},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CQzLutGroup group;
        // Three points make the group differ from a reset one, so any partial change would show in
        // the Blob comparison.
        MakeCurves(group, 3);
        const std::vector<uint8_t> before = Blob(group);
        EXPECT_EQ(c.message, camdlg::ReadCameraCurvesFile(c.path.c_str(), group).id);
        EXPECT_EQ(before, Blob(group));
    }
}
