// Key redefinition, the difficulty choice and the player-name entry.
#include <map>

#include "frontend_fixture.h"

using KeyScreensTest = FrontEnd;

TEST_F(KeyScreensTest, RedefinitionFillsFiveRowsAndAHeldKeyNeverFillsTwo) {
    // Scripted per wait: the step k is the number of the Flip that showed it.
    harness::TapAt(0, 9);  // Tab, pending as the screen opens
    int step = 0;
    harness::SetFrameCallback([&](int frame) {
        step = frame;
        if (frame == 2) Snap("redefine_keys_step2");
        if (frame == 6) {
            for (int k : {66, 27, 37, 162, 9}) harness::Release(k);
        }
        if (frame == 7) harness::Tap(27);  // back on the bindings screen: leave
        if (frame == 8) throw harness::StopRun{"screen did not end"};
    });
    harness::SetIdleCallback([&](int round) {
        switch (step) {
            case 1:
                if (round == 1) harness::Press(65);  // A, and kept held
                break;
            case 2:
                // A is still held: it must not be taken again, though it comes first in the table.
                if (round == 40) harness::Press(66);
                break;
            case 3:
                if (round == 1) harness::Press(27);  // Escape is a key like any other here
                break;
            case 4:
                if (round == 1) {  // two at once: the table's order decides
                    harness::Press(162);
                    harness::Press(37);
                }
                break;
            case 5:
                if (round == 1) harness::Press(9);
                break;
            default: break;
        }
    });
    ASSERT_EQ(harness::Run([] { RedefineKeys(); }), 0) << harness::LastStopReason();
    EXPECT_EQ(leftkey, 65);
    EXPECT_EQ(rightkey, 66);
    EXPECT_EQ(upkey, 27);
    EXPECT_EQ(downkey, 37);
    EXPECT_EQ(firekey, 9);
    EXPECT_EQ(harness::FrameCount(), 7);
    EXPECT_EQ(harness::CountPlays(kDing), 7) << "entry, five keys, leaving";
    EXPECT_EQ(KeyHit(27), 0) << "the closing Escape is flushed";
    harness::Release(65);
    FlushKeys();
}

// A key that is bound already may be bound to another action too: nothing refuses it, and
// the actions that share it all answer to it (left, right and fire on Z, up and down on X).
TEST_F(KeyScreensTest, AKeyBoundAlreadyCanBeBoundToAnotherActionToo) {
    harness::TapAt(0, 9);  // Tab, pending as the screen opens
    constexpr int kZ = 90, kX = 88;
    const int given[5] = {kZ, kZ, kX, kX, kZ};  // left, right, up, down, fire
    int step = 0;
    harness::SetFrameCallback([&](int frame) {
        step = frame;
        for (int k : {kZ, kX}) harness::Release(k);  // each key let go before the next is asked
        if (frame == 7) harness::Tap(27);
        if (frame == 8) throw harness::StopRun{"screen did not end"};
    });
    harness::SetIdleCallback([&](int round) {
        if (step >= 1 && step <= 5 && round == 1) harness::Press(given[step - 1]);
    });
    ASSERT_EQ(harness::Run([] { RedefineKeys(); }), 0) << harness::LastStopReason();
    EXPECT_EQ(leftkey, kZ);
    EXPECT_EQ(rightkey, kZ);
    EXPECT_EQ(upkey, kX);
    EXPECT_EQ(downkey, kX);
    EXPECT_EQ(firekey, kZ);
    FlushKeys();
}

TEST_F(KeyScreensTest, ShowKeyNamesFromTheFirstRowOfTheCodeAndNaForUnknownCodes) {
    struct Case {
        int code;
        const char* name;
    };
    for (const Case& c : {Case{999, "n/a"}, Case{13, "Return"}, Case{162, "Control (Left)"}, Case{65, "A"}}) {
        Cls();
        ShowKey("Left", c.code, 8, 10, 0);
        const auto shown = Region(0, 200, 1024, 20);
        Cls();
        WriteFont("Left", 32, 10, 16);
        WriteFont(c.name, 44, 10, 16);
        EXPECT_EQ(shown, Region(0, 200, 1024, 20)) << c.code;
    }
    // Hidden: the label only.
    Cls();
    ShowKey("fire", 162, 8, 18, 1);
    const auto hidden = Region(0, 360, 1024, 20);
    Cls();
    WriteFont("fire", 32, 18, 16);
    EXPECT_EQ(hidden, Region(0, 360, 1024, 20));
}

TEST_F(KeyScreensTest, DifficultyDoesNotWrapAndConfirmsOnFireEnterOrEscape) {
    leftkey = 65;
    rightkey = 68;
    std::vector<int> seen;
    const std::map<int, std::vector<int>> taps = {
        {1, {65}}, {2, {65}}, {3, {68}}, {4, {68}}, {5, {65, 68}}, {6, {65, 13}},
    };
    harness::SetFrameCallback([&](int frame) {
        seen.push_back(Difficulty);
        if (frame == 1) Snap("difficulty_normal");
        auto it = taps.find(frame);
        if (it != taps.end())
            for (int code : it->second) harness::Tap(code);
    });
    ASSERT_EQ(harness::Run([] { SelectDifficulty(); }), 0);
    EXPECT_EQ(Difficulty, 1) << "changed and confirmed in one pass: the new value stands";
    EXPECT_EQ(seen, (std::vector<int>{2, 1, 1, 2, 2, 2, 1}));
    const int blips[] = {1, 1, 0, 1, 0, 2, 1};  // pass 1 includes the entry blip
    for (int pass = 1; pass <= 7; ++pass) EXPECT_EQ(PlaysInPass(kBlip, pass), blips[pass - 1]) << pass;

    for (int confirm : {162, 13, 27}) {
        SetUp();
        harness::TapAt(1, confirm);
        ASSERT_EQ(harness::Run([] { SelectDifficulty(); }), 0);
        EXPECT_EQ(harness::FrameCount(), 2) << confirm;
    }
}

TEST_F(KeyScreensTest, NameEntryCasesLimitAndEmptyName) {
    struct Case {
        const char* start;
        // Per Flip: taps after Flip n meet the end test of pass n, then the edits of pass n + 1.
        std::vector<std::vector<int>> taps;
        const char* expected;
        int dings;
    };
    const Case cases[] = {
        {"JOHN", {{88}, {13}}, "Johnx", 3},
        {"1ABC", {{68}, {13}}, "1abcd", 3},
        {"Ab", {{50, 32}, {13}}, "Ab ", 3},                         // space is polled right after 48
        {"Abcdefghij", {{75}, {13}}, "Abcdefghij", 2},              // full: no ding
        {"ABCDEFGHIJKL", {{8}, {8}, {8}, {77}, {13}}, "Abcdefghim", 6},  // long stored name
        {"A", {{8}, {8}, {27}}, "noname", 4},                       // Backspace on empty still dings
        {"  ", {{162}}, "  ", 2},                                   // spaces are not empty
        {"Xy", {{8, 90}, {13}}, "Xz", 4},                           // erase first, then append
        {"\xC9LAN", {{88}, {13}}, "\xC9lanx", 3},                    // Latin-1 capitals re-cased too
        {"\xDF\xC0\xD7", {{65}, {13}}, "\xDF\xE0\xD7" "a", 3},          // sharp s has no capital; x sign stays
    };
    for (const Case& c : cases) {
        SetUp();
        Playername = c.start;
        harness::SetFrameCallback([&](int frame) {
            if (frame == 1 && c.dings == 3) Snap("name_entry");
            if (frame - 1 < int(c.taps.size()))
                for (int code : c.taps[size_t(frame - 1)]) harness::Tap(code);
        });
        ASSERT_EQ(harness::Run([] { SetPlayerName(0); }), 0) << c.start;
        EXPECT_EQ(Playername, c.expected) << c.start;
        EXPECT_EQ(harness::FrameCount(), int(c.taps.size())) << c.start;
        EXPECT_EQ(harness::CountPlays(kDing), c.dings) << c.start;
    }
}

// A name from the settings file may be of any length: Backspace erases its last character in
// place, as on a short name, never by copying the rest of it.
TEST_F(KeyScreensTest, BackspaceOnAVeryLongNameErasesInPlace) {
    std::string name(16 << 20, 'q');
    name[0] = 'Q';
    Playername = name;
    const char* buffer = Playername.data();
    std::vector<size_t> sizes;
    bool sameBuffer = true;
    harness::SetFrameCallback([&](int frame) {
        sizes.push_back(Playername.size());
        sameBuffer = sameBuffer && Playername.data() == buffer;
        if (frame <= 3) harness::Tap(8);
        else harness::Tap(13);
    });
    ASSERT_EQ(harness::Run([] { SetPlayerName(0); }), 0);
    EXPECT_TRUE(sameBuffer);
    EXPECT_EQ(sizes, (std::vector<size_t>{name.size(), name.size() - 1, name.size() - 2, name.size() - 3}));
    EXPECT_EQ(Playername, name.substr(0, name.size() - 3));  // casing untouched
    EXPECT_EQ(harness::CountPlays(kDing), 5);
}

TEST_F(KeyScreensTest, NameEntryWarningRowsOnlyWhenAsked) {
    for (int warn : {0, 1}) {
        SetUp();
        bool yellow = false;
        harness::SetFrameCallback([&](int frame) {
            if (frame != 1) return;
            if (warn == 1) Snap("name_entry_warning");
            for (int y = 40; y < 100 && !yellow; ++y)
                for (int x = 64; x < 1000 && !yellow; ++x) {
                    const int p = harness::TargetPixel(x, y);
                    yellow = p != ImagePixel(MenugenericGFX, 0, x, y);
                }
            harness::Tap(13);
        });
        ASSERT_EQ(harness::Run([&] { SetPlayerName(warn); }), 0);
        EXPECT_EQ(yellow, warn == 1);
    }
}
