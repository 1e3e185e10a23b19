// The two draw targets: a target texture in a window, and a surface in memory (the
// headless backend's).  Each owns how it is cleared and the fast copy it offers for the
// pictures whose result is known without blending; display.cpp draws everything else
// through SDL_Renderer, the same way on both.  See backend.h.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/backend.h"
#include "platform/internal.h"

namespace {

// Whether the cell is fully opaque (every pixel alpha 0xFF), noted on the picture.
bool CellOpaque(TImage* img, int frame) {
    const size_t i = static_cast<size_t>(frame);
    if (img->opaque[i] < 0) {
        const plat::Pixels& cell = img->cells[i];
        img->opaque[i] = std::all_of(cell.begin(), cell.end(), [](uint32_t p) { return (p >> 24) == 0xFF; }) ? 1 : 0;
    }
    return img->opaque[i] == 1;
}

// Drawn in white at full alpha: the picture's own colours, neither tinted nor faded.
bool Untinted(const plat::DrawState& s) { return s.r == 255 && s.g == 255 && s.b == 255 && s.alpha == 255; }

// A cell the size of the target at its corner.
bool CoversTarget(const plat::Display& d, const TImage* img, float x, float y) {
    return img->width == d.width && img->height == d.height && std::floor(x) == 0.0f && std::floor(y) == 0.0f;
}

// ---- the target texture of a window ----
// A fully opaque cell the size of the target, drawn at its corner in white at full alpha
// (a menu's background), leaves exactly its own pixels, whatever was there and however it
// is blended.  So its pixels are written straight into the target: no texture of it is
// made (a screen's worth of memory the driver clears first) and nothing is blended.  Only
// whole screens go this way: writing into the target makes the driver finish what was drawn
// on it so far, which a background drawn first finds all but empty.
class TextureTarget final : public plat::DrawTarget {
public:
    void Clear(plat::Display& d) override {
        SDL_SetRenderDrawColor(d.renderer, 0, 0, 0, 255);
        SDL_RenderClear(d.renderer);
    }
    void Settle(plat::Display&) override {}  // a clear is made at once
    bool FastDraw(plat::Display& d, TImage* img, int frame, float x, float y, const plat::DrawState& s) override {
        if (!d.target || !Untinted(s) || !CoversTarget(d, img, x, y)) return false;
        if (s.blend != ALPHABLEND && s.blend != MASKBLEND && s.blend != SOLIDBLEND) return false;
        if (!CellOpaque(img, frame)) return false;
        SDL_RenderFlush(d.renderer);  // anything SDL still holds is drawn first
        return SDL_UpdateTexture(d.target, nullptr, img->cells[static_cast<size_t>(frame)].data(), img->width * 4) == 0;
    }
};

// ---- a surface in memory ----
// SDL's software renderer blends every pixel of a picture.  The pictures are masked: each
// pixel is fully opaque or fully transparent, and drawn in white at full alpha (the usual
// case) a masked blend leaves exactly the opaque pixels' colours and the rest untouched.
// So in that case the opaque runs of each row are copied here, giving the very pixels SDL
// would have.  Anything else (a colour, partial alpha, light, shade or solid blending) goes
// through SDL.
//
// A clear is put off until something draws on the target or reads it: a frame that starts
// with a fully opaque whole-screen background (the level, a menu) then costs one copy of
// the background and no clear, as in the window.

const TImage::OpaqueRuns& RunsOf(TImage* img, int frame) {
    const size_t i = static_cast<size_t>(frame);
    if (img->opaqueRuns.size() != img->cells.size()) img->opaqueRuns.assign(img->cells.size(), {});
    TImage::OpaqueRuns& r = img->opaqueRuns[i];
    if (r.made) return r;
    r = TImage::OpaqueRuns{};
    r.made = true;
    r.usable = img->width <= 0xFFFF;
    r.rowEnd.resize(static_cast<size_t>(img->height));
    const plat::Pixels& cell = img->cells[i];
    for (int y = 0; y < img->height && r.usable; ++y) {
        const uint32_t* row = cell.data() + static_cast<size_t>(y) * img->width;
        int x = 0;
        while (x < img->width) {
            const uint32_t a = row[x] >> 24;
            if (a == 0) {
                ++x;
                continue;
            }
            if (a != 0xFF) {
                r.usable = false;
                break;
            }
            const int start = x;
            while (x < img->width && (row[x] >> 24) == 0xFF) ++x;
            if (x < img->width && (row[x] >> 24) != 0) {
                r.usable = false;
                break;
            }
            r.runs.push_back(static_cast<uint32_t>(start) << 16 | static_cast<uint32_t>(x - start));
        }
        r.rowEnd[static_cast<size_t>(y)] = static_cast<uint32_t>(r.runs.size());
    }
    if (!r.usable) {
        r.rowEnd.clear();
        r.runs.clear();
    }
    return r;
}

// Copies the cell's opaque runs to (left, top) of the surface, clipped to it; false when the
// cell has partly transparent pixels (SDL draws it then).
bool CopyOpaqueRuns(plat::Display& d, TImage* img, int frame, int left, int top) {
    const TImage::OpaqueRuns& r = RunsOf(img, frame);
    if (!r.usable) return false;
    SDL_RenderFlush(d.renderer);  // anything SDL still holds is drawn first
    SDL_Surface* s = d.surface;
    const int64_t firstRow = std::max<int64_t>(0, -int64_t(top));
    const int64_t lastRow = std::min<int64_t>(img->height, int64_t(s->h) - top);
    const int64_t minX = -int64_t(left), maxX = int64_t(s->w) - left;  // visible columns of the cell
    const uint32_t* cell = img->cells[static_cast<size_t>(frame)].data();
    for (int64_t y = firstRow; y < lastRow; ++y) {
        auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + (top + y) * int64_t(s->pitch));
        const uint32_t* src = cell + y * img->width;
        const uint32_t begin = y == 0 ? 0 : r.rowEnd[static_cast<size_t>(y - 1)];
        const uint32_t end = r.rowEnd[static_cast<size_t>(y)];
        for (uint32_t k = begin; k < end; ++k) {
            const int64_t a = std::max<int64_t>(r.runs[k] >> 16, minX);
            const int64_t b = std::min<int64_t>((r.runs[k] >> 16) + (r.runs[k] & 0xFFFF), maxX);
            if (a < b) std::memcpy(dst + (left + a), src + a, static_cast<size_t>(b - a) * sizeof(uint32_t));
        }
    }
    return true;
}

// A fully opaque cell as big as the surface becomes the surface: one copy, and whatever was
// there (a clear put off among it) is gone.
void CopyWholeScreen(plat::Display& d, const TImage* img, int frame) {
    SDL_RenderFlush(d.renderer);  // anything SDL still holds is drawn first (and then covered)
    SDL_Surface* s = d.surface;
    const uint32_t* cell = img->cells[static_cast<size_t>(frame)].data();
    const size_t rowBytes = size_t(s->w) * sizeof(uint32_t);
    auto* dst = static_cast<uint8_t*>(s->pixels);
    if (size_t(s->pitch) == rowBytes) {
        std::memcpy(dst, cell, rowBytes * size_t(s->h));
    } else {
        for (int y = 0; y < s->h; ++y) std::memcpy(dst + int64_t(y) * s->pitch, cell + size_t(y) * s->w, rowBytes);
    }
    d.clearPending = false;
}

class MemoryTarget final : public plat::DrawTarget {
public:
    void Clear(plat::Display& d) override { d.clearPending = true; }

    void Settle(plat::Display& d) override {
        if (!d.clearPending) return;
        d.clearPending = false;
        // Cleared with ordinary stores: SDL's fill streams past the cache, and the frame's
        // first picture then has to fetch the whole target back.  One row is filled and
        // copied down: row-sized copies stay in the cache, and they are one checked call per
        // row in a sanitizer build instead of a check per pixel.
        SDL_RenderFlush(d.renderer);
        SDL_Surface* s = d.surface;
        const uint32_t black = SDL_MapRGBA(s->format, 0, 0, 0, 255);
        auto* first = static_cast<uint8_t*>(s->pixels);
        std::fill_n(reinterpret_cast<uint32_t*>(first), s->w, black);
        const size_t rowBytes = size_t(s->w) * sizeof(uint32_t);
        for (int y = 1; y < s->h; ++y) std::memcpy(first + int64_t(y) * s->pitch, first, rowBytes);
    }

    bool FastDraw(plat::Display& d, TImage* img, int frame, float x, float y, const plat::DrawState& s) override {
        const bool copies = (s.blend == ALPHABLEND || s.blend == MASKBLEND) && Untinted(s);
        if (copies && CoversTarget(d, img, x, y) && CellOpaque(img, frame)) {
            CopyWholeScreen(d, img, frame);
            return true;
        }
        Settle(d);
        return copies &&
               CopyOpaqueRuns(d, img, frame, static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
    }
};

}  // namespace

plat::DrawTarget& plat::TheTextureTarget() {
    static TextureTarget target;
    return target;
}

plat::DrawTarget& plat::TheMemoryTarget() {
    static MemoryTarget target;
    return target;
}
