// The elves: spawning, walking the one-pixel paths of the elf path map, choosing a way at
// junctions, the two recovery nets for elves that stand or stray, drawing, the axe stun and
// the catch.
#include <array>

#include "enemies/enemies.h"
#include "level/level.h"
#include "startup/data.h"
#include "startup/startup.h"

std::string Moves;
int xstartblock = 0, ystartblock = 0;
int langstreng = 0;
int SpawnNewEnemies = 0;

namespace {

constexpr int kJunctionRecords = 61;
// An elf's sheet: four stride cells per direction (e.dir, the first cell of its direction),
// then the stunned and the watching cells.
constexpr int kElfCellsRight = 0, kElfCellsLeft = 4, kElfCellsClimbing = 8;
constexpr int kElfCellsStunned = 16, kElfCellsWatching = 20;
constexpr int kAxeStunScore = 450;
constexpr int kStuckLimit = 10;     // visits standing on the same pixel
constexpr int kOffPathLimit = 30;   // frames ended off the paths, over the elf's life

// The boxes around the four humps where the paths jump over the lift shafts; an elf
// crossing one is held in its stride cell.
struct ArcBox {
    int left, top;
};
constexpr ArcBox kArcBoxes[4] = {{1052, 20}, {1414, 20}, {1414, 98}, {1176, 380}};
constexpr int kArcWidth = 71, kArcHeight = 13;

struct SpawnPoint {
    int x, y;
};

std::array<SpawnPoint, SpawnPointCount> ReadSpawnPoints() {
    std::array<SpawnPoint, SpawnPointCount> points{};
    RestoreData(DataLabel::ElfSpawns);
    for (SpawnPoint& p : points) {
        p.x = ReadDataInt();
        p.y = ReadDataInt();
    }
    return points;
}

// A replacement elf goes on the half of the level that is not shown.
bool OnHiddenHalf(const SpawnPoint& p) {
    if (Screen == 0) return p.x > kScreenWidth;
    if (Screen == 1) return p.x < kScreenWidth;
    return false;
}

int PathPixel(int x, int y) { return ReadPixel(EnemyPaths, x, y); }

// A slope probe one row above or below the elf: only a pixel inside the map can be path.
bool PathAt(int x, int y) {
    if (y < 0 || y >= PixmapHeight(EnemyPaths) || x < 0 || x >= PixmapWidth(EnemyPaths)) return false;
    return PathPixel(x, y) == pathmask;
}

// One pixel along the elf's direction.  Returns true when the elf left the game (it
// stepped off the end of a vertical path); the record is gone then.
bool StepElf(elfs& e) {
    bool vertical;
    if (e.moves == "<") {
        e.dir = kElfCellsLeft;
        e.Xpos -= 1;
        vertical = false;
    } else if (e.moves == ">") {
        e.dir = kElfCellsRight;
        e.Xpos += 1;
        vertical = false;
    } else if (e.moves == "^") {
        e.dir = kElfCellsClimbing;
        e.Ypos -= 1;
        vertical = true;
    } else if (e.moves == "|") {
        e.dir = kElfCellsClimbing;
        e.Ypos += 1;
        vertical = true;
    } else {
        return false;  // no direction: the elf stands
    }

    e.Xpos = ClampToLevelX(e.Xpos);
    e.Ypos = ClampToLevelY(e.Ypos);

    int pixel = PathPixel(e.Xpos, e.Ypos);
    if (!vertical) {
        if (pixel == backmask) {
            // Follow a slope: both probes are read before either move is made.
            bool above = PathAt(e.Xpos, e.Ypos - 1);
            bool below = PathAt(e.Xpos, e.Ypos + 1);
            if (above) e.Ypos -= 1;
            if (below) e.Ypos += 1;
        }
        pixel = PathPixel(e.Xpos, e.Ypos);
        if (pixel == nodemask) e.moves = NodeDirection(e.Xpos, e.Ypos);
        return false;
    }

    if (pixel == backmask) {
        const int x = e.Xpos, y = e.Ypos;
        PlaySfx(DropAxe);
        AddPoof(x, y, 1);
        ListRemove(elfs_list, e);
        SpawnNewEnemies += 1;
        return true;
    }
    if (pixel == nodemask) e.moves = NodeDirection(e.Xpos, e.Ypos);
    return false;
}

// An elf that has stood on one pixel for ten of its unstunned visits is taken out.
void StuckTest(elfs& e) {
    bool stuck = false;
    if (e.Xpos == e.XposOld && e.Ypos == e.YposOld) {
        if (e.Stunned == 0) e.StuckAtSameCoordsCounter += 1;
        if (e.StuckAtSameCoordsCounter == kStuckLimit) stuck = true;
    }
    if (e.Stunned == 0) {
        e.XposOld = e.Xpos;
        e.YposOld = e.Ypos;
    }
    if (stuck) {
        PlaySfx(teleport);
        AddParticles(e.Xpos, e.Ypos, kBurstRed);
        SpawnNewEnemies += 1;
        ListRemove(elfs_list, e);
    }
}

// The elf's pixel and a drawn junction's pixel may share neither column nor row.
bool PassesGoalTest(const junctions& j, int x, int y) { return j.xpixel != x && j.ypixel != y; }

}  // namespace

int PreGameSetup_RunOnce() {
    junctions_list.clear();
    RestoreData(DataLabel::Junctions);
    for (int n = 0; n < kJunctionRecords; ++n) {
        junctions j;
        j.xpixel = ReadDataInt();
        j.ypixel = ReadDataInt();
        j.id = ReadDataInt();
        j.xfrom = ReadDataInt();
        j.yfrom = ReadDataInt();
        junctions_list.push_back(j);
    }
    return 0;
}

void SetUpPathfinder() {
    TPathfinder::Diagonals = 0;
    TPathfinder::Randomity = 0.0f;
    TPathfinder::SetMap(Grid, GridWidth, GridHeight);
}

int AddEnemies(int count, int where) {
    if (count <= 0) return 0;
    const auto points = ReadSpawnPoints();

    // The draw repeats until a point is accepted; should no point of the table lie on the
    // hidden half, any point is taken rather than drawing for ever.
    bool restrict = where == 1;
    if (restrict) {
        bool any = false;
        for (const SpawnPoint& p : points) any = any || OnHiddenHalf(p);
        restrict = any;
    }

    for (int n = 0; n < count; ++n) {
        SpawnPoint p;
        do {
            p = points[size_t(Rand(1, SpawnPointCount) - 1)];
        } while (restrict && !OnHiddenHalf(p));

        elfs e;
        e.Xpos = p.x;
        e.Ypos = p.y;
        e.frame = Rand(0, 3);
        e.framedelay = Rand(0, 4);
        // Assigned as one character: assigning the literal here makes GCC 12 report a false
        // overlap (-Wrestrict) inside the standard library's string copy.
        e.moves.assign(1, Rand(1, 100) < 50 ? '<' : '>');
        elfs_list.push_back(e);
        AddPoof(p.x, p.y, 0);
    }
    return 0;
}

std::string NodeDirection(int x, int y) {
    const int count = int(junctions_list.size());
    bool anyGoal = false;
    for (const junctions& j : junctions_list) anyGoal = anyGoal || PassesGoalTest(j, x, y);
    if (!anyGoal) return TempS;

    // Draw the goal among the junctions that pass the test, each equally likely.
    const junctions* goal = nullptr;
    while (!goal) {
        int r = Rand(1, count);
        auto it = junctions_list.begin();
        std::advance(it, r - 1);
        if (PassesGoalTest(*it, x, y)) goal = &*it;
    }
    LastGoodXcoord = goal->xfrom;
    LastGoodYcoord = goal->yfrom;

    const junctions* own = nullptr;
    for (const junctions& j : junctions_list)
        if (j.xpixel == x && j.ypixel == y) {
            own = &j;
            break;
        }
    if (!own) return TempS;

    // Searching from the goal toward the elf lists the route from the elf's cell onward.
    TPathfinder::FindPath(LastGoodXcoord, LastGoodYcoord, own->xfrom, own->yfrom);

    Moves.clear();
    const int paths = TPathfinder::Paths;
    if (paths > 0) {
        const std::vector<TPath>& route = TPathfinder::Route;
        xstartblock = route[0].x;
        ystartblock = route[0].y;
        for (int k = 1; k < paths; ++k) {
            const int cx = route[size_t(k)].x, cy = route[size_t(k)].y;
            if (cx < xstartblock)
                Moves += "<";
            else if (cx > xstartblock)
                Moves += ">";
            else if (cy > ystartblock)
                Moves += "|";
            else if (cy < ystartblock)
                Moves += "^";
            xstartblock = cx;
            ystartblock = cy;
        }
    }
    langstreng = int(Moves.size());

    if (!Moves.empty()) TempS = Moves.substr(0, 1);
    return TempS;
}

int MoveEnemies() {
    SpawnNewEnemies = 0;
    ForEachIn(elfs_list, [](elfs& e) {
        bool removed = false;
        if (e.Stunned == 0 && e.Mode == 0) removed = StepElf(e);
        if (!removed) StuckTest(e);
    });
    if (SpawnNewEnemies > 0) AddEnemies(SpawnNewEnemies, 1);
    return 0;
}

int offtherailscheck() {
    ForEachIn(elfs_list, [](elfs& e) {
        if (PathPixel(e.Xpos, e.Ypos) == backmask) e.RailCheck += 1;
        if (e.RailCheck > kOffPathLimit) {
            PlaySfx(teleport);
            AddParticles(e.Xpos, e.Ypos, kBurstRed);
            ListRemove(elfs_list, e);
            AddEnemies(1, 1);
        }
    });
    return 0;
}

int ShowElfs() {
    ForEachIn(elfs_list, [](elfs& e) {
        e.framedelay += 1;
        if (e.framedelay > 10) {
            e.framedelay = 0;
            e.frame += 1;
            if (e.frame > 3) e.frame = 0;
        }

        if (e.Stunned == 0)
            for (const ArcBox& box : kArcBoxes)
                if (RectsOverlap(box.left, box.top, kArcWidth, kArcHeight, e.Xpos, e.Ypos, 1, 1)) e.frame = 1;

        const int drawX = LevelToScreenX(e.Xpos);
        if (Dead > 0) {
            // Every elf turns to watch the hero's end; no stun runs out meanwhile.
            DrawImage(ElfGFX, float(drawX), float(e.Ypos), e.frame + kElfCellsWatching);
            return;
        }

        if (e.Stunned == 0) {
            DrawImage(ElfGFX, float(drawX), float(e.Ypos), e.frame + e.dir);
        } else {
            DrawImage(ElfGFX, float(drawX), float(e.Ypos), e.frame + kElfCellsStunned);
            if (e.Stunned > 0) e.Stunned -= 1;
        }

        // The axe is tested with the hero's walking cell without the axe.
        if (CarryingItem == kCarryAxe && e.Stunned == 0 &&
            ImagesCollide(SantaGFX, PlayerX, PlayerY, PlayerFrame + 5 * SantaDirection, ElfGFX, e.Xpos, e.Ypos,
                          e.frame + e.dir)) {
            e.Stunned = kStunFrames;
            PlaySfx(Crunch);
            AxeLife = 0;
            PutLoadDown();
            Score += kAxeStunScore;
        }

        // The catch is tested with the standing cell of the hero's facing.
        if (CarryingItem != kCarryAxe && GrabbingDirection == kGrabNone && ManInMineCart == 0 && e.Stunned == 0 && Dead == 0 &&
            ImagesCollide(SantaGFX, PlayerX, PlayerY, AxeAdd + 5 * SantaDirection, ElfGFX, e.Xpos, e.Ypos,
                          e.frame + e.dir)) {
            Dead = 1;
            PlaySfx(DeadSND);
            DropCarriedLoad();
        }
    });
    return 0;
}
