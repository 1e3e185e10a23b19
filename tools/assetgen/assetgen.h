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

[[noreturn]] inline void Fail(const std::string& what) { throw std::runtime_error(what); }
inline void Check(bool ok, const std::string& what) { if (!ok) Fail(what); }

// A picture being painted.  set() drops a point outside the canvas (a shape may run over the
// edge); at(), which reads a pixel or hands it over to be changed, takes only points on the
// canvas: any other fails the generator, naming the point and the line that asked for it, so
// no painter takes a pixel of the next row, or memory past the picture, for one of its own.
struct Canvas {
    int w = 0, h = 0;
    std::vector<RGB> px;
    Canvas() = default;
    Canvas(int w_, int h_, RGB fill = {}) : w(w_), h(h_), px(size_t(w_) * h_, fill) {}
    bool in(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    RGB& at(int x, int y, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
        if (!in(x, y)) OffCanvas(x, y, file, line);
        return px[size_t(y) * w + x];
    }
    const RGB& at(int x, int y, const char* file = __builtin_FILE(), int line = __builtin_LINE()) const {
        if (!in(x, y)) OffCanvas(x, y, file, line);
        return px[size_t(y) * w + x];
    }
    void set(int x, int y, RGB c) { if (in(x, y)) px[size_t(y) * w + x] = c; }
    void fill(int x, int y, int fw, int fh, RGB c) {
        for (int yy = y; yy < y + fh; ++yy)
            for (int xx = x; xx < x + fw; ++xx) set(xx, yy, c);
    }

private:
    [[noreturn]] void OffCanvas(int x, int y, const char* file, int line) const {
        Fail(std::string(file) + ":" + std::to_string(line) + ": the point (" + std::to_string(x) + ", " +
             std::to_string(y) + ") is outside the " + std::to_string(w) + " by " + std::to_string(h) + " canvas");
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

// Each painter writes its files into dir under their file names (without the "gfx\" or
// "snd\" prefix).
void GenerateMaps(const std::string& dir);      // level picture and the three colour maps
void GeneratePictures(const std::string& dir);  // every other picture
void GenerateSounds(const std::string& dir);    // every sound

}  // namespace assetgen
