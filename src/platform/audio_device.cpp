// The sound card's device from its open to its end (audio_device.h): its moves, each under
// the device's lock and none across a call of SDL's, and SDL's calls that the program makes
// them with.
#include "platform/audio_device.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "platform/backend.h"
#include "platform/mixer.h"

namespace plat {

namespace {

// How long start-up waits for the sound device to open, from when the open began (as the
// window was made).  A sound server that answers opens it in well under a second; one that
// is stopped or frozen holds SDL's connect for half a minute, which a player would spend
// looking at a black window.
constexpr auto kOpenWait = std::chrono::milliseconds(2000);

}  // namespace

void AudioDevice::Begin() {
    std::unique_lock<std::mutex> lock(m_);
    // One open at a time, and none beside one given up on that may still hang in SDL.
    if (state_ != State::NotStarted) return;
    state_ = State::Opening;
    openBegan_ = calls_->Now();
    AudioDeviceCalls* const calls = calls_;
    const std::string driver = driver_;
    lock.unlock();
    calls->PrepareOpen(driver);
    // On a thread of its own: a sound server that does not answer must not hold the game.
    try {
        std::thread([this, calls] { OpenOnThisThread(*calls); }).detach();
    } catch (const std::system_error&) {
        OpenOnThisThread(*calls);  // no thread to be had: opened here, as ever
    }
}

void AudioDevice::OpenOnThisThread(AudioDeviceCalls& calls) {
    std::string why;
    const SDL_AudioDeviceID dev = calls.Open(why);
    OpenCameBack(calls, dev, why);
}

void AudioDevice::OpenCameBack(AudioDeviceCalls& calls, SDL_AudioDeviceID dev, const std::string& why) {
    std::unique_lock<std::mutex> lock(m_);
    if (state_ == State::Opening) {
        device_ = dev;
        state_ = dev ? State::Open : State::Closed;
        if (!dev) openFailed_ = why.empty() ? "no reason given" : why;
        moved_.notify_all();
        return;
    }
    // Given up on while it opened: the run stays silent, so the device goes again.  It was
    // never unpaused, so the mixer never ran on it.
    lock.unlock();
    if (dev) calls.Close(dev);
    lock.lock();
    state_ = State::Closed;
    moved_.notify_all();
}

bool AudioDevice::WaitOpen() {
    Begin();
    std::unique_lock<std::mutex> lock(m_);
    // Waited for only until 2 s after the open began, however long the rest of start-up took;
    // a leave signal meanwhile ends the program from its handler (nothing of the run's is
    // loaded yet).
    calls_->WaitUntil(lock, moved_, openBegan_ + kOpenWait, [this] { return state_ != State::Opening; });
    if (state_ == State::Opening) {
        state_ = State::GivenUp;
        moved_.notify_all();
        TellSilent(lock, "the sound device did not open within " +
                             std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kOpenWait).count()) +
                             " s (the sound server does not answer)");
        return false;
    }
    // SDL opened none (no sound server, or one that went as the game started).
    if (state_ == State::Closed && !openFailed_.empty()) {
        TellSilent(lock, "the sound could not be started (" + openFailed_ + ")");
        return false;
    }
    // One given up on is still out (another would hang beside it), or the output ended.
    if (state_ != State::Open) return false;
    const SDL_AudioDeviceID dev = device_;
    AudioDeviceCalls& calls = *calls_;
    lock.unlock();
    // Opened paused: the mixer runs on it from the first sound load on.
    calls.Unpause(dev);
    return true;
}

void AudioDevice::Removed(SDL_AudioDeviceID which) {
    std::unique_lock<std::mutex> lock(m_);
    // Nothing the mixer gives SDL is heard any more: the run is silent, and the player
    // should know why.
    if (state_ != State::Open || which == 0 || which != device_) return;
    TellSilent(lock, "the sound stopped (the sound device was lost: its sound server went away)");
}

void AudioDevice::TellSilent(std::unique_lock<std::mutex>& lock, const std::string& what) {
    // Once: whichever way the sound went first is the one the player hears of.
    if (toldSilent_) return;
    toldSilent_ = true;
    lock.unlock();
    std::fprintf(stderr, "Warning: %s; the game goes on without sound\n", what.c_str());
    lock.lock();
}

bool AudioDevice::ChooseDriver(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_);
    // Once an open has begun the choice would come too late for it: refused, as when the
    // output runs.
    if (state_ != State::NotStarted) return false;
    driver_ = name;
    return true;
}

void AudioDevice::End() {
    std::unique_lock<std::mutex> lock(m_);
    // An open nobody waited for (no sound was loaded): it closes its own device.
    if (state_ == State::Opening) state_ = State::GivenUp;
    // Not the program's end: an open or a close still on its way is waited for without a
    // limit, so that none of SDL's audio runs on beside what comes next (SDL's video started
    // again, the next test).
    calls_->WaitUntil(lock, moved_, AudioClock::time_point::max(), [this] { return !Waiting(); });
    if (state_ == State::Open) {
        const SDL_AudioDeviceID dev = device_;
        AudioDeviceCalls& calls = *calls_;
        state_ = State::Closing;
        lock.unlock();
        calls.Close(dev);
        lock.lock();
    }
    device_ = 0;
    state_ = State::NotStarted;
    openFailed_.clear();
    toldSilent_ = false;
    moved_.notify_all();
}

bool AudioDevice::EndWithin(int64_t ms) {
    std::unique_lock<std::mutex> lock(m_);
    const AudioClock::time_point deadline = calls_->Now() + std::chrono::milliseconds(ms);
    if (state_ == State::Opening) state_ = State::GivenUp;
    // An open given up on may still be inside SDL's audio, and SDL's end must not run under
    // it: the device counts as not closed until it came back, and is waited for only until
    // the end's bound.
    if (!calls_->WaitUntil(lock, moved_, deadline, [this] { return !Waiting(); })) return false;
    if (state_ == State::Open) {
        // SDL's close joins the device's thread, which can hang for good in a sound server
        // that stopped answering (stopped, or frozen under a debugger): closed on a thread of
        // its own, the device is waited for until the same bound, and the program's end goes on.
        const SDL_AudioDeviceID dev = device_;
        AudioDeviceCalls* const calls = calls_;
        state_ = State::Closing;
        lock.unlock();
        try {
            std::thread([this, calls, dev] {
                calls->Close(dev);
                CloseCameBack();
            }).detach();
        } catch (const std::system_error&) {
            calls->Close(dev);  // no thread to be had: closed here, as ever
            CloseCameBack();
        }
        lock.lock();
        if (!calls_->WaitUntil(lock, moved_, deadline, [this] { return state_ != State::Closing; })) return false;
    }
    device_ = 0;
    state_ = State::Closed;
    moved_.notify_all();
    return true;
}

void AudioDevice::CloseCameBack() {
    std::lock_guard<std::mutex> lock(m_);
    device_ = 0;
    state_ = State::Closed;
    moved_.notify_all();
}

// ---------------------------------------------------------------------------------------
// SDL's calls, as the program makes them.

namespace {

void AudioCallback(void*, Uint8* stream, int len) {
    MixAudio(reinterpret_cast<int16_t*>(stream), len / static_cast<int>(sizeof(int16_t) * kMixChannels));
}

class SdlCalls final : public AudioDeviceCalls {
public:
    void PrepareOpen(const std::string& driver) override {
        if (!driver.empty()) setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    }
    SDL_AudioDeviceID Open(std::string& why) override {
        if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            why = SDL_GetError();  // SDL's error is its thread's own: this one's
            return 0;
        }
        SDL_AudioSpec want{}, have{};
        want.freq = kMixRate;
        want.format = AUDIO_S16SYS;
        want.channels = kMixChannels;
        want.samples = 1024;
        want.callback = AudioCallback;
        // Opened paused (as SDL opens every device); SDL converts to the device's format.
        const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (dev == 0) {
            why = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        return dev;
    }
    void Unpause(SDL_AudioDeviceID device) override { SDL_PauseAudioDevice(device, 0); }
    void Close(SDL_AudioDeviceID device) override { SDL_CloseAudioDevice(device); }
    AudioClock::time_point Now() override { return AudioClock::now(); }
    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, AudioClock::time_point deadline,
                   const std::function<bool()>& done) override {
        if (deadline == AudioClock::time_point::max()) {
            cv.wait(lock, done);
            return true;
        }
        return cv.wait_until(lock, deadline, done);
    }
};

}  // namespace

AudioDevice& TheAudioDevice() {
    // Never destroyed: an open given up on may still come back to it at the process's end.
    static SdlCalls* const sdl = new SdlCalls;
    static AudioDevice* const device = new AudioDevice(*sdl);
    return *device;
}

}  // namespace plat

void plat::BeginOpeningAudioDevice() { TheAudioDevice().Begin(); }

bool plat::OpenAudioDevice() { return TheAudioDevice().WaitOpen(); }

void plat::NoteAudioDeviceRemoved(SDL_AudioDeviceID which) { TheAudioDevice().Removed(which); }
