// Level set-up: the object lists rebuilt from the built-in tables, the hero and the
// per-level counters put back to their start values; plus the ladders and the grid.  The
// level start that runs these pieces with the elves' spawn is the game's (game/).
#include "level/level.h"
#include "startup/data.h"

void AddLadder(int x, int y, int w, int h) {
    ladders r;
    r.x = x;
    r.y = y;
    r.w = w;
    r.h = h;
    ladders_list.push_back(r);
}

namespace {

// A table count read at run time is used only when it is one the game was built for; the
// shapes are also checked when the program is built (level_tables.cpp), so this can only
// trip if the data and that check ever drift apart.
int CheckedCount(int count, int expected, const char* table) {
    if (count != expected)
        RuntimeError(std::string("built-in data: the ") + table + " table holds " + std::to_string(count) +
                     " records, " + std::to_string(expected) + " expected");
    return count;
}

DataLabel LayoutForLevel(int level, int& wheelbarrowX) {
    switch (((level % 4) + 4) % 4) {
        case 1: wheelbarrowX = 260; return DataLabel::ItemLayout1;
        case 2: wheelbarrowX = 670; return DataLabel::ItemLayout2;
        case 3: wheelbarrowX = 1240; return DataLabel::ItemLayout3;
        default: wheelbarrowX = 1600; return DataLabel::ItemLayout4;
    }
}

}  // namespace

void ResetLevelCounters() {
    TimeSpentInCart = 0;
    GracePeriod = 0;
    GoToExit = 0;
    Bonus = kBonusStart;
    BonusTicks = 0;
    WheelbarrowActive = 0;
    LevelCompleted = 0;
    LevelCompleteSoundPlayed = 0;
}

namespace {

// The part of a fresh hero that holds wherever he stands: empty-handed, no axe, first frame,
// walking speed.
void PutHeroAtRest() {
    PutLoadDown();
    GrabbingDirection = kGrabNone;
    UsingAxe = 0;
    AxeLife = 0;
    PlayerFrame = 0;
    PlayerFrameDelay = 0;
    PlayerAxeFrame = 0;
    PlayerAxeFrameDelay = 0;
}

}  // namespace

void LayOutLevelObjects(int newlevel) {
    particles_list.clear();
    handles_list.clear();
    elfs_list.clear();
    lifts_list.clear();
    poofs_list.clear();

    if (newlevel == 1) {
        items_list.clear();
        const DataLabel layout = LayoutForLevel(Level, WheelbarrowX);
        WheelbarrowActive = 0;
        WheelbarrowY = 32;
        RestoreData(layout);
        const int count = CheckedCount(ReadDataInt(), kItemsPerLayout, "item layout");
        for (int i = 0; i < count; ++i) {
            const int x = ReadDataInt();
            const int y = ReadDataInt();
            const int whichtype = ReadDataInt();
            AddItems(x, y, whichtype, 0);
        }
        WallHP = kWallStartHP;
    }

    carts_list.clear();
    RestoreData(DataLabel::Carts);
    for (int i = 0; i < kCartCount; ++i) {
        const int xmin = ReadDataInt();
        const int xmax = ReadDataInt();
        const int y = ReadDataInt();
        const int x = ReadDataInt();
        const int speed = ReadDataInt();
        AddCart(xmin, xmax, y, x, speed);
    }

    ladders_list.clear();
    RestoreData(DataLabel::Ladders);
    const int ladderCount = CheckedCount(ReadDataInt(), kLadderCount, "ladder");
    for (int i = 0; i < ladderCount; ++i) {
        const int x = ReadDataInt();
        const int y = ReadDataInt();
        const int w = ReadDataInt();
        const int h = ReadDataInt();
        AddLadder(x, y, w, h);
    }

    lamps_list.clear();
    RestoreData(DataLabel::Lamps);
    for (int i = 0; i < kLampCount; ++i) {
        const int x = ReadDataInt();
        const int y = ReadDataInt();
        AddLamp(x, y);
    }
}

void PutHeroAtStart() {
    PlayerX = kHeroStartX;
    PlayerY = kHeroStartY;
    // The grid cell the start position stands in.
    LastGoodXcoord = 2;
    LastGoodYcoord = 14;
    SantaDirection = kFacingRight;
    PlayerStatus = kOnFoot;
    ManInMineCart = 0;
    PlayerLockedOnLift = 0;
    PlayerOnLiftFrame = 0.0f;
    Dead = 0;
    Falling = 0;
    PutHeroAtRest();
}

// ---- the pathfinding grid ----

void ReadInPathfindingGridData() {
    RestoreData(DataLabel::TunnelGrid);
    for (int y = 0; y < GridHeight; ++y)
        for (int x = 0; x < GridWidth; ++x) {
            int code = ReadDataInt();
            if (code == 0) code = 100;
            if (code == 1) code = 0;
            if (code == 2) code = 0;
            if (code == 100) code = 1;
            Grid[x][y] = float(code);
        }
}

void LoadLevel() {
    RestoreData(DataLabel::LevelGrid);
    for (int y = 0; y < GridHeight; ++y)
        for (int x = 0; x < GridWidth; ++x) Grid[x][y] = float(ReadDataInt());
}

float GridAt(int x, int y) {
    if (x < 0 || y < 0 || x >= GridWidth || y >= GridHeight) return 1.0f;
    return Grid[x][y];
}
