// Drawing the hero and what happens while he is drawn: his last good grid cell, the
// centring on a lift, the axe blows on the wall, the handle sequence with the boarding of a
// cart, and the dying and falling poses with the fatal fall.
#include "level/level.h"
#include "player/player.h"
#include "player/probes.h"
#include "startup/startup.h"

using namespace hero;

namespace {

float ScreenX() { return static_cast<float>(PlayerX - 1024 * Screen); }

void DrawHero(int cell, int dx = 0, int dy = 0) {
    DrawImage(SantaGFX, ScreenX() + static_cast<float>(dx), static_cast<float>(PlayerY + dy), cell);
}

// The open grid cell the hero stands in (cells outside the grid are rock), kept in
// LastGoodXcoord/LastGoodYcoord.  Nothing reads it as his cell: the elf routing writes its
// own goal junction's cell into the same two globals before its search reads them.
void RecordLastGoodCell() {
    const int cx = (PlayerX + 32) / 48;
    const int cy = (PlayerY + 48) / 48;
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
        if (PlayerX + 32 < l.center) {
            PlayerX += 1;
            PlayerOnLiftFrame += 0.075f;
        }
        if (PlayerX + 32 > l.center) {
            PlayerX -= 1;
            PlayerOnLiftFrame += 0.075f;
        }
        if (PlayerOnLiftFrame > 4.0f) PlayerOnLiftFrame = 4.0f;
        if (PlayerX + 32 == l.center) PlayerOnLiftFrame = 4.0f;
    }
}

// Returns 1 when the swing cell was drawn (it replaces the ordinary cells this frame).
int AxeSwing() {
    if (UsingAxe != 1) return 0;
    DrawHero(16 + PlayerAxeFrame);
    if (PlayerAxeFrame == 0 && PlayerAxeFrameDelay == 4) {
        PlaySfx(WallHit);
        AddParticles(823, 580, 1);
        WallHP -= 1;
        if (WallHP < 0) {
            // The blow after the wall's last: the axe is left where the hero stands.
            WallHP = 0;
            AddAxe(PlayerX + 32, PlayerY + 32, AxeLife);
            PlaySfx(DropAxe);
            CarryingItem = 0;
            MoveSpeed = 3;
            UsingAxe = 0;
            AddParticles(823, 560, 1);
            AddParticles(823, 600, 1);
        }
    }
    return 1;
}

// At the end of a let-go, a cart passing under the hero takes him in.
void BoardCart() {
    ForEachIn(carts_list, [](carts& k) {
        if (PlayerY != k.ypos || k.xpos > PlayerX + 32 || PlayerX + 32 > k.xpos + 64) return;
        if (MineCartInfo == 1) FirstRideNotice();
        k.ManInside = 5;
        ManInMineCart = 1;
    });
}

void DrawHandleCell(int offset) {
    if (SantaDirection == 0)
        DrawHero(PlayerFrame + 40 + offset, 0, 2);
    else if (SantaDirection == 1)
        DrawHero(PlayerFrame + 45 + offset, 0, 2);
}

void HandleSequence() {
    if (GrabbingDirection == 1) {
        GrabbingFrame += 1;
        DrawHandleCell(GrabbingFrame / 5);
        if (GrabbingFrame == 11) GrabbingDirection = 3;
    }
    if (GrabbingDirection == 2) {
        GrabbingFrame -= 1;
        DrawHandleCell(GrabbingFrame / 5);
        if (GrabbingFrame == 0) {
            GrabbingDirection = 0;
            PlayerStatus = 0;
            PlayerFrame = 0;
            ManInMineCart = 0;
            BoardCart();
        }
    }
    if (GrabbingDirection == 3) {
        if (Rand(1, 60) == 8 && BlinkWhileGrabbing == 0) BlinkWhileGrabbing = 1;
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
    if (CarryingItem == 3 && PlayerFrame == 3 && PlayerFrameDelay == 5) PlaySfx(FloorAxeHit);
}

void DrawMode0() {
    AxeAdd = 0;
    int swung = 0;
    if (CarryingItem == 3 && (SantaDirection == 0 || SantaDirection == 1)) {
        AxeAdd = 25;
        swung = AxeSwing();
    }
    if (WheelbarrowActive == 1) WheelbarrowX = PlayerX + 36;
    if (swung || ManInMineCart != 0) return;
    if (PlayerStatus == 0) {
        if (PlayerOnLiftFrame > 0.0f && PlayerOnLift == 1)
            DrawHero(static_cast<int>(60.0f + PlayerOnLiftFrame + static_cast<float>(5 * SantaDirection)), 2, 0);
        else
            StandingOrWalking();
    } else if (PlayerStatus == 1) {
        HandleSequence();
    }
}

void DrawDying() {
    // A hero who died on a ladder is shown facing right, with the right-facing offset
    // throughout the animation.
    if (SantaDirection > 1) SantaDirection = 0;
    c = SantaDirection == 0 ? 10 : -10;
    DrawHero(SantaDirection == 0 ? PlayerFrame + 35 : PlayerFrame + 50, c, 0);
    AnimatePlayerSlow();
}

// Floor under the falling hero; a point beyond the maps is never floor.
int FallFloorAt(int x, int y) {
    if (x < 0 || x >= kMapWidth || y < 0 || y >= kMapHeight) return 0;
    return FindGround(x, y);
}

void DrawFalling() {
    c = SantaDirection == 0 ? 16 : (SantaDirection == 1 ? -16 : 0);
    DrawHero(PlayerFrame + 55, c, 0);
    AnimatePlayerSlow2();
    int landed = 0;
    for (int i = 0; i < 4 && !landed; ++i) {
        PlayerY += 1;
        landed = FallFloorAt(PlayerX + 31 + c, PlayerY + 64);
    }
    if (landed || PlayerY > 720) {
        Dead = 1;
        PlaySfx(DeadSND);
    }
}

}  // namespace

int DrawPlayer(int mode) {
    RecordLastGoodCell();
    if (Dead == 0) LiftCentring();
    if (mode == 0)
        DrawMode0();
    else if (mode == 1)
        DrawDying();
    else if (mode == 2)
        DrawFalling();
    return 0;
}

void PlayerFalling() {
    if (Falling != 1) return;
    do {
        RedrawScene(2);
        Flip(-1);
    } while (Dead <= 0);

    PlaySfx(HitMineCart);
    DropCarriedLoad();
}
