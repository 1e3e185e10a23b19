// Presents, big presents and axes: the items lying in the level, the ones a lost load
// turns into falling items, and the stun a falling item gives the elves below it.
#include "level/level.h"
#include "startup/startup.h"

namespace {

constexpr int kFallingItemStunScore = 300;  // an elf stunned by a falling item

// Ground-map pixel with the coordinates kept on the map: a dropped item at the far right
// of the level reads the last column instead of whatever lies past the picture, so it
// still finds the floor and lands.
int GroundPixel(int x, int y) { return MapPixelOnLevel(LevelGround, x, y); }

void FallStep(items& it) {
    it.y += (FallingItemCheck(it.x + 16, it.y + 30) == 0) ? 1 : 4;
    for (int d = -4; d <= 4; ++d) {
        if (GroundPixel(it.x + 16, it.y + 31 + d) == whitemask) {
            it.falling = 0;
            it.bounce = 270;
            it.y += d;
            PlaySfx(FallingItemLands);
            break;
        }
    }
    ForEachIn(elfs_list, [&](elfs& e) {
        if (e.Stunned != 0) return;
        if (RectsOverlap(e.Xpos + 14, e.Ypos + 14, 34, 50, it.x, it.y, 32, 32)) {
            AddParticles(it.x + 16, it.y + 16, kBurstSnow);
            e.Stunned = kStunFrames;
            Score += kFallingItemStunScore;
            PlaySfx(Crunch);
        }
    });
}

}  // namespace

int FallingItemCheck(int x, int y) { return GroundPixel(x, y) == whitemask ? 0 : 1; }

namespace {

// An item appended to items_list, as AddItems and AddAxe both make one.
void AppendItem(int x, int y, int whichtype, int falling, int bounce, int life) {
    items r;
    r.x = x;
    r.y = y;
    r.whichtype = whichtype;
    r.falling = falling;
    r.bounce = bounce;
    r.AxeLife = life;
    items_list.push_back(r);
}

}  // namespace

// Its bob starts at a random point of the bounce; an axe made this way has a new axe's life.
void AddItems(int x, int y, int whichtype, int falling) {
    const int bounce = Rand(1, 180);
    AppendItem(x, y, whichtype, falling, bounce, whichtype == kCarryAxe ? kNewAxeLife : 0);
}

// An axe left lying (not falling, no bob) with what is left of its life.
void AddAxe(int x, int y, int life) { AppendItem(x, y, kCarryAxe, 0, 0, life); }

void PutLoadDown() {
    CarryingItem = kCarryNothing;
    MoveSpeed = kWalkingSpeed;
}

void DropCarriedLoad() {
    if (CarryingItem <= kCarryNothing) return;
    AddParticles(PlayerX + 16, PlayerY + 16, kBurstYellow);
    PlaySfx(DropPackage);
    AddItems(PlayerX + 16, PlayerY + 16, CarryingItem, 1);
    PutLoadDown();
}

int PresentsLying() {
    int presents = 0;
    for (const items& it : items_list)
        if (it.whichtype == kCarryPresent) ++presents;
    return presents;
}

float ItemBob(const items& it) {
    return (it.whichtype == kCarryAxe || it.falling == 1) ? -8.0f : 8.0f * Sin(float(it.bounce));
}

void DrawItems() {
    ItemsLeftToCollect = PresentsLying();
    ForEachIn(items_list, [](items& it) {
        it.bounce += 6;
        if (it.bounce > 359) it.bounce = 0;
        // The bob is taken before the fall step (a landing changes the bounce and ends the
        // fall), the height after it.
        const float bob = ItemBob(it);
        if (it.falling == 1) FallStep(it);

        const int cell = it.whichtype > 3 ? 4 : it.whichtype;
        const float drawY = float(it.y - 8) - bob;
        if (Screen == 0 && it.x < kScreenWidth)
            DrawImage(ItemsGFX, float(LevelToScreenX(it.x)), drawY, cell);
        else if (Screen == 1 && it.x >= kScreenWidth)
            DrawImage(ItemsGFX, float(LevelToScreenX(it.x)), drawY, cell);
    });
}
