// Headless front end on the real embedded pictures and sounds: the services are started
// once per process; each test starts from a fresh harness and the settings' start values.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "harness/harness.h"
#include "scores/scores.h"
#include "support/headless_game.h"
#include "startup/startup.h"

inline const std::string kBlip = "snd\\BlipSND.ogg";
inline const std::string kDing = "snd\\DingSND.ogg";
inline const std::string kPoof = "snd\\Poof.ogg";
inline const std::string kTeleport = "snd\\teleport.ogg";
inline const std::string kMenuTune = "snd\\Music1menu-loop.ogg";

// The start of every front-end test: a fresh headless game on seed, the settings' start
// values, the music off, the menus at their first row, no input pending and no sound logged.
inline void FreshFrontEnd(int seed) {
    FreshHeadlessGame(seed);
    if (::testing::Test::HasFatalFailure()) return;
    ApplyDefaultSettings();
    MusicON = 0;
    MenuOption = 0;
    Option = 0;
    MessageDelay = 0;
    ShowMessageFlash = 0;
    Difficulty = 2;
    Playername = "Tester";
    menutunevar = 0;
    harness::MouseMove(0, 0);
    FlushKeys();
    FlushMouse();
    harness::ClearSoundLog();
    // No test may hang: a screen that does not end stops at the frame limit, a key wait
    // that nothing answers (no Flip while it waits) after a virtual minute.
    harness::SetFrameLimit(2000);
    harness::SetIdleLimit(60 * 1000);
}

class FrontEnd : public ::testing::Test {
protected:
    void SetUp() override { FreshFrontEnd(5); }
    void TearDown() override {
        harness::SetFrameCallback(nullptr);
        harness::SetIdleCallback(nullptr);
        harness::SetDisplayRefused(false);
        if (harness::DisplayFullscreen()) Graphics(1024, 768, 0, 60, 0);
    }

    // Plays of a sound logged during the pass that ended with Flip number frame.
    static int PlaysInPass(const std::string& sound, int frame) {
        int n = 0;
        for (const auto& e : harness::SoundLog())
            if ((e.action == "play" || e.action == "cue") && e.sound == sound && e.frame == frame - 1) ++n;
        return n;
    }

    // True when every opaque pixel of the cell (of its first rows rows, when given) shows on
    // the target at (x, y), drawn in white.
    static bool Shows(const TImage* image, int frame, int x, int y, int rows = -1) {
        int opaque = 0;
        const int h = rows < 0 ? ImageHeight(image) : rows;
        for (int py = 0; py < h; ++py)
            for (int px = 0; px < ImageWidth(image); ++px) {
                if (!ImagePixelOpaque(image, frame, px, py)) continue;
                const int tx = x + px, ty = y + py;
                if (tx < 0 || ty < 0 || tx >= 1024 || ty >= 768) continue;
                ++opaque;
                if (harness::TargetPixel(tx, ty) != ImagePixel(image, frame, px, py)) return false;
            }
        return opaque > 0;
    }

    // With QUILLFEN_SHOTS set to a folder, saves the target there as name.png, so that the
    // screens can be looked at as a player sees them.
    static void Snap(const std::string& name) {
        if (const char* dir = std::getenv("QUILLFEN_SHOTS")) harness::SaveScreenshot(std::string(dir) + "/" + name + ".png");
    }

    // The pixels of a rectangle of the target, for comparing two drawings.
    static std::vector<int> Region(int x, int y, int w, int h) {
        std::vector<int> out;
        for (int py = y; py < y + h; ++py)
            for (int px = x; px < x + w; ++px) out.push_back(harness::TargetPixel(px, py));
        return out;
    }
};
