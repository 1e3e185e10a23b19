// The elves' routing state as the game has it once start-up is over, for the tests and
// benchmarks that start an elf without running start-up: the level grid table in Grid,
// handed to the pathfinder with the game's settings, and the junction list built afresh.
#pragma once

#include "enemies/enemies.h"
#include "level/level.h"

inline void LoadRoutingFromTables() {
    LoadLevel();
    SetUpPathfinder();
    PreGameSetup_RunOnce();
}
