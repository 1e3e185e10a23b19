// The start of every headless game test: the game's services started once per process on
// the real embedded assets, then a fresh harness with an open display in the default drawing
// state (white, alpha 1, alpha blending); and the start of a game from there.
#pragma once
#include <gtest/gtest.h>

#include "app/app.h"
#include "game/game.h"
#include "level/level.h"
#include "harness/harness.h"
#include "startup/startup.h"

inline void FreshHeadlessGame(int seed = 1) {
    harness::Reset(seed);
    StartUpServices();
    if (!harness::DisplayOpen()) {
        ASSERT_TRUE(Graphics(1024, 768, 0, 60, 0));
    }
    SetBlend(ALPHABLEND);
    SetAlpha(1.0f);
    SetColor(255, 255, 255);
}

// A game as the player starts one from a fresh home folder: the default settings (what
// loading finds without a settings file), the difficulty box's NORMAL, then the game's own
// start (NewGame) on level firstLevel, on a fresh harness seeded with seed.  Screen is the
// left half, as the first frame's control makes it from the start position.
inline void StartGameAsThePlayerDoes(int seed = 1, int firstLevel = 1) {
    FreshHeadlessGame(seed);
    if (::testing::Test::HasFatalFailure()) return;
    SeedRnd(seed);  // the first start-up of a process seeds from the clock
    ApplyDefaultSettings();
    Difficulty = 2;
    InfiniteLives = 0;
    Screen = 0;
    NewGame(firstLevel);
}
