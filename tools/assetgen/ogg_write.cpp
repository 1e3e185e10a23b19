// Ogg Vorbis writer.  The stream's serial number comes from the sample data, so the same
// sound always gives the same bytes; the last page's granule position is the exact sample
// count, so a decoder gives back precisely the samples written.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "assetgen.h"

namespace assetgen {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { if (f) std::fclose(f); }
};

void WritePage(std::FILE* f, const ogg_page& pg, const std::string& path) {
    bool ok = std::fwrite(pg.header, 1, size_t(pg.header_len), f) == size_t(pg.header_len) &&
              std::fwrite(pg.body, 1, size_t(pg.body_len), f) == size_t(pg.body_len);
    Check(ok, "cannot write " + path);
}

// The stream's serial number: FNV-1a over the first samples and the length, so the same
// sound always gets the same number.
uint32_t SerialOf(const std::vector<float>& interleaved, int channels) {
    const long frames = long(interleaved.size() / size_t(channels));
    uint32_t serial = 2166136261u;
    for (long i = 0; i < std::min<long>(frames * channels, 4096); ++i) {
        int q = int(interleaved[size_t(i)] * 32767.0f);
        serial = (serial ^ uint32_t(q)) * 16777619u;
    }
    return (serial ^ uint32_t(frames)) * 16777619u;
}

// The encoder's state for one file, set up for the sound's channels and rate and torn down
// with it.
struct Encoder {
    vorbis_info vi;
    vorbis_comment vc;
    vorbis_dsp_state vd;
    vorbis_block vb;
    ogg_stream_state os;

    Encoder(int channels, int rate, uint32_t serial) {
        vorbis_info_init(&vi);
        if (vorbis_encode_init_vbr(&vi, channels, rate, 0.35f) != 0) {
            vorbis_info_clear(&vi);
            Fail("WriteOgg: the encoder refused " + std::to_string(channels) + " channels at " +
                 std::to_string(rate) + " Hz");
        }
        vorbis_comment_init(&vc);
        vorbis_comment_add_tag(&vc, "ENCODER", "quillfen assetgen");
        vorbis_analysis_init(&vd, &vi);
        vorbis_block_init(&vd, &vb);
        ogg_stream_init(&os, int(serial & 0x7fffffff));
    }
    ~Encoder() {
        ogg_stream_clear(&os);
        vorbis_block_clear(&vb);
        vorbis_dsp_clear(&vd);
        vorbis_comment_clear(&vc);
        vorbis_info_clear(&vi);
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
};

// The three header packets, each flushed onto its own pages ahead of the audio.
void WriteHeaders(Encoder& e, std::FILE* f, const std::string& path) {
    ogg_packet hdr, hdrComm, hdrCode;
    vorbis_analysis_headerout(&e.vd, &e.vc, &hdr, &hdrComm, &hdrCode);
    ogg_stream_packetin(&e.os, &hdr);
    ogg_stream_packetin(&e.os, &hdrComm);
    ogg_stream_packetin(&e.os, &hdrCode);
    ogg_page pg;
    while (ogg_stream_flush(&e.os, &pg) != 0) WritePage(f, pg, path);
}

// Hands the next n frames from `done` on to the encoder, each sample kept within -1..1.
void Submit(Encoder& e, const std::vector<float>& interleaved, int channels, long done, long n) {
    float** buf = vorbis_analysis_buffer(&e.vd, int(n));
    for (long i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
            buf[c][i] = std::clamp(interleaved[size_t((done + i) * channels + c)], -1.0f, 1.0f);
    vorbis_analysis_wrote(&e.vd, int(n));
}

// Encodes whatever blocks are ready and writes the pages they fill; true once the page that
// ends the stream is written.
bool WriteReadyPages(Encoder& e, std::FILE* f, const std::string& path) {
    bool eos = false;
    ogg_page pg;
    while (vorbis_analysis_blockout(&e.vd, &e.vb) == 1) {
        vorbis_analysis(&e.vb, nullptr);
        vorbis_bitrate_addblock(&e.vb);
        ogg_packet op;
        while (vorbis_bitrate_flushpacket(&e.vd, &op)) {
            ogg_stream_packetin(&e.os, &op);
            while (ogg_stream_pageout(&e.os, &pg) != 0) {
                WritePage(f, pg, path);
                if (ogg_page_eos(&pg)) eos = true;
            }
        }
    }
    return eos;
}

// Everything is analysed: pushes out whatever page is left.
void FlushLastPages(Encoder& e, std::FILE* f, const std::string& path) {
    ogg_page pg;
    while (ogg_stream_flush(&e.os, &pg) != 0) WritePage(f, pg, path);
}

}  // namespace

void WriteOgg(const std::string& path, const std::vector<float>& interleaved, int channels, int rate) {
    Check(channels == 1 || channels == 2, "WriteOgg: only mono and stereo sounds are made");
    Check(rate > 0 && interleaved.size() % size_t(channels) == 0, "WriteOgg: bad sample data for " + path);
    const long frames = long(interleaved.size() / size_t(channels));
    Encoder e(channels, rate, SerialOf(interleaved, channels));
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
    if (!f) Fail("cannot create " + path);
    WriteHeaders(e, f.get(), path);
    const long chunk = 4096;
    long done = 0;
    bool eos = false;
    while (!eos) {
        const long n = std::min(chunk, frames - done);
        if (n > 0) {
            Submit(e, interleaved, channels, done, n);
            done += n;
        } else {
            vorbis_analysis_wrote(&e.vd, 0);  // end of stream
        }
        eos = WriteReadyPages(e, f.get(), path);
        if (n <= 0 && !eos) {
            FlushLastPages(e, f.get(), path);
            eos = true;
        }
    }
    Check(std::fflush(f.get()) == 0, "cannot write " + path);
}

}  // namespace assetgen
