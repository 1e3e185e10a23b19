// PNG decoding: a picture file read from memory through libpng into a Picture, as indexed
// palette positions when it has at most 256 colours, else as ARGB bands, its buffers faulted
// in as its rows arrive.  Apart from images.cpp because it is the platform's one use of
// libpng and needs no image handle: the prefetch's decode workers call it as much as the
// image loads do.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/internal.h"

namespace {

struct MemoryReader {
    const unsigned char* data;
    size_t length;
    size_t pos;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (count > r->length - r->pos) png_error(png, "truncated PNG data");
    std::memcpy(out, r->data + r->pos, count);
    r->pos += count;
}

void QuietWarning(png_structp, png_const_charp) {}

[[noreturn]] void PngError(png_structp png, png_const_charp message) {
    if (auto* deferred = static_cast<std::optional<std::string>*>(png_get_error_ptr(png)))
        *deferred = message ? message : "";
    else plat::ReportPngError(message ? message : "");
    png_longjmp(png, 1);
}

}  // namespace

void plat::ReportPngError(const std::string& message) { std::fprintf(stderr, "libpng error: %s\n", message.c_str()); }

namespace {

// Palette positions of the colours met so far, while there are at most 256 of them.
class ColourIndex {
public:
    explicit ColourIndex(std::vector<uint32_t>& palette) : palette_(palette) {}
    // The colour's position, or -1 when it would be the 257th colour.
    int Find(uint32_t colour) {
        if (colour == lastColour_) return lastIndex_;
        size_t slot = (colour * 0x9E3779B1u) >> (32 - kBits);
        for (;; slot = (slot + 1) & (kSlots - 1)) {
            if (keys_[slot] == colour) break;
            if (keys_[slot] == 0) {  // never a pixel: every colour carries alpha 0xFF
                if (palette_.size() == 256) return -1;
                keys_[slot] = colour;
                values_[slot] = static_cast<uint8_t>(palette_.size());
                palette_.push_back(colour);
                break;
            }
        }
        lastColour_ = colour;
        lastIndex_ = values_[slot];
        return lastIndex_;
    }

private:
    static constexpr int kBits = 10;
    static constexpr size_t kSlots = size_t(1) << kBits;
    std::vector<uint32_t>& palette_;
    uint32_t keys_[kSlots] = {};
    uint8_t values_[kSlots] = {};
    uint32_t lastColour_ = 0;
    int lastIndex_ = 0;
};

}  // namespace

namespace {

// The largest side a picture may have: the game's largest picture is 2048 by 768, and a
// header claiming more than this is no picture of the game (a damaged or hostile file).
constexpr png_uint_32 kMaxPictureSide = 4096;
// The rows faulted in ahead of the first one.
constexpr size_t kFirstRowsAhead = 16;

// Grows buffer to hold rows rows of rowElements each, inside the capacity reserved for the
// whole picture of height rows (address space only, never touched on the header's word): its
// pages are faulted in ahead of the rows in steps that double what has arrived, never past
// the picture's last row, so that a picture costs at most about twice the rows it really
// has.  faulted counts the elements faulted in.
template <class Buffer>
void GrowToRows(Buffer& buffer, size_t rowElements, size_t rows, size_t height, size_t& faulted) {
    const size_t need = rows * rowElements;
    if (need > faulted) {
        const size_t ahead = std::min(height * rowElements, std::max(need * 2, kFirstRowsAhead * rowElements));
        if (ahead > faulted) plat::FaultIn(buffer.data() + faulted, (ahead - faulted) * sizeof(*buffer.data()));
        faulted = std::max(ahead, need);
    }
    buffer.resize(need);
}

// One decoding, and everything it owns while libpng may jump out of it (a damaged file makes
// libpng's error handler jump back to where DecodePng set its mark): all that has a destructor
// lives here, in DecodePng's own frame, so that such a jump frees it all, and the steps below
// keep nothing of their own that needs freeing.
struct PngDecoding {
    png_structp png = nullptr;
    png_infop info = nullptr;
    MemoryReader reader;
    png_uint_32 w = 0, h = 0;
    plat::Picture pic;
    std::vector<uint32_t> row;                       // one decoded row
    std::vector<uint32_t> widened;                   // a row of palette positions as pixels again
    std::vector<std::unique_ptr<uint32_t[]>> lines;  // an interlaced picture's rows
    std::vector<size_t> bandFaulted;                 // per band, as GrowToRows counts
    size_t indexFaulted = 0;

    PngDecoding(const unsigned char* data, size_t length) : reader{data, length, 0} {}
    ~PngDecoding() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
    PngDecoding(const PngDecoding&) = delete;
    PngDecoding& operator=(const PngDecoding&) = delete;
    size_t BandCount() const { return (w + plat::Picture::kBandWidth - 1) / plat::Picture::kBandWidth; }
};

// libpng's reader and its picture information, reading from memory; false when libpng cannot
// make them.
bool CreateReader(PngDecoding& d, std::optional<std::string>* deferredError) {
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, deferredError, PngError, QuietWarning);
    if (!d.png) return false;
    d.info = png_create_info_struct(d.png);
    if (!d.info) return false;
    png_set_read_fn(d.png, &d.reader, ReadFromMemory);
#ifdef PNG_IGNORE_ADLER32
    // Every chunk's CRC already guards the compressed bytes (a damaged one still fails);
    // zlib's own checksum over the inflated pixels checked the same data a second time and
    // was a sixth of the decoding.
    png_set_option(d.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    return true;
}

// Reads the header; a picture of no pixels, or larger than the game can use, is refused here,
// before anything is made for its pixels.
void ReadHeader(PngDecoding& d) {
    png_read_info(d.png, d.info);
    d.w = png_get_image_width(d.png, d.info);
    d.h = png_get_image_height(d.png, d.info);
    if (d.w == 0 || d.h == 0) png_error(d.png, "a picture without pixels");
    if (d.w > kMaxPictureSide || d.h > kMaxPictureSide) {
        char said[128];
        std::snprintf(said, sizeof said, "a picture of %u x %u pixels is larger than the game can use (%u a side)",
                      unsigned(d.w), unsigned(d.h), unsigned(kMaxPictureSide));
        png_error(d.png, said);
    }
    d.pic.width = static_cast<int>(d.w);
    d.pic.height = static_cast<int>(d.h);
}

// A palette picture that is not interlaced is read as its palette positions (the sprite
// sheets, the font and the small pieces are stored so): a byte or less a pixel to inflate.
// True, with libpng set to give one position a byte and the file's palette in colours, when
// the picture is one.
bool SetUpPalettePositions(PngDecoding& d, png_colorp& colours, int& colourCount) {
    if (png_get_color_type(d.png, d.info) != PNG_COLOR_TYPE_PALETTE ||
        png_get_interlace_type(d.png, d.info) != PNG_INTERLACE_NONE ||
        png_get_PLTE(d.png, d.info, &colours, &colourCount) != PNG_INFO_PLTE)
        return false;
    if (png_get_bit_depth(d.png, d.info) < 8) png_set_packing(d.png);  // one position a byte
    png_read_update_info(d.png, d.info);
    if (png_get_rowbytes(d.png, d.info) != d.w) png_error(d.png, "unexpected layout");
    return true;
}

// The rows of a palette picture as the picture's own palette positions: the file's positions
// go through a table that gives each one, at its first use, the position of its colour in
// the order the colours first appear, as the colours of an expanded picture are numbered (a
// colour the file lists twice gets one position; a position past the file's palette is
// black, as libpng expands it), so that it comes out exactly as expanded.
void ReadPalettePositions(PngDecoding& d, png_colorp fileColours, int fileColourCount) {
    plat::Picture& pic = d.pic;
    const png_uint_32 w = d.w;
    pic.index.reserve(plat::FillCapacity(static_cast<size_t>(w) * d.h, 1));
    ColourIndex colours(pic.palette);
    int16_t ours[256];
    std::fill(std::begin(ours), std::end(ours), int16_t(-1));
    for (png_uint_32 y = 0; y < d.h; ++y) {
        // Grown as the rows arrive; every position is written below (plat::Indices).
        GrowToRows(pic.index, w, size_t(y) + 1, d.h, d.indexFaulted);
        uint8_t* row = pic.index.data() + size_t(y) * w;
        png_read_row(d.png, row, nullptr);
        for (png_uint_32 x = 0; x < w; ++x) {
            const uint8_t at = row[x];
            if (ours[at] < 0) {
                const png_color c = at < fileColourCount ? fileColours[at] : png_color{0, 0, 0};
                ours[at] = static_cast<int16_t>(colours.Find(0xFF000000u | uint32_t(c.red) << 16 |
                                                             uint32_t(c.green) << 8 | uint32_t(c.blue)));
            }
            row[x] = static_cast<uint8_t>(ours[at]);
        }
    }
}

// Sets libpng to give colours exactly as stored, each pixel straight in its final form: palette
// expanded, grey widened, 16-bit samples cut to 8, alpha and transparency entries dropped, no
// gamma correction whatever the file says.  Returns the number of interlace passes.
int SetUpArgbRows(PngDecoding& d) {
    png_structp png = d.png;
    const int colorType = png_get_color_type(png, d.info);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, d.info) < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_strip_16(png);
    if (colorType & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png);
    // 0xFF000000 | rgb in memory order.
    if constexpr (std::endian::native == std::endian::little) {
        png_set_bgr(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    } else {
        png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, d.info);
    if (png_get_channels(png, d.info) != 4 || png_get_bit_depth(png, d.info) != 8 ||
        png_get_rowbytes(png, d.info) != d.w * 4)
        png_error(png, "unexpected layout");
    return passes;
}

// The bands grown to hold rows rows.  They are sized without being cleared (plat::Pixels):
// libpng's rows write every pixel before anything reads one.
void GrowBands(PngDecoding& d, size_t rows) {
    for (size_t b = 0; b < d.pic.bands.size(); ++b)
        GrowToRows(d.pic.bands[b], static_cast<size_t>(d.pic.BandWidth(b)), rows, d.h, d.bandFaulted[b]);
}

// Makes the picture's bands, room for the whole picture set aside (address space only) and
// rows rows of it made.
void MakeBands(PngDecoding& d, size_t rows) {
    const size_t bandCount = d.BandCount();
    d.pic.bands.resize(bandCount);
    d.bandFaulted.assign(bandCount, 0);
    for (size_t b = 0; b < bandCount; ++b)
        d.pic.bands[b].reserve(plat::FillCapacity(static_cast<size_t>(d.pic.BandWidth(b)) * d.h, 4));
    GrowBands(d, rows);
}

// A decoded row of pixels into its place in the bands.
void StoreRow(PngDecoding& d, png_uint_32 y, const uint32_t* src) {
    for (size_t b = 0; b < d.pic.bands.size(); ++b) {
        const int bw = d.pic.BandWidth(b);
        std::memcpy(d.pic.bands[b].data() + size_t(y) * bw, src + b * plat::Picture::kBandWidth, size_t(bw) * 4);
    }
}

// An interlaced picture: every pass goes over the whole picture.  A row is made when its first
// pixels arrive, so that a file that ends early costs only the rows it reached; once all
// passes are in, the rows go into the bands.
void ReadInterlaced(PngDecoding& d, int passes) {
    d.lines.resize(d.h);
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < d.h; ++y) {
            png_bytep into = nullptr;  // a row this pass does not reach is left alone
            if (PNG_ROW_IN_INTERLACE_PASS(y, pass) && PNG_PASS_COLS(d.w, pass) > 0) {
                if (!d.lines[y]) d.lines[y] = std::make_unique<uint32_t[]>(d.w);
                into = reinterpret_cast<png_bytep>(d.lines[y].get());
            }
            png_read_row(d.png, into, nullptr);
        }
    MakeBands(d, d.h);
    for (png_uint_32 y = 0; y < d.h; ++y) {
        if (!d.lines[y]) d.lines[y] = std::make_unique<uint32_t[]>(d.w);  // no pass reached it: zeros
        StoreRow(d, y, d.lines[y].get());
        d.lines[y].reset();
    }
}

// Row y, just decoded into d.row, as palette positions; false at the row's 257th colour, when
// the picture cannot stay indexed.
bool IndexRow(PngDecoding& d, ColourIndex& colours, png_uint_32 y) {
    GrowToRows(d.pic.index, d.w, size_t(y) + 1, d.h, d.indexFaulted);
    uint8_t* dst = d.pic.index.data() + size_t(y) * d.w;
    for (png_uint_32 x = 0; x < d.w; ++x) {
        const int at = colours.Find(d.row[x]);
        if (at < 0) return false;
        dst[x] = static_cast<uint8_t>(at);
    }
    return true;
}

// At the 257th colour, in row y (just decoded into d.row): the rows indexed so far are
// widened into bands, and the index is given up.
void WidenToBands(PngDecoding& d, png_uint_32 y) {
    MakeBands(d, size_t(y) + 1);
    d.widened.resize(d.w);
    for (png_uint_32 done = 0; done < y; ++done) {
        const uint8_t* src = d.pic.index.data() + size_t(done) * d.w;
        for (png_uint_32 i = 0; i < d.w; ++i) d.widened[i] = d.pic.palette[src[i]];
        StoreRow(d, done, d.widened.data());
    }
    StoreRow(d, y, d.row.data());
    d.pic.index = {};
    d.pic.palette = {};
}

// Row by row: a picture of at most 256 colours (the colour maps, most sprites) is kept as
// palette positions, a quarter of the size; at the 257th colour the rows read so far are
// widened and the rest goes straight into place.  (The index grows a row at a time: a picture
// of many colours gives up on the first rows, before it has touched memory it will not use.)
void ReadRowByRow(PngDecoding& d) {
    d.pic.index.reserve(static_cast<size_t>(d.w) * d.h);
    ColourIndex colours(d.pic.palette);
    d.row.resize(d.w);
    for (png_uint_32 y = 0; y < d.h; ++y) {
        if (d.pic.bands.empty()) {
            png_read_row(d.png, reinterpret_cast<png_bytep>(d.row.data()), nullptr);
            if (!IndexRow(d, colours, y)) WidenToBands(d, y);
        } else if (d.pic.bands.size() == 1) {
            GrowBands(d, size_t(y) + 1);
            png_read_row(d.png, reinterpret_cast<png_bytep>(d.pic.bands[0].data() + size_t(y) * d.w), nullptr);
        } else {
            png_read_row(d.png, reinterpret_cast<png_bytep>(d.row.data()), nullptr);
            GrowBands(d, size_t(y) + 1);
            StoreRow(d, y, d.row.data());
        }
    }
}

}  // namespace

bool plat::DecodePng(const unsigned char* data, size_t length, Picture& out,
                     std::optional<std::string>* deferredError) {
    if (!data || length < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
    PngDecoding d(data, length);
    if (!CreateReader(d, deferredError)) return false;
    if (setjmp(png_jmpbuf(d.png))) return false;  // libpng refused the file; d frees what was made
    ReadHeader(d);
    png_colorp colours = nullptr;
    int colourCount = 0;
    if (SetUpPalettePositions(d, colours, colourCount)) {
        ReadPalettePositions(d, colours, colourCount);
    } else {
        const int passes = SetUpArgbRows(d);
        if (passes > 1) ReadInterlaced(d, passes);
        else ReadRowByRow(d);
    }
    png_read_end(d.png, nullptr);
    out = std::move(d.pic);
    return true;
}
