// The level's moving furniture: mine carts, lifts, snow puffs, lamps and the wheelbarrow.
#include "level/level.h"
#include "startup/data.h"
#include "startup/startup.h"

// ---- mine carts ----

void AddCart(int xmin, int xmax, int y, int x, int speed) {
    carts r;
    r.xmin = xmin;
    r.xmax = xmax - 16;
    r.ypos = y - 32;
    r.xpos = x;
    r.speed = speed;
    r.frame = Rand(0, 4);
    r.framedelay = Rand(0, 4);
    r.ManInside = 0;
    carts_list.push_back(r);
}

void ShowCarts() {
    ForEachIn(carts_list, [](carts& c) {
        if (c.xpos == c.xmin) c.speed = 2;
        if (c.xpos == c.xmax) c.speed = -2;
        c.xpos += c.speed;

        DrawImage(CartGFX, float(LevelToScreenX(c.xpos)), float(c.ypos), c.frame + c.ManInside);

        c.framedelay += 1;
        if (c.framedelay > 8) {
            c.framedelay = 0;
            c.frame += 1;
            if (c.frame == 5) c.frame = 0;
        }

        if (c.ManInside == 5) PlayerX = c.xpos;
        if (TimeSpentInCart > 0) TimeSpentInCart -= 1;

        if (ManInMineCart != 0 || PlayerStatus != kOnFoot || GracePeriod != 0 || Dead != 0) return;
        if (!ImagesCollide(SantaGFX, PlayerX, PlayerY, AxeAdd + 5 * SantaDirection, CartGFX, c.xpos, c.ypos, 0))
            return;
        const int centre = PlayerX + 32;
        if (PlayerY == c.ypos && c.xpos + 4 < centre && centre < c.xpos + 60) return;

        PlaySfx(HitMineCart);
        PlaySfx(DeadSND);
        Dead = 1;
        DropCarriedLoad();
    });
}

// ---- lifts ----

void AddLifts() {
    RestoreData(DataLabel::Lifts);
    for (int id = 1; id <= 2; ++id) {
        const int x = ReadDataInt();
        const int ymin = ReadDataInt();
        const int ymax = ReadDataInt();
        const int stops = ReadDataInt();
        AddLift(x, ymin, ymax, stops, id);
    }
}

void AddLift(int x, int ymin, int ymax, int stops, int id) {
    // A lift has slots for six stops and needs a top and a bottom one; anything else in the
    // table would walk the lift off its stop array.
    if (stops < 2 || stops > 6)
        RuntimeError("built-in data: lift " + std::to_string(id) + " has " + std::to_string(stops) +
                     " stops, 2 to 6 allowed");
    lifts_list.emplace_back();
    lifts& r = lifts_list.back();
    r.xpos = x;
    r.ymin = ymin - 10;
    r.ymax = ymax - 10;
    r.ypos = ymax - 10;
    r.stops = stops;
    r.pause = 0;
    r.id = id;
    r.StopPointer = stops;
    r.dir = 1;
    r.center = x + 24;
    for (int i = 1; i <= stops; ++i) r.Ystops[size_t(i)] = ReadDataInt() - 10;
}

namespace {

// The hero is taken on board when his feet are on the cage floor and a narrow strip about
// his centre line touches the cage (the boarding strip, see level.h); on a ladder he has none.
bool BoardsLift(const lifts& l) {
    if (PlayerLockedOnLift != 0) return false;
    if (PlayerY + 64 != l.ypos + kLiftFloorRow) return false;
    if (SantaDirection == kFacingRight)
        return RectsOverlap(PlayerX + kBoardingStripRightX, PlayerY, kStripRightWidth, 64, l.xpos, l.ypos,
                            kLiftCageWidth, kLiftCageHeight) == 1;
    if (SantaDirection == kFacingLeft)
        return RectsOverlap(PlayerX + kStripLeftX, PlayerY, kStripLeftWidth, 64, l.xpos, l.ypos, kLiftCageWidth,
                            kLiftCageHeight) == 1;
    return false;
}

// Only the lift that carries the hero lets him off at its stop.  The other lift's arrival
// leaves him alone: it must neither break a ride half-way nor cancel the fall of a hero who
// has just stepped over an empty shaft.
void ReleaseHeroAtStop(const lifts& l) {
    if (PlayerLockedOnLift != l.id) return;
    PlayerLockedOnLift = 0;
    Falling = 0;
}

// One frame of a lift's travel by dy (1 down, -1 up): a pause at a stop counts down first;
// otherwise the hero may board, the cage moves a pixel and carries a hero on board with it.
// Returns false while the lift pauses.
bool TravelOnePixel(lifts& l, int dy) {
    if (l.pause > 0) {
        l.pause -= 1;
        return false;
    }
    if (BoardsLift(l)) {
        PlayerLockedOnLift = l.id;
        Falling = 0;
        // Boarding a lift on its way down lets go of the wheelbarrow; going up keeps it.
        if (dy > 0) WheelbarrowActive = 0;
    }
    if (PlayerLockedOnLift == l.id) {
        PlayerY += dy;
        Falling = 0;
    }
    l.ypos += dy;
    return true;
}
}  // namespace

void ShowLifts() {
    ForEachIn(lifts_list, [](lifts& l) {
        if (l.dir == 0) {
            // Down without a halt to the bottom stop, then up.
            if (TravelOnePixel(l, 1) && l.ypos == l.Ystops[size_t(l.stops)]) {
                ReleaseHeroAtStop(l);
                l.StopPointer = l.stops;
                l.pause = 240;
                l.dir = 1;
            }
        } else if (l.dir == 1) {
            // Up with a halt at every stop; at the top, down again.
            if (TravelOnePixel(l, -1)) {
                const int next = l.StopPointer - 1;
                if (next >= 1 && l.ypos == l.Ystops[size_t(next)]) {
                    l.StopPointer -= 1;
                    l.pause = 240;
                    ReleaseHeroAtStop(l);
                    if (l.StopPointer == 1) {
                        l.StopPointer = l.stops;
                        l.dir = 0;
                    }
                }
            }
        }

        if (Screen == 1) DrawImage(LiftGFX, float(l.xpos - kScreenWidth), float(l.ypos));
        int y = l.ypos - 32;
        do {
            DrawImage(LiftRopeGFX, float(LevelToScreenX(l.xpos + 20)), float(y));
            y -= 32;
        } while (y >= -32);
    });
}

// ---- snow puffs ----

void AddPoof(int x, int y, int withsound) {
    poofs r;
    r.x = x;
    r.y = y;
    r.frame = 0;
    r.framedelay = 0;
    poofs_list.push_back(r);
    AddParticles(x + 16, y + 16, kBurstSnow);
    if (withsound == 1) PlaySfx(PoofSND);
}

void ShowPoofs() {
    ForEachIn(poofs_list, [](poofs& p) {
        DrawImage(SnowPoofGFXFull, float(LevelToScreenX(p.x)), float(p.y), p.frame);
        p.framedelay += 1;
        if (p.framedelay > 5) {
            p.framedelay = 0;
            p.frame += 1;
            if (p.frame == 5) ListRemove(poofs_list, p);
        }
    });
}

// ---- lamps ----

void AddLamp(int x, int y) {
    lamps r;
    r.x = x;
    r.y = y;
    r.frame = Rand(0, 3);
    r.framedelay = Rand(0, 10);
    lamps_list.push_back(r);
}

void ShowLamps() {
    ForEachIn(lamps_list, [](lamps& l) {
        DrawImage(LampsGFX, float(LevelToScreenX(l.x)), float(l.y), l.frame);
        if (Rand(1, 20) < 8) {
            l.framedelay += 1;
            if (l.framedelay > 4) {
                l.framedelay = 0;
                l.frame += 1;
                if (l.frame == 4) l.frame = 0;
            }
        }
    });
}

// ---- the wheelbarrow ----

void ShowWheelbarrow() {
    const int cell = (WheelbarrowActive == 0) ? WheelbarrowFrame : WheelbarrowFrame + 1 + PlayerAxeFrame;
    DrawImage(WheelbarrowGFX, float(LevelToScreenX(WheelbarrowX)), float(WheelbarrowY), cell);
}
