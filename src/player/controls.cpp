// The hero's per-frame control: walking with the snap to the ground, drop edges, the wall,
// ladders, the fire key (handles, the barrow, carrying) and leaving a mine cart.
#include "level/level.h"
#include "player/player.h"
#include "player/probes.h"
#include "startup/startup.h"

using namespace hero;

namespace {

// Puts the hero's feet on the first solid row at or below PlayerY + 45 in column c.  The
// search stops at the map's last row; with nothing solid there he keeps his row.
void SnapToGround(int c) {
    const int column = ClampInt(c, 0, kMapWidth - 1);
    for (int y = PlayerY + 45; y < kMapHeight; ++y) {
        if (y < 0) continue;
        if (WallCheck(column, y) == 1) {
            PlayerY = y - 64;
            return;
        }
    }
}

void RightStep(int rightLimit) {
    const int c = PlayerX + 32 + MoveSpeed;
    const int w = WalkPixel(c, PlayerY + 60);
    const int g = GroundPixel(c, PlayerY + 63);
    if (!(w == walkmask || w == purplemask || g == yellowmask)) return;
    if (PlayerStatus != 0 || !KeyDown(rightkey) || PlayerX >= rightLimit) return;

    StepSound();
    SantaDirection = 0;
    HasSantaMoved = 1;
    PlayerOnLiftFrame = 0.0f;
    AxeLife -= 1;
    if (g == yellowmask) Falling = 1;
    // The step's walk pixel stays in a; finding the hero on a lift overwrites it, so a step
    // on a lift never snaps him down onto the drop edge below.
    a = w;
    if (IsPlayerCurrentlyOnLift() == 1) Falling = 0;
    if (a == walkmask) SnapToGround(c);
    if (WheelbarrowActive == 1) AnimateAxe();
    PlayerX += MoveSpeed;
}

void LeftStep() {
    const int c = PlayerX + 31 - MoveSpeed;
    const int w = WalkPixel(c, PlayerY + 60);
    const int g = GroundPixel(c, PlayerY + 63);
    if (!(w == walkmask || w == purplemask || g == yellowmask)) return;
    if (PlayerStatus != 0 || !KeyDown(leftkey) || PlayerX <= 4 || Falling != 0) return;

    StepSound();
    SantaDirection = 1;
    HasSantaMoved = 1;
    PlayerOnLiftFrame = 0.0f;
    // Walking left along the wall's row or column never wears the axe.
    if (UsingAxe == 0 && AxeLife > 0 && PlayerX != 823 && PlayerY != 560) AxeLife -= 1;
    if (g == yellowmask) Falling = 1;
    a = w;
    if (IsPlayerCurrentlyOnLift() == 1) Falling = 0;
    if (a == walkmask) SnapToGround(c);
    if (WheelbarrowActive == 1) AnimateAxe();
    PlayerX -= MoveSpeed;
}

// The breakable wall holds the hero at 823 on its floor; holding fire with the axe swings it.
void WallStop() {
    if (!(PlayerX > 810 && PlayerX < 824 && PlayerY == 560 && WallHP > 0)) return;
    PlayerX = 823;
    PlayerFrame = 0;
    UsingAxe = 0;
    if (KeyDown(firekey) && CarryingItem == 3) {
        UsingAxe = 1;
        AnimateAxe();
        if (PlayerAxeFrameDelay == 0) AxeLife -= 10;
    }
}

void ClimbStep(int dy) {
    StepSound();
    SantaDirection = 4;
    HasSantaMoved = 1;
    PlayerY += dy;
    LadderAutoCorrect();
    AxeLife -= 1;
}

void Climb() {
    if (KeyDown(upkey)) {
        const int p = WalkPixel(PlayerX + 32, PlayerY + 63 - MoveSpeed);
        if ((p == climbmask || p == purplemask) && WheelbarrowActive == 0) ClimbStep(-MoveSpeed);
    }
    if (KeyDown(downkey)) {
        const int p = WalkPixel(PlayerX + 32, PlayerY + 63 + MoveSpeed);
        if ((p == climbmask || p == purplemask || p == yellowmask2) && WheelbarrowActive == 0) {
            ClimbStep(MoveSpeed);
            if (p == yellowmask2) {
                // The ladder that ends over the hole: he drops, starting the fall facing right.
                Falling = 1;
                PlayerFrame = 0;
                PlayerFrameDelay = 0;
                PlayerAxeFrame = 0;
                PlayerAxeFrameDelay = 0;
                SantaDirection = 0;
            }
        }
    }
}

void AxeExpiry() {
    if (CarryingItem == 3 && AxeLife < 0) {
        AxeLife = 0;
        MoveSpeed = 3;
        CarryingItem = 0;
    }
}

// Returns 1 when the hero stands at a handle (the press then takes nothing from the floor).
int HandleStep() {
    if (WalkPixel(PlayerX + 32, PlayerY + 5) != handlemask) return 0;
    PlaySfx(HandleUp);
    if (PlayerStatus == 0) PlayerStatus = 1;
    if (PlayerStatus == 1 && GrabbingDirection == 0) {
        GrabbingFrame = 0;
        GrabbingDirection = 1;
    } else if (PlayerStatus == 1 && GrabbingDirection == 3) {
        GrabbingFrame = 12;
        GrabbingDirection = 2;
        PlaySfx(HandleDown);
    }
    PlayerFrame = 0;
    if (CarryingItem == 3 && AxeLife > 0) {
        AddAxe(PlayerX + 48, PlayerY + 32, AxeLife);
        CarryingItem = 0;
        PlaySfx(DropAxe);
        PlaySfx(HandleUp);
        MoveSpeed = 3;
    }
    return 1;
}

void WheelbarrowStep() {
    if (RectsOverlap(PlayerX + 28, PlayerY, 12, 64, WheelbarrowX, WheelbarrowY, 10, 64) != 1) return;
    if (SantaDirection != 0) return;
    WheelbarrowActive = 1 - WheelbarrowActive;
    PlaySfx(WheelbarrowActive == 1 ? HandleUp : HandleDown);
    if (WheelbarrowActive == 1) WheelbarrowX = PlayerX + 36;
}

void PickUp() {
    ForEachIn(items_list, [](items& it) {
        if (CarryingItem != 0) return;
        if (RectsOverlap(PlayerX + 8, PlayerY, 48, 64, it.x, it.y, 32, 32) != 1) return;
        if (!ImagesCollide(SantaGFX, PlayerX, PlayerY, SantaDirection * 5, ItemsGFX, it.x, it.y, 0)) return;

        // The burst starts where the item is drawn, bob included.
        const float bob = (it.whichtype == 3 || it.falling == 1)
                              ? -8.0f
                              : 8.0f * Sin(static_cast<float>(it.bounce));
        const int yb = static_cast<int>(static_cast<float>(it.y) - 8.0f - bob);
        AddParticles(it.x, yb, 0);
        CarryingItem = it.whichtype;
        MoveSpeed = SpeedFor(CarryingItem);
        if (it.whichtype == 3) AxeLife = it.AxeLife;
        ListRemove(items_list, it);
        if (SoundON == 1) {
            int presentsLeft = 0;
            for (const items& other : items_list)
                if (other.whichtype == 1) ++presentsLeft;
            PlaySound(presentsLeft == 0 ? FinalItemCollectSND : ItemCollectSND);
        }
    });
}

void AxeSetDown() {
    if (CarryingItem != 3) return;
    if (AxeLife <= 0 || SantaDirection >= 2) return;
    if (GroundPixel(PlayerX + 32, PlayerY + 70) != whitemask) return;
    if (PlayerX == 823 && PlayerY == 560) return;
    AddAxe(PlayerX + 32, PlayerY + 32, AxeLife);
    PlaySfx(DropAxe);
    CarryingItem = 0;
    MoveSpeed = 3;
}

void PresentStep() {
    if (CarryingItem != 1 && CarryingItem != 2) return;
    const int centre = PlayerX + 32;
    if (WheelbarrowY - 4 < PlayerY && PlayerY < WheelbarrowY + 4 && WheelbarrowX + 16 < centre &&
        centre < WheelbarrowX + 48) {
        PlaySfx(Itemplacedinwheelbarrow);
        PlaySfx(PackageCollected);
        Score += CarryingItem == 2 ? 1000 : 250;
        AddParticles(PlayerX + 16, PlayerY + 16, 3);
        Bonus = 4000;
    } else {
        PlaySfx(DropPackage);
        AddItems(PlayerX + 16, PlayerY + 16, CarryingItem, 1);
    }
    CarryingItem = 0;
    MoveSpeed = 3;
}

void FireKey() {
    const int atHandle = HandleStep();
    WheelbarrowStep();
    if (CarryingItem == 0) {
        if (atHandle == 0) PickUp();
    } else {
        AxeSetDown();
        PresentStep();
    }
}

void LeaveCart() {
    ManInMineCart = 0;
    HasSantaMoved = 1;
    GracePeriod = 15;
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
        JumpOutOfCartSNDdelay = 40;
    }
    if (TimeSpentInCart != 0) return;

    if (chosen == 1) {
        if (GroundPixel(PlayerX - 32, PlayerY + 32) == whitemask) return;
        PlayerX -= 16;
        SantaDirection = 1;
    } else if (chosen == 2) {
        // Mirrors the left exit: refused with a wall 32 pixels beyond the right edge.
        if (GroundPixel(PlayerX + 95, PlayerY + 32) == whitemask) return;
        PlayerX += 16;
        SantaDirection = 0;
    } else {
        if (WalkPixel(PlayerX + 32, PlayerY) != climbmask) return;
        PlayerY -= 16;
        SantaDirection = 4;
        LadderAutoCorrect();
    }
    LeaveCart();
}

void SpeedTable() {
    if (MoveSpeed == 1) {
        MaxFrame1 = 12.0f, MaxFrame2 = 24.0f, MaxFrame3 = 16.0f, MaxFrame4 = 20.0f;
        StepSoundDelayMax = 20;
    } else if (MoveSpeed == 2) {
        MaxFrame1 = 9.0f, MaxFrame2 = 18.0f, MaxFrame3 = 16.0f, MaxFrame4 = 15.0f;
        StepSoundDelayMax = 15;
    } else {
        MaxFrame1 = 6.0f, MaxFrame2 = 12.0f, MaxFrame3 = 16.0f, MaxFrame4 = 10.0f;
        StepSoundDelayMax = 10;
    }
}

}  // namespace

int Controls() {
    HasSantaMoved = 0;
    const int rightLimit = (ItemsLeftToCollect == 0 && CarryingItem == 0) ? 2020 : 2000;
    if (PlayerX > 2010 && WheelbarrowActive == 1) LevelCompleted = 1;

    if (PlayerLockedOnLift == 0) {
        if (PlayerStatus == 0) AnimatePlayer();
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
    Screen = PlayerX > 995 ? 1 : 0;
    return 0;
}

void LadderAutoCorrect() {
    for (const ladders& l : ladders_list) {
        const int centre = l.x + 18;
        if (PlayerX + 31 == centre || Falling != 0) continue;
        if (RectsOverlap(PlayerX + 31, PlayerY + 63, 1, 1, l.x, l.y, l.w, l.h) != 1) continue;
        if (PlayerX + 31 < centre) PlayerX += 1;
        if (PlayerX + 31 > centre) PlayerX -= 1;
    }
}

int IsPlayerCurrentlyOnLift() {
    for (const lifts& l : lifts_list) {
        int sx = 0, sw = 0;
        if (SantaDirection == 0) {
            sx = PlayerX + 31, sw = 4;
        } else if (SantaDirection == 1) {
            sx = PlayerX + 26, sw = 8;
        } else {
            continue;  // on a ladder he has no strip to meet a cage with
        }
        if (RectsOverlap(sx, PlayerY, sw, 64, l.xpos, l.ypos, 48, 68) != 1) continue;
        // Only the first cage the strip meets decides.
        if (PlayerLockedOnLift == 0 && PlayerY + 64 == l.ypos + 62) {
            a = 12345;
            Falling = 0;
            PlayerOnLift = 1;
        }
        break;
    }
    if (a == 12345) return 1;
    PlayerOnLift = 0;
    return 0;
}
