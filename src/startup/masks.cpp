// The colour masks read from the maps' legend pixels, and the two ground-map probes.
#include "startup/startup.h"

// Each mask is the colour of a legend pixel on a map's diagonal; WallCheck and FindGround compare
// against groundmask and whitemask, so this must run after the maps are loaded.
void ReadColourMasks() {
    groundmask = ReadPixel(LevelGround, 0, 0);
    whitemask = ReadPixel(LevelGround, 3, 3);
    yellowmask = ReadPixel(LevelGround, 4, 4);
    walkmask = ReadPixel(LevelWalkable, 1, 1);
    climbmask = ReadPixel(LevelWalkable, 2, 2);
    purplemask = ReadPixel(LevelWalkable, 3, 3);
    handlemask = ReadPixel(LevelWalkable, 5, 5);
    yellowmask2 = ReadPixel(LevelWalkable, 6, 6);
    nodemask = ReadPixel(EnemyPaths, 0, 0);
    pathmask = ReadPixel(EnemyPaths, 1, 1);
    backmask = ReadPixel(EnemyPaths, 2, 2);
}

int MapPixelOnLevel(TPixmap* map, int x, int y) { return ReadPixel(map, ClampToLevelX(x), ClampToLevelY(y)); }

// Any colour other than groundmask counts, so a whitemask floor pixel is a wall here too. Unlike
// MapPixelOnLevel, the coordinates are not clamped.
int WallCheck(int x, int y) { return ReadPixel(LevelGround, x, y) != groundmask ? 1 : 0; }

int FindGround(int x, int y) { return ReadPixel(LevelGround, x, y) == whitemask ? 1 : 0; }
