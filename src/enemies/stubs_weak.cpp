// TEMPORARY: weak stand-ins so the rest of the game links while this part is being written.
// Delete each one as its real function lands; delete the file when it is empty.
#include "enemies/enemies.h"
__attribute__((weak)) int MoveEnemies() { return 0; }
__attribute__((weak)) int ShowElfs() { return 0; }
__attribute__((weak)) int offtherailscheck() { return 0; }
__attribute__((weak)) int AddEnemies(int, int) { return 0; }
__attribute__((weak)) int PreGameSetup_RunOnce() { return 0; }
__attribute__((weak)) int TPathfinder::SetMap(float (*)[GridHeight], int, int) { return 0; }
__attribute__((weak)) int TPathfinder::FindPath(int, int, int, int) { return 0; }
__attribute__((weak)) float (*TPathfinder::Map)[GridHeight] = nullptr;
__attribute__((weak)) int TPathfinder::MapWidth = 0;
__attribute__((weak)) int TPathfinder::MapHeight = 0;
__attribute__((weak)) int TPathfinder::Diagonals = 0;
__attribute__((weak)) float TPathfinder::Randomity = 0.0f;
__attribute__((weak)) std::vector<TPath> TPathfinder::Route;
__attribute__((weak)) int TPathfinder::Paths = 0;
