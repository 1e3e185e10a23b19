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

struct TPath {
    int x = 0, y = 0;
};

// Grid A* over a float cost map held by reference.
class TPathfinder {
public:
    static float (*Map)[GridHeight];
    static int MapWidth, MapHeight;
    static int Diagonals;
    static float Randomity;
    static std::vector<TPath> Route;  // the last route found, start cell first
    static int Paths;                 // number of cells in Route

    static int SetMap(float (*map)[GridHeight], int width, int height);
    static int FindPath(int startX, int startY, int endX, int endY);
};
