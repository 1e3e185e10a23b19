// A headless game with the real maps and sprites, and a hero placed by each test.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "enemies/enemies.h"
#include "level/level.h"
#include "harness/harness.h"
#include "support/headless_game.h"
#include "player/player.h"
#include "startup/startup.h"

namespace herotest {

constexpr int kLeft = kKeyLeft, kUp = kKeyUp, kRight = kKeyRight, kDown = kKeyDown, kFire = kKeyLeftControl,
              kSpace = kKeySpace;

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

// An item lying still, laid down as the game lays a dropped axe (no random draw, unlike a
// level's items), then given its type and a bounce phase of its own.
inline items& AddItemAt(int x, int y, int type, int life = 0) {
    AddAxe(x, y, life);
    items& it = items_list.back();
    it.whichtype = type;
    it.bounce = 90;
    return it;
}

inline int Plays(const char* sound) { return harness::CountPlays(std::string("snd\\") + sound + ".ogg"); }

class HeroTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartGameAsThePlayerDoes();
        if (HasFatalFailure()) return;
        // The level as the game sets it up, emptied of everything but its ladders (and the
        // lamps, which touch nothing): each test places what it needs.
        items_list.clear();
        particles_list.clear();
        carts_list.clear();
        elfs_list.clear();
        lifts_list.clear();
        poofs_list.clear();
        // The barrow where the fourth layout puts it, on the right half, and presents still
        // to collect so that the exit stays shut until a test opens it.
        WheelbarrowX = 1600;
        ItemsLeftToCollect = 17;
        // The hero's own counters, which no start resets, at rest: no footstep or blink
        // under way, and the limits the first frame's speed table gives an empty-handed hero.
        GrabbingFrame = 0, BlinkWhileGrabbing = 0, PlayerOnLift = 0, HasSantaMoved = 0;
        StepSoundDelay = 0, StepSoundToggle = 0;
        MoveSpeed = kWalkingSpeed;
        SpeedTable();
        harness::ClearSoundLog();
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
