// Frame pacing, key and mouse polling, the close request and the key table.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <set>
#include <vector>

#include "platform/backend.h"
#include "harness/harness.h"
#include "harness/hooks.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "startup/data.h"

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

// ---- telling a key wait from a frame's scan ----

// The headless backend, with a count of how each round of a key wait let time pass.
class RoundCounter final : public plat::Backend {
public:
    int rests = 0;   // IdleRound: a millisecond's rest
    int sleeps = 0;  // IdleUntilInput: a sleep until input comes
    plat::Backend& in = plat::TheHeadlessBackend();
    int64_t Now() override { return in.Now(); }
    void Wait(int64_t ms) override { in.Wait(ms); }
    bool RefusesDisplays() override { return in.RefusesDisplays(); }
    bool OpenDisplay(plat::Display& d, bool& vsync) override { return in.OpenDisplay(d, vsync); }
    bool OpensAhead() override { return in.OpensAhead(); }
    bool Present(const plat::Display& d) override { return in.Present(d); }
    void FrameDone() override { in.FrameDone(); }
    void Pump() override { in.Pump(); }
    void IdleRound() override {
        ++rests;
        in.IdleRound();
    }
    void IdleUntilInput() override {
        ++sleeps;
        in.IdleRound();
    }
    void WaitingOnNetwork() override { in.WaitingOnNetwork(); }
    plat::AudioOutput OpenAudio() override { return in.OpenAudio(); }
    void NoteSound(const char* what, int64_t ch, const std::string& s, float v) override { in.NoteSound(what, ch, s, v); }
};

// The key-name table's codes in its order (Return is in it twice), as the key waits scan it.
std::vector<int> KeyTableCodes() {
    std::vector<int> codes;
    RestoreData(DataLabel::KeyNames);
    for (;;) {
        const int code = ReadDataInt();
        ReadDataString();
        codes.push_back(code);
        if (code == 255) return codes;
    }
}

struct FrameScan {
    const char* what;
    std::vector<int> polls;  // one frame's polls, in order
};

// A screen that flips every frame is never taken for a key wait, however often its scan polls
// one key: the name entry polls Space after every letter and digit, a scan of the key table
// meets Return twice, and two actions may be bound to one key.  Such a frame never rests,
// so it runs at the pace of any other.
TEST(KeyWaits, AFrameThatPollsOneKeyAgainAndAgainNeverRests) {
    std::vector<int> nameEntry = {162, 27, 13, 8};
    for (int code = 48; code <= 90; ++code) {
        nameEntry.push_back(code);
        nameEntry.push_back(32);
    }
    std::vector<int> nameEntryFireOnX = nameEntry;
    nameEntryFireOnX[0] = 88;  // the fire key bound to a letter the scan polls too
    std::vector<int> nameEntryFireOnSpace = nameEntry;
    nameEntryFireOnSpace[0] = 32;  // ... or to Space, which the scan polls after every code
    const FrameScan scans[] = {
        {"the name entry's scan", nameEntry},
        {"the key table's scan", KeyTableCodes()},
        {"a dialog with fire and left on one key", {89, 39, 39, 13, 78, 27, 37, 37}},
        {"the name entry with the fire key on X", nameEntryFireOnX},
        {"the name entry with the fire key on Space", nameEntryFireOnSpace},
    };
    for (const FrameScan& scan : scans) {
        SCOPED_TRACE(scan.what);
        harness::Reset();
        RoundCounter counter;
        plat::UseBackend(counter);
        int64_t took = -1;
        harness::Run([&] {
            Graphics(1024, 768);
            Flip(-1);
            const int64_t start = harness::Now();
            for (int frame = 0; frame < 60; ++frame) {
                for (int code : scan.polls) KeyHit(code);
                Flip(-1);
            }
            took = harness::Now() - start;
        });
        plat::UseBackend(plat::TheHeadlessBackend());
        EXPECT_EQ(counter.rests + counter.sleeps, 0);
        EXPECT_EQ(took, 1000) << "sixty frames take a second, as frames that poll nothing do";
    }
}

struct KeyWait {
    const char* what;
    std::vector<int> round;  // one round of the wait's polls, in order
};

// A loop that waits for a key without flipping is taken for one once its second round has
// polled just what its first did: from there it sleeps until input comes at the end of every
// round (a virtual millisecond here), and the key that ends it is taken in the round after
// the sleep it came in.  A loop whose rounds differ (its first key polled twice a round) rests a millisecond a
// round once it has polled more than a frame does, so no wait spins.
TEST(KeyWaits, AWaitSleepsUntilInputOnceARoundRepeatsTheOneBefore) {
    const KeyWait waits[] = {
        {"three keys", {13, 27, 32}},
        {"one key", {255}},
        {"the key table", KeyTableCodes()},
    };
    constexpr int kTapAtRound = 25;
    for (const KeyWait& wait : waits) {
        SCOPED_TRACE(wait.what);
        harness::Reset();
        RoundCounter counter;
        plat::UseBackend(counter);
        const int wanted = wait.round.back();
        harness::SetIdleCallback([&](int round) {
            if (round == kTapAtRound) harness::Tap(wanted);
        });
        int rounds = 0;
        bool found = false;
        while (!found) {
            ++rounds;
            for (int code : wait.round)
                if (KeyHit(code) > 0 && code == wanted) found = true;
        }
        harness::SetIdleCallback(nullptr);
        plat::UseBackend(plat::TheHeadlessBackend());
        EXPECT_EQ(counter.sleeps, kTapAtRound) << "every round after the second sleeps until input";
        EXPECT_EQ(counter.rests, 0);
        EXPECT_EQ(rounds, kTapAtRound + 2) << "taken in the round that follows the key";
        EXPECT_EQ(harness::Now(), kTapAtRound) << "each round is a millisecond on the virtual clock";
    }
}

TEST(KeyWaits, AWaitWhoseRoundsDifferRestsOnceItOutlastsAFrame) {
    harness::Reset();
    RoundCounter counter;
    plat::UseBackend(counter);
    const std::vector<int> round = {13, 27, 13, 32};  // back at 13 twice a time round
    int times = 0;
    while (counter.rests < 100) {
        ++times;
        for (int code : round) KeyHit(code);
    }
    plat::UseBackend(plat::TheHeadlessBackend());
    EXPECT_EQ(counter.sleeps, 0);
    EXPECT_LE(times * 4, 512 + 4 * 51) << "it rests at every return to 13 past a frame's polls";
    EXPECT_EQ(harness::Now(), 100);
}

}  // namespace
