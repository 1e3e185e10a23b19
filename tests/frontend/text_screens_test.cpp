// Instructions, credits and the story screen: the colour-coded tables, the MENU button's
// hot box, the ways out, and the shared read position of the built-in tables.
#include "frontend_fixture.h"
#include "startup/data.h"

using TextScreensTest = FrontEnd;

namespace {
// One entry of a built-in table: the colour code read first, then the line's text.
struct Row {
    int code;
    std::string text;
};
// Rewinds the shared read position to the label, then reads code and text pairs until a text of
// "#". The end marker's code is read but never kept. The read position is left just past the
// marker, so anything that reads the table again must call RestoreData first. If the first text is
// already "#", the result is empty.
std::vector<Row> ReadTable(DataLabel label) {
    RestoreData(label);
    std::vector<Row> rows;
    for (;;) {
        Row r;
        r.code = ReadDataInt();
        r.text = ReadDataString();
        if (r.text == "#") break;
        rows.push_back(r);
    }
    return rows;
}
}  // namespace

TEST_F(TextScreensTest, TablesHoldTheirRowsInTheFontsGlyphsAndFitTheScreen) {
    // Every character the font can draw, including the space at the end; any other character in a
    // row fails the check at 505.
    const std::string glyphs = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz?!-,.:;'()<>/+@{} ";
    // Where each page starts: the column and the font row of its first line (a line every
    // 1.25 font rows, 20 pixels each).
    struct Table {
        DataLabel label;
        int x;
        float y;
    };
    for (const Table& t : {Table{DataLabel::InfoText, 34, 10.0f}, Table{DataLabel::CreditsText, 34, 10.0f},
                           Table{DataLabel::IntroText, 28, 9.0f}}) {
        const auto rows = ReadTable(t.label);
        ASSERT_FALSE(rows.empty());
        // The last line starts at font row y + 1.25·(n−1), at 20 pixels per font row, and needs 20
        // more pixels for its own height. Example: IntroText at 9.0 with 20 rows gives (9 +
        // 23.75)·20 = 655, plus 20 = 675, which fits within 768.
        EXPECT_LE(int((t.y + 1.25f * float(rows.size() - 1)) * 20.0f) + 20, 768) << rows.back().text;
        for (const Row& r : rows) {
            // The code indexes the seven colours at 523, so it must be 0 to 6; code 4 is excluded.
            EXPECT_TRUE(r.code >= 0 && r.code <= 6 && r.code != 4) << r.text;
            EXPECT_EQ(r.text.find_first_not_of(glyphs), std::string::npos) << r.text;
            // A row starting at column x may run only to column 64.
            EXPECT_LE(int(r.text.size()), 64 - t.x) << r.text;
        }
    }
}

TEST_F(TextScreensTest, PrinttextBulkColoursEachRowAndEndsWhite) {
    // Each row drawn alone in its colour must match the table's drawing row by row.
    const auto rows = ReadTable(DataLabel::IntroText);
    // A colour other than white is set first, so the sum check at 520 shows that PrinttextBulk
    // itself ends in white. With each channel at most 255, the sum 765 means all three channels
    // are 255.
    SetColor(10, 20, 30);
    Cls();
    // Needed because ReadTable left the read position past the table's end marker.
    RestoreData(DataLabel::IntroText);
    PrinttextBulk(28, 9.0f);
    int r, g, b;
    GetColor(r, g, b);
    EXPECT_EQ(r + g + b, 3 * 255);
    std::vector<std::vector<int>> drawn;
    // Row i lies at pixel 180 + 25·i, which is 9.0 font rows and then 1.25 rows per line, at 20
    // pixels per row.
    for (size_t i = 0; i < rows.size(); ++i) drawn.push_back(Region(0, int(180 + 25 * i), 1024, 20));
    const int colours[7][3] = {{255, 255, 255}, {0, 255, 255}, {255, 0, 255}, {255, 255, 0},
                               {0, 255, 0},     {223, 152, 59}, {64, 255, 192}};
    for (size_t i = 0; i < rows.size(); ++i) {
        // The screen is cleared for each row, so the region compared holds only that row's pixels.
        Cls();
        SetColor(colours[rows[i].code][0], colours[rows[i].code][1], colours[rows[i].code][2]);
        WriteFont(rows[i].text, 28, 9.0f + 1.25f * float(i), 16);
        EXPECT_EQ(drawn[i], Region(0, int(180 + 25 * i), 1024, 20)) << rows[i].text;
    }
    SetColor(255, 255, 255);
}

TEST_F(TextScreensTest, MenuButtonHotBoxEdges) {
    struct Case {
        int x, y;
        bool hit;
    };
    // The hot box spans x 818 to 996 and y 18 to 80. Each miss case lies one pixel outside one of
    // these edges.
    const Case cases[] = {{818, 18, true}, {996, 80, true}, {900, 50, true}, {817, 50, false},
                          {997, 50, false}, {900, 17, false}, {900, 81, false}};
    for (const Case& c : cases) {
        SetUp();
        harness::MouseMove(c.x, c.y);
        harness::Click(1);
        bool lit = false;
        harness::SetFrameCallback([&](int frame) {
            if (frame == 1) lit = Shows(MenubuttonsGFX, 5, 820, 20);
            // A miss leaves the page open, so stopping here makes Run return 1.
            if (frame == 3) throw harness::StopRun{"still open"};
        });
        const int how = harness::Run([] { MenuInfo(); });
        EXPECT_EQ(how, c.hit ? 0 : 1) << c.x << "," << c.y;
        EXPECT_EQ(lit, c.hit) << c.x << "," << c.y;
    }
}

TEST_F(TextScreensTest, AClickMadeOutsideTheButtonCountsOnceThePointerIsOver) {
    harness::MouseMove(100, 100);
    harness::Click(1);
    // The pointer reaches the button at frame 2, and the earlier click is then taken, so the page
    // ends after three Flips.
    harness::MouseMoveAt(2, 900, 50);
    harness::SetFrameCallback([](int frame) {
        if (frame == 5) throw harness::StopRun{"still open"};
    });
    ASSERT_EQ(harness::Run([] { MenuCredits(); }), 0);
    EXPECT_EQ(harness::FrameCount(), 3);
}

TEST_F(TextScreensTest, AnyListedKeyEscapeOrCloseRequestEndsThePage) {
    for (int screen = 0; screen < 2; ++screen)
        for (int way : {162, 13, 27, 65, 0}) {
            SetUp();
            harness::Tap(65);  // pressed before the page opened: flushed on entry
            harness::SetFrameCallback([&](int frame) {
                if (frame == 1) Snap(screen == 0 ? "instructions" : "credits_page");
                if (frame == 2) {
                    if (way == 0) harness::RequestClose();
                    else harness::Tap(way);
                }
                if (frame == 4) throw harness::StopRun{"still open"};
            });
            ASSERT_EQ(harness::Run([&] { screen == 0 ? MenuInfo() : MenuCredits(); }), 0) << way;
            EXPECT_EQ(harness::FrameCount(), 2) << way;
            EXPECT_EQ(harness::CountPlays(kBlip), 1);
        }
}

TEST_F(TextScreensTest, CloseRequestEndsInfoAndCreditsButNotTheProgram) {
    // The main menu's entries for the info page (header 0) and the credits page (header 2).
    for (int option : {1, 3}) {
        SetUp();
        MenuOption = option;
        int menuPassesAfter = 0;
        harness::SetFrameCallback([&](int frame) {
            if (frame == 1) harness::Tap(13);
            if (frame == 2) {
                EXPECT_TRUE(Shows(MenuheadersGFX, option == 1 ? 0 : 2, 64, 48));
                harness::RequestClose();
            }
            // Seeing the menu's button three more times after the close request shows the menu
            // kept running, so the stop reason is checked at 603.
            if (frame > 3 && Shows(MenubuttonsGFX, option, 788, option == 1 ? 556 : 646) &&
                ++menuPassesAfter == 3)
                throw harness::StopRun{"menu still running"};
            if (frame == 20) throw harness::StopRun{"menu not seen"};
        });
        ASSERT_EQ(harness::Run([] { MainMenu(); }), 1);
        EXPECT_EQ(harness::LastStopReason(), "menu still running") << option;
        EXPECT_EQ(harness::CountPlays(kPoof), 0);
    }
}

TEST_F(TextScreensTest, StoryScreenDrawsOnceWaitsForAKeyAndSelectsPlay) {
    MenuOption = 3;
    int rounds = 0;
    harness::MouseMove(900, 50);
    harness::SetIdleCallback([&](int round) {
        rounds = round;
        if (round == 5) harness::Click(1);  // the mouse does nothing here
        if (round == 50) harness::Tap(32);
    });
    ASSERT_EQ(harness::Run([] { GameIntroBlurb(); }), 0);
    // The story is drawn once, and the rest of the wait happens in idle rounds.
    EXPECT_EQ(harness::FrameCount(), 1);
    EXPECT_GE(rounds, 50);
    EXPECT_EQ(MenuOption, 0);
    EXPECT_EQ(harness::CountPlays(kTeleport), 1);
    EXPECT_EQ(harness::CountPlays(kBlip), 1);
    EXPECT_EQ(MouseHit(1), 1) << "the click stays pending for the next screen";
}

TEST_F(TextScreensTest, RammeDrawsTheRedefineHeaderUnlessAsked123) {
    // Only the argument 123 leaves out the header.
    for (int arg : {123, 0, 1, 7}) {
        Ramme(arg);
        EXPECT_EQ(Shows(MenuheadersGFX, 3, 64, 48), arg != 123) << arg;
        EXPECT_TRUE(Shows(MenugenericGFX, 0, 0, 0, 40)) << arg;
    }
}
