// The hero inside the real game loop: walking onto a lift that waits at a stop, being taken
// on board when it moves off, centred on the way and let off at the next stop, or at the
// bottom stop after the ride down from the top; stepping over an empty lift shaft in the
// frames about another lift's arrival.
#include "hero_fixture.h"

using namespace herotest;

namespace {

TEST_F(HeroTest, WalkingOntoAWaitingLiftRidesItToTheNextStop) {
    // Lift 1 leaves its bottom stop at once and waits at y 298 from the 96th frame on, level
    // with corridor 7's floor (row 360).  It moves on in frame 337 and reaches 178 in frame
    // 456; lift 2 reaches its stop at 394 on the way, in frame 432, which must not let the
    // hero off: he carries a present, and the fire press made then must not drop it there.
    int lockedFrames = 0, firstLocked = 0, arrivedAt = 0, diedAt = 0, fellAt = 0;
    std::vector<int> lift2Arrivals, letGoAt;
    harness::SetFrameCallback([&](int frame) {
        elfs_list.clear();  // nobody else in the way
        carts_list.clear();
        if (Dead && !diedAt) diedAt = frame;
        if (Falling && !fellAt) fellAt = frame;
        if (frame == 100) {
            ASSERT_EQ(lifts_list.front().ypos, 298);
            ASSERT_GT(lifts_list.front().pause, 0);
            PlayerX = 1120, PlayerY = 296, SantaDirection = kFacingLeft;
            CarryingItem = kCarryPresent, MoveSpeed = 2;
            harness::Press(kLeft);
        }
        if (frame == 110) harness::Release(kLeft);
        if (frame == 431 || frame == 432) FirePress();
        if (firstLocked && lifts_list.back().pause == 240) lift2Arrivals.push_back(frame);
        if (PlayerLockedOnLift == 1) {
            ++lockedFrames;
            if (!firstLocked) firstLocked = frame;
        }
        if (firstLocked && CarryingItem != kCarryPresent) letGoAt.push_back(frame);
        if (firstLocked && PlayerLockedOnLift == 0) {
            // Off the lift: only his own lift's arrival may do that.
            arrivedAt = frame;
            throw harness::StopRun{lifts_list.front().pause == 240 ? "arrived" : "let off on the way"};
        }
        if (frame > 1000) throw harness::StopRun{"too long"};
    });
    const int how = harness::Run([] { MainGame(); });
    harness::SetFrameCallback(nullptr);
    ASSERT_EQ(how, 1) << harness::LastError();
    EXPECT_EQ(harness::LastStopReason(), "arrived") << "frame " << arrivedAt;
    EXPECT_EQ(diedAt, 0);
    EXPECT_EQ(fellAt, 0);
    EXPECT_EQ(firstLocked, 337);
    EXPECT_EQ(arrivedAt, 456);
    EXPECT_EQ(lockedFrames, 456 - 337);  // every frame of the 120-pixel ride up to 178
    EXPECT_EQ(lift2Arrivals, std::vector<int>{432});
    EXPECT_TRUE(letGoAt.empty()) << "present let go in frame " << letGoAt.front();
    EXPECT_EQ(CarryingItem, kCarryPresent);
    EXPECT_EQ(PlayerY, 176);
    EXPECT_EQ(PlayerX + 32, lifts_list.front().center);
    EXPECT_EQ(PlayerOnLiftFrame, 4.0f);
}

// Top floor, right-hand shaft: lift 2 is held at the bottom, so nothing is under the drop
// edge at the hero's feet.  Lift 1, in the left-hand shaft, reaches its stop at 298 in frame
// 96.  A single step over the edge starts a fatal fall whether it is made a frame before
// that arrival, in the same frame or a frame after: the other lift's arrival is nothing to
// him.
TEST_F(HeroTest, AStepOverAnEmptyShaftFallsWhenTheOtherLiftArrives) {
    for (const int stepFrame : {95, 96, 97}) {
        SetUp();
        int fellAt = 0, deadAt = 0, landedY = 0;
        harness::SetFrameCallback([&](int frame) {
            elfs_list.clear();
            carts_list.clear();
            if (frame == 1) {
                lifts& right = lifts_list.back();
                right.ypos = 586, right.pause = 100000;
            }
            if (frame == 94) {
                ASSERT_EQ(lifts_list.front().ypos, 300);
                ASSERT_EQ(lifts_list.front().pause, 0);
            }
            if (frame == stepFrame - 1) {
                PlayerX = 1421, PlayerY = 32, SantaDirection = kFacingRight;
                harness::Press(kRight);  // one walk step, in frame stepFrame
            }
            if (frame == stepFrame) harness::Release(kRight);
            if (Falling && !fellAt) fellAt = frame;
            if (Dead) {
                deadAt = frame;
                landedY = PlayerY;
                throw harness::StopRun{"dead"};
            }
            if (frame > 600) throw harness::StopRun{"still standing"};
        });
        ASSERT_EQ(harness::Run([] { MainGame(); }), 1) << harness::LastError();
        harness::SetFrameCallback(nullptr);
        EXPECT_EQ(harness::LastStopReason(), "dead") << "step in frame " << stepFrame << ", hero at " << PlayerX
                                                     << "," << PlayerY;
        EXPECT_EQ(fellAt, stepFrame) << "step in frame " << stepFrame;
        EXPECT_EQ(landedY, 584) << "step in frame " << stepFrame;
        EXPECT_EQ(deadAt - fellAt, 137) << "step in frame " << stepFrame;
    }
}

// A lift goes down from its top stop without a halt to its bottom stop, and lets its rider
// off there: he walks out of the cage onto the bottom floor, and when the lift goes up again
// he stays behind.  The hero stands in the cage as it waits at the top stop, and is taken on
// board as it moves off.
TEST_F(HeroTest, RidingALiftDownFromItsTopStopLetsTheHeroOffAtTheBottom) {
    struct Case {
        int id, walkKey;
        int topUntil, bottomAt;  // the frame the lift leaves its top stop, and reaches its bottom one
    } cases[] = {{1, kLeft, 1081, 1440}, {2, kRight, 1753, 2304}};
    for (const Case& c : cases) {
        SCOPED_TRACE("lift " + std::to_string(c.id));
        SetUp();
        int boardedAt = 0, offAt = 0, offY = 0, fellAt = 0, diedAt = 0, lockedAgainAt = 0;
        int lockedFrames = 0, walkedTo = 0, departedAt = 0;
        harness::SetFrameCallback([&](int frame) {
            elfs_list.clear();
            carts_list.clear();
            auto lift = lifts_list.begin();
            std::advance(lift, c.id - 1);
            if (frame == c.topUntil - 100) {
                ASSERT_EQ(lift->ypos, lift->Ystops[1]);
                ASSERT_GT(lift->pause, 0);
                PlayerX = lift->center - 32, PlayerY = lift->ypos + kLiftFloorRow - 64;
                SantaDirection = kFacingRight;
            }
            if (Falling && !fellAt) fellAt = frame;
            if (Dead && !diedAt) diedAt = frame;
            if (PlayerLockedOnLift == c.id) {
                ++lockedFrames;
                if (!boardedAt) boardedAt = frame;
                if (offAt && !lockedAgainAt) lockedAgainAt = frame;
            }
            if (boardedAt && !offAt && PlayerLockedOnLift == 0) {
                offAt = frame;
                offY = PlayerY;
                ASSERT_EQ(lift->ypos, lift->Ystops[size_t(lift->stops)]);
                harness::Press(c.walkKey);
            }
            if (offAt && frame == offAt + 40) {
                harness::Release(c.walkKey);
                walkedTo = PlayerX;
            }
            if (offAt && !departedAt && lift->ypos != lift->Ystops[size_t(lift->stops)]) departedAt = frame;
            if (departedAt && frame == departedAt + 30) throw harness::StopRun{"the lift went up again"};
            if (frame > c.bottomAt + 400) throw harness::StopRun{"too long"};
        });
        ASSERT_EQ(harness::Run([] { MainGame(); }), 1) << harness::LastError();
        harness::SetFrameCallback(nullptr);
        EXPECT_EQ(harness::LastStopReason(), "the lift went up again");
        EXPECT_EQ(boardedAt, c.topUntil);
        EXPECT_EQ(offAt, c.bottomAt) << "let off at the bottom stop";
        EXPECT_EQ(lockedFrames, c.bottomAt - c.topUntil);
        EXPECT_EQ(lockedAgainAt, 0) << "taken up again";
        const lifts& lift = *std::next(lifts_list.begin(), c.id - 1);
        EXPECT_EQ(offY + 64, lift.Ystops[size_t(lift.stops)] + kLiftFloorRow);
        EXPECT_EQ(fellAt, 0);
        EXPECT_EQ(diedAt, 0);
        EXPECT_EQ(PlayerY, offY) << "walked along the bottom floor";
        EXPECT_TRUE(walkedTo + 64 < lift.xpos || walkedTo > lift.xpos + kLiftCageWidth) << "out of the cage: " << walkedTo;
        EXPECT_EQ(departedAt, c.bottomAt + kLiftStopPause + 1);
    }
}

}  // namespace
