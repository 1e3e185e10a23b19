/*
 * Pixel painting primitives for the asset generator: colour mixing, a Brush that paints shaded
 * disks, ellipses, cones, polygons, boxes, dots and lines into a Canvas cell at an offset, and
 * cell helpers that outline, drop, copy, crop and mirror painted shapes. Text goes through
 * FreeType: RenderText builds a coverage map, Dilate grows it into an outline, and DrawText blends
 * shadow, outline and face onto a Canvas in that order, while MeasureText trims the same coverage
 * to give a matching size. A FreeType library and a cache of faces keyed by file name are created
 * on first use and shared by every text call. The panel, snow-cap and frost painters build on
 * InRound and Mix. Pure black (pal::kBlack) means an empty pixel everywhere here, so painting code
 * replaces a black result with pal::kDarkest.
 */
#include "pic_paint.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <memory>

namespace assetgen::pic {

// t is clamped, so values outside 0..1 give an endpoint; each channel is rounded, e.g. halfway
// from 0 to 255 gives lround(127.5) = 128.
RGB Mix(RGB a, RGB b, float t) {
    t = std::clamp(t, 0.f, 1.f);
    auto m = [t](uint8_t x, uint8_t y) { return uint8_t(std::lround(x + (float(y) - x) * t)); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}
// Each channel is scaled and truncated, e.g. 100 at f = 0.8 gives 80.
RGB Darker(RGB c, float f) {
    return {uint8_t(c.r * f), uint8_t(c.g * f), uint8_t(c.b * f)};
}

// ---- Brush ----
void Brush::Put(int x, int y, RGB col) const {
    // Only x is kept inside the cell width cw; the row is not limited to the cell's height, so a
    // shape may run into the rows below its cell.
    if (x < 0 || y < 0 || x >= cw || y >= 1 << 20) return;
    // Black marks an empty pixel, so painted black becomes kDarkest; otherwise Opaque and
    // OutlineCell would treat it as a hole.
    if (col == pal::kBlack) col = pal::kDarkest;
    c->set(ox + x, oy + y, col);
}
bool Brush::Opaque(int x, int y) const {
    // Pixels outside the canvas count as empty.
    if (!c->in(ox + x, oy + y)) return false;
    return c->at(ox + x, oy + y) != pal::kBlack;
}

// The value d is the normal's dot product with the light direction (-1, -1)/√2. For example,
// normal (-0.6, -0.6) gives about 0.85, so hi; (0.3, 0.3) gives about -0.42, so lo; the centre
// gives 0, so mid.
static RGB ShadeByNormal(const Mat& m, float nx, float ny) {
    // Light from the upper left.
    float d = (-nx - ny) * 0.70710678f;
    if (d > 0.38f) return m.hi;
    if (d < -0.32f) return m.lo;
    return m.mid;
}
// The rim is the material's darkest tone pushed 55% of the way to ink.
static RGB RimOf(const Mat& m) { return Mix(m.lo, pal::kInk, 0.55f); }

void Brush::Disk(float cx, float cy, float r, const Mat& m, bool rim) const { Ellipse(cx, cy, r, r, m, rim); }

// Only x goes through X; y is used as given. The scan box is padded by a pixel on each side so no
// covered pixel is missed.
void Brush::Ellipse(float cx, float cy, float rx, float ry, const Mat& m, bool rim) const {
    float mx = X(cx);
    int x0 = int(std::floor(mx - rx - 1)), x1 = int(std::ceil(mx + rx + 1));
    int y0 = int(std::floor(cy - ry - 1)), y1 = int(std::ceil(cy + ry + 1));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // Both the pixel and the centre are offset by half a pixel, so an integer centre lies
            // exactly on that pixel's centre.
            float nx = (x + 0.5f - (mx + 0.5f)) / rx, ny = (y + 0.5f - (cy + 0.5f)) / ry;
            float d2 = nx * nx + ny * ny;
            if (d2 > 1.0f) continue;
            RGB col = ShadeByNormal(m, nx, ny);
            if (rim) {
                // ex is how far inside the edge the pixel lies, measured in pixels of the smaller
                // radius; the last pixel is rim. For example, with r = 5 and a normalised distance
                // of 0.85, ex = -0.75, so the pixel is rim.
                float ex = (std::sqrt(d2) - 1.0f) * std::min(rx, ry);
                if (ex > -1.0f) col = RimOf(m);
            }
            Put(x, y, col);
        }
}

void Brush::Capsule(float x0, float y0, float x1, float y1, float r, const Mat& m, bool rim) const {
    Cone(x0, y0, r, x1, y1, r, m, rim);
}

// Each pixel is tested against its nearest point on segment a–b, with the radius interpolated by
// the same t, so equal radii give a capsule.
void Brush::Cone(float ax, float ay, float r0, float bx, float by, float r1, const Mat& m, bool rim) const {
    ax = X(ax);
    bx = X(bx);
    float rmax = std::max(r0, r1);
    int xa = int(std::floor(std::min(ax, bx) - rmax - 1)), xb = int(std::ceil(std::max(ax, bx) + rmax + 1));
    int ya = int(std::floor(std::min(ay, by) - rmax - 1)), yb = int(std::ceil(std::max(ay, by) + rmax + 1));
    float dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    for (int y = ya; y <= yb; ++y)
        for (int x = xa; x <= xb; ++x) {
            float px = x, py = y;
            // A zero-length segment gives t = 0, and the shape becomes a disk at a.
            float t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.f;
            t = std::clamp(t, 0.f, 1.f);
            float qx = ax + dx * t, qy = ay + dy * t, r = r0 + (r1 - r0) * t;
            float ex = px - qx, ey = py - qy, d = std::sqrt(ex * ex + ey * ey);
            // The 0.25 tolerance lets thin strokes still cover the pixels they pass through.
            if (d > r + 0.25f) continue;
            // The normal is divided by at least 0.5, so near-zero radii at a cone's tip do not
            // blow up the shading.
            float nx = r > 0 ? ex / std::max(r, 0.5f) : 0, ny = r > 0 ? ey / std::max(r, 0.5f) : 0;
            RGB col = ShadeByNormal(m, nx, ny);
            // The rim is only drawn for radii of 2 or more, so thin handles and flames stay shaded
            // instead of turning all rim.
            if (rim && d > r - 0.85f && r >= 2.0f) col = RimOf(m);
            Put(x, y, col);
        }
}

// Pixel centres are filled by an even–odd crossing test. A pixel is hi where the sample half a
// pixel above or to the left falls outside, lo where below or right does, so polygons and boxes
// get a bevel lit from the upper left. Fewer than three points draw nothing.
void Brush::Poly(const std::vector<float>& xy, const Mat& m) const {
    size_t n = xy.size() / 2;
    if (n < 3) return;
    std::vector<float> px(n), py(n);
    float minx = 1e9, maxx = -1e9, miny = 1e9, maxy = -1e9;
    for (size_t i = 0; i < n; ++i) {
        px[i] = X(xy[2 * i]);
        py[i] = xy[2 * i + 1];
        minx = std::min(minx, px[i]); maxx = std::max(maxx, px[i]);
        miny = std::min(miny, py[i]); maxy = std::max(maxy, py[i]);
    }
    auto inside = [&](float x, float y) {
        bool in = false;
        for (size_t i = 0, j = n - 1; i < n; j = i++)
            if ((py[i] > y) != (py[j] > y) && x < (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]) + px[i]) in = !in;
        return in;
    };
    for (int y = int(std::floor(miny)); y <= int(std::ceil(maxy)); ++y)
        for (int x = int(std::floor(minx)); x <= int(std::ceil(maxx)); ++x) {
            if (!inside(x + 0.5f, y + 0.5f)) continue;
            bool up = !inside(x + 0.5f, y - 0.5f), left = !inside(x - 0.5f, y + 0.5f);
            bool down = !inside(x + 0.5f, y + 1.5f), right = !inside(x + 1.5f, y + 0.5f);
            RGB col = m.mid;
            if (up || left) col = m.hi;
            else if (down || right) col = m.lo;
            Put(x, y, col);
        }
}

// A pixel is filled when its centre lies inside, so Box(0, 0, 4, 4) fills columns and rows 0 to 3.
void Brush::Box(float x, float y, float w, float h, const Mat& m) const {
    Poly({x, y, x + w, y, x + w, y + h, x, y + h}, m);
}
// Coordinates are rounded to the nearest pixel after X.
void Brush::Dot(float x, float y, RGB col) const { Put(int(std::lround(X(x))), int(std::lround(y)), col); }
void Brush::Line(float x0, float y0, float x1, float y1, RGB col) const {
    // The line takes one sample per pixel of its longer axis plus one, e.g. (0,0) to (3,1) gives n
    // = 4 dots at t = 0, 1/3, 2/3 and 1.
    int n = int(std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)))) + 1;
    for (int i = 0; i < n; ++i) {
        float t = n > 1 ? float(i) / (n - 1) : 0.f;
        Dot(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, col);
    }
}

// ---- cell helpers ----
void OutlineCell(Canvas& c, int x, int y, int w, int h, RGB ink, bool diagonal) {
    // The solid mask is taken before any ink is placed, so new outline pixels do not count as
    // solid and the outline stays one pixel thick.
    std::vector<uint8_t> solid(size_t(w) * h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) solid[size_t(j) * w + i] = c.at(x + i, y + j) != pal::kBlack;
    // Pixels outside the cell count as empty, so an outline never reaches into a neighbouring
    // cell.
    auto S = [&](int i, int j) { return i >= 0 && j >= 0 && i < w && j < h && solid[size_t(j) * w + i]; };
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            if (S(i, j)) continue;
            bool n = S(i - 1, j) || S(i + 1, j) || S(i, j - 1) || S(i, j + 1);
            // With diagonal set, pixels touching only at a corner are also inked, which closes the
            // outline's corners.
            if (!n && diagonal) n = S(i - 1, j - 1) || S(i + 1, j - 1) || S(i - 1, j + 1) || S(i + 1, j + 1);
            if (n) c.at(x + i, y + j) = ink;
        }
}

// Returns the cell-relative index of the lowest row holding any non-black pixel, or -1 for an
// empty cell.
int LowestRow(const Canvas& c, int x, int y, int w, int h) {
    for (int j = h - 1; j >= 0; --j)
        for (int i = 0; i < w; ++i)
            if (c.at(x + i, y + j) != pal::kBlack) return j;
    return -1;
}

void DropToFloor(Canvas& c, int x, int y, int w, int h) {
    int low = LowestRow(c, x, y, w, h);
    // Nothing moves for an empty cell or one already resting on its last row.
    if (low < 0 || low == h - 1) return;
    // For example, h = 32 and low = 28 give d = 3, so every row moves three rows down.
    int d = h - 1 - low;
    // Rows are copied from the bottom up, so each source row is read before it is overwritten; the
    // top d rows become empty.
    for (int j = h - 1; j >= 0; --j)
        for (int i = 0; i < w; ++i) c.at(x + i, y + j) = j - d >= 0 ? c.at(x + i, y + j - d) : pal::kBlack;
}

void ClampDark(Canvas& c) {
    for (auto& p : c.px) {
        if (p == pal::kBlack) continue;
        // Painted pixels that are nearly black become kDarkest, keeping them apart from the empty
        // value.
        if (p.r < 8 && p.g < 8 && p.b < 12) p = pal::kDarkest;
    }
}

void Blit(Canvas& dst, const Canvas& src, int x, int y, bool skipBlack) {
    for (int j = 0; j < src.h; ++j)
        for (int i = 0; i < src.w; ++i) {
            const RGB& p = src.at(i, j);
            // With skipBlack, empty source pixels leave the destination as it was.
            if (skipBlack && p == pal::kBlack) continue;
            dst.set(x + i, y + j, p);
        }
}
Canvas Crop(const Canvas& src, int x, int y, int w, int h) {
    Canvas out(w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (src.in(x + i, y + j)) out.at(i, j) = src.at(x + i, y + j);
    return out;
}
void Mirror(Canvas& c) {
    // Swaps the column pairs from the outside in; for an odd width the middle column stays in
    // place.
    for (int j = 0; j < c.h; ++j)
        for (int i = 0; i < c.w / 2; ++i) std::swap(c.at(i, j), c.at(c.w - 1 - i, j));
}

// ---- FreeType lettering ----
std::string FontPath(const char* file) {
#ifdef QUILLFEN_FONT_DIR
    return std::string(QUILLFEN_FONT_DIR) + "/" + file;
#else
    return std::string("/usr/share/fonts/truetype/dejavu/") + file;
#endif
}

namespace {
// Owns the FreeType library and every face opened through it; the destructor closes the faces
// before the library.
struct FtLib {
    FT_Library lib = nullptr;
    std::map<std::string, FT_Face> faces;
    FtLib() { Check(FT_Init_FreeType(&lib) == 0, "FreeType does not start"); }
    ~FtLib() {
        for (auto& f : faces) FT_Done_Face(f.second);
        FT_Done_FreeType(lib);
    }
    // The first request for a file opens it, and later requests return the cached face.
    FT_Face Face(const std::string& file) {
        auto it = faces.find(file);
        if (it != faces.end()) return it->second;
        FT_Face face = nullptr;
        std::string path = FontPath(file.c_str());
        Check(FT_New_Face(lib, path.c_str(), 0, &face) == 0, "cannot open the font " + path);
        faces[file] = face;
        return face;
    }
};
FtLib& Ft() {
    // A function-local static, created on the first text call and shared by all later ones.
    static FtLib ft;
    return ft;
}

// Sets the text glyph by glyph from the pen column `pen`: each pair's kerning first, then
// the glyph is loaded into face->glyph and handed to atGlyph with its pen column, then the
// pen moves on by its advance and letterSpacing.  Returns the pen past the last glyph.  The
// measuring and the drawing of a text both go through here, so they place every glyph alike.
template <class AtGlyph>
int SetGlyphs(FT_Face face, const std::string& text, int letterSpacing, int pen, AtGlyph atGlyph) {
    // prev starts at 0, so no kerning is applied before the first glyph, and a glyph index of 0
    // also skips kerning.
    FT_UInt prev = 0;
    // Text is read one byte at a time, so each byte is looked up as its own character code.
    for (unsigned char ch : text) {
        FT_UInt gi = FT_Get_Char_Index(face, ch);
        if (prev && gi) {
            FT_Vector k;
            FT_Get_Kerning(face, prev, gi, FT_KERNING_DEFAULT, &k);
            // FreeType metrics are 26.6 fixed point, so shifting right by 6 gives whole pixels.
            pen += int(k.x >> 6);
        }
        FT_Load_Glyph(face, gi, FT_LOAD_DEFAULT);
        atGlyph(pen);
        pen += int(face->glyph->advance.x >> 6) + letterSpacing;
        prev = gi;
    }
    return pen;
}
}  // namespace

// Two passes over the glyphs: the first starts the pen at 0 and finds the furthest ink to the
// right, and the second draws starting at pen 1. The width max(pen, maxRight) + 2 leaves a margin
// of a pixel on each side. The baseline lies at row 1 + asc, e.g. row 15 when the ascent is 14.
Coverage RenderText(const std::string& fontFile, int pixelSize, const std::string& text, int letterSpacing) {
    FT_Face face = Ft().Face(fontFile);
    // The pixel size is set on every call because one cached face serves all sizes.
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));
    int asc = int(face->size->metrics.ascender >> 6), desc = int(-(face->size->metrics.descender >> 6));
    // First pass: width.
    int maxRight = 0;
    const int pen = SetGlyphs(face, text, letterSpacing, 0, [&](int at) {
        maxRight = std::max(maxRight, at + int((face->glyph->metrics.horiBearingX + face->glyph->metrics.width) >> 6) + 1);
    });
    Coverage cov;
    cov.w = std::max(pen, maxRight) + 2;
    cov.h = asc + desc + 2;
    cov.a.assign(size_t(cov.w) * cov.h, 0.f);
    // Second pass: the glyphs drawn one pixel in from the left.
    SetGlyphs(face, text, letterSpacing, 1, [&](int at) {
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
        FT_Bitmap& bm = face->glyph->bitmap;
        // bitmap_top is the bitmap's height above the baseline, so subtracting it from the
        // baseline row 1 + asc gives its top row.
        int gx = at + face->glyph->bitmap_left, gy = 1 + asc - face->glyph->bitmap_top;
        for (unsigned r = 0; r < bm.rows; ++r)
            for (unsigned q = 0; q < bm.width; ++q) {
                int X = gx + int(q), Y = gy + int(r);
                if (X < 0 || Y < 0 || X >= cov.w || Y >= cov.h) continue;
                float v = bm.buffer[r * bm.pitch + q] / 255.f;
                float& d = cov.a[size_t(Y) * cov.w + X];
                // Overlapping glyphs keep the stronger coverage instead of adding up.
                d = std::max(d, v);
            }
    });
    return cov;
}

// The output grows by R = ceil(radius) on every side. Each pixel takes the largest neighbouring
// coverage, weighted by a falloff that is 1 within radius - 0.5 and 0 at radius + 0.5. For
// example, at radius 1.5 the offset (1,1), at distance 1.414, weighs 0.586, and the offset (2,0)
// weighs 0.
Coverage Dilate(const Coverage& c, float radius) {
    int R = int(std::ceil(radius));
    Coverage o;
    o.w = c.w + 2 * R;
    o.h = c.h + 2 * R;
    o.a.assign(size_t(o.w) * o.h, 0.f);
    for (int y = 0; y < o.h; ++y)
        for (int x = 0; x < o.w; ++x) {
            float best = 0;
            for (int dy = -R; dy <= R; ++dy)
                for (int dx = -R; dx <= R; ++dx) {
                    float d = std::sqrt(float(dx * dx + dy * dy));
                    if (d > radius + 0.5f) continue;
                    float v = c.at(x - R + dx, y - R + dy);
                    float fall = std::clamp(radius + 0.5f - d, 0.f, 1.f);
                    best = std::max(best, v * fall);
                }
            o.a[size_t(y) * o.w + x] = best;
        }
    return o;
}

static void Blend(Canvas& c, int x, int y, RGB col, float a, bool crisp) {
    // Coverage of 0.01 or less is skipped entirely.
    if (!c.in(x, y) || a <= 0.01f) return;
    if (crisp) {
        // In crisp mode, coverage below one half is dropped and the rest is painted solid, so no
        // anti-aliased edge remains.
        if (a < 0.5f) return;
        a = 1.f;
    }
    RGB& p = c.at(x, y);
    p = Mix(p, col, a);
    if (p == pal::kBlack) p = pal::kDarkest;
}

// Gives the same width DrawText returns: the box of pixels with coverage above 0.05, plus R on
// each side for the outline. Text with no ink gives 0 by 0.
void MeasureText(const std::string& text, const TextStyle& st, int& w, int& h) {
    Coverage face = RenderText(st.font, st.size, text, st.spacing);
    int R = int(std::ceil(st.outlineWidth));
    // Trim to the inked box.
    int minx = face.w, maxx = -1, miny = face.h, maxy = -1;
    for (int y = 0; y < face.h; ++y)
        for (int x = 0; x < face.w; ++x)
            if (face.at(x, y) > 0.05f) {
                minx = std::min(minx, x); maxx = std::max(maxx, x);
                miny = std::min(miny, y); maxy = std::max(maxy, y);
            }
    if (maxx < 0) { w = h = 0; return; }
    w = maxx - minx + 1 + 2 * R;
    h = maxy - miny + 1 + 2 * R;
}

int DrawText(Canvas& c, int x, int y, const std::string& text, const TextStyle& st) {
    Coverage face = RenderText(st.font, st.size, text, st.spacing);
    int minx = face.w, maxx = -1, miny = face.h, maxy = -1;
    for (int yy = 0; yy < face.h; ++yy)
        for (int xx = 0; xx < face.w; ++xx)
            if (face.at(xx, yy) > 0.05f) {
                minx = std::min(minx, xx); maxx = std::max(maxx, xx);
                miny = std::min(miny, yy); maxy = std::max(maxy, yy);
            }
    if (maxx < 0) return 0;
    Coverage outl = Dilate(face, st.outlineWidth);
    int R = int(std::ceil(st.outlineWidth));
    // Face pixel (fx, fy) lands at (x + fx - minx + R, y + fy - miny + R); outline pixel (ox, oy) at
    // (x + ox - minx, y + oy - miny).
    int bx = x - minx, by = y - miny;
    // Shadow, outline and face are blended in that order, so each layer covers the one before it.
    if (st.shadowAlpha > 0)
        for (int oy = 0; oy < outl.h; ++oy)
            for (int ox = 0; ox < outl.w; ++ox)
                Blend(c, bx + ox + st.shadowDx, by + oy + st.shadowDy, st.shadow, outl.at(ox, oy) * st.shadowAlpha,
                      st.crisp);
    for (int oy = 0; oy < outl.h; ++oy)
        for (int ox = 0; ox < outl.w; ++ox) Blend(c, bx + ox, by + oy, st.outline, outl.at(ox, oy), st.crisp);
    // The top-to-bottom gradient spans the inked rows only; the minimum of 1 avoids a division by
    // zero for text one row tall.
    float span = float(std::max(1, maxy - miny));
    for (int fy = 0; fy < face.h; ++fy)
        for (int fx = 0; fx < face.w; ++fx) {
            float a = face.at(fx, fy);
            if (a <= 0.01f) continue;
            float t = (fy - miny) / span;
            RGB col = Mix(st.top, st.bottom, t);
            // A thin highlight on the upper-left inner edge of each stroke.
            if (!st.flat && face.at(fx - 1, fy - 1) < 0.3f && face.at(fx, fy - 1) < 0.5f) col = Mix(col, pal::kWhite, 0.45f);
            if (st.snowCap) {
                // Snow lies on the top of every stroke, a little deeper in places.
                int depth = 2 + ((fx * 7 + fx / 5) % 4 == 0 ? 2 : ((fx * 3) % 5 == 0 ? 1 : 0));
                depth = std::max(2, depth * st.size / 48);
                bool cap = false;
                for (int k = 1; k <= depth; ++k)
                    if (face.at(fx, fy - k) < 0.3f) cap = true;
                // Snow is only drawn where the stroke continues at least two rows lower. The
                // topmost stroke row is white and the rows below it are snow.
                if (cap && face.at(fx, fy + 2) > 0.5f) col = (face.at(fx, fy - 1) < 0.3f) ? pal::kWhite : pal::kSnow;
            }
            Blend(c, bx + fx + R, by + fy + R, col, a, st.crisp);
        }
    return maxx - minx + 1 + 2 * R;
}

void DrawTextCentred(Canvas& c, int cx, int cy, const std::string& text, const TextStyle& st) {
    int w, h;
    MeasureText(text, st, w, h);
    // Integer halves place any odd extra pixel on the right or bottom.
    DrawText(c, cx - w / 2, cy - h / 2, text, st);
}

// ---- panels ----
bool InRound(int px, int py, int x, int y, int w, int h, int r) {
    // The point is clamped into the rectangle shrunk by r and counts as inside if it lies within r
    // + 0.25 of that clamped point. For example, with x = y = 0, w = h = 10 and r = 3, point (0,0)
    // is 3√2 from (3,3), so it is outside.
    if (px < x || py < y || px >= x + w || py >= y + h) return false;
    int cx = std::clamp(px, x + r, x + w - 1 - r), cy = std::clamp(py, y + r, y + h - 1 - r);
    float dx = px - cx, dy = py - cy;
    return dx * dx + dy * dy <= (r + 0.25f) * (r + 0.25f);
}

// The border is the ring between the outer rounded rectangle and the one inset by bw. The fill is
// a vertical gradient from fillTop to fillBottom, and the border is lit towards the upper left.
void RoundPanel(Canvas& c, int x, int y, int w, int h, int r, RGB fillTop, RGB fillBottom, RGB border, RGB borderHi,
                int bw) {
    for (int py = y; py < y + h; ++py)
        for (int px = x; px < x + w; ++px) {
            if (!InRound(px, py, x, y, w, h, r)) continue;
            bool inner = InRound(px, py, x + bw, y + bw, w - 2 * bw, h - 2 * bw, std::max(0, r - bw));
            RGB col;
            if (inner) {
                col = Mix(fillTop, fillBottom, float(py - y) / std::max(1, h - 1));
            } else {
                // Light on the upper-left part of the border.
                float t = float((px - x) + (py - y)) / float(w + h);
                // t*2.2 reaches the full border colour a little before halfway along the diagonal.
                col = Mix(borderHi, border, std::clamp(t * 2.2f, 0.f, 1.f));
                // The border's lower-right quarter is forced darker than the plain border colour.
                if (py - y >= h / 2 && px - x >= w / 2) col = Darker(border, 0.8f);
            }
            if (col == pal::kBlack) col = pal::kDarkest;
            c.set(px, py, col);
        }
}

// Planks are 14 rows tall, each with one random joint column. The layers are plank shading, grain,
// joint, a 2-pixel bevel and finally a 1-pixel ink edge, each overriding the one before.
void WoodPanel(Canvas& c, int x, int y, int w, int h, int r, uint32_t seed, float bright) {
    Rng rng(seed);
    auto sc = [bright](RGB k) {
        return RGB{uint8_t(std::min(255.f, k.r * bright)), uint8_t(std::min(255.f, k.g * bright)),
                   uint8_t(std::min(255.f, k.b * bright))};
    };
    const int plank = 14;
    std::vector<int> joints;
    // There are h/plank + 2 entries, so every plank row index has a joint. max(21, w - 20) keeps
    // the range valid on narrow panels.
    for (int j = 0; j < h / plank + 2; ++j) joints.push_back(rng.Int(20, std::max(21, w - 20)));
    for (int py = y; py < y + h; ++py)
        for (int px = x; px < x + w; ++px) {
            if (!InRound(px, py, x, y, w, h, r)) continue;
            int ly = py - y, lx = px - x, row = ly / plank, iy = ly % plank;
            RGB col = sc(pal::kPlank);
            if (iy == 0) col = sc(pal::kPlankHi);
            else if (iy == plank - 1) col = sc(pal::kPlankLo);
            else {
                // Grain.
                float g = std::sin((lx + row * 37) * 0.11f + std::sin(lx * 0.031f + row) * 2.0f + iy * 0.9f);
                if (g > 0.85f) col = sc(Mix(pal::kPlank, pal::kPlankLo, 0.6f));
                else if (g < -0.9f) col = sc(Mix(pal::kPlank, pal::kPlankHi, 0.5f));
            }
            if (std::abs(lx - joints[row]) == 0 && iy != 0) col = sc(pal::kPlankLo);
            if (std::abs(lx - joints[row]) == 1 && iy != 0) col = sc(pal::kPlankHi);
            bool edge = !InRound(px, py, x + 2, y + 2, w - 4, h - 4, std::max(0, r - 2));
            // Edge pixels in the upper-left third of the diagonal are warm and light; the rest are
            // dark.
            if (edge) col = (lx + ly < (w + h) / 3) ? sc(Mix(pal::kPlankHi, pal::kGlow, 0.25f)) : Darker(pal::kPlankLo, 0.7f);
            if (!InRound(px, py, x + 1, y + 1, w - 2, h - 2, std::max(0, r - 1))) col = pal::kInk;
            c.set(px, py, col);
        }
}

// The depth takes a random walk every third column, clamped to 3..6. The inset follows the corner
// radius so snow sits on rounded corners, e.g. r = 6, lx = 1 gives 6 - int(√11) = 3. The first
// snow row is drawn one row above y.
void SnowCap(Canvas& c, int x, int y, int w, int r, uint32_t seed) {
    Rng rng(seed);
    int depth = 4;
    for (int px = x + 1; px < x + w - 1; ++px) {
        if ((px - x) % 3 == 0) depth = std::clamp(depth + rng.Int(-1, 1), 3, 6);
        int lx = px - x;
        int inset = 0;
        if (lx < r) inset = r - int(std::sqrt(float(r * r - (r - lx) * (r - lx))));
        if (w - 1 - lx < r) inset = r - int(std::sqrt(float(r * r - (r - (w - 1 - lx)) * (r - (w - 1 - lx)))));
        for (int k = 0; k < depth; ++k) {
            RGB col = k == 0 ? pal::kWhite : (k == depth - 1 ? pal::kSnowShade : pal::kSnow);
            c.set(px, y + inset + k - 1, col);
        }
    }
}

// ---- frost ----

void FrostTop(Canvas& c, int solid, uint32_t seed) {
    Rng rng(seed);
    constexpr RGB kFrostHi{244, 248, 253}, kFrostLo{214, 225, 243}, kClear{200, 214, 238};
    const ValueNoise coarse{seed * 3 + 1}, fine{seed * 3 + 2}, reach{seed * 3 + 3};
    // How thick the frost lies at a pixel, 0..1: thickest along the top edge, thinning towards
    // row solid, in soft clouds.
    auto thickness = [&](int x, int y) {
        // For example, at y = 0 with clouds = 0.5 the thickness clamps to 1; at y = solid it is
        // 0.5.
        const float t = float(y) / float(solid);
        const float clouds = 0.6f * coarse.At(x / 46.f, y / 30.f) + 0.4f * fine.At(x / 13.f, y / 10.f);
        return std::clamp(1.05f - 0.55f * t + 0.35f * (clouds - 0.5f), 0.f, 1.f);
    };
    // The frost's lower edge: soft fingers of uneven reach below row solid.
    std::vector<int> edge(size_t(c.w));
    for (int x = 0; x < c.w; ++x) {
        const float n = reach.At(x / 5.f, 0.5f), m = reach.At(x / 31.f, 7.5f);
        // Each column's frost reaches at least solid + 1 rows; the extra reach is cubic in the
        // fine noise, scaled by the coarse noise, which makes the occasional long finger.
        edge[size_t(x)] = solid + 1 + int(18.f * n * n * n * m + 4.f * m * m);
    }
    for (int x = 0; x < c.w; ++x)
        for (int y = 0; y < edge[size_t(x)] && y < c.h; ++y) {
            const float k = thickness(x, y);
            RGB col = k > 0.5f ? Mix(kFrostLo, kFrostHi, (k - 0.5f) * 2) : Mix(kClear, kFrostLo, k * 2);
            if (y >= solid) {
                // The fingers thin out into the picture below, their tips almost clear.
                const float left = float(edge[size_t(x)] - y) / float(edge[size_t(x)] - solid + 1);
                col = Mix(c.at(x, y), col, 0.25f + 0.6f * left);
            }
            c.at(x, y) = col;
        }
    // Crystals: feathery fronds of slightly brighter frost, each a curving stem with short side
    // shoots, most of them near the top edge.  They brighten the frost a little and never carry
    // a dark line, so the lettering written over the frost keeps whole strokes.
    auto brighten = [&](float fx, float fy, float amount) {
        const int x = int(fx), y = int(fy);
        // Only the band above solid is brightened; the fingers below it are left alone.
        if (x < 0 || x >= c.w || y < 0 || y >= solid) return;
        c.at(x, y) = Mix(c.at(x, y), kFrostHi, amount);
        const int x2 = x + 1, y2 = y + 1;  // a soft shoulder to the lower right
        if (x2 < c.w && y2 < solid) c.at(x2, y2) = Mix(c.at(x2, y2), kFrostHi, amount * 0.4f);
    };
    // There is one frond per 900 pixels of the band, e.g. 320 wide and 48 rows give 17.
    const int fronds = c.w * solid / 900;
    for (int i = 0; i < fronds; ++i) {
        float x = float(rng.Int(0, c.w - 1));
        const float depth = rng.F();
        // Squaring the uniform value crowds the starting rows towards the top.
        float y = depth * depth * float(solid - 4);  // denser towards the top
        // With y pointing down, 1.57 radians points straight down; the spread is about ±1.2
        // radians.
        float angle = (rng.F() - 0.5f) * 2.4f + 1.57f;  // mostly growing downwards
        const int len = rng.Int(8, 22);
        const float bend = (rng.F() - 0.5f) * 0.12f;
        for (int k = 0; k < len; ++k) {
            brighten(x, y, 0.4f);
            // Side shoots grow every third step except near the tip, at ±1.05 radians, and get
            // shorter towards the end.
            if (k % 3 == 2 && k + 2 < len) {
                const int shoot = std::max(2, (len - k) / 4);
                for (int side = -1; side <= 1; side += 2) {
                    const float a = angle + side * 1.05f;
                    for (int t = 1; t <= shoot; ++t) brighten(x + t * std::cos(a), y + t * std::sin(a), 0.3f);
                }
            }
            x += std::cos(angle);
            y += std::sin(angle);
            angle += bend;
        }
    }
}

}  // namespace assetgen::pic
