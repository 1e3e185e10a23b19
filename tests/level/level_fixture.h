// Headless game on the real embedded assets: the services are started once per process,
// and every test starts from a fresh harness, an open headless display and a game started
// as the player starts one (level 1 set up), with the music off.
#pragma once
#include <gtest/gtest.h>

#include "level/level.h"
#include "harness/harness.h"
#include "support/headless_game.h"
#include "startup/startup.h"

class LevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartGameAsThePlayerDoes(7);
        if (HasFatalFailure()) return;
        MusicON = 0;  // the tests listen to the effects alone
        harness::ClearSoundLog();
    }
    void TearDown() override {
        harness::SetFrameCallback(nullptr);
        harness::SetIdleCallback(nullptr);
    }
};

inline elfs ElfAt(int x, int y, int stunned = 0) {
    elfs e;
    e.Xpos = x;
    e.Ypos = y;
    e.Stunned = stunned;
    return e;
}
