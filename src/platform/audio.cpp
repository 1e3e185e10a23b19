// Audio: the game's sound and channel calls (load a sound, play, cue, set a volume, pause,
// stop, keep a channel; a stale handle does nothing), the choice of SDL's audio driver, and
// the output they play on: SDL's audio device (its life from the open to the end is
// audio_device.cpp's) or the headless backend's virtual output.
//
// The decoding of the Ogg Vorbis files is in ogg_decode.cpp and the mixer, with the channel
// table these calls read and change under its lock, in mixer.cpp; audio_internal.h holds what
// the three share.  A load only checks its file: an effect is decoded at its first use, a
// tune while it plays.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio_device.h"
#include "platform/audio_internal.h"
#include "platform/backend.h"
#include "platform/internal.h"
#include "platform/mixer.h"

// The game's calls stand outside plat; they reach the mixer's state by its own names.
using plat::channels;
using plat::ChannelState;
using plat::EndsAsAStream;
using plat::EnsureDecoded;
using plat::Find;
using plat::mixLock;
using plat::NameOf;
using plat::nextChannel;
using plat::output;

namespace {

bool Live() { return output == plat::AudioOutput::Device || output == plat::AudioOutput::Virtual; }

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
    {
        std::lock_guard<std::mutex> lock(mixLock);
        if (output != AudioOutput::NotStarted) return;
    }
    // Only the game's thread starts the output.  The backend's start opens SDL's device and
    // unpauses it, never under mixLock: SDL's audio thread holds its device lock while the
    // callback takes mixLock, so SDL's lock taken under mixLock would take the two in both
    // orders.
    const AudioOutput started = ActiveBackend().OpenAudio();
    std::lock_guard<std::mutex> lock(mixLock);
    output = started;
}

void plat::ForceSilentAudioOutput() {
    ShutdownAudio();
    std::lock_guard<std::mutex> lock(mixLock);
    output = AudioOutput::Silent;
}

namespace {

// The output's end once the device is closed: no channel left, nothing started.
void ClearOutput() {
    std::lock_guard<std::mutex> lock(mixLock);
    channels.clear();
    output = plat::AudioOutput::NotStarted;
    plat::virtualRemainder = 0;
}

}  // namespace

void plat::ShutdownAudio() {
    TheAudioDevice().End();
    ClearOutput();
}

bool plat::ShutdownAudioWithin(int64_t ms) {
    if (!TheAudioDevice().EndWithin(ms)) return false;
    ClearOutput();
    return true;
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
            {
                std::lock_guard<std::mutex> lock(mixLock);
                if (output != plat::AudioOutput::NotStarted) return 0;  // the output runs already
            }
            return plat::TheAudioDevice().ChooseDriver(name) ? 1 : 0;  // refused too once the device's open began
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
