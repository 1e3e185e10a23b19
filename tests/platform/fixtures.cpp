/*
 * Builds PNG pictures and an Ogg Vorbis tone in memory with libpng and libvorbis, and registers
 * such bytes by name through IncbinAdd. Each PNG maker takes a Writer, whose write callback
 * appends libpng's output to the Writer's own byte vector, so the finished file is returned once
 * png_write_end has run. Every maker follows libpng's order of header, info, rows and end, and an
 * error inside libpng jumps back to its setjmp and aborts. SineOgg feeds samples to the encoder a
 * buffer at a time and gathers each Ogg page's header and body into one vector.
 */
#include "fixtures.h"

#include <png.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/platform.h"

namespace fixtures {
namespace {

// This is libpng's write callback: its io pointer is the Writer's byte vector, set by
// png_set_write_fn, so each chunk of output lands at the vector's end.
void Append(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
// Output goes to memory, so there is nothing to flush.
void NoFlush(png_structp) {}

struct Writer {
    std::vector<unsigned char> bytes;
    // Members are initialised in declaration order, so bytes exists before its address reaches
    // png_set_write_fn, and png exists before info is made from it.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Writer() { png_set_write_fn(png, &bytes, Append, NoFlush); }
    ~Writer() { png_destroy_write_struct(&png, &info); }
};

}  // namespace

std::vector<unsigned char> RgbPng(int w, int h, const std::vector<uint32_t>& rgb, bool withGamma, bool interlaced) {
    Writer wr;
    // libpng reports errors by a longjmp to this point; a fixture that cannot be written ends the
    // program rather than returning a broken file.
    if (setjmp(png_jmpbuf(wr.png))) std::abort();
    png_set_IHDR(wr.png, wr.info, w, h, 8, PNG_COLOR_TYPE_RGB, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (withGamma) png_set_gAMA(wr.png, wr.info, 1.0 / 1.8);  // a decoder that honoured it would shift colours
    png_write_info(wr.png, wr.info);
    // Three bytes a pixel, with rows back to back; each 0xRRGGBB value is split below into red,
    // green and blue, so 0x808080 gives 128, 128, 128.
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 3);
    std::vector<png_bytep> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        unsigned char* row = pixels.data() + static_cast<size_t>(y) * w * 3;
        rows[static_cast<size_t>(y)] = row;
        for (int x = 0; x < w; ++x) {
            const uint32_t p = rgb[static_cast<size_t>(y) * w + x];
            row[x * 3] = (p >> 16) & 0xFF;
            row[x * 3 + 1] = (p >> 8) & 0xFF;
            row[x * 3 + 2] = p & 0xFF;
        }
    }
    png_write_image(wr.png, rows.data());  // every pass of an interlaced picture
    png_write_end(wr.png, nullptr);
    return wr.bytes;
}

std::vector<unsigned char> PalettePng(int w, int h, const std::vector<uint8_t>& index,
                                      const std::vector<uint32_t>& palette, int bitDepth) {
    Writer wr;
    if (setjmp(png_jmpbuf(wr.png))) std::abort();
    png_set_IHDR(wr.png, wr.info, w, h, bitDepth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> pal;
    for (uint32_t c : palette)
        pal.push_back(png_color{static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)});
    png_set_PLTE(wr.png, wr.info, pal.data(), static_cast<int>(pal.size()));
    png_write_info(wr.png, wr.info);
    // With packing on, libpng takes one index a byte and packs the small ones itself, so index
    // holds w bytes a row whatever the depth.
    if (bitDepth < 8) png_set_packing(wr.png);  // rows given a byte a pixel
    for (int y = 0; y < h; ++y) png_write_row(wr.png, const_cast<png_bytep>(index.data() + static_cast<size_t>(y) * w));
    png_write_end(wr.png, nullptr);
    return wr.bytes;
}

std::vector<unsigned char> Rgb16Png(int w, int h, const std::vector<uint16_t>& samples) {
    Writer wr;
    if (setjmp(png_jmpbuf(wr.png))) std::abort();
    png_set_IHDR(wr.png, wr.info, w, h, 16, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(wr.png, wr.info);
    // Six bytes a pixel, three samples of two bytes each; 0x1234 is written as 0x12 and then 0x34.
    std::vector<unsigned char> row(static_cast<size_t>(w) * 6);
    for (int y = 0; y < h; ++y) {
        for (int i = 0; i < w * 3; ++i) {
            const uint16_t v = samples[static_cast<size_t>(y) * w * 3 + i];
            row[i * 2] = v >> 8;  // PNG stores 16-bit samples big-endian
            row[i * 2 + 1] = v & 0xFF;
        }
        png_write_row(wr.png, row.data());
    }
    png_write_end(wr.png, nullptr);
    return wr.bytes;
}

std::vector<unsigned char> SineOgg(int channels, int rate, double seconds, double hz, float amplitude) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.6f) != 0) std::abort();
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 7);
    std::vector<unsigned char> out;
    auto put = [&](const ogg_page& og) {
        out.insert(out.end(), og.header, og.header + og.header_len);
        out.insert(out.end(), og.body, og.body + og.body_len);
    };
    ogg_packet h1, h2, h3;
    vorbis_analysis_headerout(&vd, &vc, &h1, &h2, &h3);
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    ogg_stream_packetin(&os, &h3);
    // Flushing puts the three header packets on pages of their own, ahead of any audio page.
    ogg_page og;
    while (ogg_stream_flush(&os, &og)) put(og);

    // The sample count is truncated: 1.5 s at 44100 Hz gives 66150 samples, handed over in buffers
    // of at most 1024.
    const long total = static_cast<long>(seconds * rate);
    long done = 0;
    bool eos = false;
    while (!eos) {
        // Once every sample is in, n is zero or less, and the else branch tells the encoder that
        // the input has ended.
        const long n = std::min<long>(1024, total - done);
        if (n > 0) {
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (long i = 0; i < n; ++i) {
                // The phase comes from the absolute sample index, so the wave runs on unbroken
                // across buffers; every channel gets the same sample.
                const float v = amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * (done + i) / rate));
                for (int c = 0; c < channels; ++c) buf[c][i] = v;
            }
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        } else {
            vorbis_analysis_wrote(&vd, 0);
        }
        // Each ready block is analysed and its packets are paged out; a page marked end of stream
        // ends the outer loop.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    put(og);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
        // If no end-of-stream page came out of pageout, flushing writes out what remains, so the
        // loop still ends.
        if (n <= 0 && !eos) {
            while (ogg_stream_flush(&os, &og)) put(og);
            eos = true;
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

void Register(const std::string& name, std::vector<unsigned char> bytes) {
    // A deque leaves its elements in place when one is pushed at the back, so each stored vector,
    // and the data pointer handed to IncbinAdd, lasts until the program ends.
    static std::deque<std::vector<unsigned char>> keep;
    keep.push_back(std::move(bytes));
    IncbinAdd(name, keep.back().data(), keep.back().size());
}

}  // namespace fixtures
