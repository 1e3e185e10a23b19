// Registry names, PNG decoding, cell cutting, masks, pixel reads and collisions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fixtures.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "support/handles.h"

namespace {

constexpr int kBlack = 0x000000;

// A 12 x 8 strip of six 4 x 4 cells (3 columns, 2 rows); cell n is filled with colour
// 0x10 * (n + 1) in red and has one pure black pixel at its own (n % 4, 0).
std::vector<uint32_t> StripPixels() {
    std::vector<uint32_t> px(12 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) {
            const int n = (y / 4) * 3 + x / 4;
            px[y * 12 + x] = (x % 4 == n % 4 && y % 4 == 0) ? kBlack : (uint32_t(0x10 * (n + 1)) << 16) | 0x0203;
        }
    return px;
}

struct Registered : ::testing::Test {
    static void SetUpTestSuite() {
        fixtures::Register("gfx\\strip.png", fixtures::RgbPng(12, 8, StripPixels()));
        // Collision shapes: a 4 x 4 square with only its right column opaque, and a full one.
        std::vector<uint32_t> edge(16, kBlack), full(16, 0xFFFFFF);
        for (int y = 0; y < 4; ++y) edge[y * 4 + 3] = 0x00FF00;
        fixtures::Register("gfx\\edge.png", fixtures::RgbPng(4, 4, edge));
        fixtures::Register("gfx\\full.png", fixtures::RgbPng(4, 4, full));
    }
};

TEST_F(Registered, LoadNamesMatchTheSourceInAnyCaseAndTheNameExactly) {
    testsupport::Handles keep;  // what this test loads, freed at its end
    struct Case {
        const char* load;
        bool found;
    } cases[] = {
        {"IncBin::gfx\\strip.png", true},  {"Incbin::gfx\\strip.png", true}, {"INCBIN::gfx\\strip.png", true},
        {"IncBin::gfx\\Strip.png", false}, {"IncBin::gfx/strip.png", false}, {"gfx\\strip.png", false},
        {"zip::gfx\\strip.png", false},    {"IncBin::", false},
    };
    for (const Case& c : cases) EXPECT_EQ(keep(LoadImage(c.load)) != nullptr, c.found) << c.load;
}

TEST_F(Registered, ASecondRegistrationIsRefusedAndTheFirstStays) {
    testsupport::Handles keep;  // what this test loads, freed at its end
    static const unsigned char junk[] = {1, 2, 3};
    EXPECT_EQ(IncbinAdd("gfx\\strip.png", junk, sizeof junk), 0);
    TImage* img = keep(LoadAnimImage("IncBin::gfx\\strip.png", 4, 4, 0, 6));
    ASSERT_NE(img, nullptr);  // still the picture, not the junk
    static const unsigned char more[] = {4};
    EXPECT_EQ(IncbinAdd("gfx\\other-name.bin", more, 1), 1);
}

TEST_F(Registered, StripsAreCutRowMajorAndAskingForTooManyCellsYieldsNothing) {
    testsupport::Handles keep;  // what this test loads, freed at its end
    TImage* img = keep(LoadAnimImage("IncBin::gfx\\strip.png", 4, 4, 0, 6, 9));
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(ImageFrames(img), 6);
    EXPECT_EQ(ImageWidth(img), 4);
    EXPECT_EQ(ImageHeight(img), 4);
    for (int n = 0; n < 6; ++n) {
        EXPECT_EQ(ImagePixel(img, n, 1, 1) & 0xFFFFFF, (0x10 * (n + 1)) << 16 | 0x0203) << "cell " << n;
        // Pure black is transparent, everything else opaque.
        EXPECT_FALSE(ImagePixelOpaque(img, n, n % 4, 0)) << "cell " << n;
        EXPECT_TRUE(ImagePixelOpaque(img, n, (n + 1) % 4, 0)) << "cell " << n;
    }
    EXPECT_EQ(LoadAnimImage("IncBin::gfx\\strip.png", 4, 4, 0, 7, 9), nullptr);
    EXPECT_EQ(LoadAnimImage("IncBin::gfx\\strip.png", 4, 4, 2, 5, 9), nullptr);
    // A strip may take fewer cells than the picture holds (a 5 x 5 cell leaves a margin).
    TImage* part = keep(LoadAnimImage("IncBin::gfx\\strip.png", 5, 5, 0, 2, 9));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(ImageFrames(part), 2);
    EXPECT_EQ(LoadAnimImage("IncBin::gfx\\strip.png", 5, 5, 0, 3, 9), nullptr);
    // Unmasked pictures keep black opaque.
    TImage* plain = keep(LoadAnimImage("IncBin::gfx\\strip.png", 4, 4, 0, 6, DYNAMICIMAGE));
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(ImagePixelOpaque(plain, 0, 0, 0));
}

TEST_F(Registered, PngDecodingExpandsPalettesCutsSixteenBitsAndIgnoresGamma) {
    testsupport::Handles keep;  // what this test loads, freed at its end
    fixtures::Register("gfx\\palette.png",
                       fixtures::PalettePng(2, 1, {1, 0}, {0x000000, 0x8142FB}));
    fixtures::Register("gfx\\deep.png", fixtures::Rgb16Png(1, 1, {0x12FF, 0xAB00, 0x0101}));
    fixtures::Register("gfx\\gamma.png", fixtures::RgbPng(1, 1, {0x408020}, true));
    TPixmap* pal = keep(LoadPixmap("IncBin::gfx\\palette.png"));
    TPixmap* deep = keep(LoadPixmap("IncBin::gfx\\deep.png"));
    TPixmap* gamma = keep(LoadPixmap("IncBin::gfx\\gamma.png"));
    ASSERT_TRUE(pal && deep && gamma);
    EXPECT_EQ(static_cast<uint32_t>(ReadPixel(pal, 0, 0)), 0xFF8142FBu);
    EXPECT_EQ(static_cast<uint32_t>(ReadPixel(pal, 1, 0)), 0xFF000000u);
    EXPECT_EQ(static_cast<uint32_t>(ReadPixel(deep, 0, 0)), 0xFF12AB01u);
    EXPECT_EQ(static_cast<uint32_t>(ReadPixel(gamma, 0, 0)), 0xFF408020u);
}

// A picture of few colours is kept as palette positions, one of many as pixels; a picture
// changes over at its 257th colour, part way down.  Either way every pixel reads back as it
// was written, as a pixmap, a whole image and the cells of a strip.
TEST_F(Registered, PicturesOfFewAndManyColoursReadBackExactly) {
    testsupport::Handles keep;  // what this test loads, freed at its end
    struct Case {
        const char* name;
        int colours;
        bool interlaced;
    } cases[] = {{"gfx\\colours3.png", 3, false},     {"gfx\\colours256.png", 256, false},
                 {"gfx\\colours257.png", 257, false}, {"gfx\\colours2000.png", 2000, false},
                 {"gfx\\colours300i.png", 300, true}};
    constexpr int w = 40, h = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> px(w * h);
        // Colour k is (k * an odd number) in 24 bits, so colour 0 is the transparent black.
        for (int i = 0; i < w * h; ++i) px[i] = (uint32_t(i % c.colours) * 0x9E3779u) & 0xFFFFFFu;
        fixtures::Register(c.name, fixtures::RgbPng(w, h, px, false, c.interlaced));
        const std::string load = std::string("IncBin::") + c.name;
        TPixmap* map = keep(LoadPixmap(load));
        TImage* whole = keep(LoadImage(load, 9));
        TImage* strip = keep(LoadAnimImage(load, 20, 15, 0, 4, 9));
        ASSERT_TRUE(map && whole && strip);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t want = 0xFF000000u | px[y * w + x];
                const int cell = (y / 15) * 2 + x / 20;
                wrong += static_cast<uint32_t>(ReadPixel(map, x, y)) != want;
                wrong += static_cast<uint32_t>(ImagePixel(whole, 0, x, y)) != want;
                wrong += static_cast<uint32_t>(ImagePixel(strip, cell, x % 20, y % 15)) != want;
                wrong += ImagePixelOpaque(strip, cell, x % 20, y % 15) != (px[y * w + x] != 0);
                wrong += ImagePixelOpaque(whole, 0, x, y) != (px[y * w + x] != 0);
            }
        EXPECT_EQ(wrong, 0);
    }
}

// A palette picture of any depth is read as palette positions and comes out exactly as the
// same pixels stored as RGB: the same colours, numbered the same way, whatever the file's own
// palette order, a colour it lists twice, an entry no pixel uses, or a position past its end.
TEST_F(Registered, PalettePicturesOfEveryDepthDecodeAsTheSamePixelsStoredAsRgb) {
    constexpr int w = 37, h = 9;  // rows that end part way into a byte at every depth
    for (int depth : {1, 2, 4, 8}) {
        SCOPED_TRACE(depth);
        const int entries = 1 << depth;
        // The file's palette: a colour listed twice, an entry never used, the rest distinct.
        std::vector<uint32_t> palette;
        for (int i = 0; i < entries; ++i) palette.push_back((uint32_t(i + 1) * 0x9E3779u) & 0xFFFFFFu);
        palette[entries - 1] = palette[0];
        std::vector<uint8_t> index(w * h);
        for (int i = 0; i < w * h; ++i) index[i] = static_cast<uint8_t>((i * 5 + i / w) % entries);
        if (entries > 2) {
            for (uint8_t& at : index) at = at == 1 ? 0 : at;  // entry 1 stays unused
            palette.pop_back();  // and the last position lies past the palette: black
        }
        std::vector<uint32_t> rgb(w * h);
        for (int i = 0; i < w * h; ++i) rgb[i] = index[i] < palette.size() ? palette[index[i]] : 0;
        const std::vector<unsigned char> asPalette = fixtures::PalettePng(w, h, index, palette, depth);
        const std::vector<unsigned char> asRgb = fixtures::RgbPng(w, h, rgb);
        plat::Picture fromPalette, fromRgb;
        ASSERT_TRUE(plat::DecodePng(asPalette.data(), asPalette.size(), fromPalette));
        ASSERT_TRUE(plat::DecodePng(asRgb.data(), asRgb.size(), fromRgb));
        ASSERT_TRUE(fromRgb.Indexed());
        EXPECT_TRUE(fromPalette.Indexed());
        EXPECT_EQ(fromPalette.width, w);
        EXPECT_EQ(fromPalette.height, h);
        EXPECT_EQ(fromPalette.palette, fromRgb.palette);
        EXPECT_TRUE(fromPalette.index == fromRgb.index);
    }
    // Cut short, it fails as any picture does.
    const std::vector<unsigned char> whole = fixtures::PalettePng(w, h, std::vector<uint8_t>(w * h, 1), {0x102030, 0x405060});
    const std::vector<unsigned char> cut(whole.begin(), whole.end() - 20);
    plat::Picture none;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(plat::DecodePng(cut.data(), cut.size(), none));
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

// A picture wider than the screen (the level picture is two screens side by side) reads back
// the same, whether its cells are whole screens, straddle the screens' border or are one cell.
TEST_F(Registered, PicturesWiderThanTheScreenReadBackExactly) {
    testsupport::Handles keep;  // what this test loads, freed at its end
    constexpr int w = 2100, h = 3;
    for (int colours : {5, 5000}) {
        SCOPED_TRACE(colours);
        std::vector<uint32_t> px(w * h);
        // The many-coloured one shows its 257th colour only in its second row.
        for (int i = 0; i < w * h; ++i)
            px[i] = (uint32_t(colours < 256 ? (i * 7) % colours : i < w ? i % 100 : i) * 0x9E3779u) & 0xFFFFFFu;
        const std::string name = "gfx\\wide" + std::to_string(colours) + ".png";
        fixtures::Register(name, fixtures::RgbPng(w, h, px));
        const std::string load = "IncBin::" + name;
        TPixmap* map = keep(LoadPixmap(load));
        TImage* whole = keep(LoadImage(load, 9));
        TImage* screens = keep(LoadAnimImage(load, 1024, h, 0, 2, 9));
        TImage* straddling = keep(LoadAnimImage(load, 700, h, 0, 3, 9));
        ASSERT_TRUE(map && whole && screens && straddling);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t want = 0xFF000000u | px[y * w + x];
                wrong += static_cast<uint32_t>(ReadPixel(map, x, y)) != want;
                wrong += static_cast<uint32_t>(ImagePixel(whole, 0, x, y)) != want;
                wrong += ImagePixelOpaque(whole, 0, x, y) != (px[y * w + x] != 0);
                if (x < 2048) wrong += static_cast<uint32_t>(ImagePixel(screens, x / 1024, x % 1024, y)) != want;
                if (x < 2048) wrong += ImagePixelOpaque(screens, x / 1024, x % 1024, y) != (px[y * w + x] != 0);
                wrong += static_cast<uint32_t>(ImagePixel(straddling, x / 700, x % 700, y)) != want;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// A byte changed anywhere in the compressed pixels, their checksum at the end included, is
// caught and the load yields nothing, as does a picture cut short.
TEST_F(Registered, ADamagedPictureYieldsNothing) {
    std::vector<uint32_t> px(64 * 64);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(i * 2654435761u) & 0xFFFFFFu;
    const std::vector<unsigned char> good = fixtures::RgbPng(64, 64, px);
    size_t idat = 0, idatLength = 0;  // the (only) IDAT chunk's data
    for (size_t i = 8; i + 8 < good.size();) {
        const size_t n = size_t(good[i]) << 24 | size_t(good[i + 1]) << 16 | size_t(good[i + 2]) << 8 | good[i + 3];
        if (std::memcmp(&good[i + 4], "IDAT", 4) == 0) idat = i + 8, idatLength = n;
        i += 12 + n;
    }
    ASSERT_GT(idatLength, 300u);
    std::vector<unsigned char> middle = good, checksum = good, cut(good.begin(), good.begin() + idat + 200);
    middle[idat + idatLength / 2] ^= 0x10;
    checksum[idat + idatLength - 1] ^= 0x01;  // the last byte of zlib's own checksum
    fixtures::Register("gfx\\damaged-middle.png", middle);
    fixtures::Register("gfx\\damaged-checksum.png", checksum);
    fixtures::Register("gfx\\cut.png", cut);
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadImage("IncBin::gfx\\damaged-middle.png"), nullptr);
    EXPECT_EQ(LoadImage("IncBin::gfx\\damaged-checksum.png"), nullptr);
    EXPECT_EQ(LoadPixmap("IncBin::gfx\\cut.png"), nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("libpng error: IDAT: CRC error"), std::string::npos) << said;
    EXPECT_NE(said.find("libpng error: truncated PNG data"), std::string::npos) << said;
}

TEST_F(Registered, ReadPixelGivesArgbAndClampsReadsPastTheEdges) {
    testsupport::Handles keep;  // what this test loads, freed at its end
    TPixmap* pm = keep(LoadPixmap("IncBin::gfx\\strip.png"));
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(PixmapWidth(pm), 12);
    EXPECT_EQ(PixmapHeight(pm), 8);
    EXPECT_LT(ReadPixel(pm, 1, 1), 0);  // alpha 255: negative as a signed value
    EXPECT_EQ(static_cast<uint32_t>(ReadPixel(pm, 1, 1)), 0xFF100203u);
    EXPECT_EQ(static_cast<uint32_t>(ReadPixel(pm, 0, 0)), 0xFF000000u);  // pure black reads as stored
    struct Case {
        int x, y, cx, cy;
    } cases[] = {{12, 1, 11, 1}, {18, 1, 11, 1}, {-1, 5, 0, 5}, {5, -3, 5, 0}, {5, 8, 5, 7}, {99, 99, 11, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(ReadPixel(pm, c.x, c.y), ReadPixel(pm, c.cx, c.cy)) << c.x << "," << c.y;
}

TEST_F(Registered, ImagesCollideOnOpaquePixelsInLevelCoordinates) {
    testsupport::Handles keep;  // what this test loads, freed at its end
    TImage* edge = keep(LoadImage("IncBin::gfx\\edge.png", 9));
    TImage* full = keep(LoadImage("IncBin::gfx\\full.png", 9));
    ASSERT_TRUE(edge && full);
    struct Case {
        int ex, ey, fx, fy;
        int hit;
    } cases[] = {
        {2000, 300, 2003, 300, 1},   // full square starts on edge's opaque column, beyond x 1024
        {2000, 300, 2004, 300, 0},   // just right of it: touching boxes, no shared pixel
        {2000, 300, 1998, 300, 0},   // overlapping only edge's transparent columns
        {2000, 300, 1999, 300, 0},   // ends one column short of edge's opaque column
        {2000, 300, 2000, 300, 1},   // exactly on top
        {2000, 300, 2003, 303, 1},   // one pixel corner overlap
        {2000, 300, 2003, 304, 0},   // below
        {-10, -10, -7, -12, 1},      // negative coordinates, no clipping to the screen
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ImagesCollide(edge, c.ex, c.ey, 0, full, c.fx, c.fy, 0), c.hit) << c.fx << "," << c.fy;
        EXPECT_EQ(ImagesCollide(full, c.fx, c.fy, 0, edge, c.ex, c.ey, 0), c.hit) << "swapped";
    }
    EXPECT_EQ(ImagesCollide(edge, 0, 0, 1, full, 0, 0, 0), 0);  // no such cell
}

}  // namespace
