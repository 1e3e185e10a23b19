// Every text the game writes reads at a glance, whatever picture lies behind it.
//
// The font is brown with a dark outline and is tinted by multiplying with the drawing colour,
// so how well a row reads is decided by the art under it.  Each screen is rendered headless
// twice, once as the game draws it and once with a blank font (every glyph transparent), which
// gives exactly the pixels under each row.  The rows are the ones the screen wrote for the
// frame it shows (the headless target's record of the font's glyphs drawn: text, place, size,
// font and tint),
// so a text that moves or changes is checked where it now is, with no copy of it here.  For
// every row the contrast between the glyph face as tinted and the mean colour under the row is
// measured with the usual relative-luminance formula; the figures of every screen are
// printed.  The score screen writes over the title picture at a quarter of its brightness,
// which no art of its own can change without changing the main menu, so its figures are
// reported, not held to the mark.
//
// A second check looks at the pages of text: each block sits inside its pale ground with room
// on every side.  A third looks at the dialog boxes: their ornaments (holly, the cart icon) keep
// 10 pixels clear of every row written on them or drawn into them.  Then the title picture's
// credit line (a stronger mark, and room beside the button panel), the frost under the rows
// written over it (no mark that would cross a letter), and the hero against the level's walls
// (at least as easy to find as an elf).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "level/level.h"
#include "harness/harness.h"
#include "player/player.h"
#include "scores/scores.h"
#include "support/headless_game.h"

namespace {

constexpr int kW = 1024, kH = 768;
constexpr double kMark = 4.5;

struct Colour {
    int r = 0, g = 0, b = 0;
};

// The glyph face of the font picture, before tinting.
constexpr Colour kFace{130, 82, 41};

double Linear(double c8) {
    const double c = c8 / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double Luminance(double r, double g, double b) { return 0.2126 * Linear(r) + 0.7152 * Linear(g) + 0.0722 * Linear(b); }
double Contrast(double la, double lb) { return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05); }

Colour Tinted(Colour tint) { return {kFace.r * tint.r / 255, kFace.g * tint.g / 255, kFace.b * tint.b / 255}; }

struct Rect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // half-open
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    bool Has(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// One text row as the screen wrote it.
struct Row {
    std::string text;
    Colour tint;
    Rect box;              // the pixels its visible glyphs cover
    bool measured = true;  // false for rows of the scene dimmed behind a message
};

// The pixels a written row's visible glyphs cover: from the first to the last glyph that is
// not a space, a font cell each, on the target.
Rect RowRect(const harness::TextRow& row) {
    const size_t first = row.text.find_first_not_of(' '), last = row.text.find_last_not_of(' ');
    if (first == std::string::npos || !row.font) return {};
    Rect r{row.left + int(first) * row.size, row.top, row.left + int(last) * row.size + ImageWidth(row.font),
           row.top + ImageHeight(row.font)};
    r.x0 = std::max(r.x0, 0);
    r.x1 = std::min(r.x1, kW);
    return r;
}

using Frame = std::vector<int>;

Frame Grab() {
    Frame f(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) f[size_t(y) * kW + x] = harness::TargetPixel(x, y);
    return f;
}
int At(const Frame& f, int x, int y) { return f[size_t(y) * kW + x]; }
Colour Rgb(int p) { return {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF}; }
double PixelLuminance(int p) {
    const Colour c = Rgb(p);
    return Luminance(c.r, c.g, c.b);
}

struct Mean {
    double r = 0, g = 0, b = 0;
    int n = 0;
    void Add(int p) {
        const Colour c = Rgb(p);
        r += c.r, g += c.g, b += c.b, ++n;
    }
    double L() const { return n ? Luminance(r / n, g / n, b / n) : 0.0; }
};

Mean MeanUnder(const Frame& f, const Rect& r) {
    Mean m;
    for (int y = std::max(r.y0, 0); y < std::min(r.y1, kH); ++y)
        for (int x = std::max(r.x0, 0); x < std::min(r.x1, kW); ++x) m.Add(At(f, x, y));
    return m;
}

// ---------------------------------------------------------------- the screens

// How a screen is reached: the globals it starts from, the code that shows it, and the Flip
// that shows it (optionally changing the state after earlier flips).
struct Screen {
    const char* name;
    bool held;  // the 4.5:1 mark is asserted (else only reported)
    std::function<void()> setup;
    std::function<void()> body;
    int frame;
    std::function<void(int)> onFlip;
    Rect box = {};        // the dialog box, for the ornament check (empty when there is none)
    bool dimmed = false;  // the box is shown over a dimmed scene: rows outside it are not measured
};

constexpr Rect kDialog{284, 284, 740, 484};

// A game with the sounds off, no extra lives, no best score and the default keys.
void InGame() {
    SoundON = 0;
    MusicON = 0;
    InfiniteLives = 0;
    PersonalHighScore = 0;
    leftkey = kDefaultSettings.leftkey, rightkey = kDefaultSettings.rightkey, upkey = kDefaultSettings.upkey;
    downkey = kDefaultSettings.downkey, firekey = kDefaultSettings.firekey;
}

// A game played to its 5th frame, then something happens to the hero.
Screen GameScreen(const char* name, int frame, std::function<void(int)> onFlip, Rect box = {}, bool dimmed = false) {
    return {name, true, InGame, [] { MainGame(); }, frame, std::move(onFlip), box, dimmed};
}

std::vector<Screen> Screens() {
    std::vector<Screen> s;
    s.push_back(GameScreen("status line, left screen", 5, nullptr));
    s.push_back(GameScreen("status line, right screen", 6, [](int frame) {
        if (frame == 5) PlayerX = 1500;
    }));
    s.push_back(GameScreen("all-collected notice", 45, [](int frame) {
        if (frame == 5) {
            // Every present delivered: only the big present and the axe are left lying.
            for (auto it = items_list.begin(); it != items_list.end();)
                it = it->whichtype == kCarryPresent ? items_list.erase(it) : std::next(it);
        }
    }));
    s.push_back({"name prompt", true, [] { Playername = "Player1"; }, [] { SetPlayerName(1); }, 1, nullptr});
    s.push_back({"score screen, full table", false,
                 [] {
                     Score = 12345678;
                     PersonalHighScore = 87654321;
                     Playername = "Wendelwick";
                     for (int i = 0; i < 10; ++i) {
                         HighscoreNames[i] = "Wwwwwwwwww";
                         HighscoreLevels[i] = std::to_string(40 - i);
                         HighscoreScores[i] = std::to_string(99999999 - i * 1111111);
                     }
                 },
                 [] { ShowScores(0); }, 1, nullptr});
    s.push_back({"info", true, [] {}, [] { MenuInfo(); }, 1, nullptr});
    s.push_back({"credits", true, [] {}, [] { MenuCredits(); }, 1, nullptr});
    s.push_back({"story", true, [] {}, [] { GameIntroBlurb(); }, 1, nullptr});
    s.push_back({"options", true, [] {}, [] { MenuOptions(); }, 1, nullptr});
    s.push_back({"key redefinition", true, [] { InGame(); }, [] { RedefineKeys(); }, 1, nullptr});
    s.push_back({"difficulty box", true, [] { Difficulty = 2; }, [] { SelectDifficulty(); }, 1, nullptr, kDialog});
    // A death after frame 5: 120 frames of the dying hero, then the message.
    for (bool beaten : {false, true})
        s.push_back(GameScreen(
            beaten ? "game over, best beaten" : "game over", 126,
            [beaten](int frame) {
                if (frame == 5) {
                    Lives = 1;
                    Dead = 1;
                    Score = 500;
                    PersonalHighScore = beaten ? 100 : 1000;
                }
            },
            kDialog, true));
    s.push_back(GameScreen(
        "life lost", 126,
        [](int frame) {
            if (frame == 5) Dead = 1;
        },
        kDialog, true));
    s.push_back(GameScreen(
        "level complete", 6,
        [](int frame) {
            if (frame == 5) LevelCompleted = 1;
        },
        kDialog, true));
    // The two "really leave?" boxes, over a game and over the main menu.
    s.push_back(GameScreen(
        "leaving the game", 6,
        [](int frame) {
            if (frame == 5) harness::Tap(kKeyEscape);
        },
        kDialog, true));
    s.push_back({"main menu", true, [] { ShowMessageFlash = 0; }, [] { MainMenu(); }, 1, nullptr});
    s.push_back({"leaving the program", true, [] { ShowMessageFlash = 0; }, [] { MainMenu(); }, 2,
                 [](int frame) {
                     if (frame == 1) harness::Tap(kKeyEscape);
                 },
                 kDialog, true});
    // The first ride of the game: the hero lets go of the handle over the bottom track's cart.
    s.push_back(GameScreen(
        "first-ride notice", 6,
        [](int frame) {
            if (frame != 5) return;
            PlayerX = 235, PlayerY = 656, SantaDirection = kFacingRight;
            PlayerStatus = kOnHandle, GrabbingDirection = kGrabLettingGo, GrabbingFrame = 1;
            for (carts& c : carts_list)
                if (c.ypos == 656) c.xpos = PlayerX;
        },
        kDialog));
    return s;
}

struct Shot {
    Frame with, without;
    std::vector<Row> rows;
};

// The rows the screen wrote since it last cleared the target: what the frame shows.
std::vector<Row> RowsShownBy(const Screen& screen) {
    std::vector<Row> rows;
    for (const harness::TextRow& written : harness::TextsOnTarget()) {
        Row row{written.text, {written.r, written.g, written.b}, RowRect(written)};
        const Rect& r = row.box;
        if (screen.dimmed && !r.Empty())
            row.measured = r.x0 >= screen.box.x0 && r.x1 <= screen.box.x1 && r.y0 >= screen.box.y0 && r.y1 <= screen.box.y1;
        rows.push_back(row);
    }
    return rows;
}

Shot Render(const Screen& screen) {
    Shot shot;
    FreshHeadlessGame(3);  // the services, the real font among them, start with the first screen
    TImage* const font = FontGFX;
    static TImage* const blank = CreateImage(16, 20, 80, MASKEDIMAGE | DYNAMICIMAGE);
    for (int pass = 0; pass < 2; ++pass) {
        FreshHeadlessGame(3);
        FontGFX = pass == 0 ? font : blank;
        harness::RecordTexts(pass == 0 ? font : nullptr, kFontGlyphs);
        screen.setup();
        Frame grabbed;
        harness::SetFrameLimit(screen.frame + 5);
        harness::SetIdleLimit(60 * 1000);
        harness::SetFrameCallback([&](int frame) {
            if (screen.onFlip) screen.onFlip(frame);
            if (frame != screen.frame) return;
            grabbed = Grab();
            if (pass == 0) {
                shot.rows = RowsShownBy(screen);
                if (const char* dir = std::getenv("QUILLFEN_SHOTS")) {
                    std::string file = screen.name;
                    std::replace_if(file.begin(), file.end(), [](char c) { return !std::isalnum(uint8_t(c)); }, '_');
                    harness::SaveScreenshot(std::string(dir) + "/" + file + ".png");
                }
            }
            throw harness::StopRun{"captured"};
        });
        const int how = harness::Run(screen.body);
        harness::SetFrameCallback(nullptr);
        FontGFX = font;
        EXPECT_EQ(how, 1) << screen.name << ": " << harness::LastStopReason() << harness::LastError();
        EXPECT_EQ(harness::LastStopReason(), "captured") << screen.name;
        (pass == 0 ? shot.with : shot.without) = grabbed;
    }
    return shot;
}

// ---------------------------------------------------------------- lettering drawn into a box

// The dark face of drawn-in lettering and of the font's outline.
bool Dark(int p) { return PixelLuminance(p) < 0.12; }

// Holly: leaf green and berry red, rims included.
bool Holly(int p) {
    const Colour c = Rgb(p);
    const bool green = c.g > c.r + 20 && c.g > c.b + 8;
    const bool red = c.r > c.g + 40 && c.r > c.b + 30;
    return green || red;
}

// Every place inside the box where a cell of the cart sheet is drawn whole.
std::vector<bool> CartIcons(const Frame& f, const Rect& box) {
    std::vector<bool> mask(size_t(kW) * kH, false);
    for (int cell = 0; cell < ImageFrames(CartGFX); ++cell) {
        std::vector<std::pair<int, int>> opaque;
        for (int y = 0; y < ImageHeight(CartGFX); ++y)
            for (int x = 0; x < ImageWidth(CartGFX); ++x)
                if (ImagePixelOpaque(CartGFX, cell, x, y)) opaque.push_back({x, y});
        if (opaque.empty()) continue;
        for (int oy = box.y0; oy + ImageHeight(CartGFX) <= box.y1; ++oy)
            for (int ox = box.x0; ox + ImageWidth(CartGFX) <= box.x1; ++ox) {
                bool match = true;
                for (const auto& [x, y] : opaque)
                    if (At(f, ox + x, oy + y) != ImagePixel(CartGFX, cell, x, y)) {
                        match = false;
                        break;
                    }
                if (!match) continue;
                for (const auto& [x, y] : opaque) mask[size_t(oy + y) * kW + ox + x] = true;
            }
    }
    return mask;
}

// The inside of the box, clear of its wooden rim.
Rect Inside(const Rect& box) { return {box.x0 + 8, box.y0 + 8, box.x1 - 8, box.y1 - 8}; }

std::vector<bool> Ornaments(const Frame& f, const Rect& box) {
    std::vector<bool> mask = CartIcons(f, box);
    const Rect in = Inside(box);
    for (int y = in.y0; y < in.y1; ++y)
        for (int x = in.x0; x < in.x1; ++x)
            if (Holly(At(f, x, y))) mask[size_t(y) * kW + x] = true;
    return mask;
}

// The lines of lettering drawn into the box's picture: runs of pixel rows with dark lettering
// across the box's middle, each as wide as its dark pixels reach.
std::vector<Rect> LetteringRows(const Frame& f, const Rect& box, const std::vector<bool>& ornament) {
    const Rect in = Inside(box);
    const int mx = (box.x0 + box.x1) / 2;
    auto letter = [&](int x, int y) { return !ornament[size_t(y) * kW + x] && Dark(At(f, x, y)); };
    std::vector<Rect> rows;
    int y = in.y0;
    while (y < in.y1) {
        auto hasLetter = [&](int yy) {
            for (int x = mx - 60; x < mx + 60; ++x)
                if (letter(x, yy)) return true;
            return false;
        };
        if (!hasLetter(y)) {
            ++y;
            continue;
        }
        int end = y, gap = 0;
        for (int yy = y; yy < in.y1 && gap <= 3; ++yy) {
            if (hasLetter(yy)) {
                end = yy;
                gap = 0;
            } else {
                ++gap;
            }
        }
        Rect r{kW, y, -1, end + 1};
        for (int yy = r.y0; yy < r.y1; ++yy)
            for (int x = in.x0; x < in.x1; ++x)
                if (letter(x, yy)) r.x0 = std::min(r.x0, x), r.x1 = std::max(r.x1, x + 1);
        rows.push_back(r);
        y = end + 1;
    }
    return rows;
}

// ---------------------------------------------------------------- the checks

class ReadableText : public ::testing::Test {
protected:
    void TearDown() override {
        harness::SetFrameCallback(nullptr);
        harness::SetIdleCallback(nullptr);
    }
};

TEST_F(ReadableText, EveryRowStandsOutFromTheArtBehindIt) {
    for (const Screen& screen : Screens()) {
        SCOPED_TRACE(screen.name);
        const Shot shot = Render(screen);
        if (shot.with.empty() || shot.without.empty()) continue;
        std::printf("%s%s\n", screen.name, screen.held ? "" : " (reported only)");
        double worst = 1e9;
        // Every pixel the texts changed lies in one of the listed rows: none is left unmeasured.
        std::vector<Rect> rects;
        for (const Row& row : shot.rows) rects.push_back(row.box);
        int unlisted = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (At(shot.with, x, y) != At(shot.without, x, y) &&
                    std::none_of(rects.begin(), rects.end(), [&](const Rect& r) { return r.Has(x, y); }))
                    ++unlisted;
        EXPECT_EQ(unlisted, 0) << "text drawn outside the listed rows";
        for (size_t i = 0; i < shot.rows.size(); ++i) {
            const Row& row = shot.rows[i];
            const Rect r = rects[i];
            if (r.Empty() || !row.measured) continue;
            const Colour face = Tinted(row.tint);
            // The face really is drawn in that colour somewhere in the row.
            int faces = 0;
            for (int y = r.y0; y < r.y1; ++y)
                for (int x = r.x0; x < r.x1; ++x) {
                    const Colour c = Rgb(At(shot.with, x, y));
                    faces += std::abs(c.r - face.r) <= 1 && std::abs(c.g - face.g) <= 1 && std::abs(c.b - face.b) <= 1;
                }
            EXPECT_GT(faces, 0) << "no glyph face of \"" << row.text << "\"";
            const Mean under = MeanUnder(shot.without, r);
            const double ratio = Contrast(Luminance(face.r, face.g, face.b), under.L());
            worst = std::min(worst, ratio);
            std::printf("  %5.2f:1  face %3d,%3d,%3d  under %3.0f,%3.0f,%3.0f  at %4d,%3d  \"%s\"", ratio, face.r,
                        face.g, face.b, under.r / under.n, under.g / under.n, under.b / under.n, r.x0, r.y0,
                        row.text.c_str());
            // A dark backdrop can do no better than black.
            if (!screen.held) std::printf("  (at most %.2f:1 on black)", Contrast(Luminance(face.r, face.g, face.b), 0.0));
            std::printf("\n");
            if (screen.held) {
                EXPECT_GE(ratio, kMark) << "\"" << row.text << "\" at " << r.x0 << "," << r.y0;
            }
        }
        // Lettering drawn into a dialog's picture is held to the same mark.
        if (!screen.box.Empty()) {
            const auto ornament = Ornaments(shot.without, screen.box);
            for (const Rect& r : LetteringRows(shot.without, screen.box, ornament)) {
                Mean face, ground;
                for (int y = r.y0; y < r.y1; ++y)
                    for (int x = r.x0; x < r.x1; ++x) {
                        const int p = At(shot.without, x, y);
                        if (ornament[size_t(y) * kW + x]) continue;
                        if (Dark(p)) face.Add(p);
                        else if (PixelLuminance(p) > 0.35) ground.Add(p);
                    }
                const double ratio = Contrast(face.L(), ground.L());
                worst = std::min(worst, ratio);
                std::printf("  %5.2f:1  drawn-in lettering at %d,%d to %d,%d\n", ratio, r.x0, r.y0, r.x1, r.y1);
                EXPECT_GE(ratio, kMark) << "lettering at " << r.x0 << "," << r.y0;
            }
        }
        if (worst < 1e9) std::printf("  lowest %.2f:1\n", worst);
    }
}

// One picture is the ground of the instructions, credits and story pages, of the name editor
// and of the key bindings, and their blocks differ (the story starts six columns left of the
// others, the instructions reach furthest down), so its pale ground frames the widest of them,
// the story, with equal sides, and none of them comes near where the pale ground ends.
TEST_F(ReadableText, PagesOfTextSitInsideTheirPaneWithRoomOnEverySide) {
    constexpr int kRoom = 12;
    auto pale = [](int p) { return PixelLuminance(p) > 0.6; };
    for (const Screen& screen : Screens()) {
        const std::string name = screen.name;
        if (name != "info" && name != "credits" && name != "story" && name != "name prompt" && name != "key redefinition")
            continue;
        SCOPED_TRACE(name);
        const Shot shot = Render(screen);
        if (shot.without.empty()) continue;
        // The rows written on the pane (the name editor's warnings above it sit on the frost
        // across the top).  Each side's margin is the run of pale pixels between the rows and
        // the pane's frame, the narrowest along that side: left and right from every row's own
        // ends, top above the first row and bottom below the last.
        std::vector<Rect> rows;
        Rect block{kW, kH, 0, 0};
        for (const Row& row : shot.rows) {
            const Rect r = row.box;
            if (r.Empty() || r.y0 < 150) continue;
            rows.push_back(r);
            block = {std::min(block.x0, r.x0), std::min(block.y0, r.y0), std::max(block.x1, r.x1), std::max(block.y1, r.y1)};
        }
        ASSERT_FALSE(rows.empty());
        int left = kW, right = kW, top = kH, bottom = kH;
        for (const Rect& r : rows) {
            for (int y = r.y0; y < r.y1; ++y) {
                int x = r.x0 - 1;
                while (x >= 0 && pale(At(shot.without, x, y))) --x;
                left = std::min(left, r.x0 - 1 - x);
                x = r.x1;
                while (x < kW && pale(At(shot.without, x, y))) ++x;
                right = std::min(right, x - r.x1);
            }
            for (int x = r.x0; x < r.x1; ++x) {
                if (r.y0 == block.y0) {
                    int y = r.y0 - 1;
                    while (y >= 0 && pale(At(shot.without, x, y))) --y;
                    top = std::min(top, r.y0 - 1 - y);
                }
                if (r.y1 == block.y1) {
                    int y = r.y1;
                    while (y < kH && pale(At(shot.without, x, y))) ++y;
                    bottom = std::min(bottom, y - r.y1);
                }
            }
        }
        std::printf("%s: block %d,%d to %d,%d; margins left %d, right %d, top %d, bottom %d\n", screen.name, block.x0,
                    block.y0, block.x1, block.y1, left, right, top, bottom);
        EXPECT_GE(std::min({left, right, top, bottom}), kRoom);
        if (name == "story") {
            EXPECT_LE(std::abs(left - right), 4);
        }
    }
}

TEST_F(ReadableText, DialogOrnamentsKeepClearOfEveryRow) {
    constexpr int kClearance = 10;  // pixels between an ornament and the nearest text row
    int dialogs = 0;
    for (const Screen& screen : Screens()) {
        if (screen.box.Empty()) continue;
        SCOPED_TRACE(screen.name);
        ++dialogs;
        const Shot shot = Render(screen);
        if (shot.with.empty() || shot.without.empty()) continue;
        const auto ornament = Ornaments(shot.without, screen.box);
        const int ornaments = int(std::count(ornament.begin(), ornament.end(), true));
        EXPECT_GT(ornaments, 0) << "no holly found: the check would see nothing";
        std::vector<Rect> rows = LetteringRows(shot.without, screen.box, ornament);
        for (const Row& row : shot.rows) rows.push_back(row.box);
        EXPECT_FALSE(rows.empty());
        int nearest = 1 << 20;
        for (const Rect& r : rows) {
            if (r.Empty()) continue;
            int gap = 1 << 20;  // to the nearest ornament pixel, counted as the larger of dx and dy
            for (int y = screen.box.y0; y < screen.box.y1; ++y)
                for (int x = screen.box.x0; x < screen.box.x1; ++x)
                    if (ornament[size_t(y) * kW + x]) {
                        const int dx = std::max({r.x0 - x, 0, x - (r.x1 - 1)}), dy = std::max({r.y0 - y, 0, y - (r.y1 - 1)});
                        gap = std::min(gap, std::max(dx, dy));
                    }
            EXPECT_GE(gap, kClearance) << "an ornament " << gap << " px from the row at " << r.x0 << "," << r.y0
                                       << " to " << r.x1 << "," << r.y1;
            nearest = std::min(nearest, gap);
        }
        std::printf("%s: %d ornament pixels, %zu rows, nearest ornament %d px from a row\n", screen.name, ornaments,
                    rows.size(), nearest);
    }
    EXPECT_EQ(dialogs, 8);
}

// The message boxes frame their text evenly: for every box, the run of pale pixels from its
// text block (the rows the game writes and the lettering drawn into the box) out to the box's
// rim, narrowest along each side.  Over all the boxes, the narrowest top, bottom and side
// margins are each 12 pixels or more and within 4 pixels of one another.
TEST_F(ReadableText, MessageBoxesFrameTheirTextEvenly) {
    auto pale = [](int p) { return PixelLuminance(p) > 0.6; };
    int top = kH, bottom = kH, side = kW;
    for (const Screen& screen : Screens()) {
        if (screen.box.Empty()) continue;
        SCOPED_TRACE(screen.name);
        const Shot shot = Render(screen);
        if (shot.with.empty() || shot.without.empty()) continue;
        const std::vector<bool> ornament = Ornaments(shot.without, screen.box);
        std::vector<Rect> rows = LetteringRows(shot.without, screen.box, ornament);
        // A drawn-in row is found by its middle; its ascenders and descenders elsewhere belong
        // to it too.
        auto inked = [&](const Rect& r, int y) {
            for (int x = r.x0; x < r.x1; ++x)
                if (!ornament[size_t(y) * kW + x] && Dark(At(shot.without, x, y))) return true;
            return false;
        };
        for (Rect& r : rows) {
            while (r.y0 - 1 > screen.box.y0 + 8 && inked(r, r.y0 - 1)) --r.y0;
            while (r.y1 < screen.box.y1 - 8 && inked(r, r.y1)) ++r.y1;
        }
        for (const Row& row : shot.rows)
            if (row.measured && !row.box.Empty() && row.box.y0 >= screen.box.y0 && row.box.y1 <= screen.box.y1) {
                // The glyphs' own pixels: a row's cells are wider than the letters in them.
                Rect g{kW, kH, 0, 0};
                for (int y = row.box.y0; y < row.box.y1; ++y)
                    for (int x = row.box.x0; x < row.box.x1; ++x)
                        if (At(shot.with, x, y) != At(shot.without, x, y))
                            g = {std::min(g.x0, x), std::min(g.y0, y), std::max(g.x1, x + 1), std::max(g.y1, y + 1)};
                if (!g.Empty()) rows.push_back(g);
            }
        ASSERT_FALSE(rows.empty());
        Rect block{kW, kH, 0, 0};
        for (const Rect& r : rows)
            block = {std::min(block.x0, r.x0), std::min(block.y0, r.y0), std::max(block.x1, r.x1), std::max(block.y1, r.y1)};
        int t = kH, b = kH, l = kW, rt = kW;
        for (const Rect& r : rows) {
            for (int y = r.y0; y < r.y1; ++y) {
                int x = r.x0 - 1;
                while (x > screen.box.x0 && pale(At(shot.without, x, y))) --x;
                l = std::min(l, r.x0 - 1 - x);
                x = r.x1;
                while (x < screen.box.x1 && pale(At(shot.without, x, y))) ++x;
                rt = std::min(rt, x - r.x1);
            }
            for (int x = r.x0 + 20; x < r.x1 - 20; ++x) {  // clear of the rounded corners
                if (r.y0 == block.y0) {
                    int y = r.y0 - 1;
                    while (y > screen.box.y0 && pale(At(shot.without, x, y))) --y;
                    t = std::min(t, r.y0 - 1 - y);
                }
                if (r.y1 == block.y1) {
                    int y = r.y1;
                    while (y < screen.box.y1 && pale(At(shot.without, x, y))) ++y;
                    b = std::min(b, y - r.y1);
                }
            }
        }
        std::printf("%s: text %d,%d to %d,%d; margins left %d, right %d, top %d, bottom %d\n", screen.name, block.x0,
                    block.y0, block.x1, block.y1, l, rt, t, b);
        top = std::min(top, t), bottom = std::min(bottom, b), side = std::min({side, l, rt});
    }
    std::printf("narrowest margins over the boxes: top %d, bottom %d, sides %d\n", top, bottom, side);
    EXPECT_GE(std::min({top, bottom, side}), 12);
    EXPECT_LE(std::max({top, bottom, side}) - std::min({top, bottom, side}), 4);
}

// The copyright line at the foot of the title picture is the last thing a player reads there:
// it stands out more than the common mark and keeps clear of the button panel beside it.  The
// panel is the warm wood (and whatever is drawn on it) reached from its left rim, with its dark
// outline; the line is the pixels its glyphs change.
TEST_F(ReadableText, TheTitleCreditLineReadsWellAndKeepsClearOfTheButtonPanel) {
    constexpr double kCreditMark = 5.0;
    constexpr int kClearance = 20;
    const Screen* menu = nullptr;
    const std::vector<Screen> screens = Screens();
    for (const Screen& screen : screens)
        if (std::string(screen.name) == "main menu") menu = &screen;
    ASSERT_NE(menu, nullptr);
    const Shot shot = Render(*menu);
    ASSERT_FALSE(shot.with.empty());
    ASSERT_FALSE(shot.without.empty());
    ASSERT_EQ(shot.rows.size(), 1u);
    const Row& row = shot.rows[0];
    const Rect& r = row.box;
    const Colour face = Tinted(row.tint);
    const double ratio = Contrast(Luminance(face.r, face.g, face.b), MeanUnder(shot.without, r).L());
    // The panel: flood the warm pixels from a point of its left rim's wood, then add the outline.
    auto warm = [&](int x, int y) {
        const Colour c = Rgb(At(shot.without, x, y));
        return c.r > c.b;
    };
    const int seedX = 565, seedY = 600;
    ASSERT_TRUE(warm(seedX, seedY)) << "the seed is not on the panel's wood";
    std::vector<bool> panel(size_t(kW) * kH, false);
    std::vector<std::pair<int, int>> todo{{seedX, seedY}};
    panel[size_t(seedY) * kW + seedX] = true;
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 400 || ny < 400 || nx >= kW || ny >= kH || panel[size_t(ny) * kW + nx] || !warm(nx, ny)) continue;
            panel[size_t(ny) * kW + nx] = true;
            todo.push_back({nx, ny});
        }
    }
    std::vector<bool> outlined = panel;
    for (int y = 401; y + 1 < kH; ++y)
        for (int x = 401; x + 1 < kW; ++x)
            if (!panel[size_t(y) * kW + x] && PixelLuminance(At(shot.without, x, y)) < 0.02 &&
                (panel[size_t(y) * kW + x - 1] || panel[size_t(y) * kW + x + 1] || panel[size_t(y - 1) * kW + x] ||
                 panel[size_t(y + 1) * kW + x]))
                outlined[size_t(y) * kW + x] = true;
    int gap = 1 << 20, glyphs = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            if (At(shot.with, x, y) == At(shot.without, x, y)) continue;
            ++glyphs;
            for (int py = 400; py < kH; ++py)
                for (int px = std::max(400, x - 60); px < std::min(kW, x + 60); ++px)
                    if (outlined[size_t(py) * kW + px]) gap = std::min(gap, std::max(std::abs(px - x), std::abs(py - y)));
        }
    ASSERT_GT(glyphs, 0);
    std::printf("credit line %.2f:1, %d px from the button panel\n", ratio, gap);
    EXPECT_GE(ratio, kCreditMark);
    EXPECT_GE(gap, kClearance);
}

// The frost behind the status line and across the top of the menu background is scenery with
// texture, but no mark in it may cross a letter: within every glyph-sized cell of the rows the
// game writes there, no pixel strays far in luminance from the cell's mean.
TEST_F(ReadableText, TheFrostUnderTheLetteringHasNoMarkThatCrossesALetter) {
    constexpr double kRoughness = 0.12;
    FreshHeadlessGame(3);
    const struct {
        const char* name;
        TImage* picture;
        int cells, y0, y1;  // the rows of text: pixel rows y0 to y1 - 1, in 20-pixel bands
    } grounds[] = {{"level picture, status line and notice", LevelGFX, 2, 5, 45},
                   {"menu background, name warnings", MenugenericGFX, 1, 40, 100}};
    for (const auto& g : grounds) {
        SCOPED_TRACE(g.name);
        ASSERT_NE(g.picture, nullptr);
        double roughest = 0;
        for (int cell = 0; cell < g.cells; ++cell)
            for (int y0 = g.y0; y0 + 20 <= g.y1; y0 += 20)
                for (int x0 = 0; x0 + 16 <= kW; x0 += 16) {
                    double sum = 0;
                    std::vector<double> l;
                    for (int y = y0; y < y0 + 20; ++y)
                        for (int x = x0; x < x0 + 16; ++x) l.push_back(PixelLuminance(ImagePixel(g.picture, cell, x, y)));
                    for (double v : l) sum += v;
                    const double mean = sum / double(l.size());
                    double rough = 0;
                    for (double v : l) rough = std::max(rough, std::abs(v - mean));
                    EXPECT_LE(rough, kRoughness) << "cell " << cell << " at " << x0 << "," << y0;
                    roughest = std::max(roughest, rough);
                }
        std::printf("%s: every pixel within %.3f of its glyph cell's mean luminance\n", g.name, roughest);
    }
}

// ---------------------------------------------------------------- the figures against the walls

// The luminances of a sheet's opaque pixels over the given cells, darkest first.
std::vector<double> FigureLuminances(const TImage* sheet, const std::vector<int>& cells) {
    std::vector<double> l;
    for (int cell : cells)
        for (int y = 0; y < ImageHeight(sheet); ++y)
            for (int x = 0; x < ImageWidth(sheet); ++x)
                if (ImagePixelOpaque(sheet, cell, x, y)) l.push_back(PixelLuminance(ImagePixel(sheet, cell, x, y)));
    std::sort(l.begin(), l.end());
    return l;
}

// The middle luminance of the level picture where the ground map holds the given colour (below
// the sky, rows 96 on): the wall the figures walk in front of.
double WallLuminance(int groundColour) {
    std::vector<double> l;
    for (int y = 96; y < kH; ++y)
        for (int x = 0; x < 2 * kW; ++x)
            if ((ReadPixel(LevelGround, x, y) & 0xFFFFFF) == groundColour)
                l.push_back(PixelLuminance(ImagePixel(LevelGFX, x / kW, x % kW, y)));
    std::sort(l.begin(), l.end());
    return l.empty() ? 0.0 : l[l.size() / 2];
}

// The player's own figure is the one to find first: against the workshop's planks (open space
// in the ground map) and its stone (rock), the hero's middle colour and his brightest tenth read
// at least as strongly as an elf's.
TEST_F(ReadableText, TheHeroStandsOutFromTheWallsAtLeastAsMuchAsAnElf) {
    FreshHeadlessGame(3);
    std::vector<int> heroCells, elfCells;
    for (int cell = 0; cell < 70; ++cell)
        if (cell != 10 && cell != 15 && cell != 29 && cell != 34) heroCells.push_back(cell);  // tiles, not the hero
    for (int cell = 0; cell < 24; ++cell) elfCells.push_back(cell);
    const std::vector<double> hero = FigureLuminances(SantaGFX, heroCells), elf = FigureLuminances(ElfGFX, elfCells);
    ASSERT_FALSE(hero.empty());
    ASSERT_FALSE(elf.empty());
    const struct {
        const char* name;
        double l;
    } walls[] = {{"wood wall", WallLuminance(0x000000)}, {"stone", WallLuminance(0xFFFFFF)}};
    auto median = [](const std::vector<double>& l) { return l[l.size() / 2]; };
    auto brightTenth = [](const std::vector<double>& l) { return l[l.size() * 9 / 10]; };
    for (const auto& wall : walls) {
        SCOPED_TRACE(wall.name);
        const double heroMid = Contrast(median(hero), wall.l), elfMid = Contrast(median(elf), wall.l);
        const double heroTop = Contrast(brightTenth(hero), wall.l), elfTop = Contrast(brightTenth(elf), wall.l);
        std::printf("against the %s (luminance %.3f): median hero %.2f:1, elf %.2f:1; brightest tenth hero %.2f:1, "
                    "elf %.2f:1\n",
                    wall.name, wall.l, heroMid, elfMid, heroTop, elfTop);
        EXPECT_GE(heroMid, elfMid);
        EXPECT_GE(heroTop, elfTop);
    }
}

}  // namespace
