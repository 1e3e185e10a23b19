// The hero's per-frame control: walking with the snap to the ground, drop edges, the wall,
// ladders, the fire key (handles, the barrow, carrying) and leaving a mine cart.
#include "level/level.h"
#include "player/player.h"
#include "player/probes.h"
#include "startup/startup.h"

using namespace hero;

namespace {

// ---- the fixed places and measures of his moves ----

constexpr int kSnapFromRow = 45;      // the ground search below a step starts this far down
constexpr int kWalkProbeRow = 60;     // the walk-map row a step is tested on
constexpr int kLeftLimit = 4;         // he never walks left of x 4
constexpr int kRightLimit = 2000;     // ... nor right of 2000,
constexpr int kRightLimitOpen = 2020; // or of 2020 once every present is delivered,
constexpr int kLevelExitX = 2010;     // and the barrow pushed past 2010 ends the level
constexpr int kRightScreenFrom = 995; // PlayerX above this shows the right half
// The wall holds him while his x is strictly between these, on its floor.
constexpr int kWallHoldFrom = 810, kWallHoldTo = 824;
constexpr int kAxeWallWear = 10;      // axe life one blow on the wall costs
constexpr int kHandleProbeRow = 5;    // the walk-map row a handle is found on
constexpr int kAxeSetDownProbeRow = 70;  // the ground-map row under him where an axe may lie
constexpr int kPresentScore = 250, kBigPresentScore = 1000;
constexpr int kCartGrace = 15;        // frames after leaving a cart that no cart can hit him
constexpr int kCartExitSoundPause = 40;
constexpr int kCartExitStep = 16;     // how far he jumps out of a cart
// The barrow's handle is taken with a strip of his sprite against its left edge.
constexpr int kBarrowGripX = 28, kBarrowGripWidth = 12, kBarrowHandleWidth = 10;
// A delivery counts with his centre over the barrow's middle and his row within 4 of its.
constexpr int kBarrowRowSlack = 4, kBarrowMiddleFrom = 16, kBarrowMiddleTo = 48;
constexpr int kLadderMiddle = 18;     // a ladder's middle column from its left edge (every one is 36 wide)

// Puts the hero's feet on the first solid row at or below PlayerY + kSnapFromRow in column c.  The
// search stops at the map's last row; with nothing solid there he keeps his row.
void SnapToGround(int c) {
    const int column = ClampToLevelX(c);
    for (int y = PlayerY + kSnapFromRow; y < kLevelHeight; ++y) {
        if (y < 0) continue;
        if (WallCheck(column, y) == 1) {
            PlayerY = y - kSpriteSize;
            return;
        }
    }
}

void RightStep(int rightLimit) {
    const int c = PlayerX + kCentre + MoveSpeed;
    const int w = WalkPixel(c, PlayerY + kWalkProbeRow);
    const int g = GroundPixel(c, PlayerY + kFeetRow);
    if (!(w == walkmask || w == purplemask || g == yellowmask)) return;
    if (PlayerStatus != kOnFoot || !KeyDown(rightkey) || PlayerX >= rightLimit) return;

    StepSound();
    SantaDirection = kFacingRight;
    HasSantaMoved = 1;
    PlayerOnLiftFrame = 0.0f;
    AxeLife -= 1;
    if (g == yellowmask) Falling = 1;
    // The step's walk pixel goes into StepPixel; finding the hero on a lift overwrites it
    // with kOnLiftMark, so a step on a lift never snaps him down onto the drop edge below.
    StepPixel = w;
    if (IsPlayerCurrentlyOnLift() == 1) Falling = 0;
    if (StepPixel == walkmask) SnapToGround(c);
    if (WheelbarrowActive == 1) AnimateAxe();
    PlayerX += MoveSpeed;
}

void LeftStep() {
    const int c = PlayerX + kCentre - 1 - MoveSpeed;
    const int w = WalkPixel(c, PlayerY + kWalkProbeRow);
    const int g = GroundPixel(c, PlayerY + kFeetRow);
    if (!(w == walkmask || w == purplemask || g == yellowmask)) return;
    if (PlayerStatus != kOnFoot || !KeyDown(leftkey) || PlayerX <= kLeftLimit || Falling != 0) return;

    StepSound();
    SantaDirection = kFacingLeft;
    HasSantaMoved = 1;
    PlayerOnLiftFrame = 0.0f;
    // Walking left along the wall's row or column never wears the axe.
    if (UsingAxe == 0 && AxeLife > 0 && PlayerX != kWallX && PlayerY != kWallFloorY) AxeLife -= 1;
    if (g == yellowmask) Falling = 1;
    // The lift test may overwrite the step's pixel, as in RightStep.
    StepPixel = w;
    if (IsPlayerCurrentlyOnLift() == 1) Falling = 0;
    if (StepPixel == walkmask) SnapToGround(c);
    if (WheelbarrowActive == 1) AnimateAxe();
    PlayerX -= MoveSpeed;
}

// The breakable wall holds the hero at kWallX on its floor; holding fire with the axe swings it.
void WallStop() {
    if (!(PlayerX > kWallHoldFrom && PlayerX < kWallHoldTo && PlayerY == kWallFloorY && WallHP > 0)) return;
    PlayerX = kWallX;
    PlayerFrame = 0;
    UsingAxe = 0;
    if (KeyDown(firekey) && CarryingItem == kCarryAxe) {
        UsingAxe = 1;
        AnimateAxe();
        if (PlayerAxeFrameDelay == 0) AxeLife -= kAxeWallWear;
    }
}

void ClimbStep(int dy) {
    StepSound();
    SantaDirection = kOnLadder;
    HasSantaMoved = 1;
    PlayerY += dy;
    LadderAutoCorrect();
    AxeLife -= 1;
}

void Climb() {
    if (KeyDown(upkey)) {
        const int p = WalkPixel(PlayerX + kCentre, PlayerY + kFeetRow - MoveSpeed);
        if ((p == climbmask || p == purplemask) && WheelbarrowActive == 0) ClimbStep(-MoveSpeed);
    }
    if (KeyDown(downkey)) {
        const int p = WalkPixel(PlayerX + kCentre, PlayerY + kFeetRow + MoveSpeed);
        if ((p == climbmask || p == purplemask || p == yellowmask2) && WheelbarrowActive == 0) {
            ClimbStep(MoveSpeed);
            if (p == yellowmask2) {
                // The ladder that ends over the hole: he drops, starting the fall facing right.
                Falling = 1;
                PlayerFrame = 0;
                PlayerFrameDelay = 0;
                PlayerAxeFrame = 0;
                PlayerAxeFrameDelay = 0;
                SantaDirection = kFacingRight;
            }
        }
    }
}

void AxeExpiry() {
    if (CarryingItem == kCarryAxe && AxeLife < 0) {
        AxeLife = 0;
        PutLoadDown();
    }
}

// Returns 1 when the hero stands at a handle (the press then takes nothing from the floor).
int HandleStep() {
    if (WalkPixel(PlayerX + kCentre, PlayerY + kHandleProbeRow) != handlemask) return 0;
    PlaySfx(HandleUp);
    if (PlayerStatus == kOnFoot) PlayerStatus = kOnHandle;
    if (PlayerStatus == kOnHandle && GrabbingDirection == kGrabNone) {
        GrabbingFrame = 0;
        GrabbingDirection = kGrabReaching;
    } else if (PlayerStatus == kOnHandle && GrabbingDirection == kGrabHanging) {
        GrabbingFrame = 12;  // counts down to 0 through the reaching cells, 5 frames each
        GrabbingDirection = kGrabLettingGo;
        PlaySfx(HandleDown);
    }
    PlayerFrame = 0;
    // An axe is let go to take the handle: it lies by his right hand.
    if (CarryingItem == kCarryAxe && AxeLife > 0) {
        AddAxe(PlayerX + 48, PlayerY + kCentre, AxeLife);
        PutLoadDown();
        PlaySfx(DropAxe);
        PlaySfx(HandleUp);
    }
    return 1;
}

void WheelbarrowStep() {
    if (RectsOverlap(PlayerX + kBarrowGripX, PlayerY, kBarrowGripWidth, kSpriteSize, WheelbarrowX, WheelbarrowY,
                     kBarrowHandleWidth, kSpriteSize) != 1)
        return;
    if (SantaDirection != kFacingRight) return;
    WheelbarrowActive = 1 - WheelbarrowActive;
    PlaySfx(WheelbarrowActive == 1 ? HandleUp : HandleDown);
    if (WheelbarrowActive == 1) WheelbarrowX = PlayerX + kBarrowAhead;
}

void PickUp() {
    ForEachIn(items_list, [](items& it) {
        if (CarryingItem != kCarryNothing) return;
        // His hands reach 8 pixels in from either side of his sprite; an item cell is 32 square.
        if (RectsOverlap(PlayerX + 8, PlayerY, 48, kSpriteSize, it.x, it.y, 32, 32) != 1) return;
        if (!ImagesCollide(SantaGFX, PlayerX, PlayerY, SantaDirection * 5, ItemsGFX, it.x, it.y, 0)) return;

        // The burst starts where the item is drawn, bob included.
        AddParticles(it.x, static_cast<int>(float(it.y - 8) - ItemBob(it)), kBurstSnow);
        CarryingItem = it.whichtype;
        MoveSpeed = SpeedFor(CarryingItem);
        if (it.whichtype == kCarryAxe) AxeLife = it.AxeLife;
        ListRemove(items_list, it);
        if (SoundON == 1) PlaySound(PresentsLying() == 0 ? FinalItemCollectSND : ItemCollectSND);
    });
}

void AxeSetDown() {
    if (CarryingItem != kCarryAxe) return;
    // Only facing right or left, never on a ladder.
    if (AxeLife <= 0 || SantaDirection > kFacingLeft) return;
    if (GroundPixel(PlayerX + kCentre, PlayerY + kAxeSetDownProbeRow) != whitemask) return;
    if (PlayerX == kWallX && PlayerY == kWallFloorY) return;
    AddAxe(PlayerX + kCentre, PlayerY + kCentre, AxeLife);
    PlaySfx(DropAxe);
    PutLoadDown();
}

void PresentStep() {
    if (CarryingItem != kCarryPresent && CarryingItem != kCarryBigPresent) return;
    const int centre = PlayerX + kCentre;
    if (WheelbarrowY - kBarrowRowSlack < PlayerY && PlayerY < WheelbarrowY + kBarrowRowSlack &&
        WheelbarrowX + kBarrowMiddleFrom < centre && centre < WheelbarrowX + kBarrowMiddleTo) {
        PlaySfx(Itemplacedinwheelbarrow);
        PlaySfx(PackageCollected);
        Score += CarryingItem == kCarryBigPresent ? kBigPresentScore : kPresentScore;
        AddParticles(PlayerX + kHandOffset, PlayerY + kHandOffset, kBurstYellow);
        Bonus = kBonusStart;
    } else {
        PlaySfx(DropPackage);
        AddItems(PlayerX + kHandOffset, PlayerY + kHandOffset, CarryingItem, 1);
    }
    PutLoadDown();
}

void FireKey() {
    const int atHandle = HandleStep();
    WheelbarrowStep();
    if (CarryingItem == kCarryNothing) {
        if (atHandle == 0) PickUp();
    } else {
        AxeSetDown();
        PresentStep();
    }
}

void LeaveCart() {
    ManInMineCart = 0;
    HasSantaMoved = 1;
    GracePeriod = kCartGrace;
    for (carts& k : carts_list)
        if (k.ManInside > 0) k.ManInside = 0;
}

void CartExits() {
    if (ManInMineCart == 0) return;
    if (JumpOutOfCartSNDdelay > 0) JumpOutOfCartSNDdelay -= 1;

    int chosen = 0;  // 1 left, 2 right, 3 up
    if (KeyDown(leftkey))
        chosen = 1;
    else if (KeyDown(rightkey))
        chosen = 2;
    else if (KeyDown(upkey))
        chosen = 3;
    if (chosen == 0) return;

    if (SoundON == 1 && JumpOutOfCartSNDdelay == 0) {
        PlaySound(HandleUp);
        JumpOutOfCartSNDdelay = kCartExitSoundPause;
    }
    if (TimeSpentInCart != 0) return;

    if (chosen == 1) {
        // Refused with a wall 32 pixels beyond his left edge, at his middle row.
        if (GroundPixel(PlayerX - 32, PlayerY + kCentre) == whitemask) return;
        PlayerX -= kCartExitStep;
        SantaDirection = kFacingLeft;
    } else if (chosen == 2) {
        // Mirrors the left exit: refused with a wall 32 pixels beyond the right edge.
        if (GroundPixel(PlayerX + kSpriteSize - 1 + 32, PlayerY + kCentre) == whitemask) return;
        PlayerX += kCartExitStep;
        SantaDirection = kFacingRight;
    } else {
        if (WalkPixel(PlayerX + kCentre, PlayerY) != climbmask) return;
        PlayerY -= kCartExitStep;
        SantaDirection = kOnLadder;
        LadderAutoCorrect();
    }
    LeaveCart();
}

// The animation limits and the footstep pace for a speed: slower steps, slower frames.
struct Pace {
    float walk, slow, axe, blink;
    int footsteps;
};
constexpr Pace kPaceSpeed1 = {12.0f, 24.0f, 16.0f, 20.0f, 20};
constexpr Pace kPaceSpeed2 = {9.0f, 18.0f, 16.0f, 15.0f, 15};
constexpr Pace kPaceSpeed3 = {6.0f, 12.0f, 16.0f, 10.0f, 10};  // and any other speed

}  // namespace

void SpeedTable() {
    const Pace& p = MoveSpeed == 1 ? kPaceSpeed1 : (MoveSpeed == 2 ? kPaceSpeed2 : kPaceSpeed3);
    MaxFrame1 = p.walk, MaxFrame2 = p.slow, MaxFrame3 = p.axe, MaxFrame4 = p.blink;
    StepSoundDelayMax = p.footsteps;
}

int Controls() {
    HasSantaMoved = 0;
    const int rightLimit = ExitOpen() ? kRightLimitOpen : kRightLimit;
    if (PlayerX > kLevelExitX && WheelbarrowActive == 1) LevelCompleted = 1;

    if (PlayerLockedOnLift == 0) {
        if (PlayerStatus == kOnFoot) AnimatePlayer();
        if (ManInMineCart == 0 && LevelCompleted == 0) {
            Falling = 0;
            RightStep(rightLimit);
            LeftStep();
            WallStop();
            Climb();
            AxeExpiry();
            if (KeyHit(firekey)) FireKey();
        }
        CartExits();
    }

    SpeedTable();
    Screen = PlayerX > kRightScreenFrom ? 1 : 0;
    return 0;
}

void LadderAutoCorrect() {
    // His column left of centre is pulled one pixel a frame onto the ladder's middle.
    for (const ladders& l : ladders_list) {
        const int centre = l.x + kLadderMiddle;
        const int column = PlayerX + kCentre - 1;
        if (column == centre || Falling != 0) continue;
        if (RectsOverlap(column, PlayerY + kFeetRow, 1, 1, l.x, l.y, l.w, l.h) != 1) continue;
        if (column < centre) PlayerX += 1;
        if (column > centre) PlayerX -= 1;
    }
}

int IsPlayerCurrentlyOnLift() {
    for (const lifts& l : lifts_list) {
        int sx = 0, sw = 0;
        // The step's strip, one column right of the boarding strip facing right (see level.h).
        if (SantaDirection == kFacingRight) {
            sx = PlayerX + kStepStripRightX, sw = kStripRightWidth;
        } else if (SantaDirection == kFacingLeft) {
            sx = PlayerX + kStripLeftX, sw = kStripLeftWidth;
        } else {
            continue;  // on a ladder he has no strip to meet a cage with
        }
        if (RectsOverlap(sx, PlayerY, sw, kSpriteSize, l.xpos, l.ypos, kLiftCageWidth, kLiftCageHeight) != 1) continue;
        // Only the first cage the strip meets decides.
        if (PlayerLockedOnLift == 0 && PlayerY + kSpriteSize == l.ypos + kLiftFloorRow) {
            // Read back below and by the walking step that called: he stands on a lift.
            StepPixel = kOnLiftMark;
            Falling = 0;
            PlayerOnLift = 1;
        }
        break;
    }
    // Not cleared on entry: the calling step has just put its walk pixel there.
    if (StepPixel == kOnLiftMark) return 1;
    PlayerOnLift = 0;
    return 0;
}
