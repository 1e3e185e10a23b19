// The seams a new player would notice first, each checked where it showed: the hero's head
// sitting on his body in the title picture, the snow on the lamp's branch and the tree on the
// snow there, the button panel's outline, the hanging hero clear of a passing cart, the level
// picture painting what the ground map says and a rail under every cart, the lift cage under
// the status band, the menu pages' glass and the dialog boxes' rim, one highlight on every
// control, and the pictures the game's rules read (maps, collision square) staying exactly as
// they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "startup/data_values.h"
#include "startup/embedded.h"
#include "support/handles.h"

namespace {

class ArtSeams : public ::testing::Test {
protected:
    testsupport::Handles keep;  // what a test loads, freed at its end
    static void SetUpTestSuite() {
        for (const EmbeddedFile& f : kEmbeddedFiles) IncbinAdd(f.name, f.data, f.size);
    }
    TImage* Single(const std::string& file) { return keep(LoadImage("IncBin::gfx\\" + file, 9)); }
    TImage* Strip(const std::string& file, int w, int h, int count) {
        return keep(LoadAnimImage("IncBin::gfx\\" + file, w, h, 0, count, 9));
    }
};

struct Colour {
    int r, g, b;
};
Colour Rgb(int p) { return {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF}; }
double Linear(double c8) {
    const double c = c8 / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double Luminance(int p) {
    const Colour c = Rgb(p);
    return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b);
}
// The night scene's sky and mountains are blue; the hero, the wood and the lamps are not.
bool Bluish(int p) {
    const Colour c = Rgb(p);
    return c.b > c.r + 20 && c.b > c.g + 10;
}
bool Warm(int p) {
    const Colour c = Rgb(p);
    return c.r > c.b + 8;
}

// Between the chin of the face (drawn at 175, 313, down to row 402) and the shoulders, no
// sky or mountain shows: the head sits on a neck.
TEST_F(ArtSeams, TheTitleHerosHeadSitsOnHisBody) {
    TImage* title = Single("mainmenu.png");
    ASSERT_NE(title, nullptr);
    int sky = 0;
    for (int x = 205; x <= 235; ++x)
        for (int y = 403; y <= 411; ++y)
            if (Bluish(ImagePixel(title, 0, x, y))) {
                ++sky;
                ADD_FAILURE() << "sky shows under the chin at " << x << "," << y;
                if (sky > 5) return;
            }
}

// The button panel's left side runs down without a notch: from the top of the buttons to
// above its foot's rounded corner, its edge (the first pixel of wood or outline coming from
// the snow on the left) only moves right, and by at most two pixels a row.
TEST_F(ArtSeams, TheButtonPanelsLeftSideSweepsInWithoutANotch) {
    TImage* title = Single("mainmenu.png");
    ASSERT_NE(title, nullptr);
    auto edge = [&](int y) {
        for (int x = 540; x < 640; ++x) {
            const int p = ImagePixel(title, 0, x, y);
            if (Warm(p) || Luminance(p) < 0.02) return x;
        }
        return -1;
    };
    int last = edge(560);
    ASSERT_GT(last, 540);
    int from = last;
    for (int y = 561; y <= 744; ++y) {
        const int x = edge(y);
        ASSERT_GT(x, 540) << "row " << y;
        EXPECT_GE(x, last) << "the edge steps back out at row " << y;
        EXPECT_LE(x - last, 2) << "the edge jumps in at row " << y;
        last = x;
    }
    std::printf("panel edge from column %d (row 560) to %d (row 744)\n", from, last);
    EXPECT_GE(last - from, 20) << "the foot no longer leaves the credit line its room";
}

// Hanging from a handle (cells 42 to 44, mirrored 47 to 49) the hero is drawn two rows low
// on the floor a cart runs on, so every pixel of his must stay above the cart's body.
TEST_F(ArtSeams, TheHangingHeroIsClearOfAPassingCart) {
    TImage* hero = Strip("hobkin.png", 64, 64, 70);
    TImage* cart = Strip("minecart.png", 64, 64, 10);
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(cart, nullptr);
    int cartTop = 64;
    for (int cell = 0; cell < 5; ++cell)
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (ImagePixelOpaque(cart, cell, x, y)) cartTop = std::min(cartTop, y);
    constexpr int kHandleDrop = 2;
    for (int cell : {42, 43, 44, 47, 48, 49}) {
        int lowest = -1, opaque = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (ImagePixelOpaque(hero, cell, x, y)) lowest = y, ++opaque;
        std::printf("hanging cell %d: lowest row %d, cart body from row %d\n", cell, lowest + kHandleDrop, cartTop);
        EXPECT_GT(opaque, 300) << "cell " << cell << " lost the hero";
        EXPECT_LT(lowest + kHandleDrop, cartTop) << "cell " << cell;
    }
}

// The drop on the left screen (columns 557 to 600, rows 240 to 620) is open corridor in the
// ground map, and the picture paints it as the workshop's warm planks, not as a dark shaft.
TEST_F(ArtSeams, TheLeftDropIsPaintedAsTheCorridorTheMapMakesIt) {
    TImage* level = Strip("level.png", 1024, 768, 2);
    TPixmap* ground = keep(LoadPixmap("IncBin::gfx\\levelground.png"));
    ASSERT_NE(level, nullptr);
    ASSERT_NE(ground, nullptr);
    int open = 0, dark = 0;
    for (int y = 250; y <= 610; ++y)
        for (int x = 560; x <= 597; ++x) {
            if ((ReadPixel(ground, x, y) & 0xFFFFFF) != 0) continue;
            ++open;
            if (!Warm(ImagePixel(level, 0, x, y))) ++dark;
        }
    EXPECT_GT(open, 10000);
    EXPECT_LT(dark, open / 50) << dark << " of " << open << " open pixels are painted as a cold shaft";
}

// The grey steps that carry the sloping floor's edge across the left ladder (rows 325 to 341)
// belong to the map only: beside the ladder (columns 186 to 196) the picture there is the
// same planking as a few rows above it, with no beam across.
TEST_F(ArtSeams, NoBeamCrossesTheLeftLadder) {
    TImage* level = Strip("level.png", 1024, 768, 2);
    TPixmap* ground = keep(LoadPixmap("IncBin::gfx\\levelground.png"));
    ASSERT_NE(level, nullptr);
    ASSERT_NE(ground, nullptr);
    int grey = 0;
    double worst = 0;
    for (int y = 325; y <= 341; ++y)
        for (int x = 186; x <= 196; ++x) {
            if ((ReadPixel(ground, x, y) & 0xFFFFFF) != 0x808080) continue;
            ++grey;
            worst = std::max(worst, std::fabs(Luminance(ImagePixel(level, 0, x, y)) -
                                              Luminance(ImagePixel(level, 0, x, y - 8))));
        }
    std::printf("%d grey step pixels beside the ladder, largest difference from the planks %.3f\n", grey, worst);
    EXPECT_GT(grey, 0) << "the map lost its steps";
    EXPECT_LT(worst, 0.03);
}

// The lift's top stop draws the cage from row 34; the status band and its text rows end at
// row 47, so the cage's top 14 rows hold only the rope it hangs from, in the rope's columns.
TEST_F(ArtSeams, TheLiftCageStaysUnderTheStatusBandAtItsTopStop) {
    TImage* cage = Single("elevator.png");
    ASSERT_NE(cage, nullptr);
    constexpr int kTopStop = 34, kBandEnd = 48;
    int rope = 0;
    for (int y = 0; y < kBandEnd - kTopStop; ++y)
        for (int x = 0; x < 48; ++x) {
            if (!ImagePixelOpaque(cage, 0, x, y)) continue;
            ++rope;
            EXPECT_TRUE(x >= 20 && x <= 27) << "cage at " << x << "," << y;
        }
    EXPECT_GT(rope, 0) << "the rope does not reach the cage";
    int below = 0;
    for (int y = kBandEnd - kTopStop; y < 68; ++y)
        for (int x = 0; x < 48; ++x) below += ImagePixelOpaque(cage, 0, x, y);
    EXPECT_GT(below, 400) << "no cage left";
}

// The mountains seen through the menu pages' clear glass are painted, not flat blocks: no
// column of them carries a straight vertical seam, a step in brightness from one column to the
// next that runs on down many rows.
TEST_F(ArtSeams, TheMenuBackgroundsMountainsHaveNoVerticalSeam) {
    TImage* menu = Single("menugeneric.png");
    ASSERT_NE(menu, nullptr);
    int longest = 0, at = -1;
    for (int x = 56; x <= 334; ++x) {
        int run = 0, sign = 0;
        for (int y = 290; y <= 460; ++y) {
            const double step = Luminance(ImagePixel(menu, 0, x, y)) - Luminance(ImagePixel(menu, 0, x - 1, y));
            const int s = step > 0.01 ? 1 : step < -0.01 ? -1 : 0;
            run = (s != 0 && s == sign) ? run + 1 : (s != 0 ? 1 : 0);
            sign = s;
            if (run > longest) longest = run, at = x;
        }
    }
    std::printf("longest vertical step in the mountains: %d rows (column %d)\n", longest, at);
    EXPECT_LT(longest, 24) << "a seam at column " << at;
}

// The menu pages' background is a frozen window: a frame round it and a glazing bar under the
// upper pane (pale, as the text's ground needs, and not the blue of the night), and frost along
// every edge of the clear glass, not only on the right.
TEST_F(ArtSeams, TheMenuBackgroundIsAFramedWindowFrozenFromEveryEdge) {
    TImage* menu = Single("menugeneric.png");
    ASSERT_NE(menu, nullptr);
    auto pale = [&](int x, int y) { return Luminance(ImagePixel(menu, 0, x, y)) > 0.6; };
    int bar = 0, frame = 0;
    for (int x = 0; x < 1024; ++x)
        for (int y = 136; y < 148; ++y) bar += pale(x, y) && !Bluish(ImagePixel(menu, 0, x, y));
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 12; ++x) frame += pale(x, y) && !Bluish(ImagePixel(menu, 0, x, y));
    EXPECT_GT(bar, 1024 * 12 * 9 / 10) << "no glazing bar";
    EXPECT_GT(frame, 768 * 12 * 9 / 10) << "no frame on the left";
    // Across the clear glass, a walk from each edge of the lower pane toward the middle of the
    // clear glass (around 180, 450) meets frost first.
    struct Walk {
        const char* edge;
        int x0, y0, dx, dy, count, stride;
    } walks[] = {{"top", 40, 152, 0, 1, 10, 30}, {"left", 16, 200, 1, 0, 12, 40}, {"sill", 40, 751, 0, -1, 10, 30}};
    for (const Walk& w : walks) {
        int frosted = 0;
        for (int i = 0; i < w.count; ++i) {
            const int x = w.x0 + (w.dy ? i * w.stride : 0), y = w.y0 + (w.dx ? i * w.stride : 0);
            frosted += pale(x, y) && pale(x + 2 * w.dx, y + 2 * w.dy) && pale(x + 4 * w.dx, y + 4 * w.dy);
        }
        EXPECT_EQ(frosted, w.count) << "the glass along the " << w.edge << " is not frozen";
    }
    EXPECT_FALSE(pale(180, 450)) << "no clear glass left";
}

// The menu's own controls share one highlight: a ring of the same warm gold glow round each,
// plainly changing the picture it is drawn over.  The buttons, ONLINE SCORES and the close
// button are drawn over the title picture where the main menu draws them.
TEST_F(ArtSeams, TheMenusControlsShareOnePlainHighlight) {
    TImage* title = Single("mainmenu.png");
    TImage* buttons = Strip("menubuttons_v2.png", 182, 67, 6);
    TImage* online = Single("OnlineButton.png");
    TImage* close = Single("menu_close_bttn.png");
    ASSERT_TRUE(title && buttons && online && close);
    const int glowA = (255 << 16) | (196 << 8) | 96, glowB = (255 << 16) | (236 << 8) | 170;
    const struct {
        const char* name;
        TImage* image;
        int frame, x, y;
    } lit[] = {{"PLAY", buttons, 0, 567, 556},     {"INFO", buttons, 1, 788, 556},
               {"OPTIONS", buttons, 2, 567, 646},  {"CREDITS", buttons, 3, 788, 646},
               {"ONLINE SCORES", online, 0, 597, 720}, {"close", close, 0, 928, 486}};
    for (const auto& h : lit) {
        const int w = ImageWidth(h.image), ht = ImageHeight(h.image);
        int changed = 0, glow = 0;
        for (int y = 0; y < ht; ++y)
            for (int x = 0; x < w; ++x) {
                if (!ImagePixelOpaque(h.image, h.frame, x, y) || h.y + y >= 768) continue;
                const Colour a = Rgb(ImagePixel(h.image, h.frame, x, y)), b = Rgb(ImagePixel(title, 0, h.x + x, h.y + y));
                const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
                changed += d >= 60;
                const int p = ImagePixel(h.image, h.frame, x, y) & 0xFFFFFF;
                glow += p == glowA || p == glowB;
            }
        std::printf("%s: %d of %d pixels changed by 60 levels or more, %d glow pixels\n", h.name, changed, w * ht, glow);
        EXPECT_GE(changed, w * ht / 10) << h.name << " hardly differs from the picture under it";
        EXPECT_GE(glow, 2 * (w + ht)) << h.name << " has no glow ring";
    }
}

// The four headings share one style, a snow cap on their letters included, and REDEFINE KEYS,
// the lit one, is the brightest.
TEST_F(ArtSeams, TheHeadingsShareOneStyleWithASnowCap) {
    TImage* headers = Strip("menuheaders_v2.png", 390, 91, 4);
    ASSERT_NE(headers, nullptr);
    double brightness[4];
    for (int cell = 0; cell < 4; ++cell) {
        int snow = 0, red = 0;
        double sum = 0;
        for (int y = 0; y < 91; ++y)
            for (int x = 0; x < 390; ++x) {
                if (!ImagePixelOpaque(headers, cell, x, y)) continue;
                const int p = ImagePixel(headers, cell, x, y);
                const Colour c = Rgb(p);
                // Snow: white just above a red stroke.
                if (c.r > 230 && c.g > 235 && c.b > 240 && y + 3 < 91) {
                    const Colour below = Rgb(ImagePixel(headers, cell, x, y + 3));
                    snow += below.r > below.g + 60;
                }
                if (c.r > c.g + 60 && c.r > c.b + 50) ++red, sum += Luminance(p);
            }
        brightness[cell] = red ? sum / red : 0;
        std::printf("heading %d: %d snow-cap pixels, %d red face pixels of mean luminance %.3f\n", cell, snow, red,
                    brightness[cell]);
        EXPECT_GT(snow, 40) << "heading " << cell << " has no snow cap";
        EXPECT_GT(red, 1500) << "heading " << cell << " is not in the headings' red";
    }
    for (int cell = 0; cell < 3; ++cell) EXPECT_GT(brightness[3], brightness[cell] * 1.2) << "heading " << cell;
}

// A pixel of the 2048-pixel level picture, loaded as its two screens.
int LevelPixel(TImage* level, int x, int y) { return ImagePixel(level, x / 1024, x % 1024, y); }
bool Hazard(int p) {
    const Colour c = Rgb(p);
    return c.r > 200 && c.g > 150 && c.b < 100;
}

// Every cart rolls on a rail along its whole travel, from its turn point on the left to its turn
// point on the right plus its width: the rail's bright head on the cart's row 27, between the
// dark edges above and below it, under every column (through the right pit, across lift 2's
// shaft, out over lift 1's and into the rock past a corridor's end), and a striped stop closes
// the track at both ends.
TEST_F(ArtSeams, EveryCartRollsOnARailAlongItsWholeTravel) {
    TImage* level = Strip("level.png", 1024, 768, 2);
    ASSERT_NE(level, nullptr);
    constexpr int kCartW = 64, kRailHead = 27;
    ASSERT_EQ(DataTableLength(DataLabel::Carts), 15);
    for (int cart = 0; cart < 3; ++cart) {
        const int xmin = DataTableValue(DataLabel::Carts, 5 * cart).i, xmax = DataTableValue(DataLabel::Carts, 5 * cart + 1).i;
        const int y = DataTableValue(DataLabel::Carts, 5 * cart + 2).i, head = y + kRailHead;
        SCOPED_TRACE("cart " + std::to_string(cart + 1));
        const int x1 = xmax + kCartW - 1;
        int missing = 0;
        double weakest = 1;
        for (int x = xmin; x <= x1; ++x) {
            const double h = Luminance(LevelPixel(level, x, head));
            const double edge = std::max(Luminance(LevelPixel(level, x, head - 1)), Luminance(LevelPixel(level, x, head + 1)));
            weakest = std::min(weakest, h - edge);
            if (h > 0.3 && h - edge > 0.2) continue;
            if (++missing <= 5) ADD_FAILURE() << "no rail at " << x << "," << head;
        }
        std::printf("cart %d: rail from %d to %d on row %d, %d columns missing, weakest head %.3f over its edges\n",
                    cart + 1, xmin, x1, head, missing, weakest);
        for (int end : {xmin, x1}) {
            int stripes = 0;
            for (int yy = head - 13; yy <= head + 4; ++yy)
                for (int x = end - 6; x <= end + 6; ++x) stripes += Hazard(LevelPixel(level, x, yy));
            EXPECT_GE(stripes, 4) << "no stop at the track's end at " << end;
        }
    }
}

// The right pit (columns 1216 to 1263) runs down through the rock and opens into the corridor
// cart 3 runs along, which it does not cover: from the track up to where the corridor ends on
// either side, the pit is the corridor's warm planks, and the ladder strip reaching into it
// from the left (row 604) leaves no plank there.
TEST_F(ArtSeams, TheRightPitOpensIntoTheCartsCorridorWithNoStrayPlank) {
    TImage* level = Strip("level.png", 1024, 768, 2);
    ASSERT_NE(level, nullptr);
    int cold = 0, open = 0;
    for (int y = 600; y <= 633; ++y)  // above the track
        for (int x = 1228; x <= 1263; ++x) {  // the cart's travel
            ++open;
            if (!Warm(LevelPixel(level, x, y))) ++cold;
        }
    EXPECT_LT(cold, open / 50) << cold << " of " << open << " pixels of the pit's foot are painted as a cold void";
    double worst = 0;
    for (int y = 603; y <= 606; ++y)
        for (int x = 1218; x <= 1221; ++x)
            worst = std::max(worst, std::fabs(Luminance(LevelPixel(level, x, y)) - Luminance(LevelPixel(level, x, y - 8))));
    std::printf("pit: %d of %d cold pixels at its foot; the strip's end differs from the planks by %.3f\n", cold, open, worst);
    EXPECT_LT(worst, 0.03) << "a plank stub pokes into the pit";
}

// The menu pages' clear glass meets the frost on its right in one sweep: the frost's edge (the
// first column of solid frost, feathers aside) never swells out into the glass by more than
// 32 pixels beyond the straight line between the edge 40 rows above and 40 rows below.
TEST_F(ArtSeams, TheMenuPagesGlassHasNoBiteOutOfItsRightEdge) {
    TImage* menu = Single("menugeneric.png");
    ASSERT_NE(menu, nullptr);
    auto sheet = [&](int x, int y) {
        for (int k = 0; k < 12; ++k) {
            const Colour c = Rgb(ImagePixel(menu, 0, x + k, y));
            if (c.r + c.g + c.b <= 3 * 185) return false;
        }
        return true;
    };
    std::vector<int> edge(768, -1);
    // Rows 200 to 560, clear of the trees' snowy tiers lower down.
    for (int y = 160; y <= 600; ++y)
        for (int x = 260; x < 560 && edge[size_t(y)] < 0; ++x)
            if (sheet(x, y)) edge[size_t(y)] = x;
    double deepest = 0;
    int at = -1;
    for (int y = 200; y <= 560; ++y) {
        ASSERT_GE(edge[size_t(y)], 0) << "no frost on row " << y;
        const double swell = (edge[size_t(y - 40)] + edge[size_t(y + 40)]) / 2.0 - edge[size_t(y)];
        if (swell > deepest) deepest = swell, at = y;
    }
    std::printf("frost edge: deepest swell into the glass %.1f px at row %d (edge at column %d)\n", deepest, at,
                at >= 0 ? edge[size_t(at)] : -1);
    EXPECT_LE(deepest, 32) << "the frost bites into the glass at row " << at;
}

// The dialog boxes (the difficulty box, the empty box of the game's messages, the first-ride
// notice) have one rim: along each straight edge the wood changes only by a few levels from one
// pixel to the next, with no seam where one part of the rim meets another.
TEST_F(ArtSeams, TheDialogBoxesHaveOneRimWithoutASeam) {
    struct Edge {
        const char* name;
        int x0, y0, dx, dy, length;
    };
    const Edge edges[] = {{"left", 1, 30, 0, 1, 140}, {"right", 454, 30, 0, 1, 140}, {"bottom", 60, 197, 1, 0, 336}};
    for (const char* file : {"SelectDifficulty.png", "emptydialog.png", "minecartinfo.png"}) {
        TImage* box = Single(file);
        ASSERT_NE(box, nullptr) << file;
        for (const Edge& e : edges) {
            int worst = 0, at = 0;
            for (int i = 1; i < e.length; ++i) {
                const int x = e.x0 + i * e.dx, y = e.y0 + i * e.dy;
                const Colour a = Rgb(ImagePixel(box, 0, x, y)), b = Rgb(ImagePixel(box, 0, x - e.dx, y - e.dy));
                const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
                if (d > worst) worst = d, at = e.dx ? x : y;
            }
            std::printf("%s, %s rim: largest step %d levels (at %d)\n", file, e.name, worst, at);
            EXPECT_LE(worst, 6) << file << ": a seam in the " << e.name << " rim at " << at;
        }
    }
}

// The selected option row lights in the same gold glow ring as the buttons: its frame is the
// ring alone, in the ring's two colours, all the way round (no other outline).
TEST_F(ArtSeams, TheOptionRowsLightInTheButtonsRing) {
    TImage* frame = Single("menuoptionsframe.png");
    ASSERT_NE(frame, nullptr);
    const int glowA = (255 << 16) | (196 << 8) | 96, glowB = (255 << 16) | (236 << 8) | 170;
    const int w = ImageWidth(frame), h = ImageHeight(frame);
    int glow = 0, other = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!ImagePixelOpaque(frame, 0, x, y)) continue;
            const int p = ImagePixel(frame, 0, x, y) & 0xFFFFFF;
            (p == glowA || p == glowB ? glow : other) += 1;
        }
    std::printf("option row frame: %d glow pixels, %d of another colour\n", glow, other);
    EXPECT_EQ(other, 0) << "the row's frame is not the glow ring alone";
    EXPECT_GE(glow, 2 * 2 * (w + h)) << "the ring is thin or broken";
    // All the way round: the middle of each side is lit.
    for (auto [x, y] : {std::pair{w / 2, 1}, {w / 2, h - 2}, {1, h / 2}, {w - 2, h / 2}})
        EXPECT_TRUE(ImagePixelOpaque(frame, 0, x, y)) << "the ring is open at " << x << "," << y;
}

// On the title, the snow on the lamp's branch lies on the wood: in every column of the bough and
// of the twig rising from it, the topmost pixel of wood has snow on it (no strip cutting across
// the twig, none ending short of the bough's tip); and the right-hand tree's trunk stands on
// the snow, not above it.
TEST_F(ArtSeams, TheTitlesSnowLiesOnTheBranchAndTheTreeStandsInIt) {
    TImage* title = Single("mainmenu.png");
    ASSERT_NE(title, nullptr);
    // The wood: its bark, or the dark outline round it.
    auto bark = [&](int x, int y) {
        const int p = ImagePixel(title, 0, x, y);
        const Colour c = Rgb(p);
        return (c.r > c.b + 20 && c.r < 130 && c.g < 90) || (Luminance(p) < 0.03 && c.r >= c.b);
    };
    auto snow = [&](int x, int y) {
        const int p = ImagePixel(title, 0, x, y);
        const Colour c = Rgb(p);
        return Luminance(p) > 0.55 && c.b >= c.r;
    };
    int columns = 0, bare = 0;
    for (int x = 0; x < 300; ++x) {
        int top = -1;
        for (int y = 0; y < 60 && top < 0; ++y)
            if (bark(x, y)) top = y;
        if (top < 2) continue;  // no bark, or the twig's tip at the picture's top
        ++columns;
        if (!snow(x, top - 1) && ++bare <= 5) ADD_FAILURE() << "bare bark at " << x << "," << top;
    }
    std::printf("lamp branch: %d columns of bark, %d without snow on top\n", columns, bare);
    EXPECT_GT(columns, 240) << "the branch is missing";
    // The right-hand tree, in its trunk's column.
    constexpr int kTrunkX = 990;
    int foot = -1;
    for (int y = 480; y < 700; ++y)
        if (Warm(ImagePixel(title, 0, kTrunkX, y))) foot = y;
    ASSERT_GT(foot, 0) << "no trunk in column " << kTrunkX;
    std::printf("right-hand tree: trunk down to row %d\n", foot);
    EXPECT_TRUE(snow(kTrunkX, foot + 1)) << "the trunk ends at row " << foot << " above the snow";
    for (int y = foot - 10; y <= foot; ++y) EXPECT_FALSE(Bluish(ImagePixel(title, 0, kTrunkX, y))) << "row " << y;
}

// The colour maps and the collision square are what the game's rules read: not a pixel of
// them may change with the art around them.
uint64_t Fnv(uint64_t h, uint32_t v) {
    for (int k = 0; k < 4; ++k) h = (h ^ ((v >> (8 * k)) & 0xFF)) * 1099511628211ull;
    return h;
}
TEST_F(ArtSeams, TheMapsAndTheCollisionSquareAreUnchanged) {
    const struct {
        const char* file;
        uint64_t hash;
    } maps[] = {{"levelground.png", 0xbfd3e14c4026b235ull}, {"levelwalk.png", 0x52d2ca2da540bd31ull}, {"EnemyWalk3.png", 0xc6314f3123ba430cull}};
    for (const auto& m : maps) {
        TPixmap* p = keep(LoadPixmap(std::string("IncBin::gfx\\") + m.file));
        ASSERT_NE(p, nullptr) << m.file;
        uint64_t h = 1469598103934665603ull;
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 2048; ++x) h = Fnv(h, uint32_t(ReadPixel(p, x, y)));
        std::printf("%s %016llx\n", m.file, static_cast<unsigned long long>(h));
        EXPECT_EQ(h, m.hash) << m.file;
    }
    TImage* square = Single("SantaCollision.png");
    ASSERT_NE(square, nullptr);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool in = x >= 30 && x <= 33 && y >= 60;
            ASSERT_EQ(ImagePixelOpaque(square, 0, x, y), in) << x << "," << y;
            if (in) {
                EXPECT_EQ(ImagePixel(square, 0, x, y) & 0xFFFFFF, (81 << 16) | (129 << 8) | 251);
            }
        }
}

}  // namespace
