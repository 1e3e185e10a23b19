// The PNG writer shared by every painter: 8-bit RGB, or a palette where a drawn picture has 256
// colours or fewer, and never an alpha channel or a transparency entry, so a decoder hands
// back exactly the colours painted.
#include <png.h>

#include <cstdio>
#include <map>
#include <memory>

#include "assetgen.h"

namespace assetgen {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The picture's colours in the order they first appear, each pixel's position among them;
// false when there are more than 256.
bool PaletteOf(const Canvas& c, std::vector<png_color>& colours, std::vector<png_byte>& positions) {
    std::map<uint32_t, png_byte> seen;
    positions.resize(c.px.size());
    for (size_t i = 0; i < c.px.size(); ++i) {
        const RGB& p = c.px[i];
        const uint32_t key = uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b;
        auto it = seen.find(key);
        if (it == seen.end()) {
            if (colours.size() == 256) return false;
            it = seen.emplace(key, png_byte(colours.size())).first;
            colours.push_back(png_color{p.r, p.g, p.b});
        }
        positions[i] = it->second;
    }
    return true;
}

}  // namespace

void WritePNG(const std::string& path, const Canvas& c, PngPacking packing) {
    Check(c.w > 0 && c.h > 0 && c.px.size() == size_t(c.w) * size_t(c.h),
          "WritePNG: the canvas for " + path + " has no pixels");
    const std::string tmp = path + ".tmp";
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(tmp.c_str(), "wb"));
    Check(f != nullptr, "WritePNG: cannot create " + tmp);

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    Check(png != nullptr, "WritePNG: libpng refused to start");
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        Fail("WritePNG: libpng refused to start");
    }
    std::vector<png_byte> row(size_t(c.w) * 3);
    // A drawn picture of few colours (the sprite sheets, the font) is stored as palette
    // positions in as few bits as hold them: a byte or less a pixel for the game to inflate at
    // start-up instead of three.  The colour maps stay 8-bit RGB, as the maps' format is fixed.
    std::vector<png_color> colours;
    std::vector<png_byte> positions;
    // volatile: read after the setjmp below, which may not keep them in registers.
    const volatile bool paletted = packing == PngPacking::Picture && PaletteOf(c, colours, positions);
    const volatile int depth = !paletted ? 8 : colours.size() <= 2 ? 1 : colours.size() <= 4 ? 2 : colours.size() <= 16 ? 4 : 8;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        Fail("WritePNG: libpng failed while writing " + path);
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, png_uint_32(c.w), png_uint_32(c.h), depth, paletted ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (paletted) png_set_PLTE(png, info, colours.data(), int(colours.size()));
    // Decoding speed decides, not size (the files stay about as small as with adaptive
    // filters).  Filtered rows of a flat area are long runs of zero bytes, which zlib
    // inflates a byte at a time, each byte waiting for the one before; unfiltered rows repeat
    // whole pixels and rows instead.  On a colour map zlib's best levels still pick the
    // nearest match, a pixel back (slow to copy); its fast levels stop indexing inside long
    // matches and so find matches a row or more back, which copy without waiting: a map
    // decodes in a fifth of the time, at 30 to 50 KB instead of about 10.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, packing == PngPacking::ColourMap ? 3 : 9);
    png_write_info(png, info);
    if (paletted && depth < 8) png_set_packing(png);  // positions handed over a byte each
    for (int y = 0; y < c.h; ++y) {
        if (paletted) {
            png_write_row(png, positions.data() + size_t(y) * size_t(c.w));
            continue;
        }
        for (int x = 0; x < c.w; ++x) {
            const RGB& p = c.at(x, y);
            row[size_t(x) * 3 + 0] = p.r;
            row[size_t(x) * 3 + 1] = p.g;
            row[size_t(x) * 3 + 2] = p.b;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    Check(std::fflush(f.get()) == 0 && !std::ferror(f.get()), "WritePNG: cannot write " + tmp);
    f.reset();
    Check(std::rename(tmp.c_str(), path.c_str()) == 0, "WritePNG: cannot rename " + tmp + " to " + path);
}

}  // namespace assetgen
