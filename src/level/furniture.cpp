// The level's moving furniture: mine carts, lifts, snow puffs, lamps and the wheelbarrow.
#include "level/level.h"
#include "startup/data.h"
#include "startup/startup.h"

namespace {

// The hero's 64 by 64 sprite as a cart or a lift meets it, from PlayerX/PlayerY (the hero's
// code names the same kSpriteSize and kCentre in player/probes.h, a layer above this one).
constexpr int kHeroSize = 64, kHeroCentre = 32;

// A cart's cell (64 by 64) is drawn from kCartRise rows above its table row, which is where
// a rider's sprite has its top too.  It rolls through kCartCells cells, each held until its
// count passes kCartCellHold (9 frames); a cart starts on a random cell with a random count
// of 0 to kCartDelayStartMax, so the carts do not roll in step.
constexpr int kCartRise = 32;
constexpr int kCartCells = 5, kCartCellHold = 8, kCartDelayStartMax = 4;
// The cart's safe zone: a hero on foot on its row with his centre column strictly between
// these two columns of the cart is not hit, though the pictures touch.
constexpr int kCartSafeLeft = 4, kCartSafeRight = 60;

// The lift table's rows lie kLiftTableDrop below the cage tops they stand for.  The cage
// hangs from its rope at column kLiftRopeX (the rope picture is 8 wide, the cage 48), drawn
// upward in pieces kRopePiece high from the cage's top past the top of the screen.
constexpr int kLiftTableDrop = 10;
constexpr int kLiftRopeX = 20, kRopePiece = 32;
// lifts.dir: the way a lift travels.
constexpr int kLiftGoingDown = 0, kLiftGoingUp = 1;

// A snow puff's burst starts kPoofBurstOffset right of and below its corner; the puff shows
// kPoofCells cells, each held until its count passes kPoofCellHold (6 frames), then goes.
constexpr int kPoofBurstOffset = 16;
constexpr int kPoofCells = 5, kPoofCellHold = 5;

// A lamp flickers through kLampCells cells: on a frame the count goes on with a chance of
// kLampTickChance in kLampTickOutOf, and the cell changes when the count passes
// kLampCellHold.  A lamp starts on a random cell with a random count of 0 to
// kLampDelayStartMax.
constexpr int kLampCells = 4, kLampCellHold = 4, kLampDelayStartMax = 10;
constexpr int kLampTickChance = 7, kLampTickOutOf = 20;

}  // namespace

// ---- mine carts ----

void AddCart(int xmin, int xmax, int y, int x, int speed) {
    carts r;
    r.xmin = xmin;
    r.xmax = xmax - kCartTurnShort;
    r.ypos = y - kCartRise;
    r.xpos = x;
    r.speed = speed;
    r.frame = Rand(0, kCartCells - 1);
    r.framedelay = Rand(0, kCartDelayStartMax);
    r.ManInside = 0;
    carts_list.push_back(r);
}

void ShowCarts() {
    ForEachIn(carts_list, [](carts& c) {
        if (c.xpos == c.xmin) c.speed = kCartSpeed;
        if (c.xpos == c.xmax) c.speed = -kCartSpeed;
        c.xpos += c.speed;

        DrawImage(CartGFX, float(LevelToScreenX(c.xpos)), float(c.ypos), c.frame + c.ManInside);

        c.framedelay += 1;
        if (c.framedelay > kCartCellHold) {
            c.framedelay = 0;
            c.frame += 1;
            if (c.frame == kCartCells) c.frame = 0;
        }

        if (c.ManInside == kCartWithHero) PlayerX = c.xpos;
        if (TimeSpentInCart > 0) TimeSpentInCart -= 1;

        if (ManInMineCart != 0 || PlayerStatus != kOnFoot || GracePeriod != 0 || Dead != 0) return;
        if (!ImagesCollide(SantaGFX, PlayerX, PlayerY, AxeAdd + 5 * SantaDirection, CartGFX, c.xpos, c.ypos, 0))
            return;
        const int centre = PlayerX + kHeroCentre;
        if (PlayerY == c.ypos && c.xpos + kCartSafeLeft < centre && centre < c.xpos + kCartSafeRight) return;

        PlaySfx(HitMineCart);
        PlaySfx(DeadSND);
        Dead = 1;
        DropCarriedLoad();
    });
}

// ---- lifts ----

void AddLifts() {
    RestoreData(DataLabel::Lifts);
    for (int id = 1; id <= kLiftCount; ++id) {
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
    if (stops < kLiftMinStops || stops > kLiftMaxStops)
        RuntimeError("built-in data: lift " + std::to_string(id) + " has " + std::to_string(stops) +
                     " stops, " + std::to_string(kLiftMinStops) + " to " +
                     std::to_string(kLiftMaxStops) + " allowed");
    lifts_list.emplace_back();
    lifts& r = lifts_list.back();
    r.xpos = x;
    r.ymin = ymin - kLiftTableDrop;
    r.ymax = ymax - kLiftTableDrop;
    r.ypos = ymax - kLiftTableDrop;
    r.stops = stops;
    r.pause = 0;
    r.id = id;
    r.StopPointer = stops;
    r.dir = kLiftGoingUp;
    r.center = x + kLiftCageWidth / 2;
    for (int i = 1; i <= stops; ++i) r.Ystops[size_t(i)] = ReadDataInt() - kLiftTableDrop;
}

namespace {

// The hero is taken on board when his feet are on the cage floor and a narrow strip about
// his centre line touches the cage (the boarding strip, see level.h); on a ladder he has none.
bool BoardsLift(const lifts& l) {
    if (PlayerLockedOnLift != 0) return false;
    if (PlayerY + kHeroSize != l.ypos + kLiftFloorRow) return false;
    if (SantaDirection == kFacingRight)
        return RectsOverlap(PlayerX + kBoardingStripRightX, PlayerY, kStripRightWidth, kHeroSize, l.xpos, l.ypos,
                            kLiftCageWidth, kLiftCageHeight) == 1;
    if (SantaDirection == kFacingLeft)
        return RectsOverlap(PlayerX + kStripLeftX, PlayerY, kStripLeftWidth, kHeroSize, l.xpos, l.ypos,
                            kLiftCageWidth, kLiftCageHeight) == 1;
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
        if (l.dir == kLiftGoingDown) {
            // Down without a halt to the bottom stop, then up.
            if (TravelOnePixel(l, 1) && l.ypos == l.Ystops[size_t(l.stops)]) {
                ReleaseHeroAtStop(l);
                l.StopPointer = l.stops;
                l.pause = kLiftStopPause;
                l.dir = kLiftGoingUp;
            }
        } else if (l.dir == kLiftGoingUp) {
            // Up with a halt at every stop; at the top, down again.
            if (TravelOnePixel(l, -1)) {
                const int next = l.StopPointer - 1;
                if (next >= 1 && l.ypos == l.Ystops[size_t(next)]) {
                    l.StopPointer -= 1;
                    l.pause = kLiftStopPause;
                    ReleaseHeroAtStop(l);
                    if (l.StopPointer == 1) {
                        l.StopPointer = l.stops;
                        l.dir = kLiftGoingDown;
                    }
                }
            }
        }

        if (Screen == 1) DrawImage(LiftGFX, float(l.xpos - kScreenWidth), float(l.ypos));
        int y = l.ypos - kRopePiece;
        do {
            DrawImage(LiftRopeGFX, float(LevelToScreenX(l.xpos + kLiftRopeX)), float(y));
            y -= kRopePiece;
        } while (y >= -kRopePiece);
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
    AddParticles(x + kPoofBurstOffset, y + kPoofBurstOffset, kBurstSnow);
    if (withsound == 1) PlaySfx(PoofSND);
}

void ShowPoofs() {
    ForEachIn(poofs_list, [](poofs& p) {
        DrawImage(SnowPoofGFXFull, float(LevelToScreenX(p.x)), float(p.y), p.frame);
        p.framedelay += 1;
        if (p.framedelay > kPoofCellHold) {
            p.framedelay = 0;
            p.frame += 1;
            if (p.frame == kPoofCells) ListRemove(poofs_list, p);
        }
    });
}

// ---- lamps ----

void AddLamp(int x, int y) {
    lamps r;
    r.x = x;
    r.y = y;
    r.frame = Rand(0, kLampCells - 1);
    r.framedelay = Rand(0, kLampDelayStartMax);
    lamps_list.push_back(r);
}

void ShowLamps() {
    ForEachIn(lamps_list, [](lamps& l) {
        DrawImage(LampsGFX, float(LevelToScreenX(l.x)), float(l.y), l.frame);
        if (Rand(1, kLampTickOutOf) <= kLampTickChance) {
            l.framedelay += 1;
            if (l.framedelay > kLampCellHold) {
                l.framedelay = 0;
                l.frame += 1;
                if (l.frame == kLampCells) l.frame = 0;
            }
        }
    });
}

// ---- the wheelbarrow ----

void ShowWheelbarrow() {
    const int cell = (WheelbarrowActive == 0) ? WheelbarrowFrame : WheelbarrowFrame + 1 + PlayerAxeFrame;
    DrawImage(WheelbarrowGFX, float(LevelToScreenX(WheelbarrowX)), float(WheelbarrowY), cell);
}
