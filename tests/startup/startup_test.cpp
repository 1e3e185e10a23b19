#include <gtest/gtest.h>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/app.h"
#include "harness/harness.h"
#include "scores/scores.h"
#include "startup/embedded.h"
#include "startup/settling_frame.h"
#include "startup/startup.h"
#include "startup/still_frame.h"
#include "support/once_a_process.h"

namespace fs = std::filesystem;

namespace {

// A temporary HOME with a Documents folder, optionally holding a settings file whose name is
// the given one.
fs::path MakeHome(const std::string& name) {
    fs::path home = fs::temp_directory_path() / ("quillfen-startup-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(home);
    fs::create_directories(home / "Documents");
    if (!name.empty()) {
        std::ofstream out(home / "Documents" / "QuillfenSettings.dat", std::ios::binary);
        const int values[9] = {37, 39, 38, 40, 162, 1, 1, 0, 0};
        for (int v : values)
            for (int i = 0; i < 4; ++i) out.put(char((v >> (8 * i)) & 0xFF));
        out << name << "\r\n";
    }
    return home;
}

// Runs the whole program in a child process (start-up runs once per process) and leaves it
// with the window's close request after a few frames.  The child's exit code says whether
// the menu tune had started by frame 3 (i.e. no name prompt came first): 10 yes, 20 no.
int MenuTuneByFrame3(const std::string& storedName) {
    fs::path home = MakeHome(storedName);
    ::setenv("HOME", home.c_str(), 1);
    harness::Reset();
    int tuneAt3 = -1;
    harness::SetFrameCallback([&](int frame) {
        if (frame == 3) {
            tuneAt3 = harness::CountPlays("snd\\Music1menu-loop.ogg");
            throw harness::StopRun{"seen"};
        }
    });
    harness::Run([] { GameMain(); });
    fs::remove_all(home);
    return tuneAt3 > 0 ? 10 : 20;
}

TEST(StartupDeathTest, DefaultNameInAnyCaseOpensTheNamePrompt) {
    EXPECT_EXIT(std::exit(MenuTuneByFrame3("PLAYER1")), ::testing::ExitedWithCode(20), "");
    EXPECT_EXIT(std::exit(MenuTuneByFrame3("player12")), ::testing::ExitedWithCode(10), "");
}

TEST(StartupDeathTest, StandardOutputHoldsOnlyTheDriverLines) {
    auto body = [] {
        fs::path home = MakeHome("Holly");
        ::setenv("HOME", home.c_str(), 1);
        harness::Reset();
        harness::RequestCloseAt(2);
        testing::internal::CaptureStdout();
        int how = harness::Run([] { GameMain(); });
        std::string out = testing::internal::GetCapturedStdout();
        std::string expected;
        for (const std::string& d : AudioDrivers()) expected += d + "\n";
        bool saved = fs::exists(home / "Documents" / "QuillfenSettings.dat");
        fs::remove_all(home);
        // A second call does nothing and returns 0.
        int again = GameMain();
        std::exit(how == 0 && out == expected && !expected.empty() && saved && again == 0 ? 0 : 1);
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "");
}

// The home folder: HOME when it names one; else the one the password database gives for the
// user; else none, and then nothing is loaded or saved (never a folder under the root, which
// every user shares), with a warning.  Each case starts the program's services in a child.
TEST(StartupDeathTest, TheHomeFolderComesFromHomeElseThePasswordDatabase) {
    const passwd* me = ::getpwuid(::getuid());
    ASSERT_NE(me, nullptr) << "the user running the tests has an entry";
    const std::string fromDatabase = me->pw_dir;
    struct Case {
        const char* what;
        const char* home;  // nullptr: unset
        std::string expected;
    };
    const Case cases[] = {
        {"HOME set", "/tmp/quillfen-home-of-the-test", "/tmp/quillfen-home-of-the-test"},
        {"HOME empty", "", fromDatabase},
        {"HOME unset", nullptr, fromDatabase},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto body = [&] {
            if (c.home) ::setenv("HOME", c.home, 1);
            else ::unsetenv("HOME");
            harness::Reset();
            const int how = harness::Run([] { StartUpServices(); });
            std::exit(how == 0 && HomeFolder == c.expected &&
                              SettingsPath() == c.expected + "/Documents/QuillfenSettings.dat"
                          ? 0
                          : 1);
        };
        EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "^$");
    }
}

TEST(StartupDeathTest, AUserWithNoHomeAnywhereGetsAWarningAndNothingSaved) {
    if (::geteuid() != 0) GTEST_SKIP() << "becoming a user the password database does not know takes root";
    uid_t stranger = 54321;
    while (::getpwuid(stranger)) ++stranger;
    auto body = [stranger] {
        ::unsetenv("HOME");
        if (::setgid(stranger) != 0 || ::setuid(stranger) != 0) std::exit(2);
        harness::Reset();
        const int how = harness::Run([] {
            StartUpServices();
            LoadSettings();
            Playername = "Someone";
            SaveSettings();
        });
        // Nothing was looked for or written at the root: the path is none.
        std::exit(how == 0 && HomeFolder.empty() && SettingsPath().empty() &&
                          !fs::exists("/Documents/QuillfenSettings.dat")
                      ? 0
                      : 1);
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "no home folder.*neither loaded nor saved");
}

// A fresh account whose home has no Documents folder: the run keeps nothing, as the folder is
// never made, but it says so, once, at its one save, whichever way it ends: by the menu (the
// window's close box once the name is taken) or by a SIGTERM on the name entry (the leave's
// save).  The whole program runs, as the player runs it, in a child with standard error to a
// file.
TEST(StartupDeathTest, AHomeWithoutDocumentsSaysOnceARunThatTheSettingsWereNotSaved) {
    for (const bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "a SIGTERM on the name entry" : "the menu closed");
        const fs::path home =
            fs::temp_directory_path() / ("quillfen-startup-" + std::to_string(::getpid()) + "-no-documents");
        fs::remove_all(home);
        fs::create_directories(home);
        const fs::path said = fs::temp_directory_path() / ("quillfen-startup-" + std::to_string(::getpid()) + "-said");
        auto body = [&] {
            ::setenv("HOME", home.c_str(), 1);
            const int err = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (err < 0 || ::dup2(err, 2) < 0) std::exit(2);
            harness::Reset();
            harness::SetFrameLimit(20000);
            harness::SetFrameCallback([bySignal](int frame) {
                if (bySignal && frame == 3) std::raise(SIGTERM);
                if (bySignal) return;
                // The default name is taken as it is; once the menu plays, its window is closed.
                if (harness::CountPlays("snd\\Music1menu-loop.ogg") > 0) harness::RequestClose();
                else if (frame % 10 == 0) harness::Tap(kKeyEnter);
            });
            std::exit(RunApplication(GameMain));
        };
        if (bySignal) EXPECT_EXIT(body(), ::testing::KilledBySignal(SIGTERM), "");
        else EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "");
        std::ifstream in(said);
        const std::string err{std::istreambuf_iterator<char>(in), {}};
        const std::string warning =
            "Warning: the settings were not saved: there is no folder " + (home / "Documents").string() + "\n";
        size_t times = 0;
        for (size_t at = err.find(warning); at != std::string::npos; at = err.find(warning, at + 1)) ++times;
        EXPECT_EQ(times, 1u) << err;
        EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(home), {}), std::vector<fs::path>{})
            << "something was made in the home folder";
        fs::remove_all(home);
        fs::remove(said);
    }
}

TEST(StartupDeathTest, AnAssetThatDoesNotDecodeEndsTheProgramNamingIt) {
    auto body = [] {
        // The first registration wins, so this broken picture stands in for the real one.
        static const unsigned char junk[] = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
        IncbinAdd("gfx\\items.png", junk, sizeof junk);
        harness::Reset();
        std::exit(RunApplication([] {
            StartUpServices();
            return 0;
        }));
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(255), "gfx\\\\items\\.png");
}

TEST(StartupDeathTest, ATuneWhoseHeadersDoNotDecodeEndsTheProgramNamingIt) {
    auto body = [] {
        // The real tune with a damaged setup header: the tunes are decoded only while they
        // play, so this is what the load itself must catch.
        static std::vector<unsigned char> tune;
        for (const EmbeddedFile& f : kEmbeddedFiles)
            if (std::string(f.name) == "snd\\Music2ingame3-loop.ogg") tune.assign(f.data, f.data + f.size);
        if (tune.size() < 5000) std::exit(1);
        for (size_t i = 200; i < 4000; ++i) tune[i] ^= 0x5A;
        IncbinAdd("snd\\Music2ingame3-loop.ogg", tune.data(), tune.size());
        harness::Reset();
        std::exit(RunApplication([] {
            StartUpServices();
            return 0;
        }));
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(255), "Music2ingame3-loop\\.ogg");
}

// The tests below start the game up in the test process itself, for good, and the death tests
// (these and the leave signals') need a process that has not: a second round in one process
// would fail them.
[[maybe_unused]] const bool onceAProcess = testsupport::OnceAProcess::Watch(
        "the suite Started starts the game up in the test process itself (its files registered, "
        "its state set, never undone), and the death tests need a process that has not, so that "
        "their children start the game afresh",
        {});

// The tests below share one started-up process.
class Started : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        harness::Reset();
        ASSERT_EQ(harness::Run([] { StartUpServices(); }), 0) << harness::LastError();
    }
    void SetUp() override {
        FlushKeys();
        harness::ClearSoundLog();
        SetColor(255, 255, 255);
        SetAlpha(1);
        SetBlend(ALPHABLEND);
    }
};

TEST_F(Started, MasksComeFromTheLegendPixels) {
    EXPECT_EQ(unsigned(groundmask), 0xFF000000u);
    EXPECT_EQ(unsigned(whitemask), 0xFFFFFFFFu);
    EXPECT_EQ(unsigned(yellowmask), 0xFFFFFF00u);
    EXPECT_EQ(unsigned(walkmask), 0xFFFF0000u);
    EXPECT_EQ(unsigned(climbmask), 0xFF4040FFu);
    EXPECT_EQ(unsigned(purplemask), 0xFFFF00FFu);
    EXPECT_EQ(unsigned(handlemask), 0xFF00FF00u);
    EXPECT_EQ(unsigned(yellowmask2), 0xFFFFFF00u);
    EXPECT_EQ(unsigned(nodemask), 0xFFFF0000u);
    EXPECT_EQ(unsigned(pathmask), 0xFFFFFF00u);
    EXPECT_EQ(unsigned(backmask), 0xFF000000u);
    EXPECT_EQ(HighscoreNames[9], "..........");
    EXPECT_EQ(HighscoreDifficulty[0], " ");
    EXPECT_EQ(junctions_list.size(), 61u);
}

// The font cell's pixels must appear exactly at the given top-left corner of the target.
void ExpectGlyphAt(int glyph, int left, int top) {
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 16; ++x) {
            int want = ImagePixelOpaque(FontGFX, glyph, x, y) ? ImagePixel(FontGFX, glyph, x, y) : int(0xFF000000);
            ASSERT_EQ(unsigned(harness::TargetPixel(left + x, top + y)), unsigned(want))
                << "glyph " << glyph << " pixel " << x << "," << y;
        }
}

TEST_F(Started, WriteFontPlacesGlyphsByTruncatedColumns) {
    Cls();
    WriteFont("0", 20.5f, 1.0f, 15);  // 20.5 * 15 = 307.5 -> 307
    ExpectGlyphAt(0, 307, 20);
    Cls();
    WriteFont("A*", 12.0f, 19.5f, 16);  // an unknown character is the question mark
    ExpectGlyphAt(10, 192, 390);
    ExpectGlyphAt(62, 208, 390);
    Cls();
    CentreText("GAME OVER!", 2.0f, 16);  // 27 spaces each side: drawn from pixel 432
    ExpectGlyphAt(16, 432, 40);
    Cls();
    CentreText("x", 1.0f, 0);  // a size of 0 draws nothing and never divides by zero
    CentreText("", 1.0f, 16);
    for (int x = 0; x < 1024; x += 7) ASSERT_EQ(unsigned(harness::TargetPixel(x, 25)), 0xFF000000u);
}

// The headless target's record of texts is where tests find the rows a screen wrote: each
// row is read back from the font's glyphs as they are drawn, its place the pixel its first
// glyph was drawn at, with the tint it was drawn in, and a Cls leaves only what was drawn
// after it.  A row ends where the line, the tint or the direction changes, at a gap of two
// blank cells or more, or where another picture is drawn.
TEST_F(Started, TheTextRecordReadsEachRowBackFromItsGlyphs) {
    Cls();
    WriteFont("0", 20.5f, 1.0f, 15);
    EXPECT_TRUE(harness::TextsOnTarget().empty()) << "recorded while recording was off";
    harness::RecordTexts(FontGFX, kFontGlyphs);
    SetColor(255, 255, 0);
    WriteFont("0", 20.5f, 1.0f, 15);
    SetColor(255, 255, 255);
    const std::vector<harness::TextRow> first = harness::TextsOnTarget();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].text, "0");
    EXPECT_EQ(first[0].left, 307);  // 20.5 * 15 = 307.5, truncated as the writer does
    EXPECT_EQ((std::vector<int>{first[0].r, first[0].g, first[0].b}), (std::vector<int>{255, 255, 0}));
    Cls();
    CentreText("GAME OVER!", 2.0f, 16);
    SetColor(0, 255, 255);
    WriteFont("A* b  c", 12.0f, 19.5f, 16);  // a character the font lacks is drawn as '?'
    WriteFont("cd", 12.0f, 19.5f, 16);       // back to the left: a row of its own
    DrawImage(SantaGFX, 900, 700, 0);
    WriteFont("ef", 20.0f, 19.5f, 16);     // after another picture: a row of its own
    SetColor(255, 255, 255);
    WriteFont("gh", 25.0f, 19.5f, 16);     // in another tint: a row of its own
    WriteFont("Offside", -70.0f, 3.0f, 16);  // off the target: never drawn
    const std::vector<harness::TextRow> rows = harness::TextsOnTarget();
    struct Expected {
        const char* text;
        int size, left, top, r, g, b;
    };
    const Expected expected[] = {{"GAME OVER!", 16, 432, 40, 255, 255, 255},
                                 {"A? b", 16, 192, 390, 0, 255, 255},
                                 {"c", 0, 288, 390, 0, 255, 255},
                                 {"cd", 16, 192, 390, 0, 255, 255},
                                 {"ef", 16, 320, 390, 0, 255, 255},
                                 {"gh", 16, 400, 390, 255, 255, 255}};
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(rows[i].text, e.text) << i;
        EXPECT_EQ((std::vector<int>{rows[i].size, rows[i].left, rows[i].top}), (std::vector<int>{e.size, e.left, e.top}))
            << e.text;
        EXPECT_EQ((std::vector<int>{rows[i].r, rows[i].g, rows[i].b}), (std::vector<int>{e.r, e.g, e.b})) << e.text;
        EXPECT_EQ(rows[i].font, FontGFX) << e.text;
    }
    ExpectGlyphAt(16, rows[0].left, rows[0].top);
    harness::RecordTexts(nullptr);
}

std::vector<int> TargetRows(int top, int height) {
    std::vector<int> pixels;
    for (int y = top; y < top + height; ++y)
        for (int x = 0; x < 1024; ++x) pixels.push_back(harness::TargetPixel(x, y));
    return pixels;
}

// However long a text and wherever it starts, what is drawn is what its visible part draws,
// and no position is computed that does not fit.
TEST_F(Started, LongTextsAndFarPositionsDrawOnlyWhatShows) {
    std::string huge;
    for (int i = 0; huge.size() < (4u << 20); ++i) huge += "Quill fen " + std::to_string(i) + " ";
    const std::string start = huge.substr(0, 80);
    struct Case {
        const char* what;
        std::function<void(const std::string&)> draw;
    };
    const std::vector<Case> cases = {
        {"WriteFont at size 15", [](const std::string& t) { WriteFont(t, 2.5f, 1.0f, 15); }},
        {"WriteFont at size 16", [](const std::string& t) { WriteFont(t, -1.5f, 1.0f, 16); }},
        {"CentreText", [](const std::string& t) { CentreText(t, 1.0f, 15); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cls();
        c.draw(start);
        const std::vector<int> expected = TargetRows(20, 20);
        Cls();
        c.draw(huge);
        EXPECT_EQ(TargetRows(20, 20), expected);
    }
    // Half a glyph past the left edge still shows its right half.
    Cls();
    WriteFont("AB", -0.5f, 1.0f, 16);  // A at -8
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 20; ++y)
            ASSERT_EQ(unsigned(harness::TargetPixel(x, 20 + y)),
                      unsigned(ImagePixelOpaque(FontGFX, 10, x + 8, y) ? ImagePixel(FontGFX, 10, x + 8, y) : int(0xFF000000)));
    ExpectGlyphAt(11, 8, 20);
    // Centring as the padding would: 67 and 68 characters both start one column in.
    Cls();
    CentreText(std::string(66, ' ') + "A", 1.0f, 15);
    ExpectGlyphAt(10, 15 + 66 * 15, 20);
    Cls();
    CentreText("Online scores - press firekey to sync them", 1.0f, 15);
    ExpectGlyphAt(24, 195, 20);  // "O"
    // Positions no int holds: nothing drawn, nothing overflows.
    Cls();
    for (float x : {3e8f, -3e8f, 1e30f, -1e30f, std::nanf("")}) WriteFont(huge.substr(0, 1000), x, 1.0f, 15);
    for (int x = 0; x < 1024; x += 3) ASSERT_EQ(unsigned(harness::TargetPixel(x, 30)), 0xFF000000u);
}

TEST_F(Started, TextFrameLeavesWhiteOpaqueAlphaBlending) {
    SetColor(10, 20, 30);
    SetAlpha(0.5f);
    TextFrame();
    int r, g, b;
    GetColor(r, g, b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 255);
    EXPECT_EQ(b, 255);
    EXPECT_FLOAT_EQ(GetAlpha(), 1.0f);
    EXPECT_EQ(GetBlend(), ALPHABLEND);
}

// A still screen's frame is drawn when what it shows differs from the frame drawn last, when
// the drawing state it starts in differs (a caller's tint, alpha or blend: drawn again, the
// frame would look different), or when anything may have changed the target since; never for
// a Flip alone.  A frame not drawn leaves the drawing state as drawing it would have.
TEST_F(Started, AStillFrameIsDrawnAgainOnlyForAnotherShownValueOrDrawingStateOrAChangedTarget) {
    static TImage* const grabbed = CreateImage(8, 8);
    struct Step {
        const char* what;
        std::function<void()> between;  // done before the Show
        int shown;
        bool drawn;
    };
    const Step steps[] = {
        {"the first frame", [] {}, 1, true},
        {"the same again", [] {}, 1, false},
        {"after a Flip", [] { Flip(-1); }, 1, false},
        {"after input polls and pixel reads",
         [] {
             KeyHit(kKeyEscape);
             GrabPixel(3, 3);
             std::vector<uint32_t> all;
             GrabScreen(all);
         },
         1, false},
        {"another value", [] {}, 2, true},
        {"that value again", [] {}, 2, false},
        {"the first value again", [] {}, 1, true},
        {"after a clear", [] { Cls(); }, 1, true},
        {"after a picture drawn over it", [] { DrawImage(OnlineButtonGFX, 10, 10); }, 1, true},
        {"after a rectangle", [] { DrawRect(0, 0, 4, 4); }, 1, true},
        {"after a grab into a picture", [] { GrabImage(grabbed, 0, 0); }, 1, true},
        {"after the display was opened again", [] { Graphics(1024, 768, 0, 60, 0); }, 1, true},
        {"and then left alone", [] { Flip(-1); }, 1, false},
        // The drawing ends in white, as the screens' do: the first frame under a tint is
        // tinted, the next one white, and then it stands.
        {"under a tint", [] { SetColor(200, 100, 50); }, 1, true},
        {"the same tint again at once", [] { SetColor(200, 100, 50); }, 1, false},
        {"in the white the tinted frame left", [] {}, 1, true},
        {"white again", [] {}, 1, false},
        {"under another alpha", [] { SetAlpha(0.5f); }, 1, true},
        {"that alpha again", [] {}, 1, false},
        {"under another blend", [] { SetBlend(LIGHTBLEND); }, 1, true},
        {"that blend again", [] {}, 1, false},
        {"the alpha and blend set back", [] { SetAlpha(1.0f), SetBlend(ALPHABLEND); }, 1, true},
    };
    static int draws = 0;
    StillFrame<int> still;
    for (const Step& step : steps) {
        step.between();
        DrawingState after = GetDrawingState();
        after.r = after.g = after.b = 255;  // as the drawing leaves it
        const int before = draws;
        still.Show(step.shown, [](const int&) {
            ++draws;
            Cls();
            DrawImage(MenugenericGFX, 0, 0);
            SetColor(255, 255, 255);
        });
        EXPECT_EQ(draws != before, step.drawn) << step.what;
        EXPECT_TRUE(GetDrawingState() == after) << step.what << ": the drawing state differs from what drawing leaves";
    }
    SetBlend(ALPHABLEND);
}

// The boxes laid over the frame before them (the exit dialogs) are drawn until a frame leaves
// every pixel as it was, then no more: every frame shows what drawing the box once more over
// the frame before would, and anything else drawn in between starts the watch again.
TEST_F(Started, ASettlingBoxStopsOnceAFrameChangesNothingAndStartsOverAfterOtherDrawing) {
    SettlingFrame box;
    for (const TImage* under : {MainmenuGFX, MenugenericGFX}) {
        // The box drawn directly, frame after frame, until a frame changed nothing.
        DrawImage(under, 0, 0);
        std::vector<std::vector<uint32_t>> direct;
        for (;;) {
            TextFrame();
            direct.emplace_back();
            GrabScreen(direct.back());
            if (direct.size() > 1 && direct.back() == direct[direct.size() - 2]) break;
            ASSERT_LT(direct.size(), 300u) << "drawn directly, the box never settles";
        }
        // The same with the box settling; something else drawn first in the second round (the
        // picture under it) must not be taken for the frame the box settled on in the first.
        DrawImage(under, 0, 0);
        for (size_t i = 0; i < direct.size() + 5; ++i) {
            const uint64_t before = TargetChanges();
            box.Show([] { TextFrame(); });
            std::vector<uint32_t> shown;
            GrabScreen(shown);
            EXPECT_TRUE(shown == direct[std::min(i, direct.size() - 1)]) << "frame " << i + 1;
            EXPECT_EQ(TargetChanges() != before, i < direct.size()) << "frame " << i + 1 << " of " << direct.size();
        }
    }
}

TEST_F(Started, RectsOverlapCountsTouchingEdges) {
    EXPECT_EQ(RectsOverlap(0, 0, 10, 10, 10, 10, 5, 5), 1);
    EXPECT_EQ(RectsOverlap(0, 0, 10, 10, 11, 0, 5, 5), 0);
    EXPECT_EQ(RectsOverlap(5, 5, 0, 0, 0, 0, 5, 5), 1);
}

TEST_F(Started, TableOrderDecidesWhichKeyAScanReports) {
    harness::Tap(32);  // Space, row 8
    harness::Tap(27);  // Escape, row 7
    PressAnyKey();
    EXPECT_EQ(newkey, 27);
    EXPECT_EQ(KeyHit(32), 1);  // still pending after the scan

    harness::Tap(162);  // the fire key ...
    harness::Tap(65);   // ... and a letter of an earlier row
    LoopedPressAnyKeyFireCheck();
    EXPECT_EQ(EndThisFunction, 1);
    EXPECT_EQ(newkey, 65);
    LoopedPressAnyKeyFireCheck();
    EXPECT_EQ(EndThisFunction, 2);
    LoopedPressAnyKeyFireCheck();
    EXPECT_EQ(EndThisFunction, 0);
    EXPECT_EQ(newkey, 0);

    harness::Tap(163);  // right Control is not the fire key
    LoopedPressAnyKeyFireCheck();
    EXPECT_EQ(EndThisFunction, 1);

    // The poll without the fire check: the fire key is a key like any other.
    EndThisFunction = 2;
    LoopedPressAnyKey();
    EXPECT_EQ(EndThisFunction, 0);
    EXPECT_EQ(newkey, 0);
    harness::Tap(162);
    LoopedPressAnyKey();
    EXPECT_EQ(EndThisFunction, 1);
    EXPECT_EQ(newkey, 162);
    harness::Tap(162);
    harness::Tap(27);  // Escape's row comes first; the fire press stays pending
    LoopedPressAnyKey();
    EXPECT_EQ(newkey, 27);
    EXPECT_EQ(KeyHit(162), 1);

    EXPECT_EQ(KeyNameOf(13), "Return");
    EXPECT_EQ(KeyNameOf(189), "Minus");
    EXPECT_EQ(KeyNameOf(1000), "n/a");
}

TEST_F(Started, TunesRotateAtAQuarterVolume) {
    CurrentTuneNumber = 1;
    const char* expected[] = {"snd\\Music2ingame1-loop.ogg", "snd\\Music2ingame2-loop.ogg", "snd\\Music2ingame3-loop.ogg",
                              "snd\\Music2ingame4-loop.ogg", "snd\\Music2ingame1-loop.ogg"};
    for (const char* tune : expected) {
        harness::ClearSoundLog();
        StartIngameTune();
        EXPECT_EQ(ChannelPlaying(gametunevar), 1);
        const auto& log = harness::SoundLog();
        // The volume is set before the tune is let go, so it is never heard louder.
        int cue = -1, volume = -1, resume = -1;
        for (int i = 0; i < int(log.size()); ++i) {
            if (log[i].action == "cue" && log[i].sound == tune) cue = i;
            if (log[i].action == "volume" && log[i].channel == gametunevar) {
                volume = i;
                EXPECT_FLOAT_EQ(log[i].volume, 0.25f);
            }
            if (log[i].action == "resume" && log[i].channel == gametunevar) resume = i;
        }
        EXPECT_GE(cue, 0) << tune;
        EXPECT_GT(volume, cue);
        EXPECT_GT(resume, volume);
        Channel was = gametunevar;
        StopIngameTune();
        EXPECT_EQ(ChannelPlaying(was), 0);
    }
    EXPECT_EQ(CurrentTuneNumber, 2);
    StopIngameTune();  // a stale channel stopped again does nothing
    EXPECT_EQ(CurrentTuneNumber, 3);
}

TEST_F(Started, EveryRegisteredFileIsEmbedded) {
    for (const EmbeddedFile& f : kEmbeddedFiles) {
        EXPECT_GT(f.size, 8u) << f.name;
        EXPECT_EQ(IncbinAdd(f.name, f.data, f.size), 0) << f.name;  // already registered
    }
}

}  // namespace
