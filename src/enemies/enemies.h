// The elves and the grid pathfinder.
#pragma once
#include <string>
#include <vector>

#include "startup/globals.h"

int MoveEnemies();
int ShowElfs();
int offtherailscheck();
int AddEnemies(int count, int where);
int PreGameSetup_RunOnce();
// The pathfinder handed Grid, with the game's settings: no diagonal steps, no random costs.
// Start-up does it once; the map is held by reference, so the grid start-up loads into Grid
// afterwards (LoadLevel) is what every search reads.
void SetUpPathfinder();

// The direction an elf standing on the junction pixel (x, y) takes next: the first step of a
// route toward a junction drawn at random, or the last direction handed out when no route
// is found.
std::string NodeDirection(int x, int y);

// State of the elf routing that carries from one call to the next.
extern std::string Moves;            // move string of the latest route, one character per step
extern int xstartblock, ystartblock; // previous route cell while the move string is built
extern int langstreng;               // length of Moves
extern int SpawnNewEnemies;          // elves taken out by the current MoveEnemies pass

// The spawn points AddEnemies draws from (level pixels).
constexpr int SpawnPointCount = 11;

struct TPath {
    int x = 0, y = 0;
};

// One node of a search: a cell the search reached.  Parent and After are indices into
// TPathfinder::PathNodes (-1 for none).
struct TPathNode {
    int X = 0, Y = 0;
    int Parent = -1;
    float Cost = 0.0f;
    float Dist = 0.0f;
    int After = -1;
};

// Grid A* over a float cost map held by reference.
class TPathfinder {
public:
    // The cost map handed to SetMap, not copied (the game's Grid): a cell's cost to enter,
    // 1 or more a wall; MapWidth columns of which the first MapHeight cells are searched.
    static float (*Map)[GridHeight];
    static int MapWidth, MapHeight;
    // 0: steps along the axes only; otherwise diagonal steps too (2: not past a wall's corner).
    static int Diagonals;
    // The most a step's random extra cost may be (each step draws Rnd(0, Randomity)).
    static float Randomity;
    // The last route found, Paths cells from the end cell back to the start cell.  Callers
    // go by Paths: a search that finds nothing leaves an older route here.
    static std::vector<TPath> Route;
    static int Paths;                 // number of cells on the last route found

    // The nodes of the last search in creation order (the start node first), and the node
    // index of every cell it reached (-1 for none), at x * MapHeight + y.
    static std::vector<TPathNode> PathNodes;
    static std::vector<int> PathMap;

    static constexpr float Root2 = 1.4142f;

    static int SetMap(float (*map)[GridHeight], int width, int height);
    static int FindPath(int startX, int startY, int endX, int endY);
};
