// Reads of the level's colour maps at the hero's probe points.  A probe that lands beyond the
// maps (the right-hand step near the exit reaches past column 2047) reads the nearest edge
// pixel, never memory outside the picture.
#pragma once
#include "startup/startup.h"

namespace hero {

// Offsets into the hero's 64 by 64 sprite that his probes and boxes are measured from.
constexpr int kSpriteSize = 64;
constexpr int kCentre = 32;      // his centre column (the probes to his left use kCentre - 1)
constexpr int kFeetRow = 63;     // the row his feet stand on
constexpr int kHandOffset = 16;  // where a carried load is held: PlayerX/PlayerY + 16
constexpr int kBarrowAhead = 36; // the pushed barrow's x is his + 36

inline int WalkPixel(int x, int y) { return MapPixelOnLevel(LevelWalkable, x, y); }
inline int GroundPixel(int x, int y) { return MapPixelOnLevel(LevelGround, x, y); }

// MoveSpeed for what is carried: slower with a load, except on the easy level.
inline int SpeedFor(int carried) {
    if (Difficulty == kDifficultyEasy) return kWalkingSpeed;
    if (carried == kCarryBigPresent) return 1;
    if (carried == kCarryPresent || carried == kCarryAxe) return 2;
    return kWalkingSpeed;
}

}  // namespace hero
