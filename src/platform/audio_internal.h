// What the audio's three files share: the loaded sound (TSound), a channel's decoder of a
// streamed sound (ogg_decode.cpp) and the channel table with the lock that guards it
// (mixer.cpp).  The game's channel calls (audio.cpp) and the mixer read and change the same
// channels under one lock, and a channel owns its decoder, so these stand in a header of
// their own rather than in any one of the files.  Of src/, only src/platform/ includes this
// file; tools/include_layers.py holds it to that.
#pragma once

#include <vorbis/vorbisfile.h>

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/mixer.h"
#include "platform/platform.h"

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

namespace plat {

// ---- decoding (ogg_decode.cpp) ----

// Memory source for vorbisfile.
struct OggSource {
    const unsigned char* data;
    size_t length;
    size_t pos;
};

// One channel's decoder of a streamed sound, used only under the mixer's lock.  It holds a
// few thousand frames decoded ahead of the channel's position and follows the position
// wherever it goes: on from where it stopped, back to the start at a loop join, or anywhere
// after the headless clock moved the channel on (a sample-exact seek).
class OggStream {
public:
    explicit OggStream(const TSound* sound) : sound_(sound), src_{sound->ogg, sound->oggLength, 0} {}
    ~OggStream();
    OggStream(const OggStream&) = delete;
    OggStream& operator=(const OggStream&) = delete;

    const TSound* Sound() const { return sound_; }

    // Frames from pos on (at most want, at least one): interleaved stereo valid until the
    // next call.  Past what the file really holds (a damaged file) it yields silence.
    const int16_t* Fetch(int64_t pos, int& want);

private:
    static constexpr int kAheadFrames = 4096;  // about 93 ms
    // Straight into the mixer: samples in the machine's own byte order.
    static constexpr int kBigEndian = std::endian::native == std::endian::big ? 1 : 0;

    void Reposition(int64_t pos);
    // The audio stops at frame `at`, short of what the tune should hold: silence from there to
    // the length it stated (or the tune ends there), and the player told once, as a damaged
    // effect is (from the mixing thread, once per sound, so nothing is held up by it).
    void BreaksOff(int64_t at);
    // Tops the buffer up to kAheadFrames, never past the sound's length.
    void Decode();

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

// Gives an effect its samples, the first time anything needs them: the decode workers' result
// (waited for, or decoded here when no worker has begun it), or a decode here.  A file whose
// headers were sound but whose audio does not decode plays as silence, as a damaged tune does.
void EnsureDecoded(const TSound* sound);

// Whether the file is whole Ogg pages from its first byte to its last, the last one marked as
// the end of the stream: a file cut short, or one whose headers are followed by anything but
// pages, is not.
bool EndsAsAStream(const unsigned char* data, size_t length);

// ---- the mixer's state (mixer.cpp) ----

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
// the channel table, the next channel number and which output runs: the callback mixes under
// it, and every channel call takes it for as long as it reads or changes a channel.  Nothing
// calls SDL under it: SDL's audio thread holds its device lock while the callback takes
// mixLock, so an SDL call that takes that lock (an unpause, a close) under mixLock would take
// the two in both orders, and deadlock once the device runs.
extern std::mutex mixLock;
extern std::unordered_map<Channel, ChannelState> channels;  // the channels in use, by number
extern Channel nextChannel;                                 // numbers are never used twice
extern AudioOutput output;
// The virtual output's part of a frame still owed: milliseconds times the mixing rate, so
// that the virtual clock moves the channels on by exact frames over any number of steps.
extern int64_t virtualRemainder;

// The channel in use numbered ch; nullptr for 0 and for a stale number.  Under mixLock.
ChannelState* Find(Channel ch);
// The channel's sound has ended (or was stopped): it lets go of its decoder.  Under mixLock.
void EndSound(ChannelState& c);
// The sound's name, empty for none.
std::string NameOf(const TSound* s);

}  // namespace plat
