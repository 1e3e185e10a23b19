// Headless game on the real embedded assets: the services are started once per process,
// and every test starts from a fresh harness, an open headless display and level 1 set up.
#pragma once
#include <gtest/gtest.h>

#include "level/level.h"
#include "platform/harness.h"
#include "support/headless_game.h"
#include "startup/startup.h"

class LevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreshHeadlessGame(7);
        if (HasFatalFailure()) return;
        SeedRnd(7);
        SoundON = 1;
        MusicON = 0;
        InfiniteLives = 0;
        PersonalHighScore = 0;
        Lives = 3;
        Level = 1;
        Score = 0;
        GameOver = 0;
        Screen = 0;
        leftkey = 37;
        rightkey = 39;
        upkey = 38;
        downkey = 40;
        firekey = 162;
        PrepLevel(1);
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
