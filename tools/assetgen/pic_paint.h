// Painting helpers shared by the picture painters: shaded primitives for sprites, outlines,
// rounded panels and FreeType lettering.  Everything is deterministic.
#pragma once
#include "assetgen.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace assetgen::pic {

// ---- the palette (one for every picture) ----
namespace pal {
constexpr RGB kBlack{0, 0, 0};            // transparent
constexpr RGB kInk{20, 16, 26};           // sprite outlines
constexpr RGB kNight{16, 20, 44};
constexpr RGB kSky{30, 42, 86};
constexpr RGB kSkyHi{52, 70, 128};
constexpr RGB kStone{112, 128, 150}, kStoneHi{150, 166, 186}, kStoneLo{74, 86, 108};
constexpr RGB kSnow{236, 242, 250}, kSnowLo{188, 204, 228}, kSnowShade{150, 170, 204};
constexpr RGB kPlank{92, 58, 36}, kPlankHi{120, 78, 46}, kPlankLo{64, 40, 26};
constexpr RGB kGlow{255, 196, 96}, kGlowHi{255, 236, 170}, kGlowLo{214, 132, 52};
constexpr RGB kRed{196, 36, 48}, kRedHi{232, 80, 84}, kRedLo{128, 20, 36};
constexpr RGB kGreen{40, 140, 72}, kGreenHi{74, 180, 100}, kGreenLo{22, 92, 50};
constexpr RGB kGold{236, 188, 60}, kGoldHi{255, 230, 130}, kGoldLo{170, 120, 30};
constexpr RGB kElf{52, 150, 64}, kElfHi{96, 190, 96}, kElfLo{30, 100, 42};
constexpr RGB kElfRed{200, 40, 40}, kElfRedHi{236, 90, 80}, kElfRedLo{130, 22, 30};
constexpr RGB kSkin{232, 184, 150}, kSkinHi{248, 212, 184}, kSkinLo{190, 138, 110};
constexpr RGB kOlive{110, 140, 66}, kOliveHi{150, 182, 92}, kOliveLo{72, 94, 44};
constexpr RGB kTunic{156, 118, 76}, kTunicHi{194, 156, 104}, kTunicLo{110, 80, 50};
constexpr RGB kCap{78, 62, 108}, kCapHi{116, 96, 152}, kCapLo{50, 38, 72};
constexpr RGB kIron{96, 100, 112}, kIronHi{150, 156, 170}, kIronLo{56, 58, 70};
constexpr RGB kSteelHi{210, 216, 228};
constexpr RGB kWhite{255, 255, 255};
constexpr RGB kDarkest{8, 8, 12};
}  // namespace pal

struct Mat {
    RGB hi, mid, lo;
};
RGB Mix(RGB a, RGB b, float t);  // t = 0 gives a, 1 gives b
RGB Darker(RGB c, float f);      // f in 0..1: fraction kept

// A small "sprite canvas": primitives are shaded by their own normal, light from the upper left.
// With mirror set, every x is reflected about the cell's middle before drawing, so a figure drawn
// facing right comes out facing left, still lit from the left.
struct Brush {
    Canvas* c = nullptr;
    int ox = 0, oy = 0, cw = 64;  // cell origin and width (for mirroring)
    bool mirror = false;
    float X(float x) const { return mirror ? float(cw - 1) - x : x; }
    void Put(int x, int y, RGB col) const;  // local cell coordinates, already mirrored
    bool Opaque(int x, int y) const;

    void Disk(float cx, float cy, float r, const Mat& m, bool rim = false) const;
    void Ellipse(float cx, float cy, float rx, float ry, const Mat& m, bool rim = false) const;
    void Capsule(float x0, float y0, float x1, float y1, float r, const Mat& m, bool rim = false) const;
    // Tapered capsule (radius r0 at the first end, r1 at the second).
    void Cone(float x0, float y0, float r0, float x1, float y1, float r1, const Mat& m, bool rim = false) const;
    void Poly(const std::vector<float>& xy, const Mat& m) const;  // flat-ish: top-left hi edge
    void Box(float x, float y, float w, float h, const Mat& m) const;  // bevelled block
    void Dot(float x, float y, RGB col) const;
    void Line(float x0, float y0, float x1, float y1, RGB col) const;
};

// 1-pixel outline in colour ink around every opaque region of a cell (8-neighbourhood).
void OutlineCell(Canvas& c, int x, int y, int w, int h, RGB ink, bool diagonal = true);
// Moves a cell's content straight down so its lowest opaque pixel lies on the cell's last row.
void DropToFloor(Canvas& c, int x, int y, int w, int h);
// Lowest opaque row of a cell, -1 when empty.
int LowestRow(const Canvas& c, int x, int y, int w, int h);
// Replaces every non-black pixel darker than the darkest visible colour with it.
void ClampDark(Canvas& c);
// Copies src into dst at (x, y).
void Blit(Canvas& dst, const Canvas& src, int x, int y, bool skipBlack = true);
Canvas Crop(const Canvas& src, int x, int y, int w, int h);
void Mirror(Canvas& c);

// ---- lettering ----
struct Coverage {
    int w = 0, h = 0;
    std::vector<float> a;  // 0..1
    float at(int x, int y) const { return (x < 0 || y < 0 || x >= w || y >= h) ? 0.f : a[size_t(y) * w + x]; }
};
std::string FontPath(const char* file);  // inside the Debian font folder
// Renders text with FreeType into a coverage mask; baseline at y = ascent.  letterSpacing adds
// pixels between characters.
Coverage RenderText(const std::string& fontFile, int pixelSize, const std::string& text, int letterSpacing = 0);
Coverage Dilate(const Coverage& c, float radius);  // grows the mask by radius (disk)

struct TextStyle {
    std::string font = "DejaVuSans-Bold.ttf";
    int size = 32;
    RGB top{255, 255, 255}, bottom{200, 200, 200};  // vertical gradient of the face
    RGB outline{20, 16, 26};
    float outlineWidth = 2.0f;
    RGB shadow{8, 8, 12};
    int shadowDx = 2, shadowDy = 2;
    float shadowAlpha = 0.7f;
    int spacing = 0;
    bool crisp = false;      // threshold the coverage instead of blending (pixel-art look)
    bool snowCap = false;    // a white cap of snow along the top of every letter
    bool flat = false;       // a flat face without the highlight along the strokes' upper-left edges
};
// Draws the text with its top-left box corner at (x, y); returns the drawn box width.
int DrawText(Canvas& c, int x, int y, const std::string& text, const TextStyle& st);
// Width and height the text would take (face plus outline, no shadow).
void MeasureText(const std::string& text, const TextStyle& st, int& w, int& h);
// Draws it centred on (cx, cy).
void DrawTextCentred(Canvas& c, int cx, int cy, const std::string& text, const TextStyle& st);

// ---- panels ----
// Rounded rectangle: fill colour with a vertical gradient, a border of width bw with a light top
// edge, and corner radius r.  Everything outside stays untouched.
void RoundPanel(Canvas& c, int x, int y, int w, int h, int r, RGB fillTop, RGB fillBottom, RGB border,
                RGB borderHi, int bw);
bool InRound(int px, int py, int x, int y, int w, int h, int r);
// Wooden plank panel with rounded corners.
void WoodPanel(Canvas& c, int x, int y, int w, int h, int r, uint32_t seed, float bright = 1.0f);
// Snowy cap along the top edge of a rounded panel.
void SnowCap(Canvas& c, int x, int y, int w, int r, uint32_t seed);

// Hoar frost over the top of a picture, as if the scene were seen through a frozen window:
// solid and pale from row 0 down to row solid - 1 across the whole width, with fern-like
// crystals, then a ragged edge of frost fingers reaching a few rows into the picture below.
void FrostTop(Canvas& c, int solid, uint32_t seed);

// Deterministic small random generator.
struct Rng {
    uint32_t s;
    explicit Rng(uint32_t seed) : s(seed * 2654435761u + 12345u) {}
    uint32_t Next() { s ^= s << 13; s ^= s >> 17; s ^= s << 5; return s; }
    int Int(int lo, int hi) { return lo + int(Next() % uint32_t(hi - lo + 1)); }
    float F() { return float(Next() & 0xFFFFFF) / float(0x1000000); }
};

// Smooth value noise in 0..1 on a lattice of unit cells, from a seed.
struct ValueNoise {
    uint32_t seed;
    float Lattice(int i, int j) const {
        uint32_t h = uint32_t(i) * 374761393u + uint32_t(j) * 668265263u + seed * 2246822519u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return float((h ^ (h >> 16)) & 0xFFFF) / 65535.f;
    }
    float At(float x, float y = 0.f) const {
        const int i = int(std::floor(x)), j = int(std::floor(y));
        float fx = x - i, fy = y - j;
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        const float a = Lattice(i, j) + (Lattice(i + 1, j) - Lattice(i, j)) * fx;
        const float b = Lattice(i, j + 1) + (Lattice(i + 1, j + 1) - Lattice(i, j + 1)) * fx;
        return a + (b - a) * fy;
    }
};

}  // namespace assetgen::pic
