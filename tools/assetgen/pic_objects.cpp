// The bitmap font and the level's small objects: items, snow puffs, carts, the wheelbarrow,
// lamps, the lift cage and rope, and the breakable wall.
#include <algorithm>
#include <cmath>

#include "pic_sheets.h"

namespace assetgen::pic {

namespace {

constexpr float kPi = 3.14159265f;
const Mat kSnowM{pal::kWhite, pal::kSnow, pal::kSnowLo};
const Mat kIron{pal::kIronHi, pal::kIron, pal::kIronLo};
const Mat kWood{pal::kPlankHi, pal::kPlank, pal::kPlankLo};
const Mat kRedM{pal::kRedHi, pal::kRed, pal::kRedLo};
const Mat kGreenM{pal::kGreenHi, pal::kGreen, pal::kGreenLo};
const Mat kGoldM{pal::kGoldHi, pal::kGold, pal::kGoldLo};
const Mat kSteel{pal::kSteelHi, pal::kIronHi, pal::kIron};
const Mat kHandle{{168, 116, 64}, {132, 86, 46}, {90, 58, 32}};

// Wooden or iron wheel with spokes turned by angle degrees.
void Wheel(const Brush& b, float cx, float cy, float r, float angle) {
    b.Disk(cx, cy, r, kIron, true);
    b.Disk(cx, cy, r - 1.5f, {{84, 60, 40}, {64, 44, 30}, {44, 30, 22}});
    for (int k = 0; k < 4; ++k) {
        float a = (angle + k * 45.f) * kPi / 180.f;
        b.Line(cx - std::cos(a) * (r - 1.5f), cy - std::sin(a) * (r - 1.5f), cx + std::cos(a) * (r - 1.5f),
               cy + std::sin(a) * (r - 1.5f), pal::kIronHi);
    }
    b.Disk(cx, cy, 1.2f, kGoldM);
}

// A puffy snow cloud: the union of the given disks.
void Cloud(const Brush& b, const std::vector<float>& disks) {
    for (size_t i = 0; i + 2 < disks.size(); i += 3) b.Disk(disks[i], disks[i + 1], disks[i + 2], kSnowM);
}

void PresentBox(const Brush& b, float x, float y, float w, float h, const Mat& paper, const Mat& ribbon) {
    b.Box(x, y, w, h, paper);
    // Lid.
    b.Box(x - 1, y - 3, w + 2, 4, paper);
    // Ribbons.
    float rx = x + w / 2 - 1.5f;
    b.Box(rx, y - 3, 3, h + 3, ribbon);
    // Bow.
    b.Ellipse(rx - 2, y - 6, 3.2f, 2.4f, ribbon, true);
    b.Ellipse(rx + 5, y - 6, 3.2f, 2.4f, ribbon, true);
    b.Disk(rx + 1.5f, y - 5, 1.6f, ribbon);
    // A little pattern of dots on the paper.
    for (float yy = y + 3; yy < y + h - 1; yy += 5)
        for (float xx = x + 2 + (int(yy) % 2) * 2; xx < x + w - 1; xx += 6)
            if (xx < rx - 1 || xx > rx + 3) b.Dot(xx, yy, paper.hi);
}

}  // namespace

// ---------------------------------------------------------------- font
Canvas PaintFont() {
    const std::string glyphs = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz?!-,.:;'()<>/+@{} ";
    const RGB face{130, 82, 41}, edge{35, 68, 79}, yellow{255, 230, 40};
    Canvas c(160, 180);
    auto glyphInto = [&](int cell, const Coverage& cov, int dx, int dy, RGB fill) {
        int cx = (cell % 10) * 16, cy = (cell / 10) * 20;
        Canvas g(16, 20);
        for (int y = 0; y < cov.h; ++y)
            for (int x = 0; x < cov.w; ++x)
                if (cov.at(x, y) >= 0.42f) g.set(x + dx, y + dy, fill);
        OutlineCell(g, 0, 0, 16, 20, edge, false);
        Blit(c, g, cx, cy);
    };
    for (int i = 0; i < 77; ++i) {
        Coverage cov = RenderText("DejaVuSans-Bold.ttf", 15, std::string(1, glyphs[size_t(i)]));
        // Centre horizontally on the inked columns; the baseline lands on row 15.
        int minx = cov.w, maxx = -1;
        for (int y = 0; y < cov.h; ++y)
            for (int x = 0; x < cov.w; ++x)
                if (cov.at(x, y) >= 0.42f) { minx = std::min(minx, x); maxx = std::max(maxx, x); }
        int inkW = maxx - minx + 1;
        int dx = (16 - inkW) / 2 - minx;
        // The font's ascent at 15 px is 14 rows, so the baseline sits at cov row 15; keep it at 15.
        glyphInto(i, cov, dx, 0, face);
    }
    // The braces' cells carry the small words DEL and END.
    for (int i = 0; i < 2; ++i) {
        Coverage cov = RenderText("DejaVuSansCondensed-Bold.ttf", 8, i == 0 ? "DEL" : "END");
        int minx = cov.w, maxx = -1, miny = cov.h, maxy = -1;
        for (int y = 0; y < cov.h; ++y)
            for (int x = 0; x < cov.w; ++x)
                if (cov.at(x, y) >= 0.42f) {
                    minx = std::min(minx, x); maxx = std::max(maxx, x); miny = std::min(miny, y); maxy = std::max(maxy, y);
                }
        glyphInto(77 + i, cov, (16 - (maxx - minx + 1)) / 2 - minx, (20 - (maxy - miny + 1)) / 2 - miny, yellow);
    }
    // The space: a plain square.
    {
        Canvas g(16, 20);
        g.fill(1, 1, 14, 18, face);
        OutlineCell(g, 0, 0, 16, 20, edge, true);  // corners too: a solid block
        Blit(c, g, 79 % 10 * 16, 79 / 10 * 20);
    }
    // The ninth row repeats the digits (the game never loads it).
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 160; ++x) c.at(x, 160 + y) = c.at(x, y);
    return c;
}

// ---------------------------------------------------------------- items
Canvas PaintItems() {
    Canvas c(160, 32);
    // 0: the pick-up outline.
    for (int i = 0; i < 32; ++i) {
        c.at(i, 0) = c.at(i, 31) = c.at(0, i) = c.at(31, i) = pal::kWhite;
    }
    // 1: present (red paper, gold ribbon), bottom on the last row.
    {
        Brush b{&c, 32, 0, 32, false};
        PresentBox(b, 7, 17, 18, 14, kRedM, kGoldM);
        OutlineCell(c, 32, 0, 32, 32, pal::kInk);
        DropToFloor(c, 32, 0, 32, 32);
    }
    // 2: big present (green paper, red ribbon).
    {
        Brush b{&c, 64, 0, 32, false};
        PresentBox(b, 3, 10, 26, 21, kGreenM, kRedM);
        OutlineCell(c, 64, 0, 32, 32, pal::kInk);
        DropToFloor(c, 64, 0, 32, 32);
    }
    // 3: axe, leaning, head up.
    {
        Brush b{&c, 96, 0, 32, false};
        b.Capsule(9, 30, 21, 6, 1.4f, kHandle, false);
        b.Poly({17, 3, 22, 5, 28, 2, 30, 9, 27, 15, 22, 11, 18, 9}, kSteel);
        b.Line(28, 2, 30, 9, pal::kSteelHi);
        b.Line(30, 9, 27, 15, pal::kSteelHi);
        b.Box(7, 27, 4, 4, {{120, 78, 46}, {92, 58, 36}, {64, 40, 26}});
        OutlineCell(c, 96, 0, 32, 32, pal::kInk);
        DropToFloor(c, 96, 0, 32, 32);
    }
    // 4: blue question mark.
    {
        TextStyle st;
        st.font = "DejaVuSans-Bold.ttf";
        st.size = 30;
        st.top = {120, 170, 255};
        st.bottom = {40, 80, 220};
        st.outline = {16, 24, 60};
        st.outlineWidth = 1.5f;
        st.shadowAlpha = 0;
        Canvas q(32, 32);
        DrawTextCentred(q, 16, 16, "?", st);
        Blit(c, q, 128, 0);
    }
    return c;
}

Canvas PaintSantaCollision() {
    Canvas c(64, 64);
    c.fill(30, 60, 4, 4, {81, 129, 251});
    return c;
}

// ---------------------------------------------------------------- snow puffs
namespace {
// Stage s of 0..4 of a snow puff in a square of size n (32 or 64).
void PuffStage(Canvas& c, int ox, int oy, int n, int s, uint32_t seed) {
    Brush b{&c, ox, oy, n, false};
    Rng rng(seed + s * 17);
    float k = n / 64.f;
    float cx = n / 2.f, cy = n / 2.f;
    if (s == 0) {
        Cloud(b, {cx, cy + 4 * k, 14 * k, cx - 10 * k, cy + 8 * k, 10 * k, cx + 11 * k, cy + 7 * k, 11 * k,
                  cx - 4 * k, cy - 7 * k, 11 * k, cx + 7 * k, cy - 5 * k, 9 * k});
    } else {
        // Puffs move outward and shrink; holes open up.
        int count = 5 + s * 2;
        for (int i = 0; i < count; ++i) {
            float a = (i * 360.f / count + rng.Int(-15, 15)) * kPi / 180.f;
            float dist = (4 + s * 6.5f + rng.Int(0, 4)) * k;
            float r = std::max(1.2f, (13 - s * 2.6f + rng.Int(-1, 1)) * k);
            b.Disk(cx + std::cos(a) * dist, cy + std::sin(a) * dist * 0.85f, r, kSnowM, false);
        }
        if (s <= 2) b.Disk(cx, cy, (11 - s * 3) * k, kSnowM);
        // Sparkles.
        for (int i = 0; i < s * 3; ++i) {
            float a = rng.F() * 2 * kPi, dist = (10 + s * 5 + rng.Int(0, 6)) * k;
            b.Dot(cx + std::cos(a) * dist, cy + std::sin(a) * dist, pal::kWhite);
        }
    }
    OutlineCell(c, ox, oy, n, n, pal::kSnowShade, false);
}
}  // namespace

Canvas PaintPoofFragments() {
    Canvas c(32, 160);
    for (int s = 1; s < 5; ++s) PuffStage(c, 0, s * 32, 32, s, 5);
    // The first stage is cut into 4 by 4 fragments that fly off as particles, from the points
    // of a 5 by 5 grid 6 pixels apart.  The cloud is round, so the fragments at its top-left
    // and top-right corners and at its lower left (cells 0, 1, 6 and 48) are empty sky and fly
    // unseen; every other fragment a burst uses holds snow.
    Brush b{&c, 0, 0, 32, false};
    Cloud(b, {16, 15, 10.5f,   // the body
              14, 7, 6.5f,     // the top lobe, between the empty corners
              25, 10, 5.0f,    // the right shoulder
              6, 13, 6.0f,     // the left shoulder
              11, 22, 5.0f,    // the lower left, short of the empty corner
              22, 21, 5.5f});  // the lower right
    OutlineCell(c, 0, 0, 32, 32, pal::kSnowShade, false);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if ((x * 7 + y * 13) % 23 == 0 && c.at(x, y) != pal::kBlack) c.at(x, y) = pal::kWhite;
    return c;
}

Canvas PaintPoofFull() {
    Canvas c(64, 320);
    for (int s = 0; s < 5; ++s) PuffStage(c, 0, s * 64, 64, s, 11);
    return c;
}

// ---------------------------------------------------------------- mine cart
Canvas PaintMinecart() {
    Canvas c(320, 128);
    for (int cell = 0; cell < 10; ++cell) {
        int ox = (cell % 5) * 64, oy = (cell / 5) * 64, f = cell % 5;
        Brush b{&c, ox, oy, 64, false};
        if (cell >= 5) DrawHeroBust(b, 29, 20 + (f % 2));
        // Tub: a trapezoid of riveted iron with wooden slats.
        b.Poly({5, 36, 59, 36, 55, 56, 9, 56}, kIron);
        b.Box(4, 34, 56, 4, {pal::kSteelHi, pal::kIronHi, pal::kIron});
        for (int i = 0; i < 4; ++i) b.Box(11 + i * 11, 40, 9, 12, kWood);
        // A painted red band with gold rivets.
        b.Box(7, 38, 50, 3, kRedM);
        for (int x = 8; x <= 56; x += 6) b.Dot(x, 39, pal::kGold);
        for (int x = 8; x <= 56; x += 8) { b.Dot(x, 36, pal::kIronLo); }
        b.Line(9, 55, 55, 55, pal::kIronLo);
        Wheel(b, 17, 58, 5.2f, f * 18.f);
        Wheel(b, 47, 58, 5.2f, f * 18.f);
        OutlineCell(c, ox, oy, 64, 64, pal::kInk);
        DropToFloor(c, ox, oy, 64, 64);
    }
    return c;
}

// ---------------------------------------------------------------- wheelbarrow
Canvas PaintWheelbarrow() {
    Canvas c(320, 64);
    for (int cell = 0; cell < 5; ++cell) {
        int ox = cell * 64;
        Brush b{&c, ox, 0, 64, false};
        bool pushed = cell > 0;
        float tilt = pushed ? 6.f : 0.f;  // handles raised while pushed
        // Handles reaching back to the left, where the hero holds them.
        b.Capsule(3, 44 - tilt, 40, 50, 1.6f, kHandle, false);
        // Legs at rest.
        if (!pushed) { b.Capsule(14, 48, 13, 62, 1.4f, kHandle); b.Capsule(28, 50, 27, 62, 1.4f, kHandle); }
        else { b.Capsule(14, 44, 13, 56, 1.4f, kHandle); b.Capsule(28, 47, 27, 57, 1.4f, kHandle); }
        // The tray: red painted with a gold rim, holding a couple of presents' worth of space.
        float ty = pushed ? -2.f : 0.f;
        b.Poly({10, 34 + ty, 56, 36 + ty, 50, 52 + ty * 0.3f, 18, 52 + ty * 0.6f}, kRedM);
        b.Box(9, 32 + ty, 49, 4, kGoldM);
        for (int i = 0; i < 3; ++i) b.Line(20 + i * 10, 38 + ty, 22 + i * 10, 50 + ty * 0.5f, pal::kRedLo);
        // Wheel at the front.  Its eight spokes look alike every 45 degrees, so one of them is
        // painted red with a gold valve at the rim: the pushed cells turn the wheel a quarter
        // turn each, clockwise in the order the game shows them while walking right (4, 3, 2, 1).
        Wheel(b, 51, 57, 6.5f, 0.f);
        {
            const float a = float((4 - cell) % 4) * 90.f * kPi / 180.f, ca = std::cos(a), sa = std::sin(a);
            for (float t = 1.2f; t <= 4.6f; t += 0.5f) b.Dot(51 + ca * t, 57 + sa * t, pal::kRedHi);
            b.Dot(51 + ca * 5.2f, 57 + sa * 5.2f, pal::kGoldHi);
        }
        b.Capsule(44, 50, 51, 57, 1.3f, kIron, false);
        OutlineCell(c, ox, 0, 64, 64, pal::kInk);
        DropToFloor(c, ox, 0, 64, 64);
    }
    return c;
}

// ---------------------------------------------------------------- lamps
Canvas PaintLamps() {
    Canvas c(32, 128);
    const float glowR[4] = {14.f, 12.5f, 15.f, 11.f};
    const float flameH[4] = {5.f, 4.f, 6.f, 3.5f};
    for (int s = 0; s < 4; ++s) {
        int oy = s * 32;
        Brush b{&c, 0, oy, 32, false};
        // Dithered halo so the wall shows through.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                float d = std::hypot(x - 16.f, y - 15.f);
                if (d > glowR[s]) continue;
                bool on = d > glowR[s] * 0.6f ? (x % 2 == 0 && y % 2 == 0) : ((x + y) % 2 == 0);
                if (on) c.at(x, oy + y) = Mix(pal::kGlowLo, {96, 52, 26}, d / glowR[s]);
            }
        // Bracket.
        b.Box(14, 2, 4, 4, kIron);
        b.Capsule(16, 5, 16, 8, 1.0f, kIron);
        // Lantern: iron cap, glass, base.
        b.Poly({10, 10, 22, 10, 19, 7, 13, 7}, kIron);
        b.Box(11, 10, 10, 12, {pal::kGlowHi, pal::kGlow, pal::kGlowLo});
        b.Line(11, 10, 11, 21, pal::kIronLo);
        b.Line(20, 10, 20, 21, pal::kIronLo);
        b.Line(16, 10, 16, 12, pal::kIronLo);
        b.Box(9, 22, 14, 3, kIron);
        // Flame.
        b.Cone(16, 19, 2.2f, 16 + (s == 1 ? 1 : (s == 3 ? -1 : 0)), 19 - flameH[s], 0.5f,
               {pal::kWhite, pal::kGlowHi, pal::kGlow});
        b.Dot(16, 24, pal::kGoldLo);
        b.Box(14, 25, 4, 2, kIron);
    }
    return c;
}

// ---------------------------------------------------------------- lift
// The cage hangs from its rope by a hook; its arch starts 14 rows down the picture, so at the
// top stop (drawn from row 34) the whole cage stays under the frost band and its status rows
// (0 to 47), and only the rope runs on up.
constexpr int kCageTop = 14;

Canvas PaintElevator() {
    Canvas c(48, 68);
    Brush b{&c, 0, 0, 48, false};
    // The rope coming down to the hook, in the columns the rope pieces above it are drawn in.
    const RGB hi{214, 182, 120}, mid{170, 134, 80}, lo{112, 84, 48};
    for (int y = 0; y < kCageTop - 3; ++y)
        for (int x = 22; x <= 25; ++x) {
            const int t = (y + x - 20) % 4;
            RGB col = t == 0 ? lo : (x == 22 ? hi : mid);
            if (x == 25 && t != 0) col = Mix(mid, lo, 0.5f);
            c.at(x, y) = col;
        }
    // Arch: a flattened half ring from post to post.
    const float top = kCageTop + 1.6f, spring = kCageTop + 14.f;
    for (float a = 0; a <= 180; a += 1.5f) {
        float r = 21.5f, rad = a * kPi / 180.f;
        float x = 23.5f + r * std::cos(rad), y = spring - (spring - top) * std::sin(rad);
        b.Disk(x, y, 1.6f, kIron);
    }
    // Side posts.
    b.Box(1, spring - 2, 4, 65 - spring, kIron);
    b.Box(43, spring - 2, 4, 65 - spring, kIron);
    // Rivets on the posts.
    for (int y = int(spring) + 2; y < 60; y += 8) { b.Dot(3, y, pal::kGold); b.Dot(45, y, pal::kGold); }
    // Hook where the rope holds it.
    b.Box(21, kCageTop - 3, 6, 4, kIron);
    b.Disk(24, kCageTop + 1, 2.0f, kGoldM);
    // Floor strip: the rider's feet rest on row 61, just above it.
    b.Box(0, 64, 48, 4, kWood);
    b.Box(0, 62, 48, 2, kIron);
    for (int x = 4; x < 48; x += 8) b.Dot(x, 65, pal::kIronLo);
    return c;
}

Canvas PaintElevatorRope() {
    Canvas c(8, 32);
    const RGB hi{214, 182, 120}, mid{170, 134, 80}, lo{112, 84, 48};
    for (int y = 0; y < 32; ++y)
        for (int x = 2; x <= 5; ++x) {
            int t = (y + x) % 4;
            RGB col = t == 0 ? lo : (x == 2 ? hi : mid);
            if (x == 5 && t != 0) col = Mix(mid, lo, 0.5f);
            c.at(x, y) = col;
        }
    return c;
}

// ---------------------------------------------------------------- breakable wall
Canvas PaintWall() {
    Canvas c(192, 54);
    // The whole barricade: five vertical planks with two iron bands, in a 32 by 54 cell.
    Canvas whole(32, 54);
    {
        // Fresh, lighter boards than the workshop's old planks, so the barricade stands out.
        const Mat kWood{{184, 132, 80}, {150, 102, 60}, {106, 70, 42}};
        Brush b{&whole, 0, 0, 32, false};
        for (int i = 0; i < 5; ++i) {
            float x = 1 + i * 6;
            float top = 1 + (i % 2) * 2;
            b.Box(x, top, 6, 53 - top, kWood);
            b.Dot(x + 3, top + 8 + i * 3, kWood.lo);
            b.Dot(x + 2, top + 30 - i * 2, kWood.lo);
        }
        b.Box(0, 12, 32, 4, kIron);
        b.Box(0, 40, 32, 4, kIron);
        for (int i = 0; i < 5; ++i) { b.Dot(4 + i * 6, 13, pal::kGold); b.Dot(4 + i * 6, 41, pal::kGold); }
    }
    // Damage: a chopped hole grows from the middle at hero height, then planks go.
    for (int n = 1; n <= 5; ++n) {
        Canvas w = whole;
        int dmg = 5 - n;  // 0 whole .. 4 nearly gone
        Rng rng(100 + n);
        if (dmg > 0) {
            float rx = 4 + dmg * 3.0f, ry = 6 + dmg * 5.0f;
            for (int y = 0; y < 54; ++y)
                for (int x = 0; x < 32; ++x) {
                    float jag = rng.Int(0, 2);
                    float d = std::hypot((x - 12.f) / (rx + jag), (y - 26.f) / (ry + jag));
                    if (d < 1.0f) w.at(x, y) = RGB{};
                }
            // Splinters at the hole's edge.
            for (int y = 1; y < 53; ++y)
                for (int x = 1; x < 31; ++x)
                    if (w.at(x, y) != RGB{} && (w.at(x - 1, y) == RGB{} || w.at(x + 1, y) == RGB{}) && (y % 3 == 0))
                        w.at(x, y) = RGB{214, 168, 108};
            if (dmg >= 4) {
                // Only the stumps and one hanging plank are left.
                for (int y = 0; y < 40; ++y)
                    for (int x = 0; x < 32; ++x)
                        if (x < 19 || y < 30) w.at(x, y) = (x >= 25 && y >= 4) ? w.at(x, y) : RGB{};
            }
        }
        OutlineCell(w, 0, 0, 32, 54, pal::kInk, false);
        Blit(c, w, n * 32, 0);
    }
    return c;
}

}  // namespace assetgen::pic
