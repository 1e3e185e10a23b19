// The hero inside the real game loop: walking onto a lift that waits at a stop, being taken
// on board when it moves off, centred on the way and let off at the next stop.
#include "hero_fixture.h"

using namespace herotest;

namespace {

TEST_F(HeroTest, WalkingOntoAWaitingLiftRidesItToTheNextStop) {
    // Lift 1 leaves its bottom stop at once and waits at y 298 from the 96th frame on, level
    // with corridor 7's floor (row 360).
    int lockedFrames = 0, arrivedAt = 0, diedAt = 0, fellAt = 0;
    harness::SetFrameCallback([&](int frame) {
        elfs_list.clear();  // nobody else in the way
        carts_list.clear();
        if (Dead && !diedAt) diedAt = frame;
        if (Falling && !fellAt) fellAt = frame;
        if (frame == 100) {
            ASSERT_EQ(lifts_list.front().ypos, 298);
            ASSERT_GT(lifts_list.front().pause, 0);
            PlayerX = 1120, PlayerY = 296, SantaDirection = 1;
            harness::Press(kLeft);
        }
        if (frame == 110) harness::Release(kLeft);
        if (PlayerLockedOnLift == 1) ++lockedFrames;
        // His lift's arrival lets him off (another lift's stop may let him off for a frame, and
        // his moving lift then takes him on again).
        if (frame > 110 && lockedFrames > 0 && PlayerLockedOnLift == 0 && lifts_list.front().pause > 0) {
            arrivedAt = frame;
            throw harness::StopRun{"arrived"};
        }
        if (frame > 1000) throw harness::StopRun{"too long"};
    });
    const int how = harness::Run([] { MainGame(); });
    harness::SetFrameCallback(nullptr);
    ASSERT_EQ(how, 1) << harness::LastError();
    EXPECT_EQ(harness::LastStopReason(), "arrived");
    EXPECT_EQ(diedAt, 0);
    EXPECT_EQ(fellAt, 0);
    EXPECT_GE(lockedFrames, 110);  // 120 pixels up to the stop at 178
    EXPECT_EQ(PlayerY, 176);
    EXPECT_EQ(PlayerX + 32, lifts_list.front().center);
    EXPECT_EQ(PlayerOnLiftFrame, 4.0f);
    EXPECT_GT(arrivedAt, 336);
}

}  // namespace
