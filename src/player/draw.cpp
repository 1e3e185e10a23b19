// Drawing the hero and what happens while he is drawn: his last good grid cell, the
// centring on a lift, the axe blows on the wall, the handle sequence with the boarding of a
// cart (and the first ride's notice, which stops the game in the middle of the boarding and
// so lives here: it draws the carts and the elves, both below the hero's layer), and the
// dying and falling poses with the landing test.
#include "enemies/enemies.h"
#include "level/level.h"
#include "player/player.h"
#include "player/probes.h"
#include "startup/startup.h"

using namespace hero;

namespace {

// The sheet's cells: five per facing (walk 0..4 + 5 * SantaDirection), then the other poses.
constexpr int kAxeCells = 25;      // AxeAdd: the same cells carrying the axe
constexpr int kSwingCells = 16;    // the four axe swing cells, + PlayerAxeFrame
constexpr int kDyingRight = 35, kDyingLeft = 50;  // the five dying cells of each facing
constexpr int kHandleRight = 40, kHandleLeft = 45;
constexpr int kFallingCells = 55;
constexpr int kLiftPoseCells = 60;  // + the lift pose + 5 * SantaDirection
constexpr int kDyingShift = 10;     // the dying pose is drawn this far toward his facing
constexpr int kFallingShift = 16;   // the falling pose too, and the landing probe with it
constexpr int kFatalFallRow = 720;  // a fall that passes this row ends on the floor of the map
constexpr int kHandleDrop = 2;      // the handle cells hang 2 pixels lower
constexpr int kCellProbeRow = 48;   // the row of his sprite whose grid cell counts as his
constexpr int kReachedHandle = 11;  // the reaching count at which he hangs
constexpr int kBlinkChance = 60;    // one frame in 60 of hanging starts a blink
constexpr int kCartWidth = 64;

float ScreenX() { return static_cast<float>(LevelToScreenX(PlayerX)); }

void DrawHero(int cell, int dx = 0, int dy = 0) {
    DrawImage(SantaGFX, ScreenX() + static_cast<float>(dx), static_cast<float>(PlayerY + dy), cell);
}

// The open grid cell the hero stands in (cells outside the grid are rock), kept in
// LastGoodXcoord/LastGoodYcoord.  Nothing reads it as his cell: the elf routing writes its
// own goal junction's cell into the same two globals before its search reads them.
void RecordLastGoodCell() {
    const int cx = (PlayerX + kCentre) / kGridCell;
    const int cy = (PlayerY + kCellProbeRow) / kGridCell;
    const int rows[3] = {cy, cy - 1, cy + 1};
    for (int row : rows) {
        if (GridAt(cx, row) == 0.0f) {
            LastGoodXcoord = cx;
            LastGoodYcoord = row;
            return;
        }
    }
}

// A lift that carries the hero pulls him one pixel a frame onto its centre line.
void LiftCentring() {
    if (PlayerLockedOnLift == 0) return;
    for (const lifts& l : lifts_list) {
        if (l.pause != 0 || l.id != PlayerLockedOnLift) continue;
        if (PlayerX + kCentre < l.center) {
            PlayerX += 1;
            PlayerOnLiftFrame += 0.075f;
        }
        if (PlayerX + kCentre > l.center) {
            PlayerX -= 1;
            PlayerOnLiftFrame += 0.075f;
        }
        if (PlayerOnLiftFrame > 4.0f) PlayerOnLiftFrame = 4.0f;
        if (PlayerX + kCentre == l.center) PlayerOnLiftFrame = 4.0f;
    }
}

// Returns 1 when the swing cell was drawn (it replaces the ordinary cells this frame).
int AxeSwing() {
    if (UsingAxe != 1) return 0;
    DrawHero(kSwingCells + PlayerAxeFrame);
    // The blow lands on the fourth frame of the swing's last cell; the chips fly from the
    // wall's face at the hero's x, 20 rows below his top (and 20 above and below that when
    // it breaks).
    if (PlayerAxeFrame == 0 && PlayerAxeFrameDelay == 4) {
        PlaySfx(WallHit);
        AddParticles(kWallX, kWallFloorY + 20, kBurstChips);
        WallHP -= 1;
        if (WallHP < 0) {
            // The blow after the wall's last: the axe is left where the hero stands.
            WallHP = 0;
            AddAxe(PlayerX + kCentre, PlayerY + kCentre, AxeLife);
            PlaySfx(DropAxe);
            PutLoadDown();
            UsingAxe = 0;
            AddParticles(kWallX, kWallFloorY, kBurstChips);
            AddParticles(kWallX, kWallFloorY + 40, kBurstChips);
        }
    }
    return 1;
}

// The notice of the game's first cart ride, shown as the hero boards: one frame of the carts
// and elves with the notice over them, a wait for a key, then the box's area put back as it
// was.
void FirstRideNotice() {
    static TImage* saved = nullptr;
    if (!saved) saved = CreateImage(456, 200, 1, MASKEDIMAGE | DYNAMICIMAGE);
    GrabImage(saved, kDialogLeft, kDialogTop);
    ShowCarts();
    ShowElfs();
    DrawImage(CartInfoGFX, kDialogLeft, kDialogTop);
    PlaySfx(CartInfoSND);
    Flip(-1);
    Delay(100);
    FlushKeys();
    PressAnyKey();
    Delay(50);
    FlushKeys();
    DrawImage(saved, kDialogLeft, kDialogTop);
    MineCartInfo = 0;
    CartInfoBoxFired = 1;
    TimeSpentInCart = 120;
    // A catch or a cart hit seen while the notice was drawn does not count.
    Dead = 0;
}

// At the end of a let-go, a cart passing under the hero takes him in.
void BoardCart() {
    ForEachIn(carts_list, [](carts& k) {
        if (PlayerY != k.ypos || k.xpos > PlayerX + kCentre || PlayerX + kCentre > k.xpos + kCartWidth) return;
        if (MineCartInfo == 1) FirstRideNotice();
        k.ManInside = kCartWithHero;
        ManInMineCart = 1;
    });
}

void DrawHandleCell(int offset) {
    if (SantaDirection == kFacingRight)
        DrawHero(PlayerFrame + kHandleRight + offset, 0, kHandleDrop);
    else if (SantaDirection == kFacingLeft)
        DrawHero(PlayerFrame + kHandleLeft + offset, 0, kHandleDrop);
}

void HandleSequence() {
    if (GrabbingDirection == kGrabReaching) {
        GrabbingFrame += 1;
        DrawHandleCell(GrabbingFrame / 5);
        if (GrabbingFrame == kReachedHandle) GrabbingDirection = kGrabHanging;
    }
    if (GrabbingDirection == kGrabLettingGo) {
        GrabbingFrame -= 1;
        DrawHandleCell(GrabbingFrame / 5);
        if (GrabbingFrame == 0) {
            GrabbingDirection = kGrabNone;
            PlayerStatus = kOnFoot;
            PlayerFrame = 0;
            ManInMineCart = 0;
            BoardCart();
        }
    }
    if (GrabbingDirection == kGrabHanging) {
        if (Rand(1, kBlinkChance) == 8 && BlinkWhileGrabbing == 0) BlinkWhileGrabbing = 1;
        if (BlinkWhileGrabbing == 1) AnimateGrabbingPlayer();
        DrawHandleCell(2);
    }
}

void StandingOrWalking() {
    if (HasSantaMoved == 0) {
        DrawHero(AxeAdd + 5 * SantaDirection);
        return;
    }
    DrawHero(AxeAdd + PlayerFrame + 5 * SantaDirection);
    if (CarryingItem == kCarryAxe && PlayerFrame == 3 && PlayerFrameDelay == 5) PlaySfx(FloorAxeHit);
}

// The hero at play: standing, walking, swinging the axe, riding a lift or on a handle (a
// hero inside a cart is drawn with the cart).
void DrawPlaying() {
    AxeAdd = 0;
    int swung = 0;
    if (CarryingItem == kCarryAxe && (SantaDirection == kFacingRight || SantaDirection == kFacingLeft)) {
        AxeAdd = kAxeCells;
        swung = AxeSwing();
    }
    if (WheelbarrowActive == 1) WheelbarrowX = PlayerX + kBarrowAhead;
    if (swung || ManInMineCart != 0) return;
    if (PlayerStatus == kOnFoot) {
        if (PlayerOnLiftFrame > 0.0f && PlayerOnLift == 1)
            DrawHero(static_cast<int>(float(kLiftPoseCells) + PlayerOnLiftFrame + static_cast<float>(5 * SantaDirection)),
                     2, 0);
        else
            StandingOrWalking();
    } else if (PlayerStatus == kOnHandle) {
        HandleSequence();
    }
}

void DrawDying() {
    // A hero who died on a ladder is shown facing right, with the right-facing offset
    // throughout the animation.
    if (SantaDirection > kFacingLeft) SantaDirection = kFacingRight;
    const int shift = SantaDirection == kFacingRight ? kDyingShift : -kDyingShift;
    DrawHero(SantaDirection == kFacingRight ? PlayerFrame + kDyingRight : PlayerFrame + kDyingLeft, shift, 0);
    AnimatePlayerSlow();
}

// Floor under the falling hero; a point beyond the maps is never floor.
int FallFloorAt(int x, int y) {
    if (x < 0 || x >= kLevelWidth || y < 0 || y >= kLevelHeight) return 0;
    return FindGround(x, y);
}

void DrawFalling() {
    const int shift =
        SantaDirection == kFacingRight ? kFallingShift : (SantaDirection == kFacingLeft ? -kFallingShift : 0);
    DrawHero(PlayerFrame + kFallingCells, shift, 0);
    AnimatePlayerSlow2();
    // Four pixels a frame, each tested for the floor under the shifted pose's middle.
    int landed = 0;
    for (int i = 0; i < 4 && !landed; ++i) {
        PlayerY += 1;
        landed = FallFloorAt(PlayerX + kCentre - 1 + shift, PlayerY + kSpriteSize);
    }
    if (landed || PlayerY > kFatalFallRow) {
        Dead = 1;
        PlaySfx(DeadSND);
    }
}

}  // namespace

int DrawPlayer(int mode) {
    RecordLastGoodCell();
    if (Dead == 0) LiftCentring();
    if (mode == kDrawPlaying)
        DrawPlaying();
    else if (mode == kDrawDying)
        DrawDying();
    else if (mode == kDrawFalling)
        DrawFalling();
    return 0;
}
