// Frame pacing, key and mouse polling, the close request and the key table.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

#include "platform/backend.h"
#include "harness/harness.h"
#include "platform/internal.h"
#include "platform/platform.h"

namespace {

TEST(Pacing, SixtyFramesTakeOneSecondInSixteensAndSeventeens) {
    plat::Pacer p;
    int now = 5000;
    EXPECT_EQ(p.Next(now), 0);  // the first frame starts the schedule
    int seventeens = 0;
    for (int i = 0; i < 60; ++i) {
        const int wait = p.Next(now);
        EXPECT_TRUE(wait == 16 || wait == 17) << i;
        seventeens += wait == 17;
        now += wait;
    }
    EXPECT_EQ(seventeens, 40);
    EXPECT_EQ(now, 6000);
}

TEST(Pacing, ALateFrameRestartsTheScheduleWithoutCatchingUp) {
    plat::Pacer p;
    int now = 0;
    p.Next(now);
    now += p.Next(now);        // a normal frame: slot at 16
    now += 40;                 // this frame took far too long
    EXPECT_EQ(p.Next(now), 0); // no sleep, and no shortened frames afterwards
    EXPECT_EQ(p.Next(now), 16);
    now += 16;
    EXPECT_EQ(p.Next(now + 5), 12);  // a frame that used 5 ms waits the rest of its slot
    // Ending exactly on the slot is not late.
    plat::Pacer q;
    q.Next(0);
    EXPECT_EQ(q.Next(16), 0);
    EXPECT_EQ(q.Next(16), 17);
}

// The real clock is 32 bits of the system clock's milliseconds: it wraps from the largest
// int to the smallest (and from -1 to 0), and the schedule must not notice.
TEST(Pacing, TheScheduleHoldsAcrossTheWrapOfTheClock) {
    const auto after = [](int t, int ms) { return int(uint32_t(t) + uint32_t(ms)); };
    for (const int start : {INT_MAX - 500, -500}) {
        plat::Pacer p;
        int now = start;
        p.Next(now);
        int waited = 0;
        for (int i = 0; i < 60; ++i) {
            const int wait = p.Next(now);
            ASSERT_TRUE(wait == 16 || wait == 17) << start << " frame " << i << " wait " << wait;
            waited += wait;
            now = after(now, wait);
        }
        EXPECT_EQ(waited, 1000) << start;
        EXPECT_EQ(plat::MsBetween(start, now), 1000) << start;
        // A frame that uses 5 ms of its slot just before the wrap waits the rest after it.
        plat::Pacer q;
        q.Next(after(start, 490));
        EXPECT_EQ(q.Next(after(start, 495)), 11) << start;
        // A frame that ends late across the wrap restarts the schedule there.
        EXPECT_EQ(q.Next(after(start, 540)), 0) << start;
        EXPECT_EQ(q.Next(after(start, 540)), 16) << start;
    }
}

TEST(Pacing, HeadlessFlipAndDelayDriveTheVirtualClock) {
    harness::Reset();
    ASSERT_TRUE(Graphics(1024, 768));
    Flip();
    EXPECT_EQ(MilliSecs(), 0);  // the first paced Flip only starts the schedule
    const int start = MilliSecs();
    for (int i = 0; i < 60; ++i) Flip(-1);
    EXPECT_EQ(MilliSecs() - start, 1000);
    Delay(100);
    EXPECT_EQ(MilliSecs() - start, 1100);
    Flip();  // late after the delay: no wait
    EXPECT_EQ(MilliSecs() - start, 1100);
    Flip();
    EXPECT_EQ(MilliSecs() - start, 1116);
    Flip(0);  // presents at once: the clock stays
    EXPECT_EQ(MilliSecs() - start, 1116);
    EXPECT_EQ(harness::FrameCount(), 64);

    // Reset (the display staying open) starts the schedule again too: 0, then 16, 17, 17, 16.
    harness::Reset();
    std::vector<int64_t> clock;
    for (int i = 0; i < 5; ++i) {
        Flip();
        clock.push_back(harness::Now());
    }
    EXPECT_EQ(clock, (std::vector<int64_t>{0, 16, 33, 50, 66}));
}

TEST(Keys, KeyHitCountsPressesSinceTheLastPollOfThatKey) {
    harness::Reset();
    harness::Tap(39);
    harness::Tap(39);
    harness::Press(37);
    EXPECT_EQ(KeyHit(39), 2);
    EXPECT_EQ(KeyHit(39), 0);
    EXPECT_EQ(KeyDown(37), 1);
    EXPECT_EQ(KeyDown(39), 0);
    EXPECT_EQ(KeyHit(37), 1);
    EXPECT_EQ(KeyHit(37), 0);  // held is one press
    for (int code : {-1, 0, 256, 1000}) {
        EXPECT_EQ(KeyHit(code), 0);
        EXPECT_EQ(KeyDown(code), 0);
    }
}

TEST(Keys, KeyRepeatIsIgnored) {
    harness::Reset();
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.keysym.scancode = SDL_SCANCODE_SPACE;
    ev.key.keysym.sym = SDLK_SPACE;
    plat::HandleSdlEvent(ev);
    ev.key.repeat = 1;
    plat::HandleSdlEvent(ev);
    plat::HandleSdlEvent(ev);
    EXPECT_EQ(KeyHit(32), 1);
    EXPECT_EQ(KeyDown(32), 1);
    ev.type = SDL_KEYUP;
    ev.key.repeat = 0;
    plat::HandleSdlEvent(ev);
    EXPECT_EQ(KeyDown(32), 0);
}

TEST(Keys, FlushKeysForgetsPressesAndHeldKeysButNotACloseRequest) {
    harness::Reset();
    harness::Press(27);
    harness::Tap(13);
    harness::RequestClose();
    FlushKeys();  // takes the queued events in first, then forgets the keys
    EXPECT_EQ(KeyHit(27), 0);
    EXPECT_EQ(KeyDown(27), 0);
    EXPECT_EQ(KeyHit(13), 0);
    EXPECT_EQ(AppTerminate(), 1);
    EXPECT_EQ(AppTerminate(), 0);  // each request once
    harness::RequestClose();
    harness::RequestClose();
    EXPECT_EQ(AppTerminate(), 1);
    EXPECT_EQ(AppTerminate(), 1);
    EXPECT_EQ(AppTerminate(), 0);
}

TEST(Keys, MouseHitsAndPosition) {
    harness::Reset();
    harness::MouseMove(700, 20);
    harness::Click(1);
    harness::Click(1);
    EXPECT_EQ(MouseX(), 700);
    EXPECT_EQ(MouseY(), 20);
    EXPECT_EQ(MouseHit(1), 2);
    EXPECT_EQ(MouseHit(1), 0);
    EXPECT_EQ(MouseHit(2), 0);
    harness::MouseDown(2);
    EXPECT_EQ(MouseDown(2), 1);
    FlushMouse();
    EXPECT_EQ(MouseDown(2), 0);
    EXPECT_EQ(MouseHit(2), 0);
}

TEST(Keys, MousePositionsAreInGameCoordinatesInsideTheLetterbox) {
    struct Case {
        int wx, wy, ww, wh, ow, oh, gx, gy;
    } cases[] = {
        {512, 384, 1024, 768, 1024, 768, 512, 384},       // the plain window
        {640, 512, 1280, 1024, 1280, 1024, 512, 384},     // full screen 5:4, bars above and below
        {0, 32, 1280, 1024, 1280, 1024, 0, 0},            // top-left of the picture
        {1279, 991, 1280, 1024, 1280, 1024, 1023, 767},   // bottom-right of the picture
        {5, 5, 1280, 1024, 1280, 1024, 4, 0},             // on the bar: clamped to the top row
        {960, 540, 1920, 1080, 1920, 1080, 512, 384},     // 16:9, bars left and right
        {240, 0, 1920, 1080, 1920, 1080, 0, 0},
        {640, 512, 1280, 1024, 2560, 2048, 512, 384},     // high-density output
    };
    for (const Case& c : cases) {
        int gx = -1, gy = -1;
        plat::WindowPointToGame(c.wx, c.wy, c.ww, c.wh, c.ow, c.oh, 1024, 768, gx, gy);
        EXPECT_EQ(gx, c.gx) << c.wx << "," << c.wy << " in " << c.ow << "x" << c.oh;
        EXPECT_EQ(gy, c.gy) << c.wx << "," << c.wy << " in " << c.ow << "x" << c.oh;
    }
}

TEST(Keys, EveryCodeOfTheKeyNameTableComesFromSomeKey) {
    std::vector<int> codes = {8,   9,   13,  19,  20,  27,  32,  33,  34,  35,  36,  37,  38,  39,  40,  45,
                              46,  47,  91,  92,  106, 107, 109, 110, 111, 144, 145, 160, 161, 162, 163, 164,
                              165, 192, 189, 187, 219, 221, 226, 186, 222, 188, 190, 191};
    for (int c = 48; c <= 57; ++c) codes.push_back(c);
    for (int c = 65; c <= 90; ++c) codes.push_back(c);
    for (int c = 96; c <= 105; ++c) codes.push_back(c);
    for (int c = 112; c <= 123; ++c) codes.push_back(c);
    std::set<int> produced;
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
        produced.insert(plat::GameKeyCode(static_cast<SDL_Scancode>(sc), SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sc))));
    for (int c : codes) EXPECT_TRUE(produced.count(c)) << "code " << c;
    EXPECT_FALSE(produced.count(255));

    struct Case {
        SDL_Scancode sc;
        SDL_Keycode sym;
        int code;
    } cases[] = {
        {SDL_SCANCODE_RETURN, SDLK_RETURN, 13},    {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 13},
        {SDL_SCANCODE_MINUS, SDLK_MINUS, 189},     {SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, 109},
        {SDL_SCANCODE_LCTRL, SDLK_LCTRL, 162},     {SDL_SCANCODE_RCTRL, SDLK_RCTRL, 163},
        {SDL_SCANCODE_KP_EQUALS, SDLK_KP_EQUALS, 0}, {SDL_SCANCODE_F13, SDLK_F13, 0},
        // A layout that puts Z where Y is: the key marked Z gives Z.
        {SDL_SCANCODE_Y, SDLK_z, 90},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::GameKeyCode(c.sc, c.sym), c.code) << SDL_GetScancodeName(c.sc);
}

}  // namespace
