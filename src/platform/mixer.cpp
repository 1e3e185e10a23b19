// The mixer of our own on SDL's audio callback: the table of channels (each a sound, its
// position, volume and pause) and the mixing function that adds up the playing ones, which
// SDL's callback, the headless clock and the tests all drive (mixer.h).  Apart from the
// game's channel calls (audio.cpp) and the decoding (ogg_decode.cpp): it is the audio
// thread's side, testable without a sound card, and the calls only change what the table
// holds, under its lock.
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio_internal.h"
#include "platform/internal.h"
#include "platform/mixer.h"

namespace plat {

std::mutex mixLock;
std::unordered_map<Channel, ChannelState> channels;
Channel nextChannel = 1;
AudioOutput output = AudioOutput::NotStarted;
int64_t virtualRemainder = 0;

}  // namespace plat

plat::ChannelState* plat::Find(Channel ch) {
    if (ch == 0) return nullptr;
    auto it = channels.find(ch);
    return it == channels.end() ? nullptr : &it->second;
}

std::string plat::NameOf(const TSound* s) { return s ? s->name : std::string(); }

void plat::EndSound(ChannelState& c) {
    c.sound = nullptr;
    c.stream.reset();
}

namespace {

// Adds frames of the channel's sound, from its position on, to acc; moves the position on.
void MixChannel(plat::ChannelState& c, float* acc, int frames) {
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
            if (!c.stream) c.stream = std::make_unique<plat::OggStream>(c.sound);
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
    // Until the run's first picture is on the screen the device is handed silence and every
    // channel stays where it is: a sound asked for before the first frame (the name prompt's
    // ding, the menu's tune) starts from its beginning once the player can see the game.
    if (FirstPictureOwed()) {
        std::fill(out, out + static_cast<size_t>(frames) * kMixChannels, int16_t{0});
        return;
    }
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
