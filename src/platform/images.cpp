// Pictures and pixmaps: PNG decoding, cell cutting, masks, pixel reads and the pixel-exact
// collision test.  None of this needs a display.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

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

bool plat::DecodePng(const unsigned char* data, size_t length, Picture& out,
                     std::optional<std::string>* deferredError) {
    if (!data || length < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, deferredError, PngError, QuietWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    MemoryReader reader{data, length, 0};
    std::vector<png_bytep> rows;
    std::vector<unsigned char> buffer;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, ReadFromMemory);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    if (w == 0 || h == 0 || w > 16384 || h > 16384) png_error(png, "unsupported picture size");

    // Colours exactly as stored: palette expanded, grey widened, 16-bit samples cut to 8,
    // alpha and transparency entries dropped, and no gamma correction whatever the file says.
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_strip_16(png);
    if (colorType & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_channels(png, info) != 3 || png_get_bit_depth(png, info) != 8) png_error(png, "unexpected layout");

    const size_t stride = png_get_rowbytes(png, info);
    buffer.resize(stride * h);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = buffer.data() + y * stride;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);

    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.rgb.resize(static_cast<size_t>(w) * h);
    for (png_uint_32 y = 0; y < h; ++y) {
        const unsigned char* p = buffer.data() + y * stride;
        uint32_t* dst = out.rgb.data() + static_cast<size_t>(y) * w;
        for (png_uint_32 x = 0; x < w; ++x, p += 3)
            dst[x] = 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]);
    }
    return true;
}

namespace {

bool LoadPicture(const std::string& loadName, plat::Picture& pic) {
    const unsigned char* data = nullptr;
    size_t length = 0;
    if (!plat::FindEmbedded(loadName, data, length)) return false;
    bool decoded = false;
    if (plat::TakePrefetchedPicture(data, length, decoded, pic)) return decoded;
    return plat::DecodePng(data, length, pic);
}

TImage* MakeImage(int w, int h, int frames, int flags) {
    auto* img = new TImage;
    img->width = w;
    img->height = h;
    img->flags = flags;
    img->cells.assign(static_cast<size_t>(frames), std::vector<uint32_t>(static_cast<size_t>(w) * h, 0xFF000000u));
    img->textures.assign(static_cast<size_t>(frames), nullptr);
    img->textureGen.assign(static_cast<size_t>(frames), 0);
    return img;
}

// Masked pictures: pure black is fully transparent, every other pixel fully opaque.
void ApplyMask(TImage* img, std::vector<uint32_t>& cell) {
    if (!(img->flags & MASKEDIMAGE)) return;
    for (uint32_t& p : cell)
        if ((p & 0x00FFFFFFu) == 0) p = 0;
}

bool ValidCell(const TImage* img, int frame) {
    return img && frame >= 0 && static_cast<size_t>(frame) < img->cells.size();
}

}  // namespace

TImage* LoadAnimImage(const std::string& loadName, int cellWidth, int cellHeight, int firstCell, int cellCount,
                      int flags) {
    if (cellWidth <= 0 || cellHeight <= 0 || firstCell < 0 || cellCount <= 0) return nullptr;
    plat::Picture pic;
    if (!LoadPicture(loadName, pic)) return nullptr;
    const int columns = pic.width / cellWidth;
    const int rows = pic.height / cellHeight;
    if (static_cast<int64_t>(firstCell) + cellCount > static_cast<int64_t>(columns) * rows) return nullptr;
    TImage* img = MakeImage(cellWidth, cellHeight, cellCount, flags);
    for (int i = 0; i < cellCount; ++i) {
        const int n = firstCell + i;
        const int cx = (n % columns) * cellWidth;
        const int cy = (n / columns) * cellHeight;
        std::vector<uint32_t>& cell = img->cells[static_cast<size_t>(i)];
        for (int y = 0; y < cellHeight; ++y)
            std::memcpy(cell.data() + static_cast<size_t>(y) * cellWidth,
                        pic.rgb.data() + static_cast<size_t>(cy + y) * pic.width + cx, sizeof(uint32_t) * cellWidth);
        ApplyMask(img, cell);
    }
    return img;
}

TImage* LoadImage(const std::string& loadName, int flags) {
    plat::Picture pic;
    if (!LoadPicture(loadName, pic)) return nullptr;
    TImage* img = MakeImage(pic.width, pic.height, 1, flags);
    img->cells[0] = std::move(pic.rgb);
    ApplyMask(img, img->cells[0]);
    return img;
}

TImage* CreateImage(int width, int height, int frames, int flags) {
    if (width <= 0 || height <= 0 || frames <= 0) return nullptr;
    TImage* img = MakeImage(width, height, frames, flags);
    for (auto& cell : img->cells) ApplyMask(img, cell);
    return img;
}

int ImageWidth(const TImage* image) { return image ? image->width : 0; }
int ImageHeight(const TImage* image) { return image ? image->height : 0; }
int ImageFrames(const TImage* image) { return image ? static_cast<int>(image->cells.size()) : 0; }

bool ImagePixelOpaque(const TImage* image, int frame, int x, int y) {
    if (!ValidCell(image, frame) || x < 0 || y < 0 || x >= image->width || y >= image->height) return false;
    return (image->cells[static_cast<size_t>(frame)][static_cast<size_t>(y) * image->width + x] >> 24) != 0;
}

int ImagePixel(const TImage* image, int frame, int x, int y) {
    if (!ValidCell(image, frame) || x < 0 || y < 0 || x >= image->width || y >= image->height) return 0;
    const uint32_t p = image->cells[static_cast<size_t>(frame)][static_cast<size_t>(y) * image->width + x];
    return static_cast<int>(0xFF000000u | (p & 0x00FFFFFFu));
}

TPixmap* LoadPixmap(const std::string& loadName) {
    plat::Picture pic;
    if (!LoadPicture(loadName, pic)) return nullptr;
    auto* pm = new TPixmap;
    pm->width = pic.width;
    pm->height = pic.height;
    pm->pixels = std::move(pic.rgb);
    return pm;
}

int PixmapWidth(const TPixmap* pixmap) { return pixmap ? pixmap->width : 0; }
int PixmapHeight(const TPixmap* pixmap) { return pixmap ? pixmap->height : 0; }

int ReadPixel(const TPixmap* pixmap, int x, int y) {
    if (!pixmap || pixmap->pixels.empty()) return static_cast<int>(0xFF000000u);
    // Probes a few pixels past the edges read the nearest edge pixel.
    x = std::clamp(x, 0, pixmap->width - 1);
    y = std::clamp(y, 0, pixmap->height - 1);
    return static_cast<int>(pixmap->pixels[static_cast<size_t>(y) * pixmap->width + x]);
}

int ImagesCollide(const TImage* image1, int x1, int y1, int frame1, const TImage* image2, int x2, int y2,
                  int frame2) {
    if (!ValidCell(image1, frame1) || !ValidCell(image2, frame2)) return 0;
    // Overlap of the two cells in level coordinates (64-bit so far-off positions cannot wrap).
    const int64_t left = std::max<int64_t>(x1, x2);
    const int64_t top = std::max<int64_t>(y1, y2);
    const int64_t right = std::min<int64_t>(int64_t(x1) + image1->width, int64_t(x2) + image2->width);
    const int64_t bottom = std::min<int64_t>(int64_t(y1) + image1->height, int64_t(y2) + image2->height);
    if (left >= right || top >= bottom) return 0;
    const auto& c1 = image1->cells[static_cast<size_t>(frame1)];
    const auto& c2 = image2->cells[static_cast<size_t>(frame2)];
    for (int64_t y = top; y < bottom; ++y) {
        const uint32_t* r1 = c1.data() + (y - y1) * image1->width + (left - x1);
        const uint32_t* r2 = c2.data() + (y - y2) * image2->width + (left - x2);
        for (int64_t i = 0; i < right - left; ++i)
            if ((r1[i] >> 24) && (r2[i] >> 24)) return 1;
    }
    return 0;
}
