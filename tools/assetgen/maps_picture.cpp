// The level picture: the night sky over the workshop's snowy roof, icy stone where the
// ground map is rock, dark wooden corridors where it is open, and on top of them everything
// the hero uses: ladders in their rectangles, the lift shafts with their guide rails, the
// holes, the handles with their brackets, the cart rails and the lamp niches.  Every shape
// is taken from the maps and tables, so the picture shows exactly where the hero can walk,
// climb and fall.
#include "maps_picture.h"
#include "pic_paint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace assetgen::maps {

namespace {

// ---------------------------------------------------------------- palette

constexpr RGB kNight{16, 20, 44}, kSky{30, 42, 86}, kSkyHi{46, 62, 118};
constexpr RGB kStone{112, 128, 150}, kStoneHi{150, 166, 186}, kStoneLo{74, 86, 108}, kStoneDeep{52, 60, 80};
constexpr RGB kIce{196, 220, 240};
constexpr RGB kSnow{236, 242, 250}, kSnowLo{188, 204, 228}, kSnowShade{150, 170, 204};
constexpr RGB kPlank{92, 58, 36}, kPlankHi{120, 78, 46}, kPlankLo{64, 40, 26};
constexpr RGB kGlow{255, 196, 96};
constexpr RGB kIron{96, 100, 112}, kIronHi{150, 156, 170}, kIronLo{56, 58, 70}, kSteelHi{210, 216, 228};
constexpr RGB kInk{20, 16, 26};
constexpr RGB kDarkest{8, 8, 12};
constexpr RGB kHazard{236, 188, 60};

RGB Mix(RGB a, RGB b, float t) {
    t = std::clamp(t, 0.f, 1.f);
    return RGB{uint8_t(std::lround(a.r + (b.r - a.r) * t)), uint8_t(std::lround(a.g + (b.g - a.g) * t)),
               uint8_t(std::lround(a.b + (b.b - a.b) * t))};
}
RGB Scale(RGB c, float f) {
    auto s = [&](int v) { return uint8_t(std::clamp(int(std::lround(v * f)), 0, 255)); };
    return RGB{s(c.r), s(c.g), s(c.b)};
}

uint32_t Hash(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
float Rnd(int x, int y, uint32_t seed) { return float(Hash(x, y, seed) & 0xFFFF) / 65535.f; }

// Smooth value noise in 0..1.
float Noise(float x, float y, uint32_t seed) {
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    const float fx = x - float(ix), fy = y - float(iy);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = Rnd(ix, iy, seed), b = Rnd(ix + 1, iy, seed), c = Rnd(ix, iy + 1, seed),
                d = Rnd(ix + 1, iy + 1, seed);
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

// ---------------------------------------------------------------- classification

enum Kind : uint8_t { kSkyPx, kRock, kCorridor, kLiftShaft, kHole };

struct Scene {
    const Maps& m;
    const Tables& t;
    std::vector<uint8_t> kind = std::vector<uint8_t>(size_t(kW) * kH, kRock);
    Canvas pic{kW, kH};
    std::vector<float> light = std::vector<float>(size_t(kW) * kH, 1.f);

    uint8_t K(int x, int y) const {
        if (x < 0 || y < 0 || x >= kW || y >= kH) return kRock;
        return kind[size_t(y) * kW + x];
    }
    bool Solid(int x, int y) const { return K(x, y) == kRock; }
};

bool InRect(const Rect& r, int x, int y) { return x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1; }

void Classify(Scene& s) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const RGB g = s.m.ground.at(x, y);
            uint8_t k = kRock;
            if (g == col::kBlack || g == col::kYellow) {
                k = y < 96 ? kSkyPx : kCorridor;
                for (const Rect& r : LiftShafts())
                    if (InRect(r, x, y) && y >= 96) k = kLiftShaft;
                // The drop on the left screen (x 556 to 601) is a passage the hero falls down
                // through open corridor, and is painted as corridor; the right screen's pit
                // stays a pit.
                for (const Rect& r : FloorHoles())
                    if (InRect(r, x, y) && r.x0 >= kW / 2) k = kHole;
            }
            // The right screen's pit is a shaft only where it runs through the rock: lower
            // down it opens into the cart's corridor, and that stretch is corridor, so the
            // track and the planks run on through it.
            if (k == kHole) {
                for (const Rect& r : FloorHoles())
                    if (InRect(r, x, y) && (s.m.ground.at(r.x0 - 1, y) != col::kWhite ||
                                            s.m.ground.at(r.x1 + 1, y) != col::kWhite))
                        k = kCorridor;
            }
            if (y < 7 && x < 7) k = kSkyPx;  // the legend square is sky in the picture
            s.kind[size_t(y) * kW + x] = k;
        }
    // The ladder strips across the holes are open in the picture: the hole shows, and a plank
    // is drawn across it where the hero walks.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (s.m.ground.at(x, y) == col::kGrey) s.kind[size_t(y) * kW + x] = kCorridor;
}

// The end of a ladder strip that reaches into the right screen's pit carries nothing there: a
// plank drawn on it would poke into the drop as a stray stub.
bool InRightPit(int x, int y) {
    for (const Rect& r : FloorHoles())
        if (r.x0 >= kW / 2 && InRect(r, x, y)) return true;
    return false;
}

// ---------------------------------------------------------------- light

struct LightSource { float x, y, radius, strength; };

void Lighting(Scene& s) {
    std::vector<LightSource> ls;
    for (const Lamp& l : s.t.lamps) ls.push_back({float(l.x + 16), float(l.y + 14), 150.f, 0.9f});
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            float v = 0.f;
            for (const LightSource& l : ls) {
                const float dx = float(x) - l.x, dy = (float(y) - l.y) * 1.25f;
                const float d = std::sqrt(dx * dx + dy * dy) / l.radius;
                if (d < 1.f) v += l.strength * (1.f - d) * (1.f - d);
            }
            s.light[size_t(y) * kW + x] = v;
        }
}

RGB Lit(const Scene& s, int x, int y, RGB c, float warmth = 1.f) {
    const float l = s.light[size_t(y) * kW + x] * warmth;
    if (l <= 0.f) return c;
    // warm light: brighten toward the lamp colour
    RGB lit = Mix(c, kGlow, std::min(0.55f, l * 0.6f));
    return Scale(lit, 1.f + std::min(0.6f, l * 0.7f));
}

// ---------------------------------------------------------------- sky

void PaintSky(Scene& s) {
    Canvas& p = s.pic;
    // far mountains, two ranges
    std::vector<int> far(kW), near(kW);
    for (int x = 0; x < kW; ++x) {
        const float fx = float(x);
        far[size_t(x)] = int(52 + 16 * std::sin(fx * 0.0061f + 1.3f) + 10 * std::sin(fx * 0.017f) +
                              4 * (Noise(fx / 23.f, 0, 11) - 0.5f) * 2);
        near[size_t(x)] = int(74 + 9 * std::sin(fx * 0.0093f + 0.4f) + 7 * std::sin(fx * 0.031f + 2.f) +
                               3 * (Noise(fx / 17.f, 3, 12) - 0.5f) * 2);
    }
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < kW; ++x) {
            if (s.K(x, y) != kSkyPx) continue;
            RGB c = Mix(kNight, kSky, float(y) / 95.f);
            const int fh = far[size_t(x)], nh = near[size_t(x)];
            auto slope = [&](const std::vector<int>& h) {
                const int a = h[size_t(std::max(0, x - 5))], b = h[size_t(std::min(kW - 1, x + 5))];
                return std::clamp(float(a - b) / 10.f, -1.f, 1.f) * 0.5f + 0.5f;  // 1: faces the light
            };
            if (y > fh) {
                // far range: a hazy silhouette with snowy summits, lit from the left
                const float lit = slope(far);
                c = Mix(kSky, kSkyHi, 0.2f + 0.3f * lit);
                const float snowLine = 50.f + 5.f * Noise(float(x) / 40.f, 1, 13);
                if (float(y) < snowLine) c = Mix(c, kSnowShade, 0.25f + 0.4f * lit);
            }
            if (y > nh) {
                const float lit = slope(near);
                c = Mix(kNight, kSky, 0.45f + 0.3f * lit);
                const float snowLine = 70.f + 4.f * Noise(float(x) / 30.f, 2, 14);
                if (float(y) < snowLine) c = Mix(c, kSnowLo, 0.2f + 0.35f * lit);
            }
            p.at(x, y) = c;
        }
    // stars, away from the status line's rows
    for (int y = 30; y < 70; ++y)
        for (int x = 0; x < kW; ++x) {
            if (s.K(x, y) != kSkyPx || y > far[size_t(x)] - 3) continue;
            const float r = Rnd(x, y, 21);
            if (r > 0.9975f) p.at(x, y) = Mix(kSnow, kIce, Rnd(x, y, 22));
            else if (r > 0.9955f) p.at(x, y) = Mix(kSkyHi, kIce, 0.5f);
        }
    // a few bright stars with a small cross
    for (int i = 0; i < 14; ++i) {
        const int x = int(Hash(i, 0, 31) % 2000) + 24, y = 32 + int(Hash(i, 1, 31) % 18);
        if (y > far[size_t(x)] - 6) continue;
        p.set(x, y, kSnow);
        for (int d : {-1, 1}) {
            p.set(x + d, y, kIce);
            p.set(x, y + d, kIce);
        }
    }
    // the moon, over the right screen, low enough to clear the frost along the top
    const int mx = 1780, my = 70, mr = 11;
    for (int y = my - mr - 6; y <= my + mr + 6; ++y)
        for (int x = mx - mr - 6; x <= mx + mr + 6; ++x) {
            const float d = std::hypot(float(x - mx), float(y - my));
            if (s.K(x, y) != kSkyPx) continue;
            if (d <= mr) {
                const float shade = std::hypot(float(x - mx + 4), float(y - my + 4)) / (mr + 4);
                RGB c = Mix(kSnow, kSnowLo, shade * 0.8f);
                if (Rnd(x / 3, y / 3, 41) > 0.85f) c = Mix(c, kSnowShade, 0.5f);
                p.at(x, y) = c;
            } else if (d <= mr + 6) {
                p.at(x, y) = Mix(p.at(x, y), kSkyHi, 0.5f * (1.f - (d - mr) / 6.f));
            }
        }
    // falling snow
    for (int i = 0; i < 900; ++i) {
        const int x = int(Hash(i, 7, 51) % kW), y = 28 + int(Hash(i, 8, 51) % 64);
        if (s.K(x, y) != kSkyPx) continue;
        const bool big = Hash(i, 9, 51) % 5 == 0;
        p.at(x, y) = Mix(p.at(x, y), kSnow, big ? 0.95f : 0.6f);
        if (big && s.K(x + 1, y) == kSkyPx) p.at(x + 1, y) = Mix(p.at(x + 1, y), kSnowLo, 0.6f);
    }
}

// ---------------------------------------------------------------- stone

void PaintRock(Scene& s) {
    Canvas& p = s.pic;
    constexpr int kRowH = 12;
    for (int y = 0; y < kH; ++y) {
        const int br = y / kRowH, ry = y % kRowH;
        const int offset = int(Hash(br, 0, 61) % 28);
        for (int x = 0; x < kW; ++x) {
            if (s.K(x, y) != kRock) continue;
            // irregular masonry: blocks 20 to 34 wide, staggered row by row
            const int bx = (x + offset) / 27;
            const int lx = (x + offset) % 27;
            const int bw = 27;
            const float v = Rnd(bx, br, 62);
            RGB c = Mix(kStoneLo, kStone, 0.55f + 0.35f * v);
            c = Mix(c, kStoneHi, 0.18f * Noise(float(x) / 9.f, float(y) / 7.f, 63));
            if (ry == 0 || lx == 0) c = kStoneDeep;                       // mortar
            else if (ry == 1 || lx == 1) c = Mix(c, kStoneHi, 0.45f);     // lit edge
            else if (ry == kRowH - 1 || lx == bw - 1) c = Mix(c, kStoneLo, 0.6f);  // shaded edge
            // speckle and frost
            const float r = Rnd(x, y, 64);
            if (r > 0.985f) c = Mix(c, kStoneLo, 0.7f);
            else if (r < 0.01f) c = Mix(c, kIce, 0.5f);
            p.at(x, y) = c;
        }
    }
    // cracks: short random walks of dark stone
    for (int i = 0; i < 420; ++i) {
        int x = int(Hash(i, 1, 71) % kW), y = int(Hash(i, 2, 71) % kH);
        const int len = 6 + int(Hash(i, 3, 71) % 14);
        for (int k = 0; k < len; ++k) {
            if (p.in(x, y) && s.K(x, y) == kRock) p.at(x, y) = Mix(p.at(x, y), kStoneDeep, 0.8f);
            const uint32_t h = Hash(i, k, 72);
            x += int(h % 3) - 1;
            y += (h >> 4) % 3 == 0 ? 0 : 1;
        }
    }
    // faces: a dark edge where stone meets open space, so every corridor reads clearly
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            if (s.K(x, y) != kRock) continue;
            const bool openL = !s.Solid(x - 1, y) && x > 0, openR = !s.Solid(x + 1, y) && x + 1 < kW;
            const bool openD = !s.Solid(x, y + 1) && y + 1 < kH;
            if (openL || openR) p.at(x, y) = Mix(p.at(x, y), openL ? kStoneHi : kStoneDeep, 0.6f);
            if (openD) p.at(x, y) = kStoneDeep;
            else if (!s.Solid(x, y + 2) && y + 2 < kH) p.at(x, y) = Mix(p.at(x, y), kStoneLo, 0.6f);
        }
}

// Snow cap on every floor top: a few pixels of white on the rock under open space.
void PaintSnow(Scene& s) {
    Canvas& p = s.pic;
    for (int x = 0; x < kW; ++x) {
        for (int y = 1; y < kH; ++y) {
            if (s.K(x, y) != kRock || s.Solid(x, y - 1)) continue;
            const bool roof = y == 96;
            int depth = (roof ? 6 : 4) + int(2.6f * Noise(float(x) / 6.f, float(y), 81));
            for (int d = 0; d < depth && y + d < kH && s.K(x, y + d) == kRock; ++d) {
                RGB c = d == 0 ? kSnow : (d < depth - 1 ? Mix(kSnow, kSnowLo, 0.5f) : kSnowShade);
                if (d == 0 && Rnd(x, y, 82) > 0.9f) c = kIce;
                p.at(x, y + d) = c;
            }
            // a little drift spilling over the lip at the floor's open ends
            if (!s.Solid(x - 1, y) && s.K(x - 1, y) != kSkyPx) p.at(x, y) = kSnowLo;
            if (!s.Solid(x + 1, y) && s.K(x + 1, y) != kSkyPx) p.at(x, y) = kSnowLo;
        }
    }
}

// Icicles along a few ceilings, kept short so no hero's head meets them.
void PaintIcicles(Scene& s) {
    Canvas& p = s.pic;
    for (int x = 2; x < kW - 2; ++x)
        for (int y = 97; y < kH - 1; ++y) {
            if (!(s.K(x, y) == kRock && s.K(x, y + 1) == kCorridor)) continue;
            if (Rnd(x, y, 91) > 0.06f) continue;
            const int len = 2 + int(Hash(x, y, 92) % 3);
            for (int d = 1; d <= len; ++d) {
                if (s.K(x, y + d) != kCorridor) break;
                p.at(x, y + d) = d == len ? kIce : Mix(kIce, kSnow, 0.4f);
            }
        }
}

// ---------------------------------------------------------------- corridors

void PaintCorridors(Scene& s) {
    Canvas& p = s.pic;
    for (int y = 96; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint8_t k = s.K(x, y);
            if (k != kCorridor) continue;
            // dark vertical planks, 13 to 18 pixels wide
            const int plank = x / 15;
            const int px = x % 15;
            const float v = Rnd(plank, 0, 102);
            RGB c = Mix(Scale(kPlankLo, 0.55f), Scale(kPlank, 0.62f), 0.35f + 0.4f * v);
            const float grain = Noise(float(x) * 0.9f, float(y) / 16.f, 103);
            c = Mix(c, Scale(kPlankHi, 0.6f), 0.25f * grain);
            if (px == 0) c = Scale(kPlankLo, 0.38f);
            else if (px == 1) c = Mix(c, Scale(kPlankHi, 0.7f), 0.3f);
            if ((px == 3 || px == 11) && (y % 32) == 7) c = Scale(kIronLo, 0.8f);  // nail heads
            // shade under the ceiling and toward the floor
            int up = 0;
            while (up < 10 && !s.Solid(x, y - up - 1)) ++up;
            if (up < 10) c = Scale(c, 0.55f + 0.045f * float(up));
            p.at(x, y) = Lit(s, x, y, c);
        }
}

void PaintShafts(Scene& s) {
    Canvas& p = s.pic;
    for (const Rect& r0 : LiftShafts()) {
        (void)r0;
    }
    // Lift shafts: a dark shaft with two metal guide rails and cross braces.
    struct ShaftCols { int x0, x1; };
    for (const ShaftCols& sc : {ShaftCols{1096, 1143}, ShaftCols{1456, 1503}}) {
        for (int y = 92; y < kH; ++y)
            for (int x = sc.x0; x <= sc.x1; ++x) {
                if (s.K(x, y) != kLiftShaft) continue;
                RGB c = Mix(Scale(kNight, 0.9f), Scale(kStoneDeep, 0.7f), 0.3f + 0.2f * Noise(x / 5.f, y / 9.f, 111));
                const int lx = x - sc.x0, rx = sc.x1 - x;
                if (lx == 2 || rx == 2) c = kIronHi;
                else if (lx == 3 || rx == 3) c = kIron;
                else if (lx == 4 || rx == 4) c = kIronLo;
                else if ((y % 48) == 20 || (y % 48) == 21) c = (y % 48) == 20 ? kIron : kIronLo;  // braces
                else if (std::abs(((y % 48) - 21) - (lx - 24)) <= 0 && lx > 4 && rx > 4) c = Scale(kIronLo, 0.8f);
                p.at(x, y) = Lit(s, x, y, c, 0.5f);
            }
        // the winch over the shaft, on the roof
        const int x0 = sc.x0 + (sc.x0 == 1096 ? 2 : 0), x1 = sc.x1;
        for (int y = 60; y <= 95; ++y) {
            for (int d = 0; d < 3; ++d) {
                p.set(x0 - 3 + d, y, d == 0 ? kInk : (d == 1 ? kPlankHi : kPlankLo));
                p.set(x1 + 1 + d, y, d == 0 ? kInk : (d == 1 ? kPlankHi : kPlankLo));
            }
        }
        for (int x = x0 - 4; x <= x1 + 4; ++x) {
            p.set(x, 57, kInk);
            p.set(x, 58, kPlankHi);
            p.set(x, 59, kPlank);
            p.set(x, 60, kPlankLo);
            p.set(x, 61, kInk);
            p.set(x, 56, kSnow);
            p.set(x, 55, x % 7 == 0 ? kSnowLo : kSnow);
        }
        // diagonal struts
        for (int k = 0; k < 14; ++k) {
            p.set(x0 + k / 2, 62 + k, kPlankLo);
            p.set(x1 - k / 2, 62 + k, kPlankLo);
        }
        // the pulley wheel
        const int cx = (x0 + x1) / 2 + 4, cy = 66;
        for (int y = cy - 5; y <= cy + 5; ++y)
            for (int x = cx - 5; x <= cx + 5; ++x) {
                const float d = std::hypot(float(x - cx), float(y - cy));
                if (d <= 5.2f) p.set(x, y, d > 4.2f ? kInk : (d < 1.5f ? kIronHi : (x + y < cx + cy ? kIronHi : kIron)));
            }
        for (int y = 61; y < cy; ++y) p.set(cx, y, kIronLo);
    }
    // Floor holes: a dark pit.
    for (const Rect& r : FloorHoles()) {
        if (r.x0 == 540) continue;
        for (int y = r.y0; y <= r.y1; ++y)
            for (int x = r.x0; x <= r.x1; ++x) {
                if (s.K(x, y) != kHole) continue;
                const float edge = float(std::min(x - r.x0, r.x1 - x)) / 8.f;
                RGB c = Mix(kStoneDeep, Scale(kNight, 0.7f), std::min(1.f, 0.5f + edge));
                c = Mix(c, kStoneLo, 0.12f * Noise(x / 4.f, y / 6.f, 121));
                p.at(x, y) = Lit(s, x, y, c, 0.4f);
            }
    }
}

// Yellow and dark warning stripes on the floor ends beside every drop edge, so the drop is
// plain to see.
void PaintDropEdges(Scene& s) {
    Canvas& p = s.pic;
    for (const Rect& r : DropEdges()) {
        for (int y = std::max(r.y0, 96); y <= r.y1; ++y)
            for (int side : {-1, 1}) {
                const int x = side < 0 ? r.x0 - 1 : r.x1 + 1;
                if (!s.Solid(x, y) || s.Solid(x, y - 1)) continue;  // a floor top beside the edge
                for (int d = 0; d < 10; ++d) {
                    const int xx = x + side * d;
                    if (!s.Solid(xx, y)) break;
                    for (int dy = 0; dy < 4; ++dy)
                        if (s.Solid(xx, y + dy)) p.at(xx, y + dy) = ((xx + dy) / 3) % 2 ? kHazard : kInk;
                }
            }
    }
}

// ---------------------------------------------------------------- furniture

void PaintLadder(Scene& s, const Ladder& l) {
    Canvas& p = s.pic;
    const int y1 = l.y + l.h - 1;
    auto put = [&](int x, int y, RGB c) {
        if (y >= 0 && y < kH) p.set(x, y, Lit(s, std::clamp(x, 0, kW - 1), y, c, 0.8f));
    };
    // rails
    for (int y = l.y; y <= y1; ++y) {
        for (int rail : {l.x + 4, l.x + 27}) {
            put(rail, y, kInk);
            put(rail + 1, y, kPlankHi);
            put(rail + 2, y, kPlank);
            put(rail + 3, y, kPlankLo);
            put(rail + 4, y, kInk);
        }
    }
    // rounded rail tops
    for (int rail : {l.x + 4, l.x + 27}) {
        put(rail + 1, l.y, kInk);
        put(rail + 3, l.y, kInk);
    }
    // rungs every 10 rows
    for (int y = l.y + 6; y + 2 <= y1; y += 10) {
        for (int x = l.x + 9; x <= l.x + 26; ++x) {
            put(x, y - 1, kInk);
            put(x, y, kPlankHi);
            put(x, y + 1, kPlankLo);
            put(x, y + 2, kInk);
        }
    }
}

// A plank across each ladder hole at the floor the hero walks over it on.  The grey steps
// that carry the sloping floor on across the left ladder (rows 325 to 341) stay unpainted: a
// plank there would cross the ladder as a stray diagonal beam.
void PaintHoleStrips(Scene& s) {
    Canvas& p = s.pic;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            if (s.m.ground.at(x, y) != col::kGrey) continue;
            if (y >= 325 && y <= 341 && x >= 148 && x <= 200) continue;
            if (InRightPit(x, y)) continue;
            p.at(x, y) = Lit(s, x, y, kPlankHi, 0.8f);
            if (y + 1 < kH && !s.Solid(x, y + 1) && s.m.ground.at(x, y + 1) != col::kGrey)
                p.at(x, y + 1) = Lit(s, x, y + 1, kPlankLo, 0.8f);
            if (y + 2 < kH && !s.Solid(x, y + 2) && s.m.ground.at(x, y + 2) != col::kGrey)
                p.at(x, y + 2) = kInk;
            if (y > 0 && s.m.ground.at(x, y - 1) != col::kGrey && !s.Solid(x, y - 1))
                p.at(x, y - 1) = Mix(p.at(x, y - 1), kSnow, 0.6f);
        }
}

void PaintHandles(Scene& s) {
    Canvas& p = s.pic;
    for (const Rect& h : Handles()) {
        // a recess in the ceiling stone behind the handle
        for (int y = h.y0 - 1; y <= h.y1; ++y)
            for (int x = h.x0 - 6; x <= h.x1 + 6; ++x)
                if (s.Solid(x, y)) p.at(x, y) = Mix(kStoneDeep, kNight, 0.35f);
        // brackets: 4 by 10 metal plates bolted into the rock
        for (int side = 0; side < 2; ++side) {
            const int bx = side == 0 ? h.x0 - 4 : h.x1 + 1;
            for (int y = h.y0; y <= h.y1; ++y)
                for (int x = bx; x < bx + 4; ++x) {
                    RGB c = (x == bx) ? kIronHi : (x == bx + 3 ? kIronLo : kIron);
                    if (y == h.y0 || y == h.y1) c = kInk;
                    if ((y == h.y0 + 2 || y == h.y1 - 2) && (x == bx + 1 || x == bx + 2)) c = kSteelHi;  // bolts
                    p.set(x, y, c);
                }
        }
        // the bar, at the height the hero's hands reach
        for (int x = h.x0; x <= h.x1; ++x) {
            p.set(x, h.y0 + 3, kInk);
            p.set(x, h.y0 + 4, kSteelHi);
            p.set(x, h.y0 + 5, kIronHi);
            p.set(x, h.y0 + 6, kIron);
            p.set(x, h.y0 + 7, kInk);
        }
        // grip wrapping in the middle
        for (int x = h.x0 + 6; x <= h.x1 - 6; ++x)
            if (x % 2 == 0) {
                p.set(x, h.y0 + 5, kHazard);
                p.set(x, h.y0 + 6, Scale(kHazard, 0.7f));
            }
    }
}

// Two rails on sleepers along the three cart tracks, under the whole of each cart's travel:
// from its turn point on the left to its turn point on the right plus the cart's width.  Where
// the travel runs on past the corridor the track goes with it: over a lift shaft on an iron
// girder, into the rock through a low bay cut for the cart, and across the shaft that crosses
// it as one track.  A stop closes the track at both ends.
void PaintRails(Scene& s) {
    Canvas& p = s.pic;
    constexpr int kCartW = 64, kBayH = 36;
    for (const Cart& c : s.t.carts) {
        const int f = c.y + 32;  // the track's floor row
        // The stops stand just outside the travel, so the cart's rail runs under all of it.
        constexpr int kStopW = 6;
        const int x0 = c.xmin - kStopW, x1 = c.xmax + kCartW - 1 + kStopW;
        // A bay in the rock where the cart rolls on past the corridor's end: dark timbered
        // hollow of the cart's height, its mouth framed by the stone's shaded edge.
        for (int x = x0 - 1; x <= x1 + 1; ++x) {
            if (s.K(x, f - 1) != kRock) continue;
            for (int y = f - kBayH; y < f; ++y) {
                if (s.K(x, y) != kRock) continue;
                RGB col = Mix(Scale(kPlankLo, 0.42f), Scale(kPlank, 0.5f), 0.3f * Noise(x / 3.f, y / 11.f, 131));
                if (x % 15 == 0) col = Scale(kPlankLo, 0.3f);
                const int fromTop = y - (f - kBayH);
                if (fromTop < 3) col = fromTop == 2 ? kInk : (fromTop == 1 ? kPlankLo : kPlank);  // lintel
                if (x == x0 - 1 || x == x1 + 1) col = kInk;  // the bay's back wall
                p.at(x, y) = Lit(s, x, y, col, 0.7f);
            }
            if (s.K(x, f - kBayH - 1) == kRock) p.at(x, f - kBayH - 1) = kStoneDeep;
        }
        for (int x = x0; x <= x1; ++x) {
            const uint8_t k = s.K(x, f - 1);
            const int kk = (x - x0) % 12;
            if (kk < 7) {  // sleepers
                p.at(x, f - 1) = Lit(s, x, f - 1, kk == 0 || kk == 6 ? kInk : kPlankLo);
                p.at(x, f - 2) = Lit(s, x, f - 2, kk == 0 || kk == 6 ? kInk : kPlank);
            } else if (k == kLiftShaft && s.K(x, f) == kLiftShaft) {
                // over an open shaft the sleepers lie on a girder
                p.at(x, f - 1) = Lit(s, x, f - 1, kIronLo);
                p.at(x, f - 2) = Lit(s, x, f - 2, kInk);
            }
            p.at(x, f - 3) = Lit(s, x, f - 3, kInk);
            p.at(x, f - 4) = Lit(s, x, f - 4, kIron);
            p.at(x, f - 5) = Lit(s, x, f - 5, kSteelHi);
            p.at(x, f - 6) = Lit(s, x, f - 6, kInk);
            if (k == kLiftShaft && s.K(x, f) == kLiftShaft) {
                // the girder under the track where it runs out over a shaft
                p.set(x, f, x % 6 == 0 ? kIronLo : kIronHi);
                p.set(x, f + 1, kIron);
                p.set(x, f + 2, x % 6 == 3 ? kIronHi : kIronLo);
                p.set(x, f + 3, kInk);
            }
        }
        // stops at both ends: an iron post carrying a striped buffer beam at the height of
        // the cart's body
        for (int e : {x0, x1}) {
            const int dir = e == x0 ? 1 : -1;
            for (int y = f - 14; y <= f - 1; ++y)
                for (int d = 0; d < kStopW; ++d) {
                    const int x = e + dir * d;
                    RGB col;
                    if (y <= f - 7) {  // the beam
                        const bool rim = y == f - 14 || y == f - 7 || d == 0 || d == 5;
                        col = rim ? kInk : (((x + y) / 2) % 2 ? kHazard : Scale(kInk, 1.6f));
                    } else {  // the post
                        if (d < 1 || d > 4) continue;
                        col = d == 1 || d == 4 ? kInk : (d == 2 ? kIronHi : kIron);
                    }
                    p.set(x, y, col);
                }
        }
    }
}

// The lamps hang in niches cut into the stone between the corridors.
void PaintLampNiches(Scene& s) {
    Canvas& p = s.pic;
    for (const Lamp& l : s.t.lamps) {
        const float cx = float(l.x) + 15.5f, cy = float(l.y) + 17.f;
        for (int y = l.y - 6; y <= l.y + 37; ++y)
            for (int x = l.x - 6; x <= l.x + 37; ++x) {
                if (!s.Solid(x, y)) continue;
                // an arched niche: round top, flat sill
                const float dx = (float(x) - cx) / 20.f, dy = (float(y) - cy) / 22.f;
                const bool inside = (y >= cy ? std::abs(dx) <= 1.f : dx * dx + dy * dy <= 1.f) && y <= l.y + 33;
                const bool rim = !inside && ((y >= cy ? std::abs(dx) <= 1.12f : dx * dx + dy * dy <= 1.25f) &&
                                             y <= l.y + 35);
                if (inside) {
                    const float glow = std::max(0.f, 1.f - std::hypot(float(x) - cx, float(y) - cy) / 24.f);
                    p.at(x, y) = Mix(Scale(kPlankLo, 0.55f), kGlow, 0.15f + 0.6f * glow * glow);
                } else if (rim) {
                    p.at(x, y) = y > l.y + 33 ? kSnowLo : Mix(kStoneHi, kGlow, 0.25f);
                }
            }
        // the sill with its dusting of snow
        for (int x = l.x - 2; x <= l.x + 33; ++x) {
            p.set(x, l.y + 34, kSnow);
            p.set(x, l.y + 35, kStoneLo);
        }
    }
}

// Warm light from the lamps on the stone around them.
void LightRock(Scene& s) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (s.K(x, y) == kRock) s.pic.at(x, y) = Lit(s, x, y, s.pic.at(x, y), 0.55f);
}

void NoPureBlack(Canvas& c) {
    for (RGB& v : c.px)
        if (v.r < kDarkest.r && v.g < kDarkest.g && v.b < kDarkest.b) v = kDarkest;
}

}  // namespace

Canvas PaintLevelPicture(const Maps& m, const Tables& t) {
    Scene s{m, t};
    Classify(s);
    Lighting(s);
    PaintSky(s);
    // The status line (rows 5 to 24) and the all-collected notice (rows 25 to 44) are written
    // across the top of the sky in the brown font, which reads only on a pale ground: the view
    // is framed at the top by frost, solid over every row the game writes on.
    pic::FrostTop(s.pic, 48, 131);
    PaintRock(s);
    LightRock(s);
    PaintSnow(s);
    PaintCorridors(s);
    PaintIcicles(s);
    PaintShafts(s);
    PaintLampNiches(s);
    PaintDropEdges(s);
    PaintHoleStrips(s);
    for (const Ladder& l : t.ladders) PaintLadder(s, l);
    PaintHandles(s);
    PaintRails(s);
    NoPureBlack(s.pic);
    for (const RGB& v : s.pic.px) Check(v != RGB{0, 0, 0}, "maps: the level picture has a transparent pixel");
    return s.pic;
}

}  // namespace assetgen::maps
