// The embedded pictures load through the platform layer at the sizes and cell layouts the game
// asks for, and the cells whose pixels the game relies on hold exactly those pixels.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "startup/embedded.h"
#include "support/handles.h"

namespace {

class Pictures : public ::testing::Test {
protected:
    testsupport::Handles keep;  // what a test loads, freed at its end
    static void SetUpTestSuite() {
        for (const EmbeddedFile& f : kEmbeddedFiles) IncbinAdd(f.name, f.data, f.size);
    }
    TImage* Strip(const std::string& file, int w, int h, int count) {
        return keep(LoadAnimImage("IncBin::gfx\\" + file, w, h, 0, count, 9));
    }
};

constexpr int kRGB = 0x00FFFFFF;
int Rgb(int r, int g, int b) { return (r << 16) | (g << 8) | b; }

// Every embedded picture, as the game loads it: a strip of cells, a single picture, or a
// colour map it reads pixel by pixel.  A registered picture without a row here fails
// EveryRegisteredPictureHasARow.
struct StripCase {
    const char* file;
    int cellW, cellH, count;  // as the game loads it
    int capacity;             // cells the picture holds
};
const StripCase kStrips[] = {
    {"level.png", 1024, 768, 2, 2},         {"font.png", 16, 20, 80, 90},
    {"items.png", 32, 32, 5, 5},            {"hobkin.png", 64, 64, 70, 70},
    {"elf.png", 64, 64, 24, 24},            {"poof.png", 4, 4, 64, 320},
    {"PoofFull.png", 64, 64, 5, 5},         {"minecart.png", 64, 64, 10, 10},
    {"wheelbrw.png", 64, 64, 5, 5},         {"lamps.png", 32, 32, 4, 4},
    {"wall.png", 32, 54, 6, 6},             {"MenuOptionButtons.png", 68, 56, 2, 2},
    {"menubuttons_v2.png", 182, 67, 6, 6},  {"menuheaders_v2.png", 390, 91, 4, 4},
    {"menulamps.png", 55, 55, 4, 4},        {"menuface_anim.png", 90, 96, 2, 2},
};
struct SizeCase {
    const char* file;
    int w, h;
};
const SizeCase kSingles[] = {
    {"SantaCollision.png", 64, 64}, {"minecartinfo.png", 456, 200}, {"elevator.png", 48, 68},
    {"elevator_rope.png", 8, 32},   {"OnlineButton.png", 351, 42},  {"mainmenu.png", 1024, 768},
    {"menuoptions.png", 512, 364},  {"menugeneric.png", 1024, 768}, {"menuoptionsframe.png", 415, 71},
    {"menu_close_bttn.png", 42, 35}, {"SelectDifficulty.png", 456, 200}, {"emptydialog.png", 456, 200},
};
const SizeCase kMaps[] = {{"levelground.png", 2048, 768}, {"levelwalk.png", 2048, 768}, {"EnemyWalk3.png", 2048, 768}};

TEST_F(Pictures, EveryPictureLoadsWithItsCellsAndNoMore) {
    for (const StripCase& s : kStrips) {
        SCOPED_TRACE(s.file);
        TImage* img = Strip(s.file, s.cellW, s.cellH, s.count);
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(ImageWidth(img), s.cellW);
        EXPECT_EQ(ImageHeight(img), s.cellH);
        EXPECT_EQ(ImageFrames(img), s.count);
        EXPECT_NE(Strip(s.file, s.cellW, s.cellH, s.capacity), nullptr);
        EXPECT_EQ(Strip(s.file, s.cellW, s.cellH, s.capacity + 1), nullptr);
    }
    for (const SizeCase& s : kSingles) {
        SCOPED_TRACE(s.file);
        TImage* img = keep(LoadImage(std::string("IncBin::gfx\\") + s.file, 9));
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(ImageWidth(img), s.w);
        EXPECT_EQ(ImageHeight(img), s.h);
    }
    for (const SizeCase& s : kMaps) {
        SCOPED_TRACE(s.file);
        TPixmap* map = keep(LoadPixmap(std::string("IncBin::gfx\\") + s.file));
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(PixmapWidth(map), s.w);
        EXPECT_EQ(PixmapHeight(map), s.h);
    }
}

// The rows above name every picture the program embeds, each once, and nothing else: a new
// picture is registered together with its row.
TEST_F(Pictures, EveryRegisteredPictureHasARow) {
    std::multiset<std::string> rows;
    for (const StripCase& s : kStrips) rows.insert(s.file);
    for (const SizeCase& s : kSingles) rows.insert(s.file);
    for (const SizeCase& s : kMaps) rows.insert(s.file);
    std::set<std::string> registered;
    const std::string picture = "gfx\\";
    for (const EmbeddedFile& f : kEmbeddedFiles) {
        const std::string name = f.name;
        if (name.rfind(picture, 0) != 0) continue;
        const std::string file = name.substr(picture.size());
        registered.insert(file);
        EXPECT_EQ(rows.count(file), 1u) << name << " is registered: it needs one row above";
    }
    for (const std::string& row : rows) EXPECT_EQ(registered.count(row), 1u) << "a row for " << row << ", which is not embedded";
}

TEST_F(Pictures, CellsTheGameReadsHoldExactlyTheirPixels) {
    // The pick-up shape: a white one-pixel border, transparent inside.
    TImage* items = Strip("items.png", 32, 32, 5);
    ASSERT_NE(items, nullptr);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            bool border = x == 0 || y == 0 || x == 31 || y == 31;
            ASSERT_EQ(ImagePixelOpaque(items, 0, x, y), border) << x << "," << y;
            if (border) {
                ASSERT_EQ(ImagePixel(items, 0, x, y) & kRGB, 0xFFFFFF);
            }
        }
    // The dimming tile: grey (32,32,32) at the top-left, then a one-pixel checkerboard.
    TImage* hero = Strip("hobkin.png", 64, 64, 70);
    ASSERT_NE(hero, nullptr);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            bool grey = (x + y) % 2 == 0;
            ASSERT_EQ(ImagePixelOpaque(hero, 10, x, y), grey) << x << "," << y;
            if (grey) {
                ASSERT_EQ(ImagePixel(hero, 10, x, y) & kRGB, Rgb(32, 32, 32));
            }
        }
    for (int cell : {15, 29, 34})
        for (int y = 0; y < 64; y += 7)
            for (int x = 0; x < 64; x += 5) ASSERT_EQ(ImagePixel(hero, cell, x, y) & kRGB, Rgb(255, 0, 255)) << cell;
    // The unused collision picture: one blue 4 by 4 square.
    TImage* sc = keep(LoadImage("IncBin::gfx\\SantaCollision.png", 9));
    ASSERT_NE(sc, nullptr);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            bool in = x >= 30 && x <= 33 && y >= 60;
            ASSERT_EQ(ImagePixelOpaque(sc, 0, x, y), in);
            if (in) {
                ASSERT_EQ(ImagePixel(sc, 0, x, y) & kRGB, Rgb(81, 129, 251));
            }
        }
    // The fragments a burst flies: the snow cloud's cells at the points of its 5 by 5 grid.
    // Those at the cloud's empty corners (0, 1, 6, 48) are all sky, so they fly unseen; every
    // other one shows snow.
    TImage* poof = Strip("poof.png", 4, 4, 64);
    ASSERT_NE(poof, nullptr);
    for (float j : {0.f, 1.5f, 3.f, 4.5f, 6.f})
        for (float i : {0.f, 1.5f, 3.f, 4.5f, 6.f}) {
            const int cell = int(i + 7 * j);
            int snow = 0, opaque = 0;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    if (!ImagePixelOpaque(poof, cell, x, y)) continue;
                    ++opaque;
                    const int p = ImagePixel(poof, cell, x, y);
                    snow += ((p >> 16) & 0xFF) > 140 && ((p >> 8) & 0xFF) > 150 && (p & 0xFF) > 180;
                }
            const bool empty = cell == 0 || cell == 1 || cell == 6 || cell == 48;
            if (empty) {
                EXPECT_EQ(opaque, 0) << "fragment " << cell;
            } else {
                EXPECT_GT(snow, 0) << "fragment " << cell;
            }
        }
    // The wall with no blows left draws nothing.
    TImage* wall = Strip("wall.png", 32, 54, 6);
    ASSERT_NE(wall, nullptr);
    for (int y = 0; y < 54; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_FALSE(ImagePixelOpaque(wall, 0, x, y));
}

// Cells the picture table tells apart (stages, wheel positions, poses, headings) differ from
// each other, and the wall shows ever more of itself from cell 1 to cell 5.
TEST_F(Pictures, CellsOfOneRowShowDifferentStages) {
    auto same = [](TImage* img, int a, int b) {
        for (int y = 0; y < ImageHeight(img); ++y)
            for (int x = 0; x < ImageWidth(img); ++x) {
                if (ImagePixelOpaque(img, a, x, y) != ImagePixelOpaque(img, b, x, y)) return false;
                if (ImagePixelOpaque(img, a, x, y) && ImagePixel(img, a, x, y) != ImagePixel(img, b, x, y)) return false;
            }
        return true;
    };
    struct Row {
        const char* file;
        int cellW, cellH, count;
        std::vector<int> cells;  // pairwise different
        const char* what;
    };
    const Row rows[] = {
        {"wheelbrw.png", 64, 64, 5, {0, 1, 2, 3, 4}, "the barrow at rest, then pushed with the wheel turning"},
        {"minecart.png", 64, 64, 10, {0, 1, 2, 3, 4}, "the empty cart in five wheel positions"},
        {"minecart.png", 64, 64, 10, {5, 6, 7, 8, 9}, "the riding cart in five wheel positions"},
        {"lamps.png", 32, 32, 4, {0, 1, 2, 3}, "four flicker stages"},
        {"PoofFull.png", 64, 64, 5, {0, 1, 2, 3, 4}, "the cloud bursting apart, stages 0 to 4"},
        {"menulamps.png", 55, 55, 4, {0, 1, 2, 3}, "the menu lamp's four stages"},
        {"menuheaders_v2.png", 390, 91, 4, {0, 1, 2, 3}, "four headings"},
        {"menubuttons_v2.png", 182, 67, 6, {0, 1, 2, 3, 4, 5}, "the buttons, MENU dim and lit"},
        {"MenuOptionButtons.png", 68, 56, 2, {0, 1}, "tick and cross"},
        {"menuface_anim.png", 90, 96, 2, {0, 1}, "eyes open and shut"},
        {"hobkin.png", 64, 64, 70, {35, 36, 37, 38, 39}, "knocked out, stars rising"},
        {"hobkin.png", 64, 64, 70, {50, 51, 52, 53, 54}, "knocked out, stars rising"},
        {"hobkin.png", 64, 64, 70, {60, 61, 62, 63, 64}, "turning to face the viewer"},
        {"hobkin.png", 64, 64, 70, {65, 66, 67, 68, 69}, "turning to face the viewer"},
        {"elf.png", 64, 64, 24, {16, 17, 18, 19}, "stunned, stars rising"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.file) + ": " + r.what);
        TImage* img = Strip(r.file, r.cellW, r.cellH, r.count);
        ASSERT_NE(img, nullptr);
        for (size_t a = 0; a < r.cells.size(); ++a)
            for (size_t b = a + 1; b < r.cells.size(); ++b)
                EXPECT_FALSE(same(img, r.cells[a], r.cells[b])) << "cells " << r.cells[a] << " and " << r.cells[b];
    }
    // The riding cart is the empty cart with the hero in it: below his seat the two agree.
    TImage* cart = Strip("minecart.png", 64, 64, 10);
    for (int k = 0; k < 5; ++k)
        for (int y = 40; y < 64; ++y)
            for (int x = 0; x < 64; ++x) ASSERT_EQ(ImagePixel(cart, k, x, y), ImagePixel(cart, k + 5, x, y)) << k;
    // Each blow takes wall away: every cell's wall stands within the next one's.
    TImage* wall = Strip("wall.png", 32, 54, 6);
    for (int cell = 1; cell < 5; ++cell) {
        int here = 0, next = 0;
        for (int y = 0; y < 54; ++y)
            for (int x = 0; x < 32; ++x) {
                here += ImagePixelOpaque(wall, cell, x, y);
                next += ImagePixelOpaque(wall, cell + 1, x, y);
                if (ImagePixelOpaque(wall, cell, x, y)) {
                    EXPECT_TRUE(ImagePixelOpaque(wall, cell + 1, x, y)) << cell << ": " << x << "," << y;
                }
            }
        EXPECT_LT(here, next) << cell;
    }
    // The space's cell is a solid block; the question mark's is blue.
    TImage* font = Strip("font.png", 16, 20, 80);
    TImage* items = Strip("items.png", 32, 32, 5);
    int solid = 0, opaque = 0, blue = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 16; ++x) solid += ImagePixelOpaque(font, 79, x, y);
    EXPECT_EQ(solid, 16 * 20);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            if (!ImagePixelOpaque(items, 4, x, y)) continue;
            ++opaque;
            const int p = ImagePixel(items, 4, x, y);
            blue += (p & 0xFF) > ((p >> 16) & 0xFF) + 40;
        }
    EXPECT_GT(blue * 2, opaque);
}

TEST_F(Pictures, FontGlyphsCarryTheirColours) {
    TImage* font = Strip("font.png", 16, 20, 80);
    ASSERT_NE(font, nullptr);
    const int brown = Rgb(130, 82, 41), edge = Rgb(35, 68, 79);
    for (int g = 0; g < 80; ++g) {
        int faces = 0, edges = 0, others = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 16; ++x) {
                if (!ImagePixelOpaque(font, g, x, y)) continue;
                int p = ImagePixel(font, g, x, y) & kRGB;
                if (p == brown) ++faces;
                else if (p == edge) ++edges;
                else ++others;
            }
        SCOPED_TRACE(g);
        EXPECT_GT(edges, 0);
        if (g == 77 || g == 78) {
            EXPECT_GT(others, 0);  // the yellow words DEL and END
            EXPECT_EQ(faces, 0);
        } else {
            EXPECT_GT(faces, 0);
            EXPECT_EQ(others, 0);
        }
    }
    // A yellow pixel in the DEL cell.
    bool yellow = false;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 16; ++x) {
            int p = ImagePixel(font, 77, x, y) & kRGB;
            if (ImagePixelOpaque(font, 77, x, y) && (p >> 16) > 200 && ((p >> 8) & 0xFF) > 180 && (p & 0xFF) < 100)
                yellow = true;
        }
    EXPECT_TRUE(yellow);
}

// Bodies stand on the cell's last row at a believable height: the collision tests and the
// floor probes take the cells as they are.
TEST_F(Pictures, StandingBodiesHaveTheirFeetOnTheLastRow) {
    auto extent = [](TImage* img, int cell, int& top, int& bottom) {
        top = -1;
        bottom = -1;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (ImagePixelOpaque(img, cell, x, y)) {
                    if (top < 0) top = y;
                    bottom = y;
                }
    };
    TImage* hero = Strip("hobkin.png", 64, 64, 70);
    TImage* elf = Strip("elf.png", 64, 64, 24);
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(elf, nullptr);
    const int heroCells[] = {0, 1, 2, 3, 5, 6, 7, 8, 16, 17, 18, 19, 20, 21, 22, 23, 25, 26, 27, 28, 30, 31, 32, 33};
    for (int cell : heroCells) {
        int top, bottom;
        extent(hero, cell, top, bottom);
        EXPECT_EQ(bottom, 63) << "hero cell " << cell;
        EXPECT_GE(63 - top + 1, 40) << "hero cell " << cell;
        EXPECT_LE(63 - top + 1, 56) << "hero cell " << cell;
    }
    for (int cell = 0; cell < 24; ++cell) {
        int top, bottom;
        extent(elf, cell, top, bottom);
        EXPECT_EQ(bottom, 63) << "elf cell " << cell;
        if (cell < 12 || cell >= 20) {
            EXPECT_GE(63 - top + 1, 40) << "elf cell " << cell;
            EXPECT_LE(63 - top + 1, 56) << "elf cell " << cell;
        }
    }
}

// The face animation is drawn over the title picture at (175, 313): its open-eyed frame must
// be the title's own pixels there, and the shut frame may differ only around the eyes.
TEST_F(Pictures, FaceAnimationMatchesTheTitlePicture) {
    TImage* title = keep(LoadImage("IncBin::gfx\\mainmenu.png", 9));
    TImage* face = Strip("menuface_anim.png", 90, 96, 2);
    ASSERT_NE(title, nullptr);
    ASSERT_NE(face, nullptr);
    int differ = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 90; ++x) {
            ASSERT_TRUE(ImagePixelOpaque(face, 0, x, y));
            ASSERT_EQ(ImagePixel(face, 0, x, y), ImagePixel(title, 0, 175 + x, 313 + y)) << x << "," << y;
            if (ImagePixel(face, 1, x, y) != ImagePixel(face, 0, x, y)) ++differ;
        }
    EXPECT_GT(differ, 20);  // the eyes close
    EXPECT_LT(differ, 90 * 96 / 4);
    // The title picture is a backdrop: nothing in it is transparent.
    for (int y = 0; y < 768; y += 3)
        for (int x = 0; x < 1024; x += 3) ASSERT_TRUE(ImagePixelOpaque(title, 0, x, y)) << x << "," << y;
}

}  // namespace
