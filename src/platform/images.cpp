// Pictures and pixmaps: cell cutting, masks, pixel reads and the pixel-exact collision test,
// and the fresh-memory helpers their buffers use (FaultIn, MapZeroed).  None of this needs a
// display.  The PNG decoding they load through is in png_decode.cpp.
#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/internal.h"

namespace {

constexpr uintptr_t kPage = 4096;
constexpr size_t kHugeUnit = size_t(2) << 20;
constexpr int kMadvCollapse = 25;  // MADV_COLLAPSE (Linux 6.1), which the C library's headers may lack

size_t RoundedMapping(size_t bytes) { return (bytes + kHugeUnit - 1) / kHugeUnit * kHugeUnit; }

}  // namespace

void plat::FaultIn(const void* buffer, size_t bytes) {
    // Worth a call from two pages on: a fault a page costs more than the call.
    if (bytes < 2 * kPage) return;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(buffer);
    const uintptr_t from = (begin + kPage - 1) & ~(kPage - 1);
    const uintptr_t to = (begin + bytes) & ~(kPage - 1);
    if (to <= from) return;
#ifdef MADV_HUGEPAGE
    // The pages the buffer's ends lie in are resident whatever else they hold (a heap
    // block's header before it, say), so the units are counted from those pages' bounds.
    const uintptr_t pagesFrom = begin & ~(kPage - 1);
    const uintptr_t pagesTo = (begin + bytes + kPage - 1) & ~(kPage - 1);
    const uintptr_t hugeFrom = (pagesFrom + kHugeUnit - 1) & ~uintptr_t(kHugeUnit - 1);
    const uintptr_t hugeTo = pagesTo & ~uintptr_t(kHugeUnit - 1);
    if (hugeTo > hugeFrom) {
        void* const units = reinterpret_cast<void*>(hugeFrom);
        madvise(units, hugeTo - hugeFrom, MADV_HUGEPAGE);
        // A unit whose first page is already in use (the block's header) gets no huge page
        // at its next fault; collapsing it makes one there and then.
        madvise(units, hugeTo - hugeFrom, kMadvCollapse);
    }
#endif
#ifdef MADV_POPULATE_WRITE
    madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);  // errors do not matter
#endif
}

size_t plat::FillCapacity(size_t n, size_t elementBytes) {
    const size_t bytes = n * elementBytes;
    if (elementBytes == 0 || bytes < kHugeUnit) return n;
    // glibc maps a request of a whole number of units less 32 bytes (its chunk header and
    // alignment) as exactly that number of units.
    constexpr size_t kHeader = 32;
    return (RoundedMapping(bytes + kHeader) - kHeader) / elementBytes;
}

void* plat::MapZeroed(size_t bytes) {
    void* p = mmap(nullptr, RoundedMapping(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    FaultIn(p, bytes);
    return p;
}

void plat::UnmapZeroed(void* buffer, size_t bytes) {
    if (buffer) munmap(buffer, RoundedMapping(bytes));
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

// An image of frames black cells (with cellsLeftEmpty, cells without pixels, for the caller to
// move pixels into).
TImage* MakeImage(int w, int h, int frames, int flags, bool cellsLeftEmpty = false) {
    auto* img = new TImage;
    img->width = w;
    img->height = h;
    img->flags = flags;
    img->cells.resize(static_cast<size_t>(frames));
    for (auto& cell : img->cells)
        if (!cellsLeftEmpty) {
            cell.reserve(plat::FillCapacity(static_cast<size_t>(w) * h, 4));
            plat::FaultIn(cell.data(), static_cast<size_t>(w) * h * 4);
            cell.assign(static_cast<size_t>(w) * h, 0xFF000000u);
        }
    img->textures.assign(static_cast<size_t>(frames), nullptr);
    img->textureGen.assign(static_cast<size_t>(frames), 0);
    img->opaque.assign(static_cast<size_t>(frames), -1);
    return img;
}

bool AnyPureBlack(const plat::Pixels& cell) {
    // In blocks without an early way out, which the compiler turns into vector code: a
    // screen-sized picture with no black (a backdrop) is only read.
    constexpr size_t kBlock = 64;
    const uint32_t* px = cell.data();
    const size_t n = cell.size();
    size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        uint32_t hit = 0;
        for (size_t k = 0; k < kBlock; ++k) hit |= (px[i + k] & 0x00FFFFFFu) == 0 ? 1u : 0u;
        if (hit) return true;
    }
    for (; i < n; ++i)
        if ((px[i] & 0x00FFFFFFu) == 0) return true;
    return false;
}

// Masked pictures: pure black is fully transparent, every other pixel fully opaque.  Notes
// whether the cell, a picture's decoded pixels (all opaque), is left fully opaque.
void ApplyMask(TImage* img, size_t frame, plat::Pixels& cell) {
    const bool masks = (img->flags & MASKEDIMAGE) && AnyPureBlack(cell);
    if (masks)
        for (uint32_t& p : cell) p = (p & 0x00FFFFFFu) == 0 ? 0u : p;
    img->opaque[frame] = masks ? 0 : 1;
}

bool ValidCell(const TImage* img, int frame) {
    return img && frame >= 0 && static_cast<size_t>(frame) < img->cells.size();
}

}  // namespace

namespace {

// Copies the w x h cell at (cx, cy) of the picture into cell, in one pass (pure black made
// transparent when masked).
using plat::Picture;

void CutCell(const Picture& pic, int cx, int cy, int w, int h, bool masked, plat::Pixels& cell) {
    const auto mask = [masked](uint32_t p) { return masked && (p & 0x00FFFFFFu) == 0 ? 0u : p; };
    uint32_t palette[256] = {};
    for (size_t i = 0; i < pic.palette.size(); ++i) palette[i] = mask(pic.palette[i]);
    const size_t count = static_cast<size_t>(w) * h;
    cell.clear();
    cell.reserve(plat::FillCapacity(count, sizeof(uint32_t)));
    plat::FaultIn(cell.data(), count * sizeof(uint32_t));
    cell.resize(count);  // left as it is (plat::Pixels): every pixel is written below
    uint32_t* out = cell.data();
    for (int y = 0; y < h; ++y) {
        const size_t from = static_cast<size_t>(cy + y) * pic.width + cx;
        if (pic.Indexed()) {
            const uint8_t* src = pic.index.data() + from;
            for (int x = 0; x < w; ++x) out[x] = palette[src[x]];
        } else {
            // A row of the cell may run over from one band into the next.
            for (int x = 0; x < w;) {
                const uint32_t* src = pic.Row(cx + x, cy + y);
                const int n = std::min(w - x, Picture::kBandWidth - (cx + x) % Picture::kBandWidth);
                if (masked) std::transform(src, src + n, out + x, mask);
                else std::memcpy(out + x, src, size_t(n) * sizeof(uint32_t));
                x += n;
            }
        }
        out += w;
    }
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
    TImage* img = MakeImage(cellWidth, cellHeight, cellCount, flags, true);
    // Screen-sized cells side by side (the level picture): each takes its band as it is.
    const bool cellsAreBands = !pic.Indexed() && cellWidth == Picture::kBandWidth && cellHeight == pic.height;
    for (int i = 0; i < cellCount; ++i) {
        const int n = firstCell + i;
        plat::Pixels& cell = img->cells[static_cast<size_t>(i)];
        if (cellsAreBands && pic.BandWidth(static_cast<size_t>(n)) == cellWidth) {
            cell = std::move(pic.bands[static_cast<size_t>(n)]);
            ApplyMask(img, static_cast<size_t>(i), cell);
        } else {
            CutCell(pic, (n % columns) * cellWidth, (n / columns) * cellHeight, cellWidth, cellHeight,
                    (flags & MASKEDIMAGE) != 0, cell);
        }
    }
    return img;
}

TImage* LoadImage(const std::string& loadName, int flags) {
    plat::Picture pic;
    if (!LoadPicture(loadName, pic)) return nullptr;
    TImage* img = MakeImage(pic.width, pic.height, 1, flags, true);
    plat::Pixels& cell = img->cells[0];
    if (pic.Indexed() || pic.bands.size() > 1) {
        CutCell(pic, 0, 0, pic.width, pic.height, (flags & MASKEDIMAGE) != 0, cell);
    } else {
        cell = std::move(pic.bands[0]);  // the decoded pixels become the cell
        ApplyMask(img, 0, cell);
    }
    return img;
}

TImage* CreateImage(int width, int height, int frames, int flags) {
    if (width <= 0 || height <= 0 || frames <= 0) return nullptr;
    TImage* img = MakeImage(width, height, frames, flags);
    for (size_t i = 0; i < img->cells.size(); ++i) ApplyMask(img, i, img->cells[i]);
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
    if (pic.bands.size() == 1) {
        pm->pixels = std::move(pic.bands[0]);
    } else if (!pic.Indexed()) {
        pm->pixels.reserve(static_cast<size_t>(pic.width) * pic.height);
        for (int y = 0; y < pic.height; ++y)
            for (size_t b = 0; b < pic.bands.size(); ++b) {
                const uint32_t* src = pic.Row(static_cast<int>(b) * Picture::kBandWidth, y);
                pm->pixels.insert(pm->pixels.end(), src, src + pic.BandWidth(b));
            }
    }
    pm->index = std::move(pic.index);
    pm->palette = std::move(pic.palette);
    return pm;
}

int PixmapWidth(const TPixmap* pixmap) { return pixmap ? pixmap->width : 0; }
int PixmapHeight(const TPixmap* pixmap) { return pixmap ? pixmap->height : 0; }

int ReadPixel(const TPixmap* pixmap, int x, int y) {
    if (!pixmap || (pixmap->pixels.empty() && pixmap->index.empty())) return static_cast<int>(0xFF000000u);
    // Probes a few pixels past the edges read the nearest edge pixel.
    x = std::clamp(x, 0, pixmap->width - 1);
    y = std::clamp(y, 0, pixmap->height - 1);
    const size_t i = static_cast<size_t>(y) * pixmap->width + x;
    return static_cast<int>(pixmap->pixels.empty() ? pixmap->palette[pixmap->index[i]] : pixmap->pixels[i]);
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

void plat::DestroyImage(TImage* image) {
    if (!image) return;
    // Only the open display's textures are alive: an earlier display's died with its renderer.
    const plat::DisplayCall inDisplay;
    for (size_t i = 0; i < image->textures.size(); ++i)
        if (image->textures[i] && image->textureGen[i] == plat::DisplayGeneration()) SDL_DestroyTexture(image->textures[i]);
    if (image->atlas && image->atlasFor == plat::DisplayGeneration() + 1) SDL_DestroyTexture(image->atlas);
    delete image;
}

void plat::DestroyPixmap(TPixmap* pixmap) { delete pixmap; }

