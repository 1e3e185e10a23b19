// Audio: the game's sound and channel calls (load a sound, play, cue, set a volume, pause,
// stop, keep a channel; a stale handle does nothing), the choice of SDL's audio driver, and
// the output they play on: SDL's audio device, opened here with the mixer on its callback and
// closed here again, or the headless backend's virtual output.
//
// The decoding of the Ogg Vorbis files is in ogg_decode.cpp and the mixer, with the channel
// table these calls read and change under its lock, in mixer.cpp; audio_internal.h holds what
// the three share.  A load only checks its file: an effect is decoded at its first use, a
// tune while it plays.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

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

SDL_AudioDeviceID device = 0;  // the sound card's device while output is Device
std::string chosenDriver;      // SetAudioDriver's choice, taken when the output starts

void AudioCallback(void*, Uint8* stream, int len) {
    plat::MixAudio(reinterpret_cast<int16_t*>(stream), len / static_cast<int>(sizeof(int16_t) * plat::kMixChannels));
}

}  // namespace

namespace {

// How long start-up waits for the sound device to open.  A sound server that answers opens it
// in well under a second; one that is stopped or frozen holds SDL's connect for half a minute,
// which a player would spend looking at a black window.
constexpr int64_t kAudioOpenMs = 2000;

// One open of the device on a thread of its own, shared with the thread that waits for it.
struct Opening {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;        // the open came back (device is its result)
    bool abandoned = false;   // the wait ran out: the game went on silent without it
    SDL_AudioDeviceID device = 0;
};
// The device's open from when it began (BeginOpeningAudioDevice) until it is waited for.
std::shared_ptr<Opening> opening;
std::chrono::steady_clock::time_point openingSince;
// An open whose wait ran out, while it may still be hung in the sound server.
std::shared_ptr<Opening> lateOpen;

// SDL's audio started and the device opened (paused); 0 when either failed, with SDL's
// audio ended again.
SDL_AudioDeviceID InitAndOpenDevice() {
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    SDL_AudioSpec want{}, have{};
    want.freq = plat::kMixRate;
    want.format = AUDIO_S16SYS;
    want.channels = plat::kMixChannels;
    want.samples = 1024;
    want.callback = AudioCallback;
    const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts to the device's format
    if (dev == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return dev;
}

// Whether an open given up on is still inside SDL's audio.
bool StillOpening(const std::shared_ptr<Opening>& open) {
    if (!open) return false;
    std::lock_guard<std::mutex> lock(open->m);
    return !open->done;
}

void OpenOnItsThread(const std::shared_ptr<Opening>& open) {
    const SDL_AudioDeviceID dev = InitAndOpenDevice();
    std::lock_guard<std::mutex> lock(open->m);
    // Opened after the game gave up on it: it stays silent, so the device goes again.  It was
    // never unpaused, so the mixer never ran on it.
    if (open->abandoned && dev != 0) SDL_CloseAudioDevice(dev);
    open->device = open->abandoned ? 0 : dev;
    open->done = true;
    open->cv.notify_all();
}

}  // namespace

void plat::BeginOpeningAudioDevice() {
    if (opening || device || StillOpening(lateOpen)) return;
    if (!chosenDriver.empty()) setenv("SDL_AUDIODRIVER", chosenDriver.c_str(), 1);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // On a thread of its own: a sound server that does not answer must not hold the game.
    opening = std::make_shared<Opening>();
    openingSince = std::chrono::steady_clock::now();
    try {
        std::thread(OpenOnItsThread, opening).detach();
    } catch (const std::system_error&) {
        OpenOnItsThread(opening);  // no thread to be had: opened here, as ever
    }
}

bool plat::OpenAudioDevice() {
    // One given up on and still hung: another would hang beside it.
    if (StillOpening(lateOpen)) return false;
    BeginOpeningAudioDevice();
    const std::shared_ptr<Opening> open = std::move(opening);
    opening.reset();
    if (!open) return false;
    // Waited for only so long from its start; a leave signal meanwhile ends the program from
    // its handler (nothing of the run's is loaded yet).
    std::unique_lock<std::mutex> lock(open->m);
    if (!open->cv.wait_until(lock, openingSince + std::chrono::milliseconds(kAudioOpenMs), [&] { return open->done; })) {
        open->abandoned = true;
        lateOpen = open;
        std::fprintf(stderr,
                     "Warning: the sound device did not open within %lld s (the sound server does not answer); "
                     "the game goes on without sound\n",
                     static_cast<long long>(kAudioOpenMs / 1000));
        return false;
    }
    device = open->device;
    if (device == 0) return false;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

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
    std::lock_guard<std::mutex> lock(mixLock);
    if (output != AudioOutput::NotStarted) return;
    output = ActiveBackend().OpenAudio();
}

void plat::ForceSilentAudioOutput() {
    ShutdownAudio();
    std::lock_guard<std::mutex> lock(mixLock);
    output = AudioOutput::Silent;
}

namespace {

// An open that began but was never waited for (the window opened, no sound loaded yet), at
// the output's end: a device it opened is the one to close, and one still opening is left to
// close itself when it comes back.
void SettleOpening() {
    const std::shared_ptr<Opening> open = std::move(opening);
    opening.reset();
    if (!open) return;
    std::lock_guard<std::mutex> lock(open->m);
    if (open->done) {
        device = open->device;
    } else {
        open->abandoned = true;
        lateOpen = open;
    }
}

}  // namespace

void plat::ShutdownAudio() {
    SettleOpening();
    // Not the program's end (that is ShutdownAudioWithin's): an open still on its way is
    // waited for, so that none of SDL's audio runs on beside what comes next (SDL's video
    // started again, say).
    if (const std::shared_ptr<Opening> late = std::move(lateOpen)) {
        std::unique_lock<std::mutex> lock(late->m);
        late->cv.wait(lock, [&] { return late->done; });
    }
    lateOpen.reset();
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
    SettleOpening();
    if (lateOpen) {
        // An open that was given up on may still be inside SDL's audio: SDL's end must not run
        // under it, so the device counts as not closed until it came back.
        std::unique_lock<std::mutex> lock(lateOpen->m);
        if (!lateOpen->cv.wait_for(lock, std::chrono::milliseconds(ms), [] { return lateOpen->done; })) return false;
    }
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
            if (output != plat::AudioOutput::NotStarted || opening) return 0;  // the output runs already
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
