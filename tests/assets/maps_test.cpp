// The three embedded colour maps and the level picture, read through the platform layer the
// way the game reads them: their legends, the probe points the hero and the elves rely on,
// and agreement with the built-in spawn table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/platform.h"
#include "startup/data.h"
#include "startup/embedded.h"
#include "support/handles.h"

namespace {

constexpr int kBlack = int(0xFF000000u), kWhite = int(0xFFFFFFFFu), kYellow = int(0xFFFFFF00u);
constexpr int kRed = int(0xFFFF0000u), kBlue = int(0xFF4040FFu), kMagenta = int(0xFFFF00FFu);
constexpr int kGreen = int(0xFF00FF00u), kGrey = int(0xFF808080u), kBracket = int(0xFFC0C0C0u);

class Maps : public ::testing::Test {
protected:
    testsupport::Handles keep;  // what a test loads, freed at its end
    static void SetUpTestSuite() {
        for (const EmbeddedFile& f : kEmbeddedFiles) IncbinAdd(f.name, f.data, f.size);
        ground = LoadPixmap("IncBin::gfx\\levelground.png");
        walk = LoadPixmap("IncBin::gfx\\levelwalk.png");
        paths = LoadPixmap("IncBin::gfx\\EnemyWalk3.png");
    }
    static TPixmap* ground;
    static TPixmap* walk;
    static TPixmap* paths;
};
TPixmap* Maps::ground = nullptr;
TPixmap* Maps::walk = nullptr;
TPixmap* Maps::paths = nullptr;

const EmbeddedFile* Embedded(const char* name) {
    for (const EmbeddedFile& f : kEmbeddedFiles)
        if (std::strcmp(f.name, name) == 0) return &f;
    return nullptr;
}

TEST_F(Maps, AreStoredAsPlainEightBitRgbAtLevelSize) {
    for (const char* name : {"gfx\\levelground.png", "gfx\\levelwalk.png", "gfx\\EnemyWalk3.png", "gfx\\level.png"}) {
        SCOPED_TRACE(name);
        const EmbeddedFile* f = Embedded(name);
        ASSERT_NE(f, nullptr);
        ASSERT_GT(f->size, 33u);
        // IHDR: width, height, bit depth 8, colour type 2 (RGB, no alpha)
        auto be32 = [&](size_t o) {
            return (uint32_t(f->data[o]) << 24) | (uint32_t(f->data[o + 1]) << 16) | (uint32_t(f->data[o + 2]) << 8) |
                   uint32_t(f->data[o + 3]);
        };
        EXPECT_EQ(be32(16), 2048u);
        EXPECT_EQ(be32(20), 768u);
        EXPECT_EQ(f->data[24], 8);
        EXPECT_EQ(f->data[25], 2);
        const std::string bytes(reinterpret_cast<const char*>(f->data), f->size);
        EXPECT_EQ(bytes.find("tRNS"), std::string::npos) << "no transparency entry";
    }
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(walk, nullptr);
    ASSERT_NE(paths, nullptr);
    for (TPixmap* m : {ground, walk, paths}) {
        EXPECT_EQ(PixmapWidth(m), 2048);
        EXPECT_EQ(PixmapHeight(m), 768);
    }
}

TEST_F(Maps, LegendPixelsGiveTheElevenMasks) {
    const struct {
        TPixmap** map;
        int x, y, value;
        const char* mask;
    } legend[] = {
        {&ground, 0, 0, kBlack, "groundmask"}, {&ground, 3, 3, kWhite, "whitemask"},
        {&ground, 4, 4, kYellow, "yellowmask"}, {&walk, 1, 1, kRed, "walkmask"},
        {&walk, 2, 2, kBlue, "climbmask"},     {&walk, 3, 3, kMagenta, "purplemask"},
        {&walk, 5, 5, kGreen, "handlemask"},   {&walk, 6, 6, kYellow, "yellowmask2"},
        {&paths, 0, 0, kRed, "nodemask"},      {&paths, 1, 1, kYellow, "pathmask"},
        {&paths, 2, 2, kBlack, "backmask"},
    };
    for (const auto& l : legend) EXPECT_EQ(ReadPixel(*l.map, l.x, l.y), l.value) << l.mask;
    // every other pixel of the legend squares is black
    for (TPixmap* m : {ground, walk, paths})
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x)
                if (x != y) {
                    EXPECT_EQ(ReadPixel(m, x, y), kBlack) << x << "," << y;
                }
}

TEST_F(Maps, ProbePointsTheHeroReliesOn) {
    const struct {
        TPixmap** map;
        int x, y, value;
        const char* what;
    } probes[] = {
        // the start (84, 656): feet on the bottom floor, walk band under the walk probe
        {&ground, 116, 720, kWhite, "bottom floor under the start"},
        {&ground, 116, 719, kBlack, "open space at the start's feet"},
        {&walk, 119, 716, kRed, "walk band at the start"},
        // drop edges over the lift shafts and the holes, rock at the shafts' bottoms
        {&ground, 1120, 95, kYellow, "lift shaft 1 at the top floor"},
        {&ground, 1120, 359, kYellow, "lift shaft 1 at corridor 7's floor"},
        {&ground, 1120, 456, kWhite, "lift shaft 1's bottom"},
        {&ground, 1480, 173, kYellow, "lift shaft 2 at floor 174"},
        {&ground, 1480, 551, kYellow, "lift shaft 2 at floor 552"},
        {&ground, 1480, 648, kWhite, "lift shaft 2's bottom"},
        {&ground, 1240, 455, kYellow, "hole B in corridor 10's floor"},
        {&ground, 580, 455, kYellow, "hole A at corridor 10's floor"},
        // a grey strip holds the walking hero over a ladder hole but is not floor
        {&ground, 940, 456, kGrey, "strip over ladder 7's hole"},
        {&ground, 580, 240, kGrey, "strip over ladder 4's hole"},
        // ladder 4: top end, body, and the foot over hole A
        {&walk, 581, 90, kMagenta, "ladder 4's upper end"},
        {&walk, 581, 150, kBlue, "ladder 4's body"},
        {&walk, 581, 262, kYellow, "ladder 4's foot over hole A"},
        // a handle with its brackets, and the walk band under it
        {&walk, 266, 661, kGreen, "handle over floor 720"},
        {&walk, 254, 661, kBracket, "its left bracket"},
        {&walk, 279, 661, kBracket, "its right bracket"},
        // the top floor walkable to the map's right edge (the open exit)
        {&walk, 2047, 92, kRed, "walk band at the exit"},
        {&ground, 2047, 96, kWhite, "top floor at the exit"},
    };
    for (const auto& p : probes) EXPECT_EQ(ReadPixel(*p.map, p.x, p.y), p.value) << p.what;

    // the eight handles, each reached from the floor 64 rows below its top row
    const struct { int x0, y0; } handles[] = {{305, 176}, {641, 176}, {1032, 176}, {1295, 584},
                                              {1559, 584}, {257, 656}, {569, 656}, {1091, 656}};
    for (const auto& h : handles)
        for (int x = h.x0; x < h.x0 + 20; ++x) {
            EXPECT_EQ(ReadPixel(walk, x, h.y0 + 5), kGreen) << h.x0;
            EXPECT_EQ(ReadPixel(ground, x, h.y0 + 64), kWhite) << h.x0;
            EXPECT_EQ(ReadPixel(ground, x, h.y0 + 63), kBlack) << h.x0;
        }
    // rows 720 to 767 are rock in both maps, rows 7 to 91 open
    for (int x = 0; x < 2048; x += 7) {
        EXPECT_EQ(ReadPixel(ground, x, 720 + x % 48), kWhite);
        EXPECT_EQ(ReadPixel(walk, x, 767 - x % 48), kWhite);
        EXPECT_EQ(ReadPixel(ground, x, 7 + x % 85), kBlack);
    }
}

// (That the path map's junction pixels are exactly the junction table is checked with the
// elves, on the list the game builds from it.)
TEST_F(Maps, SpawnPointsLieOnHorizontalPathRuns) {
    // the eleven spawn points AddEnemies draws from
    RestoreData(DataLabel::ElfSpawns);
    for (int i = 1; i <= 11; ++i) {
        const int x = ReadDataInt(), y = ReadDataInt();
        EXPECT_EQ(ReadPixel(paths, x, y), kYellow) << "spawn point " << i;
        EXPECT_EQ(ReadPixel(paths, x - 1, y), kYellow) << "spawn point " << i;
        EXPECT_EQ(ReadPixel(paths, x + 1, y), kYellow) << "spawn point " << i;
    }
}

TEST_F(Maps, LevelPictureHasNoTransparentPixel) {
    TPixmap* level = keep(LoadPixmap("IncBin::gfx\\level.png"));
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(PixmapWidth(level), 2048);
    ASSERT_EQ(PixmapHeight(level), 768);
    int black = 0;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 2048; ++x) black += ReadPixel(level, x, y) == kBlack;
    EXPECT_EQ(black, 0);
}

}  // namespace

namespace {

// The one present that rests on a shelf above a floor rather than on it: layout 3's at
// (472, 280), over the right end of the sloped corridor beside ladder 3's top.  A hero can
// stand on that corridor's floor (PlayerY 300) up to PlayerX 442, facing either way, or stand
// on the ladder's top end (PlayerX 429, PlayerY 291 to 300); from one of those poses his
// sprite must touch the present, or level 3 could never be finished.
TEST_F(Maps, TheShelfPresentIsWithinTheHerosReach) {
    TImage* items = keep(LoadAnimImage("IncBin::gfx\\items.png", 32, 32, 0, 5, 9));
    TImage* hero = keep(LoadAnimImage("IncBin::gfx\\hobkin.png", 64, 64, 0, 70, 9));
    ASSERT_NE(items, nullptr);
    ASSERT_NE(hero, nullptr);
    bool reached = false;
    for (int x = 380; x <= 442 && !reached; ++x)
        for (int cell : {0, 5})  // standing, facing right and facing left
            reached = reached || ImagesCollide(items, 472, 280, 0, hero, x, 300, cell);
    for (int y = 291; y <= 300 && !reached; ++y) reached = ImagesCollide(items, 472, 280, 0, hero, 429, y, 20);
    EXPECT_TRUE(reached) << "no reachable pose of the hero touches the present at (472, 280): standing at "
                            "(442, 300) facing right, hobkin.png cell 0 needs an opaque pixel in cell rows 0 to 11 "
                            "within cell columns 30 to 61 (a hero about 53 or more pixels tall)";
}

}  // namespace
