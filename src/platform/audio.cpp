// Audio: Ogg Vorbis decoding, a small mixer of our own on SDL's audio callback, and the
// channel rules (stale handles do nothing, a volume set before the first sample holds,
// kept channels, pause, looping).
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
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "platform/backend.h"
#include "platform/internal.h"
#include "platform/mixer.h"

namespace {

// Sounds of five seconds or more (at the mixer's rate) are streamed: the tunes and the
// jingle, never an effect.
constexpr int64_t kStreamFromFrames = 5 * int64_t(plat::kMixRate);

}  // namespace

struct TSound {
    std::string name;
    bool loop = false;
    // A decoded sound: interleaved stereo at the mixer's rate.  An effect gets its samples at
    // their first use (EnsureDecoded): until then pendingOgg is its file (the embedded bytes).
    // Only the game's thread decodes, and always before the sound reaches a channel.
    mutable std::vector<int16_t> samples;
    mutable const unsigned char* pendingOgg = nullptr;
    mutable size_t pendingLength = 0;
    // A streamed sound: the compressed file (the embedded bytes, never copied) and its length.
    const unsigned char* ogg = nullptr;
    size_t oggLength = 0;
    int64_t streamFrames = 0;
    mutable std::vector<int16_t> inspected;  // its whole decode, made only when asked for (SoundSamples)
    // A streamed sound's file is whole Ogg pages up to one marked as the stream's end; a file
    // cut short is not, and its decode breaks off where its audio does.
    bool streamEndsWhole = true;
    // Its break has been told on standard error (once, whichever channel met it first).
    mutable std::atomic<bool> breakTold{false};
    bool Streamed() const { return ogg != nullptr; }
    int64_t Frames() const {
        return Streamed() ? streamFrames : static_cast<int64_t>(samples.size() / plat::kMixChannels);
    }
};

namespace {

// Memory source for vorbisfile.
struct OggSource {
    const unsigned char* data;
    size_t length;
    size_t pos;
};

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

// One channel's decoder of a streamed sound, used only under the mixer's lock.  It holds a
// few thousand frames decoded ahead of the channel's position and follows the position
// wherever it goes: on from where it stopped, back to the start at a loop join, or anywhere
// after the headless clock moved the channel on (a sample-exact seek).
class OggStream {
public:
    explicit OggStream(const TSound* sound) : sound_(sound), src_{sound->ogg, sound->oggLength, 0} {}
    ~OggStream() {
        if (open_) ov_clear(&vf_);
    }
    OggStream(const OggStream&) = delete;
    OggStream& operator=(const OggStream&) = delete;

    const TSound* Sound() const { return sound_; }

    // Frames from pos on (at most want, at least one): interleaved stereo valid until the
    // next call.  Past what the file really holds (a damaged file) it yields silence.
    const int16_t* Fetch(int64_t pos, int& want) {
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

private:
    static constexpr int kAheadFrames = 4096;  // about 93 ms
    // Straight into the mixer: samples in the machine's own byte order.
    static constexpr int kBigEndian = std::endian::native == std::endian::big ? 1 : 0;

    void Reposition(int64_t pos) {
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

    // The audio stops at frame `at`, short of what the tune should hold: silence from there to
    // the length it stated (or the tune ends there), and the player told once, as a damaged
    // effect is (from the mixing thread, once per sound, so nothing is held up by it).
    void BreaksOff(int64_t at) {
        failed_ = true;
        if (sound_->breakTold.exchange(true)) return;
        std::fprintf(stderr, "Could not decode %s: it breaks off after %.1f s\n",
                     sound_->name.c_str(), static_cast<double>(at) / plat::kMixRate);
    }

    // Tops the buffer up to kAheadFrames, never past the sound's length.
    void Decode() {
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

    const TSound* sound_;
    OggSource src_;
    OggVorbis_File vf_{};
    bool open_ = false;
    bool failed_ = false;
    int64_t next_ = 0;      // the decoder's next frame
    int64_t bufStart_ = -1;  // buf_ holds frames [bufStart_, bufStart_ + bufCount_); -1: not placed yet
    int bufCount_ = 0;
    int16_t buf_[kAheadFrames * 2];
};

struct ChannelState {
    TSound* sound = nullptr;
    std::unique_ptr<OggStream> stream;  // while a streamed sound plays
    int64_t position = 0;  // in frames
    float volume = 1.0f;
    bool paused = false;
    bool kept = false;     // made by AllocChannel: outlives its sound
    int holdCallbacks = 0; // callbacks to wait before the first sample is heard
};

// The mixer's state, shared by the game's thread and SDL's audio callback.  mixLock guards
// the channel table, the next channel number, which output runs and the driver chosen for
// it: the callback mixes under it, and every channel call takes it for as long as it reads
// or changes a channel.
std::mutex mixLock;
std::unordered_map<Channel, ChannelState> channels;  // the channels in use, by number
Channel nextChannel = 1;                             // numbers are never used twice
plat::AudioOutput output = plat::AudioOutput::NotStarted;
SDL_AudioDeviceID device = 0;  // the sound card's device while output is Device
std::string chosenDriver;      // SetAudioDriver's choice, taken when the output starts
// The virtual output's part of a frame still owed: milliseconds times the mixing rate, so
// that the virtual clock moves the channels on by exact frames over any number of steps.
int64_t virtualRemainder = 0;

void AudioCallback(void*, Uint8* stream, int len) {
    plat::MixAudio(reinterpret_cast<int16_t*>(stream), len / static_cast<int>(sizeof(int16_t) * plat::kMixChannels));
}

}  // namespace

bool plat::OpenAudioDevice() {
    if (!chosenDriver.empty()) setenv("SDL_AUDIODRIVER", chosenDriver.c_str(), 1);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{}, have{};
    want.freq = plat::kMixRate;
    want.format = AUDIO_S16SYS;
    want.channels = plat::kMixChannels;
    want.samples = 1024;
    want.callback = AudioCallback;
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts to the device's format
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(device, 0);
    return true;
}

namespace {

ChannelState* Find(Channel ch) {
    if (ch == 0) return nullptr;
    auto it = channels.find(ch);
    return it == channels.end() ? nullptr : &it->second;
}

bool Live() { return output == plat::AudioOutput::Device || output == plat::AudioOutput::Virtual; }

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

// Whether the file is whole Ogg pages from its first byte to its last, the last one marked as
// the end of the stream: a file cut short, or one whose headers are followed by anything but
// pages, is not.
bool EndsAsAStream(const unsigned char* data, size_t length) {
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
    return frames > 0 && (total <= 0 || frames >= total) && EndsAsAStream(data, length);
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

namespace {

std::string NameOf(const TSound* s) { return s ? s->name : std::string(); }

// Gives an effect its samples, the first time anything needs them: the decode workers' result
// (waited for, or decoded here when no worker has begun it), or a decode here.  A file whose
// headers were sound but whose audio does not decode plays as silence, as a damaged tune does.
void EnsureDecoded(const TSound* sound) {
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

// Starts sound on a channel (new when ch is 0); returns the channel, 0 when nothing plays.
Channel Start(TSound* sound, Channel ch, bool paused, const char* what) {
    if (!sound) return 0;
    EnsureDecoded(sound);
    Channel id = 0;
    {
        std::lock_guard<std::mutex> lock(mixLock);
        if (!Live()) return 0;
        ChannelState* c = nullptr;
        if (ch == 0) {
            id = nextChannel++;
            c = &channels[id];
        } else {
            c = Find(ch);
            if (!c) return 0;  // a stale handle does nothing
            id = ch;
        }
        if (c->stream && c->stream->Sound() != sound) c->stream.reset();
        c->sound = sound;
        c->position = 0;
        c->paused = paused;
        // On a real device the first samples wait for the next callback, so that a volume set
        // right after the play request is heard from the start.
        c->holdCallbacks = output == plat::AudioOutput::Device ? 1 : 0;
    }
    plat::ActiveBackend().NoteSound(what, id, NameOf(sound), plat::ChannelVolume(id));
    return id;
}

}  // namespace

plat::AudioOutput plat::CurrentAudioOutput() { return output; }

void plat::StartAudioOutput() {
    std::lock_guard<std::mutex> lock(mixLock);
    if (output != AudioOutput::NotStarted) return;
    output = ActiveBackend().OpenAudio();
}

void plat::ForceSilentAudioOutput() {
    ShutdownAudio();
    std::lock_guard<std::mutex> lock(mixLock);
    output = AudioOutput::Silent;
}

void plat::ShutdownAudio() {
    if (device) {
        SDL_CloseAudioDevice(device);  // waits for the callback to finish
        device = 0;
    }
    std::lock_guard<std::mutex> lock(mixLock);
    channels.clear();
    output = AudioOutput::NotStarted;
    virtualRemainder = 0;
}

bool plat::ShutdownAudioWithin(int64_t ms) {
    if (!device) {
        ShutdownAudio();
        return true;
    }
    // SDL's close joins the device's thread, and that thread can hang for good in a sound
    // server that stopped answering (stopped, or frozen under a debugger): closed on a thread
    // of its own, the device is waited for only so long, and the program's end goes on.
    struct Closing {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
    };
    auto closing = std::make_shared<Closing>();
    const SDL_AudioDeviceID dev = device;
    try {
        std::thread([closing, dev] {
            SDL_CloseAudioDevice(dev);
            std::lock_guard<std::mutex> lock(closing->m);
            closing->done = true;
            closing->cv.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        ShutdownAudio();  // no thread to be had: closed here, as ever
        return true;
    }
    {
        std::unique_lock<std::mutex> lock(closing->m);
        if (!closing->cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return closing->done; })) return false;
    }
    device = 0;
    ShutdownAudio();
    return true;
}

namespace {

// The channel's sound has ended (or was stopped): it lets go of its decoder.
void EndSound(ChannelState& c) {
    c.sound = nullptr;
    c.stream.reset();
}

// Adds frames of the channel's sound, from its position on, to acc; moves the position on.
void MixChannel(ChannelState& c, float* acc, int frames) {
    int f = 0;
    while (f < frames) {
        const int64_t len = c.sound->Frames();
        if (c.position >= len) {
            if (c.sound->loop && len > 0) c.position = 0;
            else {
                EndSound(c);
                return;
            }
        }
        int n = static_cast<int>(std::min<int64_t>(frames - f, len - c.position));
        const int16_t* s = nullptr;
        if (c.sound->Streamed()) {
            if (!c.stream) c.stream = std::make_unique<OggStream>(c.sound);
            s = c.stream->Fetch(c.position, n);
        } else {
            s = c.sound->samples.data() + c.position * plat::kMixChannels;
        }
        float* a = acc + static_cast<size_t>(f) * 2;
        for (int i = 0; i < n * 2; ++i) a[i] += s[i] * c.volume;
        f += n;
        c.position += n;
    }
    // A sound that ends exactly here is over now, as one that ran out inside the loop.
    if (c.position >= c.sound->Frames() && !(c.sound->loop && c.sound->Frames() > 0)) EndSound(c);
}

}  // namespace

void plat::MixAudio(int16_t* out, int frames) {
    if (frames <= 0) return;
    thread_local std::vector<float> acc;  // the audio thread mixes without allocating after the first call
    acc.assign(static_cast<size_t>(frames) * kMixChannels, 0.0f);
    {
        std::lock_guard<std::mutex> lock(mixLock);
        for (auto it = channels.begin(); it != channels.end();) {
            ChannelState& c = it->second;
            if (c.sound && !c.paused) {
                if (c.holdCallbacks > 0) --c.holdCallbacks;
                else MixChannel(c, acc.data(), frames);
            }
            if (!c.sound && !c.kept) it = channels.erase(it);
            else ++it;
        }
    }
    for (size_t i = 0; i < acc.size(); ++i)
        out[i] = static_cast<int16_t>(std::clamp(std::lround(acc[i]), -32768L, 32767L));
}

void plat::AdvanceAudio(int64_t frames) {
    if (frames <= 0) return;
    std::lock_guard<std::mutex> lock(mixLock);
    for (auto it = channels.begin(); it != channels.end();) {
        ChannelState& c = it->second;
        if (c.sound && !c.paused) {
            if (c.holdCallbacks > 0) --c.holdCallbacks;
            const int64_t len = c.sound->Frames();
            c.position += frames;
            if (c.position >= len) {
                if (c.sound->loop && len > 0) c.position %= len;
                else EndSound(c);
            }
        }
        if (!c.sound && !c.kept) it = channels.erase(it);
        else ++it;
    }
}

void plat::AudioAdvanceVirtual(int64_t ms) {
    if (output != AudioOutput::Virtual) return;
    virtualRemainder += ms * kMixRate;
    const int64_t frames = virtualRemainder / 1000;
    virtualRemainder %= 1000;
    AdvanceAudio(frames);
}

int plat::SoundFrames(const TSound* sound) {
    EnsureDecoded(sound);
    return sound ? static_cast<int>(sound->Frames()) : 0;
}
const std::vector<int16_t>& plat::SoundSamples(const TSound* sound) {
    static const std::vector<int16_t> none;
    if (!sound) return none;
    EnsureDecoded(sound);
    if (!sound->Streamed()) return sound->samples;
    // Only for inspection: a streamed sound is decoded whole on the first request and kept.
    const int threads = std::min(4, plat::UsableCores());
    if (sound->inspected.empty() && !DecodeOgg(sound->ogg, sound->oggLength, sound->inspected, threads)) return none;
    return sound->inspected;
}
bool plat::SoundStreamed(const TSound* sound) { return sound && sound->Streamed(); }
bool plat::SoundLoops(const TSound* sound) { return sound && sound->loop; }
std::string plat::SoundName(const TSound* sound) { return NameOf(sound); }

float plat::ChannelVolume(Channel channel) {
    std::lock_guard<std::mutex> lock(mixLock);
    const ChannelState* c = Find(channel);
    return c ? c->volume : -1.0f;
}

// ---------------------------------------------------------------------------------------

TSound* LoadSound(const std::string& loadName, int flags) {
    const unsigned char* data = nullptr;
    size_t length = 0;
    if (!plat::FindEmbedded(loadName, data, length)) return nullptr;
    int64_t streamFrames = 0;
    bool checked = false;
    if (!plat::TakeSoundCheck(data, length, checked, streamFrames)) checked = plat::CheckOgg(data, length, streamFrames);
    if (!checked) return nullptr;
    auto* sound = new TSound;
    if (streamFrames > 0) {
        sound->ogg = data;
        sound->oggLength = length;
        sound->streamFrames = streamFrames;
        sound->streamEndsWhole = EndsAsAStream(data, length);
    } else {
        sound->pendingOgg = data;
        sound->pendingLength = length;
    }
    sound->name = loadName.substr(loadName.find("::") + 2);
    sound->loop = (flags & 1) != 0;
    plat::StartAudioOutput();  // the first load starts the output
    return sound;
}

Channel AllocChannel() {
    Channel id = 0;
    {
        std::lock_guard<std::mutex> lock(mixLock);
        if (!Live()) return 0;
        id = nextChannel++;
        channels[id].kept = true;
    }
    return id;
}

Channel PlaySound(TSound* sound, Channel channel) { return Start(sound, channel, false, "play"); }
Channel CueSound(TSound* sound, Channel channel) { return Start(sound, channel, true, "cue"); }

void SetChannelVolume(Channel channel, float volume) {
    {
        std::lock_guard<std::mutex> lock(mixLock);
        ChannelState* c = Find(channel);
        if (!c) return;
        c->volume = std::max(0.0f, std::isfinite(volume) ? volume : 0.0f);
    }
    plat::ActiveBackend().NoteSound("volume", channel, std::string(), std::max(0.0f, volume));
}

void StopChannel(Channel channel) {
    std::string name;
    {
        std::lock_guard<std::mutex> lock(mixLock);
        auto it = channels.find(channel);
        if (channel == 0 || it == channels.end()) return;
        name = NameOf(it->second.sound);
        if (it->second.kept) EndSound(it->second);
        else channels.erase(it);
    }
    plat::ActiveBackend().NoteSound("stop", channel, name, 0.0f);
}

int ChannelPlaying(Channel channel) {
    std::lock_guard<std::mutex> lock(mixLock);
    const ChannelState* c = Find(channel);
    return c && c->sound ? 1 : 0;
}

void PauseChannel(Channel channel) {
    {
        std::lock_guard<std::mutex> lock(mixLock);
        ChannelState* c = Find(channel);
        if (!c) return;
        c->paused = true;
    }
    plat::ActiveBackend().NoteSound("pause", channel, std::string(), 0.0f);
}

void ResumeChannel(Channel channel) {
    {
        std::lock_guard<std::mutex> lock(mixLock);
        ChannelState* c = Find(channel);
        if (!c) return;
        c->paused = false;
    }
    plat::ActiveBackend().NoteSound("resume", channel, std::string(), 0.0f);
}

// This build's outputs are SDL's drivers; there are no OpenAL drivers to add.
void EnableOpenALAudio() {}

std::vector<std::string> AudioDrivers() {
    std::vector<std::string> names;
    const int n = SDL_GetNumAudioDrivers();
    for (int i = 0; i < n; ++i)
        if (const char* name = SDL_GetAudioDriver(i)) names.emplace_back(name);
    return names;
}

int SetAudioDriver(const std::string& name) {
    for (const std::string& d : AudioDrivers())
        if (d == name) {
            std::lock_guard<std::mutex> lock(mixLock);
            if (output != plat::AudioOutput::NotStarted) return 0;  // the output runs already
            chosenDriver = name;
            return 1;
        }
    return 0;
}

void plat::DestroySound(TSound* sound) {
    if (!sound) return;
    {
        // A channel playing it lets go of it first, as when its sound ends.
        std::lock_guard<std::mutex> lock(mixLock);
        for (auto& [number, c] : channels)
            if (c.sound == sound) EndSound(c);
    }
    delete sound;
}
