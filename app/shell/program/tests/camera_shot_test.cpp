// The camera's half of a time-lapse shot over the simulated camera: what an
// autofocus failure means under each answer of the camera's focus-failure
// setting, and the code of a failed picture.
#include <gtest/gtest.h>

#include <string>

#include "app/camera/app/orla_kavo.h"
#include "app/camera/tests/tree_fixture.h"
#include "app/shell/program/camera_shot.h"

namespace {

using camera_test::SimTree;

TEST(CameraShot, AutofocusFailuresAndPictureFailuresGiveTheirResults)
{
    struct Case {
        const char* name;
        const char* scenario;
        const char* inbox;  // the camera's state before the shot
        bool autofocus;
        // Expected code of the shot: 0 for success, else the error that ended it.
        int32_t result;
        // Expected value of the shot's autofocusFailedShotTried flag.
        bool triedAnyway;
        // How many children the source gains from the shot: 1 for a picture taken, 0 for none.
        size_t pictures;
    } cases[] = {
        {"plain shot", "", "", false, 0, false, 1},
        {"focused shot", "", "", true, 0, false, 1},
        {"focus failed, camera takes no picture", "fail shot source start 0x1e\n", "", true,
         shell::kShotAutofocusError, false, 0},
        {"focus failed, camera shoots anyway", "fail shot source start 0x1e\n", "dial 0x8120 1", true, 0, true, 1},
        {"focus failed, then the picture failed too", "fail shot source start 0x1e\nfail 131 source start 17\n",
         "dial 0x8120 1", true, 131, true, 0},
        {"picture failed", "fail battery source start 17\n", "", false, kavosim::kSimBattery, false, 0},
        {"no autofocus asked, its failure is never seen", "fail shot source start 0x1e\n", "", false, 0, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own simulated tree from its scenario, so one case's scripted
        // failures never reach the next.
        SimTree<COrlaKavoModule> t(c.scenario);
        auto* source = dynamic_cast<COrlaKavoSource*>(t.OpenSource());
        ASSERT_NE(nullptr, source);
        // An empty inbox leaves the camera as it started.
        if (*c.inbox)
            t.Act(c.inbox);
        // Counted first so that only the growth is checked: with focus failed and the camera
        // shooting anyway, before plus 1.
        const size_t before = source->GetChildren().size();
        const shell::CameraShot shot = shell::ShootPicture(source, c.autofocus);
        EXPECT_EQ(c.result, shot.result);
        EXPECT_EQ(c.triedAnyway, shot.autofocusFailedShotTried);
        EXPECT_EQ(before + c.pictures, source->GetChildren().size());
        // Runs the tree's idle work before the tree goes out of scope at the loop's end.
        t.RunIdle();
    }
}

TEST(CameraShot, WithoutACameraNothingIsSent)
{
    // A null source gives result 0.
    const shell::CameraShot shot = shell::ShootPicture(nullptr, true);
    EXPECT_EQ(0, shot.result);
}

}  // namespace
