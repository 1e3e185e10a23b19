// Reads of the level's colour maps at the hero's probe points.  A probe that lands beyond the
// maps (the right-hand step near the exit reaches past column 2047) reads the nearest edge
// pixel, never memory outside the picture.
#pragma once
#include "startup/globals.h"

namespace hero {

constexpr int kMapWidth = 2048, kMapHeight = 768;

inline int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

inline int WalkPixel(int x, int y) {
    return ReadPixel(LevelWalkable, ClampInt(x, 0, kMapWidth - 1), ClampInt(y, 0, kMapHeight - 1));
}
inline int GroundPixel(int x, int y) {
    return ReadPixel(LevelGround, ClampInt(x, 0, kMapWidth - 1), ClampInt(y, 0, kMapHeight - 1));
}

// MoveSpeed for what is carried: slower with a load, except on the easy level.
inline int SpeedFor(int carried) {
    if (Difficulty == 1) return 3;
    if (carried == 2) return 1;
    if (carried == 1 || carried == 3) return 2;
    return 3;
}

}  // namespace hero
