// TEMPORARY: weak stand-ins so the rest of the game links while this part is being written.
// Delete each one as its real function lands; delete the file when it is empty.
#include "level/level.h"
__attribute__((weak)) int MainGame() { RuntimeError("not built yet: MainGame"); }
__attribute__((weak)) void DeathCheck() {}
__attribute__((weak)) void PrepLevel(int) {}
__attribute__((weak)) void CheckForEndOfLevel() {}
__attribute__((weak)) void LoadLevel() {}
__attribute__((weak)) void ReadInPathfindingGridData() {}
__attribute__((weak)) float GridAt(int x, int y) { return (x < 0 || y < 0 || x >= GridWidth || y >= GridHeight) ? 1.0f : Grid[x][y]; }
__attribute__((weak)) void DrawLevel() {}
__attribute__((weak)) void ShowLamps() {}
__attribute__((weak)) void ShowParticles() {}
__attribute__((weak)) void ShowPoofs() {}
__attribute__((weak)) void DrawItems() {}
__attribute__((weak)) void ShowWheelbarrow() {}
__attribute__((weak)) void ShowLifts() {}
__attribute__((weak)) void ShowCarts() {}
__attribute__((weak)) void AddParticles(int, int, int) {}
__attribute__((weak)) void AddItems(int x, int y, int t, int fall) { items r; r.x = x; r.y = y; r.whichtype = t; r.falling = fall; if (t == 3) r.AxeLife = 400; items_list.push_back(r); }
__attribute__((weak)) void AddAxe(int x, int y, int life) { items r; r.x = x; r.y = y; r.whichtype = 3; r.AxeLife = life; items_list.push_back(r); }
__attribute__((weak)) void AddPoof(int, int, int) {}
__attribute__((weak)) void AddCart(int, int, int, int, int) {}
__attribute__((weak)) void AddLamp(int, int) {}
__attribute__((weak)) void AddLadder(int, int, int, int) {}
__attribute__((weak)) void AddLifts() {}
__attribute__((weak)) void AddLift(int, int, int, int, int) {}
