// The options screen: rows, switches, the menu tune, the display mode and its failure.
#include <map>

#include "frontend_fixture.h"

using OptionsTest = FrontEnd;

namespace {

// Runs the options screen with the given taps after each Flip, then, after one more frame
// that shows the last taps' effect, Escape.
void RunOptions(const std::map<int, std::vector<int>>& taps, std::function<void(int)> atFrame = nullptr) {
    int last = 0;
    for (const auto& t : taps) last = std::max(last, t.first);
    harness::SetFrameCallback([&, last](int frame) {
        if (atFrame) atFrame(frame);
        auto it = taps.find(frame);
        if (it != taps.end())
            for (int code : it->second) harness::Tap(code);
        if (frame == last + 2) harness::Tap(27);
    });
    ASSERT_EQ(harness::Run([] { MenuOptions(); }), 0) << harness::LastStopReason();
}
}  // namespace

TEST_F(OptionsTest, RowsWrapAndEnterActsOnTheRowReachedInTheSamePass) {
    std::vector<int> rows;
    RunOptions({{1, {38}}, {2, {40}}, {3, {40, 38}}, {4, {40, 13}}}, [&](int) { rows.push_back(Option); });
    // Up from FULLSCREEN to REDEFINE KEYS, down back, down+up stays, down+Enter acts on WINDOW
    // (which does nothing while the window is chosen).
    EXPECT_EQ(rows, (std::vector<int>{0, 4, 0, 0, 1, 1}));
    EXPECT_EQ(Fullscreen, 0);
    EXPECT_EQ(Option, 1) << "kept for the next visit";
    EXPECT_EQ(PlaysInPass(kBlip, 4), 2);
}

TEST_F(OptionsTest, SoundSwitchBlipsBeforeItActs) {
    Option = 2;
    RunOptions({{1, {13}}, {2, {13}}});
    EXPECT_EQ(SoundON, 1);
    EXPECT_EQ(PlaysInPass(kBlip, 2), 1) << "switching off still blips";
    EXPECT_EQ(PlaysInPass(kBlip, 3), 0) << "switching on does not";
    EXPECT_EQ(harness::CountPlays(kBlip), 2) << "and leaving blips with sound on";
}

TEST_F(OptionsTest, MusicOffAndOnRestartsTheMenuTuneAtAQuarterVolume) {
    MusicON = 1;
    menutunevar = PlaySound(Music1menu);
    const Channel first = menutunevar;
    Option = 3;
    harness::ClearSoundLog();
    bool oldTick = false, newCross = false;
    RunOptions({{1, {13}}, {3, {13}}}, [&](int frame) {
        // The frame of the press still shows the old state; the next one the new.
        if (frame == 2) oldTick = Shows(MenuYesNoGFX, 0, 746, 367);
        if (frame == 3) newCross = Shows(MenuYesNoGFX, 1, 746, 367);
    });
    EXPECT_TRUE(oldTick);
    EXPECT_TRUE(newCross) << "music off shows the cross";
    EXPECT_EQ(MusicON, 1);
    ASSERT_NE(menutunevar, first);
    std::vector<std::string> actions;
    for (const auto& e : harness::SoundLog()) {
        if (e.channel == first && e.action == "stop") actions.push_back("stop old");
        if (e.channel == menutunevar) {
            if (e.action == "volume") {
                EXPECT_FLOAT_EQ(e.volume, 0.25f);
            }
            if (e.action == "cue" || e.action == "play") {
                EXPECT_EQ(e.sound, kMenuTune);
            }
            actions.push_back(e.action);
        }
    }
    // Cued, set to a quarter, then let go: never heard louder.
    EXPECT_EQ(actions, (std::vector<std::string>{"stop old", "cue", "volume", "resume"}));
    EXPECT_TRUE(ChannelPlaying(menutunevar));
    StopChannel(menutunevar);
}

TEST_F(OptionsTest, FullScreenAndBackReopenTheDisplayAndKeepThePictures) {
    Option = 0;
    bool fullscreenShown = false, windowShown = false;
    RunOptions({{1, {13}}, {3, {40}}, {4, {13}}}, [&](int frame) {
        if (frame == 3) {
            fullscreenShown = harness::DisplayFullscreen() && Shows(MenuheadersGFX, 1, 64, 48) &&
                              Shows(MenuYesNoGFX, 0, 746, 168);
            Snap("options_fullscreen");
        }
        if (frame == 6) windowShown = !harness::DisplayFullscreen() && Shows(MenuheadersGFX, 1, 64, 48);
    });
    EXPECT_TRUE(fullscreenShown);
    EXPECT_TRUE(windowShown);
    EXPECT_EQ(Fullscreen, 0);
    EXPECT_EQ(GetBlend(), ALPHABLEND);
}

TEST_F(OptionsTest, ARefusedDisplayModeLeavesTheOpenDisplayAndTheSwitch) {
    harness::SetDisplayRefused(true);  // a machine whose display cannot take the mode
    Option = 0;
    bool stillDrawn = false;
    RunOptions({{1, {13}}}, [&](int frame) {
        if (frame == 3) stillDrawn = Shows(MenuYesNoGFX, 1, 746, 168) && Shows(MenuYesNoGFX, 0, 746, 236);
    });
    EXPECT_EQ(Fullscreen, 0);
    EXPECT_FALSE(harness::DisplayFullscreen());
    EXPECT_TRUE(harness::DisplayOpen());
    EXPECT_TRUE(stillDrawn) << "the window's tick stays where it was";
    EXPECT_EQ(GetBlend(), ALPHABLEND);
}

TEST_F(OptionsTest, UnknownSwitchValuesShowNothingAndFlipOnlyTheirLowestBit) {
    MusicON = 2;
    Fullscreen = 7;
    Option = 3;
    bool blank = false;
    RunOptions({{1, {13}}, {2, {38}}, {3, {38}}, {4, {38}}, {5, {13}}}, [&](int frame) {
        if (frame == 1) blank = !Shows(MenuYesNoGFX, 0, 746, 367) && !Shows(MenuYesNoGFX, 1, 746, 367) &&
                                !Shows(MenuYesNoGFX, 0, 746, 168) && !Shows(MenuYesNoGFX, 1, 746, 168);
    });
    EXPECT_TRUE(blank);
    EXPECT_EQ(MusicON, 3);
    EXPECT_EQ(Fullscreen, 7) << "FULLSCREEN does nothing while the flag holds another value";
    for (const auto& e : harness::SoundLog()) EXPECT_NE(e.sound, kMenuTune);
}

TEST_F(OptionsTest, LeavesOnEscapeCloseRequestOrMenuClickWithAFlush) {
    for (int how = 0; how < 3; ++how) {
        SetUp();
        harness::SetFrameCallback([&](int frame) {
            if (frame != 1) return;
            harness::Tap(65);  // a press that nothing here polls: the flush on leaving discards it
            if (how == 0) harness::Tap(27);
            if (how == 1) harness::RequestClose();
            if (how == 2) {
                harness::MouseMove(900, 50);
                harness::Click(1);
            }
        });
        ASSERT_EQ(harness::Run([] { MenuOptions(); }), 0) << how;
        // Escape and the close request are read right after the Flip that follows them; the
        // click is taken by the MENU button in the next pass.
        EXPECT_EQ(harness::FrameCount(), how == 2 ? 2 : 1) << how;
        EXPECT_EQ(KeyHit(65), 0) << how;
        EXPECT_EQ(AppTerminate(), 0) << "the close request was used up here";
        EXPECT_EQ(KeyHit(27), 0);
        TearDown();
    }
}
