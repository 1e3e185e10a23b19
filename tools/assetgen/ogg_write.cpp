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

}  // namespace

void WriteOgg(const std::string& path, const std::vector<float>& interleaved, int channels, int rate) {
    Check(channels == 1 || channels == 2, "WriteOgg: only mono and stereo sounds are made");
    Check(rate > 0 && interleaved.size() % size_t(channels) == 0, "WriteOgg: bad sample data for " + path);
    const long frames = long(interleaved.size() / size_t(channels));

    uint32_t serial = 2166136261u;  // FNV-1a over the first samples and the length
    for (long i = 0; i < std::min<long>(frames * channels, 4096); ++i) {
        int q = int(interleaved[size_t(i)] * 32767.0f);
        serial = (serial ^ uint32_t(q)) * 16777619u;
    }
    serial = (serial ^ uint32_t(frames)) * 16777619u;

    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.35f) != 0) {
        vorbis_info_clear(&vi);
        Fail("WriteOgg: the encoder refused " + std::to_string(channels) + " channels at " +
             std::to_string(rate) + " Hz");
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "quillfen assetgen");
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, int(serial & 0x7fffffff));

    auto cleanup = [&]() {
        ogg_stream_clear(&os);
        vorbis_block_clear(&vb);
        vorbis_dsp_clear(&vd);
        vorbis_comment_clear(&vc);
        vorbis_info_clear(&vi);
    };

    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
    if (!f) {
        cleanup();
        Fail("cannot create " + path);
    }
    try {
        ogg_packet hdr, hdrComm, hdrCode;
        vorbis_analysis_headerout(&vd, &vc, &hdr, &hdrComm, &hdrCode);
        ogg_stream_packetin(&os, &hdr);
        ogg_stream_packetin(&os, &hdrComm);
        ogg_stream_packetin(&os, &hdrCode);
        ogg_page pg;
        while (ogg_stream_flush(&os, &pg) != 0) WritePage(f.get(), pg, path);

        const long chunk = 4096;
        long done = 0;
        bool eos = false;
        while (!eos) {
            long n = std::min(chunk, frames - done);
            if (n > 0) {
                float** buf = vorbis_analysis_buffer(&vd, int(n));
                for (long i = 0; i < n; ++i)
                    for (int c = 0; c < channels; ++c)
                        buf[c][i] = std::clamp(interleaved[size_t((done + i) * channels + c)], -1.0f, 1.0f);
                vorbis_analysis_wrote(&vd, int(n));
                done += n;
            } else {
                vorbis_analysis_wrote(&vd, 0);  // end of stream
            }
            while (vorbis_analysis_blockout(&vd, &vb) == 1) {
                vorbis_analysis(&vb, nullptr);
                vorbis_bitrate_addblock(&vb);
                ogg_packet op;
                while (vorbis_bitrate_flushpacket(&vd, &op)) {
                    ogg_stream_packetin(&os, &op);
                    while (ogg_stream_pageout(&os, &pg) != 0) {
                        WritePage(f.get(), pg, path);
                        if (ogg_page_eos(&pg)) eos = true;
                    }
                }
            }
            if (n <= 0 && !eos) {
                // Everything is analysed; push out whatever page is left.
                while (ogg_stream_flush(&os, &pg) != 0) {
                    WritePage(f.get(), pg, path);
                    if (ogg_page_eos(&pg)) eos = true;
                }
                eos = true;
            }
        }
        Check(std::fflush(f.get()) == 0, "cannot write " + path);
    } catch (...) {
        cleanup();
        throw;
    }
    cleanup();
}

}  // namespace assetgen
