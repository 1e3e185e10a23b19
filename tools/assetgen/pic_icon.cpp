// The game's icon for desktop menus, task bars and software centres: the hero's face under his
// snowy cap, as the title picture shows it.  It is installed beside the program, not embedded
// in it, so it is written as RGBA PNGs (the desktop needs real transparency) into
// OUTDIR/icons/<N>x<N>.png, one per size the icon theme asks for.
//
// The 16-pixel icon is drawn pixel by pixel: a face painted with the sprite brush that small
// loses its eyes in the shading.  Every larger size is painted with the brush at its own size,
// so the large ones used by software centres keep fine outlines instead of blocks.  Every size
// keeps the empty margin round the figure that desktop icon themes leave (an n/16 border, at
// least a pixel), and gets the same moonlit rim (see MoonlightRim).
//
// The game's window carries the icon too: WriteWindowIcon writes the 64-pixel one as a C++
// source for the window backend, which sets it when it makes the window.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "assetgen.h"
#include "pic_paint.h"

namespace assetgen {

namespace {

using namespace pic;

// Eyes and mouth, shared with the title picture's face.
constexpr RGB kEyeWhite{244, 240, 226}, kEyeShade{210, 206, 190}, kPupil{24, 18, 20};
constexpr RGB kMouth{70, 30, 30}, kMouthLo{110, 44, 40};
constexpr RGB kEarInner{100, 80, 50};

void MoonlightRim(Canvas& c);

// The 16-pixel icon's map.  '.' is transparent; every other letter is a colour of the
// game's palette (see kKey).
const std::map<char, RGB> kKey = {
    {'k', pal::kInk},      {'O', pal::kOliveHi}, {'o', pal::kOlive},    {'l', pal::kOliveLo},
    {'C', pal::kCapHi},    {'c', pal::kCap},     {'d', pal::kCapLo},    {'S', pal::kSnow},
    {'s', pal::kSnowLo},   {'G', pal::kGoldHi},  {'g', pal::kGold},     {'w', kEyeWhite},
    {'p', kPupil},         {'m', kMouth},        {'t', kEyeWhite},      {'e', kEarInner},
};

const char* const kIcon16[16] = {
    "................",
    "................",
    "......kkkkkkk...",
    "....kkSSSScdkgk.",
    "...kSSSSsccddGk.",
    ".k.kCCcccccdkkk.",
    ".kokddddddddkok.",
    ".keoOOoooooolek.",
    "..koOwwoowwolk..",
    "..koowpoowpolk..",
    "..koOooOOoollk..",
    "...kommmmmmolk..",
    "....kotmmtolk...",
    ".....kkkkkkk....",
    "................",
    "................",
};

Canvas FromMap(const char* const* rows, int n) {
    Canvas c(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            char ch = rows[y][x];
            if (ch == '.') continue;
            auto it = kKey.find(ch);
            Check(it != kKey.end(), std::string("icon: no colour for '") + ch + "'");
            c.at(x, y) = it->second;
        }
    MoonlightRim(c);
    return c;
}

// The face painted with the sprite brush in a frame of 90 by 82 units (the title face's own
// shapes), scaled to fill an n by n square inside its margin and its one-pixel outline.
int Margin(int n) { return std::max(1, n / 16); }

Canvas PaintFace(int n) {
    Canvas c(n, n);
    // The outline keeps the 64-pixel icon's weight at the large sizes.
    const int line = std::max(1, n / 64);
    const int m = Margin(n), inner = n - 2 * m - 2 * line;  // inside the margin and the outline
    // 91 units across: the ear tips' round ends reach a little past the frame's 90.
    const float s = float(inner) / 91.f;
    const float ox = float(m + line), oy = float(m + line) + (float(inner) - 84.f * s) / 2.f - 5.f * s;
    Brush b{&c, 0, 0, n, false};
    auto X = [&](float x) { return ox + x * s; };
    auto Y = [&](float y) { return oy + y * s; };
    auto R = [&](float r) { return std::max(0.6f, r * s); };
    const Mat olive{pal::kOliveHi, pal::kOlive, pal::kOliveLo};
    const Mat cap{pal::kCapHi, pal::kCap, pal::kCapLo};
    const Mat gold{pal::kGoldHi, pal::kGold, pal::kGoldLo};
    const Mat snow{pal::kSnow, pal::kSnow, pal::kSnowLo};
    const Mat ear{{120, 96, 60}, kEarInner, {80, 62, 40}};
    // Ears sticking out wide.
    b.Cone(X(22), Y(60), R(9), X(2), Y(40), R(2), olive);
    b.Cone(X(68), Y(60), R(9), X(88), Y(40), R(2), olive);
    b.Cone(X(20), Y(58), R(4), X(8), Y(46), R(1), ear);
    b.Cone(X(70), Y(58), R(4), X(82), Y(46), R(1), ear);
    // Head.
    b.Ellipse(X(45), Y(62), R(27), R(26), olive);
    // Cap with a droopy tail and bell, snow lying on its crown.
    b.Ellipse(X(45), Y(38), R(28), R(12), cap);
    b.Cone(X(56), Y(30), R(12), X(76), Y(12), R(5), cap);
    b.Cone(X(76), Y(12), R(5), X(82), Y(22), R(3), cap);
    b.Ellipse(X(40), Y(28.5f), R(19), R(3.5f), snow);
    b.Cone(X(56), Y(23), R(3.5f), X(72), Y(7.5f), R(1.5f), snow);
    b.Disk(X(83), Y(26), R(5), gold);
    // The brim's shadow on the forehead, only where the cap or the head is under it.
    auto painted = [&](float x, float y) {
        const int px = int(std::lround(x)), py = int(std::lround(y));
        return c.in(px, py) && c.at(px, py) != pal::kBlack;
    };
    for (float x = 18; x <= 72; x += 0.5f / s) {
        if (painted(X(x), Y(48))) b.Dot(X(x), Y(48), pal::kCapLo);
        if (painted(X(x), Y(49))) b.Dot(X(x), Y(49), Mix(pal::kCapLo, pal::kInk, 0.4f));
    }
    // Brows, eyes and the big nose.
    const Mat brow{pal::kOliveLo, pal::kOliveLo, Darker(pal::kOliveLo, 0.7f)};
    b.Capsule(X(27), Y(52), X(38), Y(55), R(1.6f), brow);
    b.Capsule(X(52), Y(55), X(63), Y(51), R(1.6f), brow);
    b.Ellipse(X(33), Y(61), R(6.5f), R(5.5f), {kEyeWhite, kEyeWhite, kEyeShade});
    b.Ellipse(X(57), Y(61), R(6.5f), R(5.5f), {kEyeWhite, kEyeWhite, kEyeShade});
    b.Disk(X(36), Y(62), R(2.8f), {kPupil, kPupil, kPupil});
    b.Disk(X(60), Y(62), R(2.8f), {kPupil, kPupil, kPupil});
    b.Ellipse(X(46), Y(70), R(7), R(6), {pal::kOliveHi, {118, 142, 70}, pal::kOliveLo});
    // Grin with two teeth.
    for (float x = -13; x <= 13; x += 0.5f / s) {
        float y = 76 + (169 - x * x) * 0.02f;
        b.Dot(X(45 + x), Y(y), kMouth);
        b.Dot(X(45 + x), Y(y) + 1, kMouth);
        if (std::abs(x) < 10 && n >= 64) b.Dot(X(45 + x), Y(y) + 2, kMouthLo);
    }
    b.Box(X(39), Y(80), std::max(1.f, 4 * s), std::max(1.f, 4 * s), {kEyeWhite, kEyeWhite, kEyeShade});
    b.Box(X(48), Y(80), std::max(1.f, 4 * s), std::max(1.f, 3 * s), {kEyeWhite, kEyeWhite, kEyeShade});
    for (int k = 0; k < line; ++k) OutlineCell(c, 0, 0, n, n, pal::kInk);
    MoonlightRim(c);
    return c;
}

double Luminance(RGB c) {
    auto lin = [](uint8_t v) {
        double x = v / 255.0;
        return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

// Moonlight along the figure's rim: the ring of pixels just inside the outer outline is lifted
// towards snow white wherever it is too dark to show on a dark panel (3:1 against a dark grey
// desktop, with a little to spare).  The dark outline shows the figure on a light panel and
// this ring on a dark one, at every size; the shading inside is left as painted.
void MoonlightRim(Canvas& c) {
    const double panel = Luminance({48, 48, 48});
    auto opaque = [&](int x, int y) { return c.in(x, y) && c.at(x, y) != pal::kBlack; };
    auto outer = [&](int x, int y) {
        if (!opaque(x, y) || c.at(x, y) != pal::kInk) return false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (!opaque(x + dx, y + dy)) return true;
        return false;
    };
    Canvas lit = c;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            if (!opaque(x, y) || outer(x, y)) continue;
            if (!outer(x - 1, y) && !outer(x + 1, y) && !outer(x, y - 1) && !outer(x, y + 1)) continue;
            RGB col = c.at(x, y);
            for (float t = 0.1f; (Luminance(col) + 0.05) / (panel + 0.05) < 3.2 && t <= 1.0f; t += 0.1f)
                col = Mix(c.at(x, y), pal::kSnow, t);
            lit.at(x, y) = col;
        }
    c = lit;
}

// RGBA, 8 bits a channel: pure black is the transparent ground, every other colour opaque.
void WriteIconPNG(const std::string& path, const Canvas& c) {
    std::vector<png_byte> rgba(size_t(c.w) * c.h * 4);
    for (size_t i = 0; i < c.px.size(); ++i) {
        const RGB& p = c.px[i];
        rgba[4 * i] = p.r;
        rgba[4 * i + 1] = p.g;
        rgba[4 * i + 2] = p.b;
        rgba[4 * i + 3] = p == pal::kBlack ? 0 : 255;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(c.w);
    image.height = png_uint_32(c.h);
    image.format = PNG_FORMAT_RGBA;
    const std::string tmp = path + ".tmp";
    Check(png_image_write_to_file(&image, tmp.c_str(), 0, rgba.data(), 0, nullptr) != 0,
          "icon: cannot write " + path + ": " + image.message);
    std::filesystem::rename(tmp, path);
}

}  // namespace

void GenerateIcons(const std::string& dir) {
    const std::string out = dir + "/icons";
    std::filesystem::create_directories(out);
    const std::pair<int, Canvas> sizes[] = {
        {16, FromMap(kIcon16, 16)}, {32, PaintFace(32)},   {48, PaintFace(48)},
        {64, PaintFace(64)},        {128, PaintFace(128)}, {256, PaintFace(256)},
    };
    for (const auto& [n, picture] : sizes) {
        Canvas c = picture;
        Check(c.w == n && c.h == n, "icon: painted at the wrong size");
        ClampDark(c);
        WriteIconPNG(out + "/" + std::to_string(n) + "x" + std::to_string(n) + ".png", c);
    }
}

// The window's icon as a C++ source: the 64-pixel icon's RGBA bytes, rows from the top, for
// the window backend (SDL's window icon, which an X desktop reads as _NET_WM_ICON).  It goes
// in beside the registered assets, not among them.
void WriteWindowIcon(const std::string& path) {
    constexpr int kSide = 64;
    Canvas c = PaintFace(kSide);
    ClampDark(c);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const std::string tmp = path + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "w");
    Check(f != nullptr, "icon: cannot write " + path);
    std::fprintf(f,
                 "// Generated by assetgen: the window's icon, %d by %d, 8-bit RGBA, rows from the top.\n"
                 "extern const int kWindowIconSide;\n"
                 "extern const unsigned char kWindowIconRgba[];\n"
                 "const int kWindowIconSide = %d;\n"
                 "const unsigned char kWindowIconRgba[%d] = {\n",
                 kSide, kSide, kSide, kSide * kSide * 4);
    for (size_t i = 0; i < c.px.size(); ++i) {
        const RGB& p = c.px[i];
        std::fprintf(f, "%d,%d,%d,%d,%s", p.r, p.g, p.b, p == pal::kBlack ? 0 : 255, i % 8 == 7 ? "\n" : "");
    }
    std::fprintf(f, "};\n");
    const bool ok = std::fflush(f) == 0 && !std::ferror(f);
    std::fclose(f);
    Check(ok, "icon: cannot write " + path);
    std::filesystem::rename(tmp, path);
}

}  // namespace assetgen
