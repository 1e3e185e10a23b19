// Shared pieces of the asset generator: a simple RGB canvas, PNG and Ogg writers, and the
// three painters.  Every painter is deterministic (fixed seeds) and throws
// std::runtime_error when an invariant of the game data breaks, which fails the build.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace assetgen {

struct RGB {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const RGB& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const RGB& o) const { return !(*this == o); }
};

struct Canvas {
    int w = 0, h = 0;
    std::vector<RGB> px;
    Canvas() = default;
    Canvas(int w_, int h_, RGB fill = {}) : w(w_), h(h_), px(size_t(w_) * h_, fill) {}
    bool in(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    RGB& at(int x, int y) { return px[size_t(y) * w + x]; }
    const RGB& at(int x, int y) const { return px[size_t(y) * w + x]; }
    void set(int x, int y, RGB c) { if (in(x, y)) at(x, y) = c; }
    void fill(int x, int y, int fw, int fh, RGB c) {
        for (int yy = y; yy < y + fh; ++yy)
            for (int xx = x; xx < x + fw; ++xx) set(xx, yy, c);
    }
};

// How a picture's pixels are packed.  Both inflate fast: every row unfiltered (so a decoder
// has no filter to undo) and each picture at the zlib level whose matches copy quickly.
enum class PngPacking {
    Picture,    // drawn pictures: zlib's best compression
    ColourMap,  // large areas of one colour: zlib's fast matcher (see WritePNG)
};

// 8-bit RGB PNG, or a palette PNG of 1 to 8 bits for 256 colours or fewer; no alpha, no
// transparency entry.
void WritePNG(const std::string& path, const Canvas& c, PngPacking packing = PngPacking::Picture);

// Ogg Vorbis from interleaved float samples in -1..1.
void WriteOgg(const std::string& path, const std::vector<float>& interleaved, int channels, int rate);

[[noreturn]] inline void Fail(const std::string& what) { throw std::runtime_error(what); }
inline void Check(bool ok, const std::string& what) { if (!ok) Fail(what); }

// Each painter writes its files into dir under their file names (without the "gfx\" or
// "snd\" prefix).
void GenerateMaps(const std::string& dir);      // level picture and the three colour maps
void GeneratePictures(const std::string& dir);  // every other picture
void GenerateSounds(const std::string& dir);    // all 29 sounds

}  // namespace assetgen
