// The desktop icon the generator paints beside the embedded pictures: one square RGBA picture
// per size the icon theme asks for, the same figure at every size, and at 16 pixels still a
// face a player knows at a glance on a light or a dark panel.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

struct Rgba {
    int w = 0, h = 0;
    std::vector<uint8_t> px;  // r, g, b, a
    const uint8_t* at(int x, int y) const { return &px[(size_t(y) * w + x) * 4]; }
    bool opaque(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && at(x, y)[3] != 0; }
};

// Reads a PNG as 8-bit RGBA; false (with the reason in why) when it is not there or not RGBA.
bool ReadIcon(int n, Rgba& out, std::string& why) {
    const std::string path = std::string(QUILLFEN_ICON_DIR) + "/" + std::to_string(n) + "x" + std::to_string(n) + ".png";
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        why = path + ": " + image.message;
        return false;
    }
    if ((image.format & PNG_FORMAT_FLAG_ALPHA) == 0) {
        why = path + " has no alpha channel";
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    out.w = int(image.width);
    out.h = int(image.height);
    out.px.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, out.px.data(), 0, nullptr)) {
        why = path + ": " + image.message;
        return false;
    }
    return true;
}

double Luminance(const uint8_t* p) {
    auto lin = [](uint8_t v) {
        double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(p[0]) + 0.7152 * lin(p[1]) + 0.0722 * lin(p[2]);
}
double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

const int kSizes[] = {16, 32, 48, 64, 128, 256};

class Icon : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (int n : kSizes) {
            Rgba icon;
            std::string why;
            loaded_ok.push_back(ReadIcon(n, icon, why));
            reasons.push_back(why);
            icons.push_back(icon);
        }
    }
    static const Rgba& Get(size_t i) { return icons[i]; }
    static std::vector<Rgba> icons;
    static std::vector<bool> loaded_ok;
    static std::vector<std::string> reasons;
};
std::vector<Rgba> Icon::icons;
std::vector<bool> Icon::loaded_ok;
std::vector<std::string> Icon::reasons;

// The empty border desktop icon themes leave round a figure: a sixteenth of the size, at least
// one pixel.
int Margin(int n) { return std::max(1, n / 16); }

// Square, at its size, with real transparency: the corners are see-through, every pixel is
// either wholly opaque or wholly transparent (pixel art, no half-transparent fringe that a
// shrunk picture would have), nothing reaches into the border a theme keeps clear (no ear
// touching a side, no cap touching the top), and inside it the figure fills the square rather
// than sitting small in it.
TEST_F(Icon, EverySizeIsASquareOfCrispPixelsThatTheFigureFills) {
    for (size_t i = 0; i < std::size(kSizes); ++i) {
        const int n = kSizes[i];
        SCOPED_TRACE(std::to_string(n) + " px");
        ASSERT_TRUE(loaded_ok[i]) << reasons[i];
        const Rgba& icon = Get(i);
        ASSERT_EQ(icon.w, n);
        ASSERT_EQ(icon.h, n);
        int x0 = n, x1 = -1, y0 = n, y1 = -1, partial = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const uint8_t a = icon.at(x, y)[3];
                if (a != 0 && a != 255) ++partial;
                if (a == 0) continue;
                x0 = std::min(x0, x); x1 = std::max(x1, x);
                y0 = std::min(y0, y); y1 = std::max(y1, y);
            }
        EXPECT_EQ(partial, 0) << "half-transparent pixels";
        for (auto [x, y] : {std::pair{0, 0}, {n - 1, 0}, {0, n - 1}, {n - 1, n - 1}})
            EXPECT_FALSE(icon.opaque(x, y)) << "corner " << x << "," << y;
        const int m = Margin(n), room = n - 2 * m;
        EXPECT_GE(x0, m) << "the figure reaches into the left margin";
        EXPECT_LE(x1, n - 1 - m) << "the figure reaches into the right margin";
        EXPECT_GE(y0, m) << "the figure reaches into the top margin";
        EXPECT_LE(y1, n - 1 - m) << "the figure reaches into the bottom margin";
        EXPECT_GE(x1 - x0 + 1, room * 9 / 10) << "the figure is narrow";
        EXPECT_GE(y1 - y0 + 1, room * 3 / 4) << "the figure is short";
    }
}

// Every size shows the same figure: each one's shape, taken down to 16 by 16 (a block counts
// as covered when most of it is), agrees with the 16-pixel icon's shape almost everywhere.
TEST_F(Icon, EverySizeShowsTheSameFigureAsTheSmallest) {
    ASSERT_TRUE(loaded_ok[0]) << reasons[0];
    const Rgba& small = Get(0);
    for (size_t i = 1; i < std::size(kSizes); ++i) {
        const int n = kSizes[i], k = n / 16;
        SCOPED_TRACE(std::to_string(n) + " px");
        ASSERT_TRUE(loaded_ok[i]) << reasons[i];
        const Rgba& icon = Get(i);
        int agree = 0;
        for (int by = 0; by < 16; ++by)
            for (int bx = 0; bx < 16; ++bx) {
                int covered = 0;
                for (int y = by * k; y < (by + 1) * k; ++y)
                    for (int x = bx * k; x < (bx + 1) * k; ++x) covered += icon.opaque(x, y);
                agree += (covered * 2 > k * k) == small.opaque(bx, by);
            }
        EXPECT_GE(agree, 256 * 85 / 100) << agree << " of 256 blocks agree";
    }
}

// The large icons a software centre shows are painted at their size, not a smaller one
// enlarged: an enlargement by k is made of k by k blocks of one colour each, so a painted icon
// has many aligned blocks holding more than one colour (an enlarged one has none), along its
// outline and inside, where the eyes, the brows and the grin are drawn.
TEST_F(Icon, TheLargeSizesArePaintedAtTheirSize) {
    for (size_t i = 0; i < std::size(kSizes); ++i) {
        const int n = kSizes[i];
        if (n < 128) continue;
        SCOPED_TRACE(std::to_string(n) + " px");
        ASSERT_TRUE(loaded_ok[i]) << reasons[i];
        const Rgba& icon = Get(i);
        for (int k : {2, 4}) {
            int mixed = 0, inner = 0;
            for (int by = 0; by + k <= n; by += k)
                for (int bx = 0; bx + k <= n; bx += k) {
                    bool differs = false, allOpaque = true;
                    for (int y = by; y < by + k; ++y)
                        for (int x = bx; x < bx + k; ++x) {
                            differs = differs || std::memcmp(icon.at(x, y), icon.at(bx, by), 4) != 0;
                            allOpaque = allOpaque && icon.opaque(x, y);
                        }
                    mixed += differs;
                    inner += differs && allOpaque;
                }
            std::printf("%d px, %d by %d blocks: %d hold more than one colour, %d of them inside the figure\n", n, k,
                        k, mixed, inner);
            EXPECT_GE(mixed, 2 * n) << "made of " << k << " by " << k << " blocks, like an enlargement";
            EXPECT_GE(inner, n / 2) << "no detail painted inside the figure at " << k << " by " << k;
        }
    }
}

// On a light panel and on a dark one the figure's edge stands out: almost everywhere along
// its outline, the outermost pixel or one beside it (a pixel of the 16-pixel icon, scaled)
// has a contrast of 3:1 or more against the panel (the mark asked of graphics that must be
// seen).
TEST_F(Icon, TheFigureStandsOutOnLightAndDarkPanels) {
    const struct {
        const char* name;
        uint8_t rgb[3];
    } panels[] = {{"white", {255, 255, 255}}, {"light grey", {222, 222, 222}},
                  {"dark grey", {48, 48, 48}}, {"near black", {24, 24, 28}}};
    for (size_t i = 0; i < std::size(kSizes); ++i) {
        const int n = kSizes[i];
        ASSERT_TRUE(loaded_ok[i]) << reasons[i];
        const Rgba& icon = Get(i);
        const int depth = std::max(1, n / 16);
        for (const auto& panel : panels) {
            SCOPED_TRACE(std::to_string(n) + " px on " + panel.name);
            const double bg = Luminance(panel.rgb);
            int edge = 0, seen = 0;
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    if (!icon.opaque(x, y)) continue;
                    bool edgePixel = false;
                    for (auto [ox, oy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                        edgePixel = edgePixel || !icon.opaque(x + ox, y + oy);
                    if (!edgePixel) continue;
                    ++edge;
                    double best = 0;
                    for (int py = y - depth; py <= y + depth; ++py)
                        for (int px = x - depth; px <= x + depth; ++px)
                            if (icon.opaque(px, py))
                                best = std::max(best, Contrast(Luminance(icon.at(px, py)), bg));
                    seen += best >= 3.0;
                }
            ASSERT_GT(edge, 0);
            EXPECT_GE(seen * 100, edge * 90) << seen << " of " << edge << " edge pixels stand out";
        }
    }
}

// At 16 pixels the icon is drawn for its size, not shrunk from a larger one: a small palette
// rather than the blends a shrink makes (the 256-pixel icon shrunk to 16 has over a hundred
// colours), and the face keeps its eyes (two
// light spots side by side on the same rows, each with a dark pupil pixel beside it).
TEST_F(Icon, AtSixteenPixelsTheFaceIsDrawnForItsSizeAndKeepsItsEyes) {
    ASSERT_TRUE(loaded_ok[0]) << reasons[0];
    const Rgba& icon = Get(0);
    std::set<uint32_t> colours;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (icon.opaque(x, y)) {
                const uint8_t* p = icon.at(x, y);
                colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
            }
    EXPECT_LE(colours.size(), 24u);

    // Light spots: 4-connected groups of light pixels (luminance 0.6 or more) surrounded by the
    // figure on every side, of one to six pixels.
    struct Spot {
        int x0, x1, y0, y1;
        bool pupil;
    };
    std::vector<Spot> spots;
    std::vector<int> mark(256, 0);
    auto light = [&](int x, int y) { return icon.opaque(x, y) && Luminance(icon.at(x, y)) >= 0.6; };
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            if (!light(x, y) || mark[y * 16 + x]) continue;
            std::vector<std::pair<int, int>> todo{{x, y}}, members;
            mark[y * 16 + x] = 1;
            bool enclosed = true, pupil = false;
            while (!todo.empty()) {
                auto [cx, cy] = todo.back();
                todo.pop_back();
                members.push_back({cx, cy});
                for (auto [ox, oy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int nx = cx + ox, ny = cy + oy;
                    if (!icon.opaque(nx, ny)) { enclosed = false; continue; }
                    if (light(nx, ny)) {
                        if (!mark[ny * 16 + nx]) { mark[ny * 16 + nx] = 1; todo.push_back({nx, ny}); }
                    } else if (Luminance(icon.at(nx, ny)) < 0.03) {
                        pupil = true;
                    }
                }
            }
            if (!enclosed || members.size() > 6) continue;
            Spot s{16, -1, 16, -1, pupil};
            for (auto [mx, my] : members) {
                s.x0 = std::min(s.x0, mx); s.x1 = std::max(s.x1, mx);
                s.y0 = std::min(s.y0, my); s.y1 = std::max(s.y1, my);
            }
            spots.push_back(s);
        }
    bool eyes = false;
    for (const Spot& a : spots)
        for (const Spot& b : spots)
            if (&a != &b && a.pupil && b.pupil && a.x1 + 2 <= b.x0 && a.y0 <= b.y1 && b.y0 <= a.y1) eyes = true;
    EXPECT_TRUE(eyes) << spots.size() << " light spots inside the figure, no pair of eyes among them";
}

}  // namespace
