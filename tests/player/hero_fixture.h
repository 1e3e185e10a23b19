// A headless game with the real maps and sprites, and a hero placed by each test.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "enemies/enemies.h"
#include "level/level.h"
#include "platform/harness.h"
#include "support/headless_game.h"
#include "player/player.h"
#include "startup/startup.h"

namespace herotest {

constexpr int kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kFire = 162, kSpace = 32;

// The level's ladder rectangles (x, y, w, h), in the level's own order.
inline void AddLevelLadders() {
    static const int table[18][4] = {
        {58, 288, 36, 286},   {154, 72, 36, 648},   {442, 334, 36, 144},  {562, 72, 36, 192},
        {730, 216, 36, 118},  {850, 72, 36, 168},   {922, 432, 36, 288},  {1162, 144, 36, 144},
        {1186, 576, 36, 144}, {1282, 144, 36, 216}, {1642, 148, 36, 114}, {1714, 388, 36, 92},
        {1714, 532, 36, 116}, {1786, 460, 36, 92},  {1882, 70, 36, 104},  {1882, 240, 36, 240},
        {1954, 148, 36, 114}, {1954, 456, 36, 192}};
    for (const auto& r : table) ladders_list.push_back(ladders{r[0], r[1], r[2], r[3]});
}

inline lifts& AddLiftAt(int xpos, int ypos, int id, int pause = 0) {
    lifts l;
    l.xpos = xpos;
    l.ypos = ypos;
    l.id = id;
    l.pause = pause;
    l.center = xpos + 24;
    lifts_list.push_back(l);
    return lifts_list.back();
}

inline carts& AddCartAt(int xpos, int ypos, int xmin, int xmax) {
    carts k;
    k.xmin = xmin;
    k.xmax = xmax;
    k.xpos = xpos;
    k.ypos = ypos;
    k.speed = 2;
    carts_list.push_back(k);
    return carts_list.back();
}

inline items& AddItemAt(int x, int y, int type, int life = 0) {
    items it;
    it.x = x;
    it.y = y;
    it.whichtype = type;
    it.AxeLife = life;
    it.bounce = 90;
    items_list.push_back(it);
    return items_list.back();
}

inline int Plays(const char* sound) { return harness::CountPlays(std::string("snd\\") + sound + ".ogg"); }

class HeroTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreshHeadlessGame();
        if (HasFatalFailure()) return;
        items_list.clear();
        particles_list.clear();
        carts_list.clear();
        ladders_list.clear();
        elfs_list.clear();
        lifts_list.clear();
        poofs_list.clear();
        AddLevelLadders();

        // What a level start gives the hero, plus the shared state his code reads.
        PlayerX = 84, PlayerY = 656, SantaDirection = 0, MoveSpeed = 3, CarryingItem = 0, AxeLife = 0;
        UsingAxe = 0, Falling = 0, PlayerFrame = 0, PlayerFrameDelay = 0, PlayerAxeFrame = 0;
        PlayerAxeFrameDelay = 0, PlayerStatus = 0, GrabbingDirection = 0, GrabbingFrame = 0;
        BlinkWhileGrabbing = 0, ManInMineCart = 0, TimeSpentInCart = 0, GracePeriod = 0;
        PlayerLockedOnLift = 0, PlayerOnLift = 0, PlayerOnLiftFrame = 0.0f, WheelbarrowActive = 0;
        WheelbarrowX = 1600, WheelbarrowY = 32, LevelCompleted = 0, LastGoodXcoord = 2, LastGoodYcoord = 14;
        HasSantaMoved = 0, StepSoundDelay = 0, StepSoundToggle = 0, StepSoundDelayMax = 10;
        MaxFrame1 = 6.0f, MaxFrame2 = 12.0f, MaxFrame3 = 16.0f, MaxFrame4 = 10.0f;
        Dead = 0, Score = 0, Bonus = 4000, WallHP = 5, Difficulty = 2, SoundON = 1;
        ItemsLeftToCollect = 17, MineCartInfo = 1, JumpOutOfCartSNDdelay = 60, Screen = 0;
        leftkey = kLeft, rightkey = kRight, upkey = kUp, downkey = kDown, firekey = kFire;
    }

    // One frame of play as far as the hero's own steps go.
    static void Frame() {
        Controls();
        DrawPlayer(0);
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Holds the keys for n frames of Controls alone, then lets them go.
    static void Hold(std::initializer_list<int> keys, int n, bool draw = false) {
        for (int k : keys) harness::Press(k);
        for (int i = 0; i < n; ++i) draw ? Frame() : (void)Controls();
        for (int k : keys) harness::Release(k);
        PollSystem();
    }
    static void FirePress() { harness::Tap(kFire); }
};

}  // namespace herotest
