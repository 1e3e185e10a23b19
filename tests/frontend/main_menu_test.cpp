// The title menu: keys and mouse with their poll orders, the bottom line's cycle, the quit
// dialog and the PLAY sequence with its music.
#include <algorithm>
#include <map>

#include "frontend_fixture.h"

using MainMenuTest = FrontEnd;

namespace {
// The title picture on screen, judged by a grid of sample points away from the lamp, the
// face, the buttons and the bottom line.
bool TitleOnScreen() {
    for (int y = 150; y < 300; y += 10)
        for (int x = 250; x < 520; x += 10)
            if (ImagePixelOpaque(MainmenuGFX, 0, x, y) && harness::TargetPixel(x, y) != ImagePixel(MainmenuGFX, 0, x, y))
                return false;
    return true;
}
}  // namespace

TEST_F(MainMenuTest, HighlightWrapsAndTwoKeysOfOnePassArePolledInOrder) {
    // Taps injected after Flip n are what pass n + 1 sees.
    const std::map<int, std::vector<int>> taps = {
        {1, {38}},      // up on PLAY: the close button
        {2, {40}},      // down on the close button: PLAY
        {3, {40, 38}},  // down and up in one pass: stays, two blips
        {4, {40, 39}},  // down and right in one pass: one step now, one in the next pass
        {6, {37}},      // left steps back
    };
    std::vector<int> seen;
    harness::SetFrameCallback([&](int frame) {
        seen.push_back(MenuOption);
        if (frame == 7) throw harness::StopRun{"done"};
        auto it = taps.find(frame);
        if (it != taps.end())
            for (int code : it->second) harness::Tap(code);
    });
    ASSERT_EQ(harness::Run([] { MainMenu(); }), 1);
    EXPECT_EQ(seen, (std::vector<int>{0, 5, 0, 0, 1, 2, 1}));
    const int blips[] = {0, 1, 1, 2, 1, 1, 1};
    for (int pass = 1; pass <= 7; ++pass) EXPECT_EQ(PlaysInPass(kBlip, pass), blips[pass - 1]) << "pass " << pass;
}

TEST_F(MainMenuTest, HoverPicksTheButtonUnderThePointerAndCursorKeysCannotMoveItAway) {
    harness::SetFrameCallback([&](int frame) {
        if (frame == 1) harness::MouseMove(795, 600);  // INFO
        if (frame == 2) harness::Tap(40);              // moved away and brought back in the same pass
        if (frame == 3) throw harness::StopRun{"done"};
    });
    ASSERT_EQ(harness::Run([] { MainMenu(); }), 1);
    EXPECT_EQ(MenuOption, 1);
    EXPECT_EQ(PlaysInPass(kBlip, 2), 1);
    EXPECT_EQ(PlaysInPass(kBlip, 3), 2);
    EXPECT_TRUE(Shows(MenubuttonsGFX, 1, 788, 556));
}

TEST_F(MainMenuTest, AClickAnywhereActivatesTheHighlightedButtonAndBlipsOnlyOnThePanel) {
    struct Case {
        int x, y, blips;
    };
    for (const Case& c : {Case{10, 10, 0}, Case{600, 500, 1}}) {
        SetUp();
        MenuOption = 3;  // CREDITS
        bool creditsShown = false;
        harness::SetFrameCallback([&](int frame) {
            if (frame == 1) {
                harness::MouseMove(c.x, c.y);
                harness::Click(1);
            }
            if (frame == 2) {
                creditsShown = Shows(MenuheadersGFX, 2, 64, 48);
                Snap("credits");
                harness::Tap(27);  // leave the credits
            }
            if (frame == 4) throw harness::StopRun{"done"};
        });
        ASSERT_EQ(harness::Run([] { MainMenu(); }), 1);
        EXPECT_TRUE(creditsShown) << c.x << "," << c.y;
        // The click's blip (or none) in pass 2, then the blip of leaving the credits.
        EXPECT_EQ(harness::CountPlays(kBlip), c.blips + 1) << c.x << "," << c.y;
        EXPECT_TRUE(Shows(MenubuttonsGFX, 3, 788, 646)) << "the menu is back with CREDITS lit";
        TearDown();
    }
}

TEST_F(MainMenuTest, VersionMessageCycleLasts121PassesAndBlipsOnceAtPhase64) {
    ShowMessageFlash = 1;
    Message2 = "new version (v9.9) is";
    Message = "available from website";
    // The first glyph of the upper line, compared with the title picture under it.
    auto upperLineShown = [] {
        for (int y = 720; y < 740; ++y)
            for (int x = 90; x < 106; ++x)
                if (harness::TargetPixel(x, y) != ImagePixel(MainmenuGFX, 0, x, y)) return true;
        return false;
    };
    std::vector<bool> shown;
    harness::SetFrameCallback([&](int frame) {
        shown.push_back(upperLineShown());
        if (frame == 1) Snap("main_menu");
        if (frame == 100) Snap("main_menu_version_message");
        if (frame == 242) throw harness::StopRun{"two cycles"};
    });
    ASSERT_EQ(harness::Run([] { MainMenu(); }), 1);
    for (int pass = 1; pass <= 242; ++pass) {
        const int phase = (pass - 1) % 121;  // MessageDelay when the pass draws
        EXPECT_EQ(shown[size_t(pass - 1)], phase >= 60) << "pass " << pass;
        EXPECT_EQ(PlaysInPass(kBlip, pass), phase == 63 ? 1 : 0) << "pass " << pass;
    }
    EXPECT_EQ(MessageDelay, 242 % 121);

    // With the message off again the phase stays where it was, and stays silent.
    SetUp();
    ShowMessageFlash = 0;
    MessageDelay = 64;
    harness::SetFrameCallback([](int frame) {
        if (frame == 30) throw harness::StopRun{"done"};
    });
    ASSERT_EQ(harness::Run([] { MainMenu(); }), 1);
    EXPECT_EQ(MessageDelay, 64);
    EXPECT_EQ(harness::CountPlays(kBlip), 0);
}

TEST_F(MainMenuTest, QuitDialogAnswersWithNoBeatingYes) {
    rightkey = 68;  // D
    leftkey = 65;   // A
    struct Case {
        std::vector<int> keys;
        bool leaves;
    };
    const Case cases[] = {
        {{89}, true}, {{39}, true}, {{68}, true}, {{13}, true},   // Y, right, right binding, Enter
        {{78}, false}, {{27}, false}, {{37}, false}, {{65}, false}, // N, Escape, left, left binding
        {{89, 78}, false},                                          // Y and N in one pass
    };
    for (const Case& c : cases) {
        SetUp();
        rightkey = 68;
        leftkey = 65;
        bool dialogShown = false;
        harness::SetFrameCallback([&](int frame) {
            if (frame == 1) harness::Tap(27);  // Escape opens the dialog
            if (frame == 2) {
                dialogShown = Shows(EmptydialogGFX, 0, 284, 284, 30);
                Snap("quit_dialog");
                for (int k : c.keys) harness::Tap(k);
            }
            if (frame == 4) harness::RequestClose();  // a menu still running ends on it
            if (frame == 10) throw harness::StopRun{"still running"};
        });
        ASSERT_EQ(harness::Run([] { MainMenu(); }), 0) << c.keys[0];
        EXPECT_TRUE(dialogShown);
        // Yes: one more flip, then leave.  No: back to the menu, which the close request ends.
        EXPECT_EQ(harness::FrameCount(), c.leaves ? 3 : 4) << c.keys[0];
        EXPECT_EQ(harness::CountPlays(kPoof), 1);
    }
}

TEST_F(MainMenuTest, CloseButtonOpensTheDialogAndTheCloseRequestLeavesWithoutIt) {
    MenuOption = 5;
    harness::TapAt(1, 162);  // the fire key on the close button
    harness::TapAt(2, 89);   // yes
    ASSERT_EQ(harness::Run([] { MainMenu(); }), 0);
    EXPECT_EQ(harness::FrameCount(), 3);
    EXPECT_EQ(harness::CountPlays(kPoof), 1);

    SetUp();
    harness::RequestCloseAt(1);
    const int64_t before = harness::Now();
    ASSERT_EQ(harness::Run([] { MainMenu(); }), 0);
    EXPECT_EQ(harness::FrameCount(), 1);
    EXPECT_GE(harness::Now() - before, 1000) << "the farewell pause";
}

TEST_F(MainMenuTest, PlayRunsDifficultyStoryAndGameWithTheMusicHandedOver) {
    for (int music : {1, 0}) {
        SetUp();
        MusicON = music;
        bool storyKeyGiven = false, closeGiven = false;
        harness::SetIdleCallback([&](int) {
            // The story screen's key wait, after its one Flip (menu, difficulty, confirm, story).
            if (harness::FrameCount() == 4 && !storyKeyGiven) {
                storyKeyGiven = true;
                harness::Tap(32);
            }
        });
        int menuFramesAfterGame = 0;
        harness::SetFrameCallback([&](int frame) {
            if (frame == 1) harness::Tap(13);  // PLAY
            if (frame == 2) harness::Tap(13);  // confirm the difficulty
            if (frame == 4) Snap("story");
            if (frame == 2) Snap("difficulty");
            if (frame == 5) Snap("game");
            if (closeGiven && TitleOnScreen() && ++menuFramesAfterGame == 2) throw harness::StopRun{"menu goes on"};
            if (storyKeyGiven && !closeGiven && frame > 4) {
                closeGiven = true;
                harness::RequestClose();  // the game takes it and returns
            }
        });
        harness::SetFrameLimit(5000);
        ASSERT_EQ(harness::Run([] { MainMenu(); }), 1) << harness::LastStopReason() << harness::LastError();
        ASSERT_TRUE(storyKeyGiven);
        EXPECT_EQ(harness::CountPlays(kTeleport), 1);

        // The music requests in order, reduced to what they act on.
        std::vector<std::string> requests;
        Channel menuChannel = 0, gameChannel = 0;
        for (const auto& e : harness::SoundLog()) {
            const bool tune = e.sound.find("Music") != std::string::npos;
            if ((e.action == "cue" || e.action == "play") && tune) {
                const bool menu = e.sound == kMenuTune;
                (menu ? menuChannel : gameChannel) = e.channel;
                requests.push_back(menu ? "menu" : "game");
            } else if (e.action == "volume" && (e.channel == menuChannel || e.channel == gameChannel)) {
                EXPECT_FLOAT_EQ(e.volume, 0.25f);
            } else if (e.action == "stop" && e.channel != 0) {
                if (e.channel == menuChannel) requests.push_back("stop menu");
                if (e.channel == gameChannel) requests.push_back("stop game");
            }
        }
        if (music == 1) {
            EXPECT_EQ(requests, (std::vector<std::string>{"menu", "stop menu", "game", "stop game", "menu"}));
            EXPECT_EQ(menutunevar, menuChannel);
        } else {
            EXPECT_TRUE(requests.empty());
        }
        EXPECT_EQ(MenuOption, 0);
        EXPECT_EQ(harness::CountPlays(kPoof), 0) << "the close request was the game's";
        TearDown();
    }
}
