// The title picture, the menu pieces drawn over it and the dialog boxes.  The pieces the main
// menu draws over the title picture (buttons, face, lamp, close button, online button) sit
// exactly where the menu draws and tests them, so the title picture carries their resting look
// at those places and each piece, drawn over it, lines up pixel for pixel.
#include <algorithm>
#include <cmath>

#include "pic_sheets.h"

namespace assetgen::pic {

namespace {

constexpr float kPi = 3.14159265f;

// Where the main menu draws its pieces (top-left corners) and their hover boxes.
struct Place {
    int x, y;
};
constexpr Place kLampAt{141, 73};
constexpr Place kFaceAt{175, 313};
constexpr Place kButtonAt[4] = {{567, 556}, {788, 556}, {567, 646}, {788, 646}};
constexpr Place kOnlineAt{597, 720};
constexpr Place kCloseAt{928, 486};
constexpr int kPanelX = 568, kPanelY = 484, kPanelW = 400, kPanelH = 280;
// The panel's lower left side sweeps in: the full width reaches down to about row
// kPanelStepY - 34 (under the OPTIONS button), from row kPanelStepY + 6 on the panel starts at
// column kPanelStepX.  The credit line ends near column 556 on rows 740 to 759, so this keeps
// 20 pixels or more between them.
constexpr int kPanelStepX = 584, kPanelStepY = 720;

// Offsets of the pieces inside the options panel (drawn at 407, 156).
constexpr int kOptPanelX = 407, kOptPanelY = 156;

const char* const kButtonWords[6] = {"PLAY", "INFO", "OPTIONS", "CREDITS", "MENU", "MENU"};

// The highlight every control of the menu shares: a ring of warm gold glow round the
// control's shape (in the picture's w by h box at ox, oy), between the outer and the inner
// shape given in the box's own coordinates.
template <class Outer, class Inner>
void GlowRing(Canvas& c, int ox, int oy, int w, int h, Outer outer, Inner inner) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (outer(x, y) && !inner(x, y)) c.set(ox + x, oy + y, ((x + y) % 2) ? pal::kGlow : pal::kGlowHi);
}

TextStyle ButtonText(bool lit) {
    TextStyle st;
    st.font = "DejaVuSans-Bold.ttf";
    st.size = 30;
    st.top = lit ? RGB{255, 246, 190} : RGB{236, 226, 206};
    st.bottom = lit ? RGB{255, 190, 60} : RGB{190, 170, 140};
    st.outline = lit ? RGB{90, 30, 10} : RGB{40, 26, 20};
    st.outlineWidth = 2.0f;
    st.shadowAlpha = 0.6f;
    return st;
}

// A menu button: a rounded wooden panel of 176 by 60 at (3, 4) of its 182 by 67 cell, with a
// snow cap and its word; lit buttons glow.
void PaintButton(Canvas& c, int ox, int oy, const char* word, bool lit, uint32_t seed) {
    if (lit)
        GlowRing(c, ox, oy, 182, 67, [&](int x, int y) { return InRound(x, y, 0, 1, 182, 66, 14); },
                 [&](int x, int y) { return InRound(x, y, 3, 4, 176, 60, 12); });
    WoodPanel(c, ox + 3, oy + 4, 176, 60, 12, seed, lit ? 1.45f : 1.0f);
    SnowCap(c, ox + 3, oy + 4, 176, 12, seed + 1);
    DrawTextCentred(c, ox + 91, oy + 37, word, ButtonText(lit));
}

TextStyle OnlineText(bool lit) {
    TextStyle st;
    st.font = "DejaVuSans-Bold.ttf";
    st.size = 28;
    st.top = lit ? RGB{255, 250, 200} : RGB{220, 230, 246};
    st.bottom = lit ? RGB{255, 176, 50} : RGB{150, 170, 206};
    st.outline = lit ? RGB{100, 30, 20} : RGB{24, 30, 60};
    st.outlineWidth = 2.0f;
    st.shadowAlpha = 0.6f;
    st.spacing = 2;
    return st;
}

// The four headings share one style: red lettering with a cream outline, a snow cap and a
// deep shadow; the REDEFINE KEYS heading, which also lights the options screen's last row, is
// the lit one, a brighter, warmer red over the quieter red of the row's own lettering.
TextStyle HeaderText(bool lit) {
    TextStyle st;
    st.font = "DejaVuSerif-Bold.ttf";
    st.size = 64;
    st.top = lit ? RGB{255, 150, 124} : RGB{232, 84, 80};
    st.bottom = lit ? RGB{228, 58, 58} : RGB{150, 20, 36};
    st.outline = lit ? RGB{255, 244, 214} : RGB{250, 236, 200};
    st.outlineWidth = 2.5f;
    st.shadow = {8, 8, 12};
    st.shadowDx = 3;
    st.shadowDy = 3;
    st.shadowAlpha = 0.75f;
    st.snowCap = true;
    return st;
}

// Heading lettering centred in a 390 by 91 box at (ox, oy), shrunk to fit; cy is the centre
// row inside the box.
void PaintHeader(Canvas& c, int ox, int oy, const char* word, bool lit, int cy = 46) {
    TextStyle st = HeaderText(lit);
    int w, h;
    for (;;) {
        MeasureText(word, st, w, h);
        if ((w <= 376 && h <= 2 * std::min(cy, 91 - cy) - 2) || st.size <= 20) break;
        st.size -= 2;
    }
    DrawTextCentred(c, ox + 195, oy + cy, word, st);
}

// The REDEFINE KEYS heading also lights the options screen's last row: its lettering sits in
// the upper part of the cell so that, drawn at (427, 452), it is centred in the row's frame
// (439 to 509).
constexpr int kRedefineCy = 22;

TextStyle LabelText() {
    TextStyle st;
    st.font = "DejaVuSans-Bold.ttf";
    st.size = 34;
    st.top = {240, 244, 252};
    st.bottom = {170, 190, 224};
    st.outline = {20, 24, 52};
    st.outlineWidth = 2.0f;
    st.shadowAlpha = 0.6f;
    return st;
}

// The night sky, darkest at the top, with stars: the backdrop of the title and of the menu
// pages.
void NightSky(Canvas& c, uint32_t seed, float bright) {
    Rng rng(seed);
    for (int y = 0; y < c.h; ++y) {
        float t = float(y) / c.h;
        RGB col = t < 0.55f ? Mix(pal::kNight, pal::kSky, t / 0.55f) : Mix(pal::kSky, pal::kSkyHi, (t - 0.55f) / 0.45f);
        col = Mix(pal::kNight, col, bright);
        for (int x = 0; x < c.w; ++x) c.at(x, y) = col;
    }
    // Stars.
    for (int i = 0; i < 260; ++i) {
        int x = rng.Int(0, c.w - 1), y = rng.Int(0, c.h * 5 / 8);
        RGB s = Mix(c.at(x, y), pal::kWhite, 0.45f + rng.F() * 0.5f);
        c.at(x, y) = s;
        if (rng.Int(0, 9) == 0) {
            c.set(x - 1, y, Mix(c.at(x, y), pal::kSkyHi, 0.5f));
            c.set(x + 1, y, Mix(c.at(x, y), pal::kSkyHi, 0.5f));
            c.set(x, y - 1, Mix(c.at(x, y), pal::kSkyHi, 0.5f));
            c.set(x, y + 1, Mix(c.at(x, y), pal::kSkyHi, 0.5f));
        }
    }
}

// Smooth value noise in 0..1 along one or two axes, from a seed.
float Noise(uint32_t seed, float x, float y = 0.f) { return ValueNoise{seed}.At(x, y); }

// Two ranges of mountains painted with light from the upper left: ragged ridges, each peak's
// sunlit and shaded faces parted along a spur that runs down from the peak at a slant, rock
// streaked with gullies, snow on the heights and in the gullies of the lit faces, and the
// lower slopes fading into the valley haze, so no face ends in a straight seam.
void PaintedMountains(Canvas& c, uint32_t seed, float bright) {
    Rng rng(seed);
    for (int layer = 0; layer < 2; ++layer) {
        const bool back = layer == 0;
        const float base = c.h * (back ? 0.52f : 0.62f), amp = c.h * (back ? 0.17f : 0.11f);
        const RGB shade = back ? Mix(pal::kStoneLo, pal::kSky, 0.6f) : Mix(pal::kStoneLo, pal::kNight, 0.2f);
        const RGB lit = back ? Mix(pal::kStone, pal::kSky, 0.42f) : Mix(pal::kStone, pal::kStoneLo, 0.45f);
        const RGB haze = back ? Mix(pal::kSky, pal::kSkyHi, 0.5f) : Mix(pal::kSky, pal::kStoneLo, 0.5f);
        const RGB snow = Mix(pal::kSnow, pal::kSkyHi, back ? 0.3f : 0.12f);
        const RGB snowShade = Mix(pal::kSnowShade, pal::kSky, back ? 0.45f : 0.25f);
        struct Peak { float x, y, left, right, lean; };
        std::vector<Peak> peaks;
        for (float x = -120; x < c.w + 200; x += float(rng.Int(back ? 120 : 150, back ? 210 : 260))) {
            Peak p;
            p.x = x + float(rng.Int(-20, 20));
            p.y = base - amp * (0.45f + 0.55f * rng.F());
            p.left = 0.55f + 0.45f * rng.F();
            p.right = 0.6f + 0.5f * rng.F();
            p.lean = 0.25f + 0.35f * rng.F();
            peaks.push_back(p);
        }
        const uint32_t ns = seed * 16 + uint32_t(layer) * 8;
        for (int x = 0; x < c.w; ++x) {
            // The ridge: the highest of the peaks' slopes, roughened at two scales.
            float ridge = 1e9f;
            size_t owner = 0;
            for (size_t k = 0; k < peaks.size(); ++k) {
                const Peak& p = peaks[k];
                const float dx = float(x) - p.x;
                const float y = p.y + (dx < 0 ? -dx * p.left : dx * p.right);
                if (y < ridge) ridge = y, owner = k;
            }
            ridge += 6.f * (Noise(ns + 1, x / 17.f) - 0.5f) + 2.5f * (Noise(ns + 2, x / 4.f) - 0.5f);
            const int top = std::max(0, int(ridge));
            const float snowLine = (back ? 16.f : 10.f) + 22.f * Noise(ns + 3, x / 29.f);
            for (int y = top; y < c.h; ++y) {
                const float d = float(y) - ridge;
                // Which peak's face: near the ridge the peak the ridge belongs to; lower down
                // the faces of neighbouring peaks meet along slanting gullies.
                const float xs = float(x) - d * 0.35f * (Noise(ns + 4, y / 60.f) - 0.3f);
                size_t k = owner;
                float best = 1e9f;
                for (size_t j = 0; j < peaks.size(); ++j) {
                    const Peak& p = peaks[j];
                    const float dx = xs - p.x;
                    const float py = p.y + (dx < 0 ? -dx * p.left : dx * p.right);
                    if (py < best) best = py, k = j;
                }
                const Peak& p = peaks[k];
                const float spine = p.x + (float(y) - p.y) * p.lean + 7.f * (Noise(ns + 5 + uint32_t(k), y / 13.f) - 0.5f);
                const float side = std::clamp((spine - float(x)) / 2.5f + 0.5f, 0.f, 1.f);  // 1 lit, 0 shade
                RGB col = Mix(shade, lit, side);
                // Gullies and strata: streaks that run down the faces at their slope.
                const float streak = Noise(ns + 6, (float(x) - d * (side > 0.5f ? -0.6f : 0.6f)) / 5.f, y / 38.f);
                col = Mix(col, side > 0.5f ? pal::kStoneHi : pal::kNight, 0.16f * std::max(0.f, streak - 0.45f) * 2.f);
                // Snow on the heights, reaching down the lit faces' gullies.
                const bool gully = streak > 0.62f && d < snowLine * 3.2f && side > 0.5f;
                if (d < snowLine || gully) {
                    RGB sn = Mix(snowShade, snow, side);
                    if (d < 2) sn = Mix(sn, pal::kWhite, 0.3f * side);
                    col = gully && d >= snowLine ? Mix(col, sn, 0.75f) : sn;
                }
                // The valley haze over the lower slopes.
                const float mist = 1.f - std::exp(-std::max(0.f, d - snowLine) / (back ? 55.f : 80.f));
                col = Mix(col, haze, (back ? 0.75f : 0.55f) * mist);
                c.at(x, y) = Mix(pal::kNight, col, bright);
            }
        }
    }
}

void FallingSnow(Canvas& c, uint32_t seed, int count, int x0, int y0, int x1, int y1) {
    Rng rng(seed);
    for (int i = 0; i < count; ++i) {
        int x = rng.Int(x0, x1), y = rng.Int(y0, y1);
        RGB s = Mix(c.at(std::clamp(x, 0, c.w - 1), std::clamp(y, 0, c.h - 1)), pal::kWhite, 0.8f);
        c.set(x, y, s);
        if (rng.Int(0, 3) == 0) { c.set(x + 1, y, s); c.set(x, y + 1, s); c.set(x + 1, y + 1, s); }
    }
}

// The snow line of the ground at column x, for a ground whose mean top is row ytop.
float SnowTop(int x, int ytop) { return ytop + 18 * std::sin(x * 0.006f + 1.0f) + 8 * std::sin(x * 0.021f); }

void SnowGround(Canvas& c, int ytop, uint32_t seed) {
    Rng rng(seed);
    for (int x = 0; x < c.w; ++x) {
        float top = SnowTop(x, ytop);
        for (int y = int(top); y < c.h; ++y) {
            float d = y - top;
            RGB col = d < 3 ? pal::kWhite : Mix(pal::kSnow, pal::kSnowLo, std::min(1.f, d / 160.f));
            // Soft drifts: gentle bands of shade that follow the ground's curve.
            float drift = std::sin(x * 0.013f + 2.0f) * 30 + std::sin(x * 0.031f) * 9;
            float band = std::fmod(d + drift + 400.f, 90.f);
            if (band > 74 && band < 80) col = Mix(col, pal::kSnowShade, 0.18f);
            else if (band >= 80 && band < 82) col = Mix(col, pal::kWhite, 0.6f);
            c.at(x, y) = col;
        }
    }
}

void PineTree(Canvas& c, int cx, int base, int h) {
    Brush b{&c, 0, 0, c.w, false};
    const Mat trunk{{120, 78, 46}, {92, 58, 36}, {64, 40, 26}};
    b.Box(cx - h / 24.f - 2, base - h / 6.f, h / 12.f + 4, h / 6.f, trunk);
    const Mat pine{{52, 110, 80}, {30, 80, 60}, {18, 52, 42}};
    for (int tier = 0; tier < 4; ++tier) {
        float ty = base - h / 7.f - tier * h / 5.f;
        float w = h * (0.36f - tier * 0.075f);
        float top = ty - h * 0.34f;
        b.Poly({float(cx), top, cx + w, ty, cx - w, ty}, pine);
        // Snow on the tier's upper edge.
        for (float x = -w + 2; x < w - 2; x += 1) {
            float edgeY = ty - (w - std::fabs(x)) / w * (ty - top);
            int depth = 2 + int(2 * std::fabs(std::sin((x + tier * 7) * 0.4f)));
            for (int k = 0; k < depth; ++k) c.set(cx + int(x), int(edgeY) + k + 1, x < 0 ? pal::kSnow : pal::kSnowLo);
        }
        for (float x = -w; x <= w; x += 1) c.set(cx + int(x), int(ty), pal::kSnowLo);
    }
}

// The workshop cabin: log walls, a snowy roof, lit windows.
void Cabin(Canvas& c, int x, int y, int w, int h) {
    Brush b{&c, 0, 0, c.w, false};
    const Mat log{pal::kPlankHi, pal::kPlank, pal::kPlankLo};
    for (int i = 0; i < h / 12; ++i) b.Capsule(x + 4, y + 6 + i * 12, x + w - 4, y + 6 + i * 12, 6.2f, log);
    // Windows with warm light.
    for (int k = 0; k < 2; ++k) {
        int wx = x + 30 + k * (w - 110), wy = y + 30;
        b.Box(wx - 4, wy - 4, 58, 50, {pal::kPlankHi, pal::kPlankLo, pal::kInk});
        for (int yy = 0; yy < 42; ++yy)
            for (int xx = 0; xx < 50; ++xx) {
                RGB col = Mix(pal::kGlowHi, pal::kGlowLo, float(yy) / 42.f);
                if (xx == 24 || xx == 25 || yy == 20 || yy == 21) col = pal::kPlankLo;
                c.set(wx + xx, wy + yy, col);
            }
        // Snow on the sill.
        for (int xx = -5; xx < 55; ++xx)
            for (int k2 = 0; k2 < 3; ++k2) c.set(wx + xx, wy + 46 + k2, k2 == 0 ? pal::kWhite : pal::kSnowLo);
    }
    // Light from the two windows falling on the snow in front: soft pools that start at the
    // foot of the wall, no wider than the cabin, and fade out downwards and sideways.
    for (int k = 0; k < 2; ++k) {
        const int foot = y + 12 * (h / 12);  // under the lowest log
        const float gx = x + 55 + k * (w - 110), gy = float(foot);
        for (int py = foot; py < foot + 48; ++py)
            for (int px = int(gx) - 56; px <= int(gx) + 56; ++px) {
                if (!c.in(px, py)) continue;
                const float dx = (px - gx) / 56.f, dy = (py - gy) / 44.f, d2 = dx * dx + dy * dy;
                if (d2 >= 1) continue;
                c.at(px, py) = Mix(c.at(px, py), pal::kGlow, 0.22f * (1 - d2) * (1 - d2));
            }
    }
}

// A roof of snow over the cabin.
void CabinRoof(Canvas& c, int x, int y, int w, int peakH) {
    Brush b{&c, 0, 0, c.w, false};
    b.Poly({float(x - 24), float(y), float(x + w / 2), float(y - peakH), float(x + w + 24), float(y), float(x + w + 24),
            float(y + 12), float(x - 24), float(y + 12)},
           {pal::kPlankHi, pal::kPlankLo, pal::kInk});
    // Thick snow blanket with icicles.
    for (int xx = x - 28; xx <= x + w + 28; ++xx) {
        float t = float(xx - (x - 28)) / float(w + 56);
        float ridge = y - peakH * (1 - std::fabs(t - 0.5f) * 2) - 8;
        float thick = 14 + 4 * std::sin(xx * 0.1f);
        for (int yy = int(ridge); yy < ridge + thick; ++yy) {
            RGB col = yy < ridge + 3 ? pal::kWhite : (t > 0.5f ? pal::kSnowLo : pal::kSnow);
            c.set(xx, yy, col);
        }
    }
    for (int xx = x - 22; xx < x + w + 22; xx += 9) {
        int len = 4 + (xx * 7 % 9);
        for (int k = 0; k < len; ++k) c.set(xx, y + 12 + k, k < len / 2 ? pal::kSnowLo : Mix(pal::kSnowLo, pal::kSkyHi, 0.4f));
    }
}

// The close button: a round red button with a white X, 42 by 35; lit, it glows in the ring
// the other controls glow in, its rim and red brighten and the X turns warm white.
void PaintClose(Canvas& c, int ox, int oy, bool lit) {
    Brush b{&c, ox, oy, 42, false};
    const float cx = 20.5f, cy = 17;
    if (lit)
        GlowRing(c, ox, oy, 42, 35, [&](int x, int y) { return std::hypot(x - cx, y - cy) <= 17.6f; },
                 [&](int x, int y) { return std::hypot(x - cx, y - cy) <= 15.6f; });
    const Mat red = lit ? Mat{{255, 140, 120}, {236, 72, 64}, {170, 30, 40}} : Mat{pal::kRedHi, pal::kRed, pal::kRedLo};
    b.Disk(cx, cy, 15.5f, lit ? Mat{pal::kWhite, pal::kGlowHi, pal::kGlow} : Mat{pal::kGoldHi, pal::kGold, pal::kGoldLo});
    b.Disk(cx, cy, 12.5f, red);
    const RGB xcol = lit ? pal::kGlowHi : pal::kSnow;
    for (float t = -6.5f; t <= 6.5f; t += 0.5f)
        for (int w = -1; w <= 1; ++w) {
            b.Dot(cx + t + w * 0.5f, cy + t, xcol);
            b.Dot(cx + t + w * 0.5f, cy - t, xcol);
        }
    if (!lit) OutlineCell(c, ox, oy, 42, 35, pal::kInk);
}

// A big pale moon over the left of the title.
void PaintMoon(Canvas& c) {
    Brush b{&c, 0, 0, 1024, false};
    const float mx = 80, my = 215;
    for (int y = 100; y < 340; ++y)
        for (int x = 0; x < 200; ++x) {
            float d = std::hypot(x - mx, y - my);
            if (d < 42) c.at(x, y) = Mix({250, 246, 226}, {214, 214, 200}, std::clamp((x - mx + 30 + y - my + 30) / 90.f, 0.f, 1.f));
            else if (d < 84) c.at(x, y) = Mix(c.at(x, y), {200, 210, 240}, 0.14f * (1 - (d - 42) / 42) * (1 - (d - 42) / 42));
        }
    b.Disk(mx - 14, my - 8, 7, {{226, 222, 204}, {214, 210, 192}, {200, 196, 180}});
    b.Disk(mx + 14, my + 14, 5, {{226, 222, 204}, {214, 210, 192}, {200, 196, 180}});
    b.Disk(mx + 6, my - 20, 3, {{226, 222, 204}, {214, 210, 192}, {200, 196, 180}});
}

// Shoulders behind the roof ridge, one hand gripping the snow, the other holding up a
// stolen present; the face picture goes on top.  The tunic rises to the chin (which ends at
// row 402), so the head sits on the body.
void PaintHeroBehindRoof(Canvas& c) {
    Brush b{&c, 0, 0, 1024, false};
    const Mat tunic{pal::kTunicHi, pal::kTunic, pal::kTunicLo};
    const Mat olive{pal::kOliveHi, pal::kOlive, pal::kOliveLo};
    const Mat gold{pal::kGoldHi, pal::kGold, pal::kGoldLo};
    // Hunched shoulders under a sack-cloth tunic rising to the chin, with a ragged neckline.
    b.Ellipse(220, 432, 46, 33, tunic, true);
    for (int k = -4; k <= 4; ++k) b.Dot(221 + k * 3, 405 + std::abs(k) / 2, pal::kTunicLo);
    for (int k = 0; k < 6; ++k) b.Dot(196 + k * 9, 426 + (k % 2) * 3, pal::kTunicLo);  // stitches
    // Left arm down to the ridge.
    b.Capsule(184, 428, 160, 446, 8, tunic, true);
    b.Ellipse(152, 448, 11, 8, olive, true);
    for (int k = 0; k < 3; ++k) b.Line(145 + k * 6, 446, 145 + k * 6, 453, pal::kOliveLo);
    // Right arm raised with the present.
    b.Capsule(258, 428, 286, 404, 8, tunic, true);
    b.Capsule(286, 404, 300, 380, 6, olive, true);
    b.Box(284, 332, 44, 38, {pal::kRedHi, pal::kRed, pal::kRedLo});
    b.Box(302, 332, 8, 38, gold);
    b.Box(282, 328, 48, 8, {pal::kRedHi, pal::kRed, pal::kRedLo});
    b.Box(302, 328, 8, 8, gold);
    b.Ellipse(296, 322, 9, 6, gold, true);
    b.Ellipse(316, 322, 9, 6, gold, true);
    b.Disk(306, 324, 4, gold, true);
    b.Ellipse(300, 374, 10, 8, olive, true);
}

// The branch from the top-left corner holding the lamp's rope.  Snow lies along the top of
// the bough and of the twig rising from it, following each one's upper edge: the twig is
// painted over the bough's snow and carries its own, and the snow thins out towards the tips.
void PaintLampBranch(Canvas& c) {
    const Mat bark{{110, 74, 50}, {80, 52, 36}, {50, 32, 24}};
    // Each limb is painted once on a blank sheet, to learn its shape, then onto the picture.
    auto limb = [&](float x0, float y0, float r0, float x1, float y1, float r1, uint32_t seed) {
        Canvas shape(c.w, 64);
        Brush{&shape, 0, 0, c.w, false}.Cone(x0, y0, r0, x1, y1, r1, bark, true);
        Brush{&c, 0, 0, c.w, false}.Cone(x0, y0, r0, x1, y1, r1, bark, true);
        const int tip = int(x1 + r1);
        for (int x = 0; x < c.w && x <= tip; ++x) {
            int top = -1;
            for (int y = 0; y < shape.h && top < 0; ++y)
                if (shape.at(x, y) != pal::kBlack) top = y;
            if (top < 0) continue;
            // Two to four rows deep, one at the tip, settling a row into the bark.
            const float along = std::clamp((tip - x) / 40.f, 0.f, 1.f);
            const int depth = std::max(1, int(std::lround((2.f + 2.f * Noise(seed, x / 9.f)) * along + 0.4f)));
            for (int k = 0; k <= depth; ++k) {
                const int y = top - depth + k;
                const RGB col = k == 0 ? pal::kWhite : (k == depth ? pal::kSnowLo : pal::kSnow);
                c.set(x, y, col);
            }
        }
    };
    limb(-10, 30, 14, 260, 18, 4, 71);
    limb(120, 26, 5, 200, 0, 2, 72);
    Brush b{&c, 0, 0, 1024, false};
    b.Line(168, 28, 168, 74, {170, 134, 80});
    b.Line(169, 28, 169, 74, {112, 84, 48});
}

// A moonlit drift along the bottom, under the credit line: a wavy white ridge, then calm
// snow that brightens towards the front, so the line reads clearly without a patch of its
// own.  It runs on under the button panel.
void PaintMoonlitDrift(Canvas& c) {
    for (int x = 0; x < 620; ++x) {
        const int ridge = int(706 + 7 * std::sin(x * 0.011f + 0.5f) + 3 * std::sin(x * 0.043f));
        for (int y = ridge; y < 768; ++y) {
            const int d = y - ridge;
            RGB col = Mix(pal::kSnow, pal::kWhite, std::min(1.f, d / 120.f));
            if (d < 2) col = pal::kWhite;
            else if (d < 5) col = Mix(pal::kSnow, pal::kSnowLo, 0.35f);  // the ridge's shadow
            c.at(x, y) = col;
        }
    }
}

// The title lettering, with tinsel twinkles around it.
void PaintTitleLettering(Canvas& c) {
    TextStyle st;
    st.font = "DejaVuSerif-BoldItalic.ttf";
    st.size = 118;
    st.top = {255, 110, 100};
    st.bottom = {170, 16, 36};
    st.outline = {255, 220, 110};
    st.outlineWidth = 4.0f;
    st.shadow = {12, 10, 24};
    st.shadowDx = 6;
    st.shadowDy = 6;
    st.shadowAlpha = 0.8f;
    st.snowCap = true;
    DrawTextCentred(c, 640, 120, "Quillfen:", st);
    TextStyle s2 = st;
    s2.size = 84;
    s2.top = {120, 220, 130};
    s2.bottom = {20, 110, 60};
    DrawTextCentred(c, 660, 250, "The Tinselgrab", s2);
    // Tinsel twinkles around the lettering.
    const int sparks[][3] = {{352, 66, 7}, {938, 92, 9}, {420, 188, 5}, {1000, 198, 6}, {596, 40, 5},
                             {300, 236, 6}, {872, 300, 5}, {720, 176, 4}, {470, 300, 4}};
    for (const auto& sp : sparks) {
        int x = sp[0], y = sp[1], r = sp[2];
        for (int k = -r; k <= r; ++k) {
            RGB col = Mix(pal::kWhite, pal::kGoldHi, std::abs(k) / float(r));
            c.set(x + k, y, col);
            c.set(x, y + k, col);
            if (std::abs(k) <= r / 3) { c.set(x + k, y + k, col); c.set(x + k, y - k, col); }
        }
    }
}

// The button panel: wood with a snow cap, dim buttons where the highlights go.  Its lower
// left side sweeps in, in one smooth curve under the OPTIONS button, leaving the credit line
// room beside it; the recess that holds the buttons follows the same curve.
struct PanelShape {
    int x0, y0, x1, y1, r;  // the bounding rounded rectangle (half-open)
    int stepIn;             // how far the left side has swept in at the foot
    int curveFrom, curveTo; // rows over which it sweeps in
    float Left(float py) const {
        float t = std::clamp((py - curveFrom) / float(curveTo - curveFrom), 0.f, 1.f);
        return x0 + stepIn * t * t * (3 - 2 * t);
    }
    // Inside the shape shrunk by d: the rounded rectangle, right of the curve, whose slope
    // widens the inset so every ring is d pixels thick across it.
    bool In(int px, int py, int d) const {
        if (!InRound(px, py, x0 + d, y0 + d, x1 - x0 - 2 * d, y1 - y0 - 2 * d, std::max(0, r - d))) return false;
        const float slope = (Left(py + 0.5f + 1) - Left(py + 0.5f - 1)) / 2;
        if (px + 0.5f < Left(py + 0.5f) + d * std::sqrt(1 + slope * slope)) return false;
        // The rounded corner at the foot of the curve.
        const int fx = x0 + stepIn, fy = y1 - r;
        if (py >= fy && px < fx + r) {
            const float dx = fx + r - (px + 0.5f), dy = (py + 0.5f) - fy;
            if (dx > 0 && dx * dx + dy * dy > float((r - d) * (r - d))) return false;
        }
        return true;
    }
};

void PaintButtonPanel(Canvas& c) {
    const PanelShape shape{kPanelX - 8, kPanelY - 6, kPanelX + kPanelW + 8, kPanelY + kPanelH + 6, 18,
                           kPanelStepX - (kPanelX - 8), kPanelStepY - 34, kPanelStepY + 6};
    Canvas wood = c;
    WoodPanel(wood, shape.x0, shape.y0, shape.x1 - shape.x0, shape.y1 - shape.y0, 18, 55, 0.72f);
    // The panel's foot reaches past the picture's bottom edge: only its rows on the canvas are
    // painted (and read from the wood).
    for (int py = std::max(shape.y0, 0); py < std::min(shape.y1, c.h); ++py)
        for (int px = std::max(shape.x0, 0); px < std::min(shape.x1, c.w); ++px) {
            if (!shape.In(px, py, 0)) continue;
            RGB col = wood.at(px, py);
            if (!shape.In(px, py, 1)) col = pal::kInk;
            else if (!shape.In(px, py, 2)) {
                const bool lit = !shape.In(px - 2, py - 2, 1);
                col = lit ? Mix(Darker(pal::kPlankHi, 0.72f), pal::kGlow, 0.25f) : Darker(pal::kPlankLo, 0.7f);
            }
            c.set(px, py, col);
        }
    SnowCap(c, shape.x0, shape.y0, shape.x1 - shape.x0, 18, 56);
    // A darker recess holding the buttons, sweeping in with the panel.
    const PanelShape recess{kPanelX + 4, kPanelY + 40, kPanelX + kPanelW - 4, kPanelY + kPanelH - 2, 12,
                            kPanelStepX + 8 - (kPanelX + 4), kPanelStepY - 30, kPanelStepY + 4};
    for (int y = recess.y0; y < recess.y1; ++y)
        for (int x = recess.x0; x < recess.x1; ++x)
            if (recess.In(x, y, 0)) c.at(x, y) = Mix(c.at(x, y), {24, 16, 14}, 0.55f);
    TextStyle st = OnlineText(false);
    st.size = 20;
    DrawTextCentred(c, kPanelX + 170, kPanelY + 22, "~ MAIN MENU ~", st);
}

// The pieces the menu draws over the picture, at rest where it draws them: the dim buttons,
// ONLINE SCORES, the close button and the face with its eyes open.
void PaintRestingPieces(Canvas& c) {
    for (int i = 0; i < 4; ++i) PaintButton(c, kButtonAt[i].x, kButtonAt[i].y, kButtonWords[i], false, 70 + i);
    {
        int w, h;
        TextStyle st = OnlineText(false);
        MeasureText("ONLINE SCORES", st, w, h);
        DrawText(c, kOnlineAt.x + (351 - w) / 2, kOnlineAt.y + (42 - h) / 2, "ONLINE SCORES", st);
    }
    PaintClose(c, kCloseAt.x, kCloseAt.y, false);
    // The hero's face (eyes open) where the face animation is drawn.
    Blit(c, PaintMenuFace(false), kFaceAt.x, kFaceAt.y);
}

// The title picture without the lamp (the lamp's frames carry their own background).
const Canvas& TitleBase() {
    static Canvas base;
    if (base.w) return base;
    Canvas c(1024, 768);
    NightSky(c, 2012, 1.0f);
    PaintedMountains(c, 2013, 1.0f);
    PaintMoon(c);
    SnowGround(c, 560, 7);
    // Trees.
    PineTree(c, 400, 600, 190);
    PineTree(c, 470, 585, 140);
    {
        // The right-hand tree stands on the snow line, a little drift banked round its foot.
        const int foot = int(SnowTop(990, 560)) + 4;
        PineTree(c, 990, foot, 150);
        Brush{&c, 0, 0, c.w, false}.Ellipse(990, float(foot) - 1.5f, 13, 3.5f, {pal::kWhite, pal::kSnow, pal::kSnowLo});
    }
    PineTree(c, 40, 620, 120);
    // The workshop and the hero peeking over its roof.
    Cabin(c, 40, 470, 300, 130);
    PaintHeroBehindRoof(c);
    CabinRoof(c, 40, 470, 300, 36);
    PaintLampBranch(c);
    FallingSnow(c, 99, 900, 0, 0, 1023, 767);
    PaintMoonlitDrift(c);
    PaintTitleLettering(c);
    PaintButtonPanel(c);
    PaintRestingPieces(c);
    for (auto& p : c.px)
        if (p == pal::kBlack) p = pal::kDarkest;
    base = c;
    return base;
}

// Lamp stage s over the given background (55 by 55).
void PaintMenuLamp(Canvas& c, int ox, int oy, int s) {
    const float glow[4] = {1.0f, 0.75f, 0.9f, 0.6f};
    float g = glow[s];
    for (int y = 0; y < 55; ++y)
        for (int x = 0; x < 55; ++x) {
            float d = std::hypot(x - 27.f, y - 31.f);
            if (d < 27) c.at(ox + x, oy + y) = Mix(c.at(ox + x, oy + y), pal::kGlow, g * g * 0.85f * (1 - d / 27) * (1 - d / 27));
        }
    Brush b{&c, ox, oy, 55, false};
    const Mat iron{pal::kIronHi, pal::kIron, pal::kIronLo};
    b.Capsule(27, 0, 27, 8, 1.2f, {{170, 134, 80}, {140, 104, 60}, {112, 84, 48}});
    b.Disk(27, 9, 2.5f, iron, true);
    b.Poly({17, 18, 37, 18, 32, 11, 22, 11}, iron);
    RGB flameHi = Mix(pal::kGlowLo, pal::kGlowHi, g);
    b.Box(18, 18, 18, 22, {Mix(flameHi, pal::kWhite, 0.3f), Mix(pal::kGlowLo, pal::kGlow, g), pal::kGlowLo});
    b.Line(18, 18, 18, 39, pal::kIronLo);
    b.Line(35, 18, 35, 39, pal::kIronLo);
    b.Line(27, 18, 27, 21, pal::kIronLo);
    b.Cone(27, 35, 3.5f, 27 + (s % 2 ? 1 : -1), 35 - 6 - 4 * g, 0.6f, {pal::kWhite, pal::kGlowHi, pal::kGlow});
    b.Box(15, 40, 24, 4, iron);
    b.Poly({20, 44, 34, 44, 30, 48, 24, 48}, iron);
    // Snow on the cap.
    for (int x = 21; x <= 33; ++x) c.set(ox + x, oy + 10, pal::kSnow);
    OutlineCell(c, ox + 10, oy + 0, 35, 50, pal::kInk);
}

}  // namespace

// ---------------------------------------------------------------- the face close-up
Canvas PaintMenuFace(bool eyesShut) {
    Canvas c(90, 96);
    Brush b{&c, 0, 0, 90, false};
    const Mat olive{pal::kOliveHi, pal::kOlive, pal::kOliveLo};
    const Mat cap{pal::kCapHi, pal::kCap, pal::kCapLo};
    const Mat gold{pal::kGoldHi, pal::kGold, pal::kGoldLo};
    // Ears sticking out wide.
    b.Cone(22, 60, 9, 2, 40, 2, olive, true);
    b.Cone(68, 60, 9, 88, 40, 2, olive, true);
    b.Cone(20, 58, 4, 8, 46, 1, {{120, 96, 60}, {100, 80, 50}, {80, 62, 40}});
    b.Cone(70, 58, 4, 82, 46, 1, {{120, 96, 60}, {100, 80, 50}, {80, 62, 40}});
    // Head.
    b.Ellipse(45, 62, 27, 26, olive, true);
    // Cap with a droopy tail and bell.
    b.Ellipse(45, 38, 28, 12, cap, true);
    b.Cone(56, 30, 12, 78, 12, 5, cap, true);
    b.Cone(78, 12, 5, 84, 24, 3, cap, true);
    b.Disk(84, 28, 4.5f, gold, true);
    for (int x = 18; x <= 72; ++x) {
        c.set(x, 48, pal::kCapLo);
        c.set(x, 49, Mix(pal::kCapLo, pal::kInk, 0.4f));
    }
    // Brows.
    b.Capsule(27, 52, 38, 55, 1.6f, {pal::kOliveLo, pal::kOliveLo, Darker(pal::kOliveLo, 0.7f)});
    b.Capsule(52, 55, 63, 51, 1.6f, {pal::kOliveLo, pal::kOliveLo, Darker(pal::kOliveLo, 0.7f)});
    // Eyes.
    const RGB white{244, 240, 226}, pupil{24, 18, 20};
    if (!eyesShut) {
        b.Ellipse(33, 61, 6, 5, {white, white, {210, 206, 190}});
        b.Ellipse(57, 61, 6, 5, {white, white, {210, 206, 190}});
        b.Disk(36, 62, 2.6f, {pupil, pupil, pupil});
        b.Disk(60, 62, 2.6f, {pupil, pupil, pupil});
        b.Dot(35, 61, pal::kWhite);
        b.Dot(59, 61, pal::kWhite);
    } else {
        for (int x = -5; x <= 5; ++x) {
            float y = 62 - (25 - x * x) * 0.09f;
            b.Dot(33 + x, y, pupil);
            b.Dot(57 + x, y, pupil);
        }
    }
    // Big nose.
    b.Ellipse(46, 70, 7, 6, {pal::kOliveHi, {118, 142, 70}, pal::kOliveLo}, true);
    // Grin with two teeth.
    for (int x = -13; x <= 13; ++x) {
        float y = 76 + (169 - x * x) * 0.02f;
        b.Dot(45 + x, y, {70, 30, 30});
        b.Dot(45 + x, y + 1, {70, 30, 30});
        if (std::abs(x) < 10) b.Dot(45 + x, y + 2, {110, 44, 40});
    }
    b.Box(39, 80, 4, 4, {white, white, {210, 206, 190}});
    b.Box(48, 80, 4, 3, {white, white, {210, 206, 190}});
    // Cheeks.
    b.Dot(26, 73, pal::kOliveHi); b.Dot(64, 73, pal::kOliveHi);
    OutlineCell(c, 0, 0, 90, 96, pal::kInk);
    return c;
}

Canvas PaintMenuFaceAnim() {
    Canvas c(90, 192);
    const Canvas& title = TitleBase();
    Canvas open = Crop(title, kFaceAt.x, kFaceAt.y, 90, 96);
    Canvas shut = open;
    Canvas shutFace = PaintMenuFace(true);
    Blit(shut, shutFace, 0, 0);
    Blit(c, open, 0, 0, false);
    Blit(c, shut, 0, 96, false);
    return c;
}

Canvas PaintMenuLamps() {
    Canvas c(220, 55);
    const Canvas& title = TitleBase();
    for (int s = 0; s < 4; ++s) {
        Canvas bg = Crop(title, kLampAt.x, kLampAt.y, 55, 55);
        PaintMenuLamp(bg, 0, 0, s);
        Blit(c, bg, s * 55, 0, false);
    }
    return c;
}

Canvas PaintMainMenu() {
    Canvas c = TitleBase();
    Canvas lamp = Crop(c, kLampAt.x, kLampAt.y, 55, 55);
    PaintMenuLamp(lamp, 0, 0, 0);
    Blit(c, lamp, kLampAt.x, kLampAt.y, false);
    return c;
}

Canvas PaintMenuButtons() {
    Canvas c(182, 402);
    for (int i = 0; i < 6; ++i) PaintButton(c, 0, i * 67, kButtonWords[i], i != 4, 70 + (i < 4 ? i : 9));
    return c;
}

Canvas PaintOnlineButton(bool lit) {
    Canvas c(351, 42);
    int w, h;
    TextStyle st = OnlineText(lit);
    MeasureText("ONLINE SCORES", st, w, h);
    if (lit)
        GlowRing(c, 0, 0, 351, 42, [](int x, int y) { return InRound(x, y, 0, 0, 351, 42, 14); },
                 [](int x, int y) { return InRound(x, y, 3, 3, 345, 36, 11); });
    DrawText(c, (351 - w) / 2, (42 - h) / 2, "ONLINE SCORES", st);
    return c;
}

Canvas PaintMenuCloseButton(bool lit) {
    Canvas c(42, 35);
    PaintClose(c, 0, 0, lit);
    return c;
}

Canvas PaintMenuHeaders() {
    Canvas c(390, 364);
    const char* words[4] = {"INFO", "OPTIONS", "CREDITS", "REDEFINE KEYS"};
    // The REDEFINE KEYS heading also lights the options row, so it is the lit one.
    for (int i = 0; i < 4; ++i) PaintHeader(c, 0, i * 91, words[i], i == 3, i == 3 ? kRedefineCy : 46);
    return c;
}

// The selected option row lights in the ring every other control of the menu glows in.
Canvas PaintMenuOptionsFrame() {
    Canvas c(415, 71);
    GlowRing(c, 0, 0, 415, 71, [](int x, int y) { return InRound(x, y, 0, 0, 415, 71, 16); },
             [](int x, int y) { return InRound(x, y, 3, 3, 409, 65, 13); });
    return c;
}

Canvas PaintMenuOptionButtons() {
    Canvas c(68, 112);
    for (int i = 0; i < 2; ++i) {
        int oy = i * 56;
        RoundPanel(c, 4, oy + 3, 60, 50, 10, {232, 238, 248}, {186, 200, 224}, {60, 44, 34}, {150, 110, 70}, 3);
        Brush b{&c, 0, oy, 68, false};
        if (i == 0) {
            const Mat g{pal::kGreenHi, pal::kGreen, pal::kGreenLo};
            b.Capsule(20, 28, 30, 39, 4.0f, g, true);
            b.Capsule(30, 39, 49, 15, 4.0f, g, true);
        } else {
            const Mat r{pal::kRedHi, pal::kRed, pal::kRedLo};
            b.Capsule(21, 15, 47, 41, 4.0f, r, true);
            b.Capsule(47, 15, 21, 41, 4.0f, r, true);
        }
        OutlineCell(c, 0, oy, 68, 56, pal::kInk);
    }
    return c;
}

Canvas PaintMenuOptions() {
    Canvas c(512, 364);
    RoundPanel(c, 0, 0, 512, 364, 22, {40, 52, 98}, {26, 34, 70}, {64, 40, 26}, {150, 104, 62}, 6);
    // Faint frost stars on the panel.
    Rng rng(364);
    for (int i = 0; i < 60; ++i) {
        int x = rng.Int(20, 490), y = rng.Int(20, 340);
        c.at(x, y) = Mix(c.at(x, y), pal::kSnow, 0.35f);
    }
    SnowCap(c, 0, 0, 512, 22, 21);
    // Rows: label and an empty tick box (the tick tiles go over the boxes).
    const char* labels[4] = {"FULLSCREEN", "WINDOW", "SOUND", "MUSIC"};
    const int frameY[5] = {162, 231, 296, 361, 439};
    const int tickY[4] = {168, 236, 302, 367};
    for (int i = 0; i < 4; ++i) {
        int rowTop = frameY[i] - kOptPanelY;
        DrawText(c, 40, rowTop + 16, labels[i], LabelText());
        int bx = 746 - kOptPanelX, by = tickY[i] - kOptPanelY;
        RoundPanel(c, bx + 4, by + 3, 60, 50, 10, {200, 210, 230}, {150, 164, 196}, {60, 44, 34}, {150, 110, 70}, 3);
    }
    // The REDEFINE KEYS row shows the heading's lettering in a quieter colour at the place where
    // the lit heading is drawn over it.
    PaintHeader(c, 427 - kOptPanelX, 452 - kOptPanelY, "REDEFINE KEYS", false, kRedefineCy);
    return c;
}

namespace {


// The background of the menu pages is the night scene seen through a white-painted window:
// an upper pane frozen all over, a glazing bar under it, and a lower pane whose glass has
// frozen from every edge of its frame, thickest on the right.  The frost is the pale ground
// that the pages of text (instructions, credits, story, name entry, key bindings) are written
// on, and the clear glass left in the lower pane's lower left shows the mountains and the
// snowy hill with its trees.  On the right the frost is solid from column FrostEdge(y) on;
// along the bar, the left frame and the sill it is a thinner rim; everywhere, feathers of frost
// reach out from it over the clear glass.  The right edge keeps the story (written from column
// 448, its longest rows 32 pixels short of the right edge) as far from the clear glass as
// from the right edge, and bulges out around rows 250 to 360, where the name entry's help rows
// start at column 384.
constexpr int kFrostTopSolid = 134;  // the upper pane, frozen all over, ends here
constexpr int kBarBottom = 150;      // the glazing bar fills rows kFrostTopSolid to kBarBottom - 1
constexpr int kFrameLeft = 14, kFrameRight = 1010, kFrameTop = 8, kSill = 754;  // the frame's inner edges
constexpr int kFrosty = 3 * 190;     // a pixel brighter than this (sum of channels) is frost

int FrostEdge(int y) {
    const float n = Noise(41, y / 38.f);
    float e = 416.f - 34.f * n * n;
    // The name entry's help rows start at column 384 on rows 270 to 335: the edge draws back
    // to about column 355 there in a smooth swell, short above (the story's first rows keep
    // their margin) and long and shallow below, with no corner where it leaves the edge, so
    // the clear glass is never bitten into.
    const float d = (y - 305) / (y < 305 ? 70.f : 150.f);
    e -= (e - 352.f) * std::exp(-d * d);
    return int(e);
}

// A smooth minimum: where two rims of frost meet, the clear glass has a rounded corner.
float SoftMin(float a, float b, float k) {
    const float h = std::clamp(0.5f + 0.5f * (b - a) / k, 0.f, 1.f);
    return b + (a - b) * h - k * h * (1 - h);
}

// How far a pixel of the lower pane lies out on the clear glass from the frost: 0 or less is
// frost; the rims along the bar, the left frame and the sill vary in width like the feathers.
float ClearDepth(int x, int y) {
    const float right = float(FrostEdge(y) - x);
    const float nt = Noise(51, x / 41.f), nl = Noise(52, y / 37.f), nb = Noise(53, x / 45.f);
    const float top = float(y - kBarBottom) - (8.f + 30.f * nt * nt + 5.f * Noise(54, x / 9.f));
    const float left = float(x - kFrameLeft) - (6.f + 26.f * nl * nl + 5.f * Noise(55, y / 8.f));
    const float bottom = float(kSill - y) - (10.f + 34.f * nb * nb + 5.f * Noise(56, x / 10.f));
    return SoftMin(SoftMin(right, top, 18.f), SoftMin(left, bottom, 18.f), 18.f);
}

void FrostedPane(Canvas& c) {
    constexpr RGB kFrostHi{244, 248, 253}, kFrostLo{216, 227, 244}, kFeather{226, 234, 248};
    const int w = c.w, h = c.h;
    std::vector<float> depth(size_t(w) * h, 1e9f);
    for (int y = kBarBottom; y < kSill; ++y)
        for (int x = kFrameLeft; x < kFrameRight; ++x) depth[size_t(y) * w + x] = ClearDepth(x, y);
    auto D = [&](int x, int y) { return (x < 0 || y < 0 || x >= w || y >= h) ? 1e9f : depth[size_t(y) * w + x]; };
    for (int y = kBarBottom; y < kSill; ++y) {
        // Feathers: how far the thin frost reaches out over the glass on this row (the rims
        // along the bar and the sill reach by columns).
        const float reachRow = 10.f + 34.f * Noise(43, y / 7.f) * Noise(44, y / 23.f);
        for (int x = kFrameLeft; x < kFrameRight; ++x) {
            const float d = D(x, y);
            const float reachCol = 10.f + 30.f * Noise(57, x / 7.f) * Noise(58, x / 23.f);
            const float reach = std::max(reachRow, reachCol) * 0.8f + 4.f;
            if (d > reach) continue;
            RGB col;
            if (d <= 0) {
                // Thickest towards the right edge and the top, in soft clouds.
                const float clouds = 0.6f * Noise(45, x / 52.f, y / 40.f) + 0.4f * Noise(46, x / 15.f, y / 12.f);
                const float k = std::clamp(0.35f + 0.35f * std::min(1.f, -d / 300.f) + 0.25f * (1.f - y / 768.f) +
                                               0.5f * (clouds - 0.5f),
                                           0.f, 1.f);
                col = Mix(kFrostLo, kFrostHi, k);
                if (d > -2) col = Mix(col, kFeather, 0.5f);  // the sheet's rim, a touch greyer
            } else {
                const float t = 1.f - d / reach;  // 1 at the sheet, 0 at the tip
                col = Mix(c.at(x, y), kFeather, 0.45f * t * t);
            }
            c.at(x, y) = col;
        }
    }
    // Fern crystals: bright fronds along every rim growing out over the glass, and faint ones
    // over the frost, where the pages are written.  A frond starts on a rim and grows up the
    // slope of the clear depth, away from the frost.
    Rng rng(47);
    auto brighten = [&](float fx, float fy, float amount) {
        const int x = int(fx), y = int(fy);
        if (x < kFrameLeft || x >= kFrameRight || y < kBarBottom || y >= kSill) return;
        const bool onSheet = D(x, y) <= -6;
        c.at(x, y) = Mix(c.at(x, y), kFrostHi, onSheet ? amount * 0.45f : amount);
    };
    auto frond = [&](float x, float y, float angle, int len) {
        const float bend = (rng.F() - 0.5f) * 0.1f;
        for (int k = 0; k < len; ++k) {
            brighten(x, y, 0.75f);
            if (k % 3 == 2 && k + 2 < len) {
                const int shoot = std::max(2, (len - k) / 4);
                for (int side = -1; side <= 1; side += 2) {
                    const float a = angle + side * 1.05f;
                    for (int t = 1; t <= shoot; ++t) brighten(x + t * std::cos(a), y + t * std::sin(a), 0.55f);
                }
            }
            x += std::cos(angle);
            y += std::sin(angle);
            angle += bend;
        }
    };
    int atRim = 0;
    for (int tries = 0; atRim < 320 && tries < 400000; ++tries) {
        const int x = rng.Int(kFrameLeft + 2, kFrameRight - 3), y = rng.Int(kBarBottom + 2, kSill - 3);
        const float d = D(x, y);
        if (d < -4 || d > 6) continue;
        const float gx = D(x + 2, y) - D(x - 2, y), gy = D(x, y + 2) - D(x, y - 2);
        if (gx * gx + gy * gy < 1e-3f) continue;
        const float angle = std::atan2(gy, gx) + (rng.F() - 0.5f) * 1.4f;
        frond(float(x), float(y), angle, rng.Int(12, 32));
        ++atRim;
    }
    for (int i = 0; i < 360; ++i) {
        const int y = rng.Int(kBarBottom + 4, kSill - 4);
        const int x = rng.Int(std::min(FrostEdge(y) + 8, kFrameRight - 2), kFrameRight - 1);
        frond(float(x), float(y), rng.F() * 6.2832f, rng.Int(8, 20));
    }
}

// The window's white-painted frame and the glazing bar under the upper pane.  Where it borders
// the clear glass it throws a thin shadow on the glass; where it borders frost, the frost creeps
// over its edge, so the pale ground under the pages stays unbroken.
bool WindowFrameAt(int x, int y) {
    return x < kFrameLeft || x >= kFrameRight || y < kFrameTop || y >= kSill ||
           (y >= kFrostTopSolid && y < kBarBottom);
}

void WindowFrame(Canvas& c) {
    constexpr RGB kPaint{240, 237, 230}, kPaintHi{251, 249, 245}, kPaintLo{229, 225, 218};
    const Canvas glass = c;
    auto frosty = [&](int x, int y) {
        const RGB g = glass.at(x, y);
        return g.r + g.g + g.b > kFrosty;
    };
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            if (!WindowFrameAt(x, y)) {
                // The shadow the frame and the bar cast on clear glass, down and to the right.
                if (frosty(x, y)) continue;
                int near = 0;
                for (int k = 1; k <= 3 && !near; ++k)
                    if (WindowFrameAt(x - k, y) || WindowFrameAt(x, y - k)) near = k;
                if (near) c.at(x, y) = Mix(glass.at(x, y), pal::kDarkest, 0.45f / float(near));
                continue;
            }
            // Bevels lit from the upper left: a member's lower and right edges face the light
            // that comes through the glass, its upper and left edges lie in shade.
            RGB col = kPaint;
            const bool inside = x + 1 < c.w && y + 1 < c.h && x > 0 && y > 0;
            if (inside && (!WindowFrameAt(x, y + 1) || !WindowFrameAt(x + 1, y))) col = kPaintHi;
            else if (inside && (!WindowFrameAt(x, y - 1) || !WindowFrameAt(x - 1, y))) col = kPaintLo;
            // A faint grain along each member.
            const bool upright = x < kFrameLeft || x >= kFrameRight;
            const float grain = Noise(61, upright ? x / 1.5f : x / 40.f, upright ? y / 40.f : y / 1.5f);
            col = Mix(col, kPaintLo, 0.35f * grain);
            // Frost creeping over the edge from frozen glass beside it.
            for (int d = 1; d <= 2; ++d) {
                bool hit = false;
                for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int nx = x + d * dx, ny = y + d * dy;
                    if (nx < 0 || ny < 0 || nx >= c.w || ny >= c.h || WindowFrameAt(nx, ny) || !frosty(nx, ny)) continue;
                    col = Mix(col, glass.at(nx, ny), d == 1 ? 0.6f : 0.3f);
                    hit = true;
                    break;
                }
                if (hit) break;
            }
            c.at(x, y) = col;
        }
}

}  // namespace

Canvas PaintMenuGeneric() {
    Canvas c(1024, 768);
    NightSky(c, 77, 0.8f);
    PaintedMountains(c, 78, 0.8f);
    SnowGround(c, 680, 8);
    PineTree(c, 70, 720, 220);
    PineTree(c, 190, 700, 150);
    PineTree(c, 300, 730, 110);
    FallingSnow(c, 31, 700, 0, 0, 1023, 767);
    // The name editor's warning rows (40 to 99) and the headings (down to row 123) sit on the
    // upper pane's frost; the pages below on the frost that covers the right of the lower pane.
    FrostTop(c, kFrostTopSolid, 12);
    FrostedPane(c);
    WindowFrame(c);
    for (auto& p : c.px)
        if (p == pal::kBlack) p = pal::kDarkest;
    return c;
}

// The game writes its messages over these boxes in the brown bitmap font, tinted by
// multiplying, so every message colour comes out darker than the glyphs' own brown: a dark
// panel would swallow the cyan and red lines, hence a pale frosty pane in a wooden rim.  The
// notices with drawn-in text share the look so all the boxes read as one family, and their
// drawn-in lettering is set like the bitmap font: its brown face, its dark blue-green edge and
// its weight, crisp and unshaded, so a notice reads as one piece of type with the game's rows.
//
// The rim is thinner at the top and the sides than at the bottom: the game's rows (drawn at
// fixed places, the first from 16 pixels and the last down to 176 pixels into the box, the
// widest from 18 to 438 pixels across) then keep about 14 pixels of pale pane on every side.
constexpr int kRimTop = 5, kRimSide = 4, kRimBottom = 11;

void DialogRim(Canvas& c, uint32_t seed) {
    constexpr int kW = 456, kH = 200, kR = 24;
    constexpr RGB kFillTop{232, 238, 250}, kFillBottom{208, 220, 240}, kWood{64, 40, 26}, kWoodHi{150, 104, 62};
    constexpr RGB kBevel{128, 102, 78}, kBevelHi{156, 128, 98};
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            if (!InRound(x, y, 0, 0, kW, kH, kR)) continue;
            const bool pane = InRound(x, y, kRimSide, kRimTop, kW - 2 * kRimSide, kH - kRimTop - kRimBottom, kR - kRimSide);
            RGB col;
            if (pane) {
                col = Mix(kFillTop, kFillBottom, float(y) / float(kH - 1));
            } else {
                // Light on the upper-left part of the rim, and a bevel along its inner edge.
                const float t = float(x + y) / float(kW + kH);
                col = Mix(kWoodHi, kWood, std::clamp(t * 2.2f, 0.f, 1.f));
                // The wide lower rim is bevelled: its upper rows, facing the light, are planed
                // bare, pale grey-brown, the rest the dark wood of the other sides.
                if (y >= kH - kRimBottom && y < kH - 7 && x >= kRimSide && x < kW - kRimSide)
                    col = Mix(kBevel, kBevelHi, float(kH - 7 - y) / 4.f);
            }
            c.set(x, y, col);
        }
    // Snow along the top of the rim, two or three pixels deep, leaving the rim's lower rows.
    Rng rng(seed);
    int depth = 2;
    for (int x = 1; x < kW - 1; ++x) {
        if (x % 3 == 0) depth = std::clamp(depth + rng.Int(-1, 1), 2, 3);
        int top = 0;
        while (top < kH / 2 && !InRound(x, top, 0, 0, kW, kH, kR)) ++top;
        for (int k = 0; k < depth && top + k < kRimTop - 2 + (top > 0 ? top : 0); ++k)
            if (!InRound(x, top + k, kRimSide, kRimTop, kW - 2 * kRimSide, kH - kRimTop - kRimBottom, kR - kRimSide))
                c.set(x, top + k, k == 0 ? pal::kWhite : pal::kSnow);
    }
}

namespace {

// The box with the holly in its lower corners, before any lettering.
Canvas DialogWithHolly(uint32_t seed) {
    Canvas c(456, 200);
    DialogRim(c, seed);
    // Holly sprigs tucked into the two lower corners, lying on the rim: the game's rows end 176
    // pixels down the box and reach out to its sides, so the berries stay ten rows below that
    // (their rims from row 186) and the leaves rest on the wood.
    Brush b{&c, 0, 0, 456, false};
    const Mat leaf{pal::kGreenHi, pal::kGreen, pal::kGreenLo};
    for (int k = 0; k < 2; ++k) {
        float cx = k == 0 ? 24.f : 432.f, cy = 193;
        b.Ellipse(cx - 8, cy, 8, 4, leaf, true);
        b.Ellipse(cx + 8, cy, 8, 4, leaf, true);
        b.Disk(cx - 2, cy - 3, 3, {pal::kRedHi, pal::kRed, pal::kRedLo}, true);
        b.Disk(cx + 3, cy - 2, 3, {pal::kRedHi, pal::kRed, pal::kRedLo}, true);
    }
    return c;
}

}  // namespace

Canvas PaintDialog(const std::vector<std::pair<int, std::string>>& lines, uint32_t seed) {
    Canvas c = DialogWithHolly(seed);
    TextStyle st;
    st.font = "DejaVuSans-Bold.ttf";
    st.size = 18;
    st.top = st.bottom = {126, 86, 44};  // the font's brown, a shade off the berries' red
    st.outline = {35, 68, 79};
    st.outlineWidth = 1.0f;
    st.shadowAlpha = 0;
    st.spacing = 1;
    st.crisp = true;
    st.flat = true;
    for (const auto& [y, text] : lines) DrawTextCentred(c, 228, y, text, st);
    return c;
}

// Each line is centred on the box's middle column; the glyph cells are copied whole, as the
// game's own writing draws them, so the drawn-in rows and the row the game writes between them
// are one type.
Canvas PaintDialogInGameFont(const std::vector<std::pair<int, std::string>>& lines, uint32_t seed) {
    static const std::string kGlyphs =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz?!-,.:;'()<>/+@{} ";
    constexpr RGB kFontFace{130, 82, 41}, kLetterFace{126, 86, 44};
    Canvas c = DialogWithHolly(seed);
    const Canvas font = PaintFont();
    for (const auto& [y, text] : lines) {
        const int x0 = 228 - int(text.size()) * 8;
        Check(x0 >= 12, "dialog: the line \"" + text + "\" is too wide for the box");
        for (size_t i = 0; i < text.size(); ++i) {
            const size_t g = kGlyphs.find(text[i]);
            Check(g != std::string::npos, std::string("dialog: the font has no glyph for '") + text[i] + "'");
            if (g == 79) continue;  // the space draws nothing
            const int gx = int(g % 10) * 16, gy = int(g / 10) * 20;
            for (int yy = 0; yy < 20; ++yy)
                for (int xx = 0; xx < 16; ++xx) {
                    RGB p = font.at(gx + xx, gy + yy);
                    if (p == pal::kBlack) continue;
                    // the face a shade off the holly berries' red, as on the other boxes
                    if (p == kFontFace) p = kLetterFace;
                    c.set(x0 + int(i) * 16 + xx, y + yy, p);
                }
        }
    }
    return c;
}

}  // namespace assetgen::pic
