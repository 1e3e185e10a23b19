// Ogg Vorbis decoding, through vorbisfile, of the embedded sound files: the check a load
// makes, the whole decode of an effect, the streaming decode of a tune a little ahead of the
// mixer, and the conversion to the mixer's format.  Apart from the mixer and the channel
// calls because it is the only audio code that knows the file format: the mixer sees a
// sound as samples or as an OggStream to fetch them from.
//
// A load opens and checks the file (its headers and format), and only that: a file that is
// not a sound still fails at its load.  Short effects are then decoded whole, by the decode
// workers once the first picture is on screen (or by whoever needs one sooner: a play waits
// for its sound), so that start-up spends nothing on sounds before the player sees the
// menu.  The tunes and the level-complete jingle (every sound of kStreamFromFrames or more in
// the mixer's own format) stay compressed: each channel that plays one decodes it while it
// plays, a little ahead of the output, on the audio side.
// Decoding is sample-exact wherever it starts (vorbisfile's seeks are), so a channel yields
// the very samples of a whole-file decode, across loop joins, pauses and jumps of the
// headless clock alike.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/audio_internal.h"
#include "platform/internal.h"
#include "platform/mixer.h"

using plat::OggSource;

namespace {

// Sounds of five seconds or more (at the mixer's rate) are streamed: the tunes and the
// jingle, never an effect.
constexpr int64_t kStreamFromFrames = 5 * int64_t(plat::kMixRate);

size_t OggRead(void* ptr, size_t size, size_t count, void* src) {
    auto* s = static_cast<OggSource*>(src);
    if (size == 0) return 0;
    const size_t want = size * count;
    const size_t n = std::min(want, s->length - s->pos);
    std::memcpy(ptr, s->data + s->pos, n);
    s->pos += n;
    return n / size;
}

int OggSeek(void* src, ogg_int64_t offset, int whence) {
    auto* s = static_cast<OggSource*>(src);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<ogg_int64_t>(s->pos);
    else if (whence == SEEK_END) base = static_cast<ogg_int64_t>(s->length);
    const ogg_int64_t to = base + offset;
    if (to < 0 || to > static_cast<ogg_int64_t>(s->length)) return -1;
    s->pos = static_cast<size_t>(to);
    return 0;
}

long OggTell(void* src) { return static_cast<long>(static_cast<OggSource*>(src)->pos); }

}  // namespace

plat::OggStream::~OggStream() {
    if (open_) ov_clear(&vf_);
}

const int16_t* plat::OggStream::Fetch(int64_t pos, int& want) {
    if (pos < bufStart_ || pos > bufStart_ + bufCount_) {
        Reposition(pos);
    } else if (pos > bufStart_) {
        const int drop = static_cast<int>(pos - bufStart_);
        std::memmove(buf_, buf_ + drop * 2, static_cast<size_t>(bufCount_ - drop) * 2 * sizeof(int16_t));
        bufCount_ -= drop;
        bufStart_ = pos;
    }
    if (bufCount_ < kAheadFrames) Decode();
    if (bufCount_ == 0) {
        static const int16_t silence[kAheadFrames * 2] = {};
        want = std::min(want, kAheadFrames);
        return silence;
    }
    want = std::min(want, bufCount_);
    return buf_;
}

void plat::OggStream::Reposition(int64_t pos) {
    bufStart_ = pos;
    bufCount_ = 0;
    if (failed_) return;
    if (!open_) {
        ov_callbacks cb{OggRead, OggSeek, nullptr, OggTell};
        if (ov_open_callbacks(&src_, &vf_, nullptr, 0, cb) != 0) {
            BreaksOff(pos);
            return;
        }
        open_ = true;
        next_ = 0;
    }
    if (pos != next_) {
        if (ov_pcm_seek(&vf_, pos) != 0) BreaksOff(pos);
        next_ = pos;
    }
}

void plat::OggStream::BreaksOff(int64_t at) {
    failed_ = true;
    if (sound_->breakTold.exchange(true)) return;
    std::fprintf(stderr, "Could not decode %s: it breaks off after %.1f s\n",
                 sound_->name.c_str(), static_cast<double>(at) / plat::kMixRate);
}

void plat::OggStream::Decode() {
    if (failed_ || !open_) return;
    const int64_t end = std::min<int64_t>(bufStart_ + kAheadFrames, sound_->streamFrames);
    int section = 0;
    while (bufStart_ + bufCount_ < end) {
        const int room = static_cast<int>(end - bufStart_ - bufCount_) * 4;
        const long n = ov_read(&vf_, reinterpret_cast<char*>(buf_ + bufCount_ * 2), room, kBigEndian, 2, 1, &section);
        if (n == OV_HOLE) continue;
        if (n <= 0) {
            // The file ends early or is damaged here: silence from here on.
            if (n < 0 || bufStart_ + bufCount_ < sound_->streamFrames) BreaksOff(bufStart_ + bufCount_);
            break;
        }
        bufCount_ += static_cast<int>(n / 4);
        next_ += n / 4;
    }
    // Its last audio decoded, but the file was cut short after it: the tune's end is lost.
    if (!failed_ && bufStart_ + bufCount_ >= sound_->streamFrames && !sound_->streamEndsWhole)
        BreaksOff(sound_->streamFrames);
}

namespace {

// Decodes frames [from, to) of a stream that holds one link into out (room for exactly
// that many frames): true when it yielded exactly those frames without an error (and, for
// the last part, when the stream really ends there).
bool DecodeOggRange(const unsigned char* data, size_t length, int64_t from, int64_t to, bool last,
                    size_t frameBytes, char* out) {
    OggSource src{data, length, 0};
    OggVorbis_File vf;
    ov_callbacks cb{OggRead, OggSeek, nullptr, OggTell};
    if (ov_open_callbacks(&src, &vf, nullptr, 0, cb) != 0) return false;
    bool ok = from == 0 || ov_pcm_seek(&vf, from) == 0;
    size_t used = 0;
    const size_t want = static_cast<size_t>(to - from) * frameBytes;
    int section = 0;
    while (ok && used < want) {
        const size_t room = std::min<size_t>(want - used, 16384);
        const long n = ov_read(&vf, out + used, static_cast<int>(room), 0 /* little endian */, 2, 1, &section);
        if (n <= 0 || section != 0) ok = false;
        else used += static_cast<size_t>(n);
    }
    if (ok && last) {
        char probe[64];
        ok = ov_read(&vf, probe, sizeof probe, 0, 2, 1, &section) == 0;
    }
    ov_clear(&vf);
    return ok && used == want;
}

// Opens a file held in src and checks what a load checks: Ogg Vorbis of 1 to 8 channels at
// a rate SDL can convert to the mixer's.  False, with nothing left open, when it is not.
bool OpenOgg(OggSource& src, OggVorbis_File& vf, int& channels, int& rate) {
    ov_callbacks cb{OggRead, OggSeek, nullptr, OggTell};
    if (ov_open_callbacks(&src, &vf, nullptr, 0, cb) != 0) return false;
    const vorbis_info* info = ov_info(&vf, -1);
    SDL_AudioCVT cvt;
    if (!info || info->channels < 1 || info->channels > 8 || info->rate <= 0 || info->rate > INT32_MAX ||
        SDL_BuildAudioCVT(&cvt, AUDIO_S16LSB, static_cast<Uint8>(info->channels), static_cast<int>(info->rate),
                          AUDIO_S16SYS, plat::kMixChannels, plat::kMixRate) < 0) {
        ov_clear(&vf);
        return false;
    }
    channels = info->channels;
    rate = static_cast<int>(info->rate);
    return true;
}

// A long sound that needs no conversion is decoded while it plays (a single link, so that
// its length is the whole file's): its length in frames, or 0 for a sound decoded whole.
int64_t StreamedLength(OggVorbis_File& vf, int channels, int rate) {
    const ogg_int64_t total = ov_pcm_total(&vf, -1);
    if (channels == plat::kMixChannels && rate == plat::kMixRate && total >= kStreamFromFrames &&
        total < (ogg_int64_t(1) << 40) && ov_streams(&vf) == 1 && ov_seekable(&vf))
        return total;
    return 0;
}

}  // namespace

bool plat::EndsAsAStream(const unsigned char* data, size_t length) {
    size_t at = 0;
    unsigned char flags = 0;
    while (at < length) {
        if (length - at < 27 || std::memcmp(data + at, "OggS", 4) != 0 || data[at + 4] != 0) return false;
        const size_t segments = data[at + 26];
        if (length - at < 27 + segments) return false;
        size_t page = 27 + segments;
        for (size_t i = 0; i < segments; ++i) page += data[at + 27 + i];
        if (length - at < page) return false;
        flags = data[at + 5];
        at += page;
    }
    return at == length && (flags & 0x04) != 0;
}

namespace {

// How a decode takes a stream that yields less than it should.
enum class Damage {
    Refused,    // an effect: it fails, and plays as silence with a message
    Decodable,  // a whole decode of what a tune's channel plays: as much as decodes
};

// How many parts a whole decode of the file may run in side by side: a long stream of one
// link may be decoded in parts (vorbisfile's seeks are sample-exact, so each part is the very
// samples a decode from the start yields there), one part for threads at most and for every
// 34 s or so.
int PartsFor(OggVorbis_File& vf, ogg_int64_t total, int threads) {
    constexpr ogg_int64_t kFramesPerPart = 1500000;  // about 34 s at 44.1 kHz
    if (total <= 0 || total >= (ogg_int64_t(1) << 31) || ov_streams(&vf) != 1 || !ov_seekable(&vf)) return 1;
    return static_cast<int>(std::min<ogg_int64_t>(std::max(threads, 1), (total + kFramesPerPart - 1) / kFramesPerPart));
}

// Decodes all total frames in parts side by side into pcm (16-bit little-endian samples of
// the file's own channels): true when every part came out exactly as it should.
bool DecodeInParts(const unsigned char* data, size_t length, ogg_int64_t total, int parts, size_t frameBytes,
                   std::vector<int16_t>& pcm) {
    pcm.resize(static_cast<size_t>(total) * frameBytes / sizeof(int16_t));
    char* base = reinterpret_cast<char*>(pcm.data());
    std::vector<char> partOk(static_cast<size_t>(parts), 0);
    auto decodePart = [&](int i) {
        const int64_t from = total * i / parts, to = total * (i + 1) / parts;
        partOk[static_cast<size_t>(i)] = DecodeOggRange(data, length, from, to, i == parts - 1, frameBytes,
                                                        base + static_cast<size_t>(from) * frameBytes);
    };
    std::vector<std::thread> helpers;
    for (int i = 1; i < parts; ++i) {
        try {
            helpers.emplace_back(decodePart, i);
        } catch (const std::system_error&) {
            decodePart(i);  // no thread to be had: this one decodes it
        }
    }
    decodePart(0);
    for (std::thread& t : helpers) t.join();
    return std::all_of(partOk.begin(), partOk.end(), [](char ok) { return ok != 0; });
}

// Decodes the open stream from where it stands to its end into pcm, straight into one buffer
// sized from the stream's length with a little to spare, so that it is neither moved nor
// copied on the way; used gets the bytes decoded.  Closes vf.  False when the stream is
// damaged on the way (a hole too, unless damage says to decode what can be).
bool DecodeInOneGo(OggVorbis_File& vf, ogg_int64_t total, size_t frameBytes, Damage damage,
                   std::vector<int16_t>& pcm, size_t& used) {
    constexpr size_t kChunk = 16384;
    constexpr size_t kSpare = 8192;  // bytes
    // Taken on the stream's word only up to a size no effect comes near (a damaged file may
    // state any length): past it the buffer grows as the audio really arrives.
    constexpr size_t kMostUpFront = size_t(4) << 20;
    const size_t expected =
        total > 0 && total < (ogg_int64_t(1) << 31) ? std::min(static_cast<size_t>(total) * frameBytes, kMostUpFront) : 0;
    pcm.reserve((expected + kSpare) / sizeof(int16_t));
    plat::FaultIn(pcm.data(), expected + kSpare);
    pcm.resize((expected + kSpare) / sizeof(int16_t));
    used = 0;
    int section = 0;
    for (;;) {
        if (pcm.size() * sizeof(int16_t) - used < kSpare / 2) pcm.resize(pcm.size() * 2);  // longer than it said
        char* at = reinterpret_cast<char*>(pcm.data()) + used;
        const size_t room = std::min(pcm.size() * sizeof(int16_t) - used, kChunk);
        const long n = ov_read(&vf, at, static_cast<int>(room), 0 /* little endian */, 2, 1, &section);
        if (n == 0) break;
        if (n == OV_HOLE && damage == Damage::Decodable) continue;
        if (n < 0) {  // damaged here (a hole too, for an effect: audio was lost)
            ov_clear(&vf);
            return false;
        }
        used += static_cast<size_t>(n);
    }
    ov_clear(&vf);
    return true;
}

// A stream that yields no audio, ends before the length it states, or is cut short is
// damaged: an effect fails (its player is told, and it plays as silence) rather than play
// whatever part of it decodes.
bool YieldsWhatItStates(const unsigned char* data, size_t length, ogg_int64_t frames, ogg_int64_t total) {
    return frames > 0 && (total <= 0 || frames >= total) && plat::EndsAsAStream(data, length);
}

// The used bytes of pcm (16-bit little-endian samples of the file's channels and rate)
// converted once to the mixer's format, in place (the buffer grows to what the conversion
// needs on the way), into out.
bool ConvertToMixFormat(std::vector<int16_t>& pcm, size_t used, int channels, int rate, std::vector<int16_t>& out) {
    SDL_AudioCVT cvt;
    const int built = SDL_BuildAudioCVT(&cvt, AUDIO_S16LSB, static_cast<Uint8>(channels), rate, AUDIO_S16SYS,
                                        plat::kMixChannels, plat::kMixRate);
    if (built < 0) return false;
    if (built > 0 && !pcm.empty()) {
        cvt.len = static_cast<int>(used);
        pcm.resize((used * static_cast<size_t>(cvt.len_mult) + 64) / sizeof(int16_t));
        cvt.buf = reinterpret_cast<Uint8*>(pcm.data());
        if (SDL_ConvertAudio(&cvt) != 0) return false;
        const size_t bytes = static_cast<size_t>(cvt.len_cvt) / (sizeof(int16_t) * plat::kMixChannels) *
                             (sizeof(int16_t) * plat::kMixChannels);
        pcm.resize(bytes / sizeof(int16_t));
    }
    if (pcm.capacity() > pcm.size() + pcm.size() / 8) pcm.shrink_to_fit();
    out = std::move(pcm);
    return true;
}

// Opens and checks a whole file, then decodes it into out.samples, or, when mayStream and it
// is a long sound in the mixer's own format, only notes its length in out.streamFrames.
bool ReadOgg(const unsigned char* data, size_t length, int threads, bool mayStream, Damage damage,
             plat::OggSound& result) {
    result = plat::OggSound{};
    OggSource src{data, length, 0};
    OggVorbis_File vf;
    int srcChannels = 0, srcRate = 0;
    if (!OpenOgg(src, vf, srcChannels, srcRate)) return false;
    const size_t frameBytes = sizeof(int16_t) * static_cast<size_t>(srcChannels);
    const ogg_int64_t total = ov_pcm_total(&vf, -1);
    if (mayStream) {
        if (const int64_t frames = StreamedLength(vf, srcChannels, srcRate)) {
            ov_clear(&vf);
            result.streamFrames = frames;
            return true;
        }
    }
    std::vector<int16_t> pcm;  // little-endian 16-bit samples
    size_t used = 0;           // bytes
    const int parts = PartsFor(vf, total, threads);
    bool decoded = false;
    if (parts > 1) {
        // Should any part come out otherwise than it should, the whole stream is decoded in one go.
        ov_clear(&vf);
        decoded = DecodeInParts(data, length, total, parts, frameBytes, pcm);
        if (decoded) {
            used = static_cast<size_t>(total) * frameBytes;
        } else {
            pcm.clear();
            src.pos = 0;
            ov_callbacks cb{OggRead, OggSeek, nullptr, OggTell};
            if (ov_open_callbacks(&src, &vf, nullptr, 0, cb) != 0) return false;
        }
    }
    if (!decoded && !DecodeInOneGo(vf, total, frameBytes, damage, pcm, used)) return false;
    used = used / frameBytes * frameBytes;
    if (damage == Damage::Refused &&
        !YieldsWhatItStates(data, length, static_cast<ogg_int64_t>(used / frameBytes), total))
        return false;
    pcm.resize(used / sizeof(int16_t));
    return ConvertToMixFormat(pcm, used, srcChannels, srcRate, result.samples);
}

}  // namespace

bool plat::DecodeOgg(const unsigned char* data, size_t length, std::vector<int16_t>& out, int threads) {
    OggSound sound;
    if (!ReadOgg(data, length, threads, false, Damage::Decodable, sound)) return false;
    out = std::move(sound.samples);
    return true;
}

bool plat::LoadOgg(const unsigned char* data, size_t length, OggSound& out, int threads) {
    return ReadOgg(data, length, threads, true, Damage::Refused, out);
}

bool plat::CheckOgg(const unsigned char* data, size_t length, int64_t& streamFrames) {
    streamFrames = 0;
    OggSource src{data, length, 0};
    OggVorbis_File vf;
    int channels = 0, rate = 0;
    if (!OpenOgg(src, vf, channels, rate)) return false;
    streamFrames = StreamedLength(vf, channels, rate);
    ov_clear(&vf);
    return true;
}

void plat::EnsureDecoded(const TSound* sound) {
    if (!sound || !sound->pendingOgg) return;
    const unsigned char* data = sound->pendingOgg;
    const size_t length = sound->pendingLength;
    plat::OggSound decoded;
    bool ok = false;
    if (!plat::TakePrefetchedSound(data, length, ok, decoded)) ok = ReadOgg(data, length, 1, false, Damage::Refused, decoded);
    if (ok && decoded.streamFrames == 0) sound->samples = std::move(decoded.samples);
    else std::fprintf(stderr, "Could not decode %s: it plays as silence\n", sound->name.c_str());
    sound->pendingOgg = nullptr;
    sound->pendingLength = 0;
}
