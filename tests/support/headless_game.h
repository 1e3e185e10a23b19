// The start of every headless game test: the game's services started once per process on
// the real embedded assets, then a fresh harness with an open display in the default drawing
// state (white, alpha 1, alpha blending).
#pragma once
#include <gtest/gtest.h>

#include "app/app.h"
#include "platform/harness.h"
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
