// The sound card's device from its open to its end: one small state and its moves, so that
// each rule of the device's life (when it opens, how long start-up waits for it, when it is
// given up, how it ends) is a line of audio_device.cpp.
//
// What the device needs from outside, SDL's audio and a clock to wait by, it reaches through
// AudioDeviceCalls: the program's are SDL and the steady clock.  A test gives its own (an
// open that hangs until the test lets it go, a clock the test sets) with UseCalls, which the
// program never calls: defined here, it is compiled only where a test uses it, and the
// program holds none of it.
#pragma once

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace plat {

using AudioClock = std::chrono::steady_clock;

class AudioDeviceCalls {
public:
    virtual ~AudioDeviceCalls() = default;
    // On the thread that begins the open, before the open's own thread starts: the driver
    // SetAudioDriver chose (empty: SDL's own choice).
    virtual void PrepareOpen(const std::string& driver) = 0;
    // On the open's own thread: SDL's audio started and the device opened paused, the mixer
    // on its callback; 0 when either failed (SDL's audio ended again), why then saying what
    // SDL said.  A sound server that does not answer holds it for half a minute, or for good.
    virtual SDL_AudioDeviceID Open(std::string& why) = 0;
    virtual void Unpause(SDL_AudioDeviceID device) = 0;
    // Waits for the device's thread to finish its callback, which can hang for good in a
    // sound server that stopped answering.
    virtual void Close(SDL_AudioDeviceID device) = 0;
    virtual AudioClock::time_point Now() = 0;
    // As condition_variable::wait_until on the clock above (lock held on entry and on
    // return): until done() or the clock reaches deadline (time_point::max(): never);
    // returns done().
    virtual bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                           AudioClock::time_point deadline, const std::function<bool()>& done) = 0;
};

// The device's life, its moves at a glance (each is a function below):
//   Begin         NotStarted -> Opening, the open on a thread of its own
//   the open back Opening -> Open (a device) or Closed (none); GivenUp -> Closed, its device closed
//   WaitOpen      Opening -> GivenUp once 2 s have passed since Begin; Open: the device unpaused
//   Removed       Open stays Open: SDL lost the device (its sound server went), the player told
//   ChooseDriver  taken in NotStarted only
//   End           Opening -> GivenUp; GivenUp and Closing waited for without a limit;
//                 Open -> Closing -> NotStarted; any other -> NotStarted
//   EndWithin     Opening -> GivenUp; GivenUp and Closing waited for until the bound;
//                 Open -> Closing (on a thread of its own) -> Closed; any other -> Closed
//   the close back Closing -> Closed
// Its lock is held across none of SDL's calls (all the calls but the
// clock's: SDL takes its own device lock there, and SDL's audio thread holds that one while
// the mixer's callback takes the mixer's lock), and it takes no other lock of the game's.
class AudioDevice {
public:
    enum class State {
        NotStarted,  // no open has begun since the program's start or the output's last end
        Opening,     // the open runs on its own thread
        Open,        // the open came back in time with the device (paused until the first sound load)
        GivenUp,     // the open was given up on while it was still inside SDL's audio: the run is
                     // silent, and the open closes what it opens when it comes back
        Closing,     // the device is being closed
        Closed,      // no device and nothing of the device's running: SDL opened none, the open
                     // given up on came back, or the program's end closed it
    };

    explicit AudioDevice(AudioDeviceCalls& calls) : calls_(&calls) {}
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // NotStarted -> Opening: the open begins on a thread of its own; nothing in any other state.
    void Begin();
    // The output's start: the open (begun now when none has) waited for until 2 s after it
    // began.  Open: unpaused, true.  Still opening then: GivenUp, said on standard error, false.
    // Back without a device: said on standard error (with SDL's reason), false.
    bool WaitOpen();
    // SDL said that the device which is gone (its sound server was killed or went away): when
    // it is the one open, the player is told that the game goes on without sound.  The device
    // stays Open, closed at the end as ever.
    void Removed(SDL_AudioDeviceID which);
    // The driver for the next open, taken only while no open has begun: true when taken.
    bool ChooseDriver(const std::string& name);
    // A test's reset (and a forced silent output): every thread of the device's waited for
    // without a limit, the device closed, then NotStarted.
    void End();
    // The program's end, which a hung sound server must not hold: the device closed on a
    // thread of its own and waited for, with an open given up on, at most ms from now; true
    // when it is Closed by then (false: it is left as it is, and so is SDL's audio).
    bool EndWithin(int64_t ms);

    // For tests (the program never asks): the state now, and the calls the device makes from
    // now on (set while nothing of the device's runs), which returns the ones it made so far.
    State Current() {
        std::lock_guard<std::mutex> lock(m_);
        return state_;
    }
    AudioDeviceCalls& UseCalls(AudioDeviceCalls& calls) {
        std::lock_guard<std::mutex> lock(m_);
        AudioDeviceCalls& was = *calls_;
        calls_ = &calls;
        return was;
    }

private:
    // The open, made on the calling thread, and its coming back.
    void OpenOnThisThread(AudioDeviceCalls& calls);
    // On the open's thread: the open came back with dev (0: none, why saying what SDL said).
    void OpenCameBack(AudioDeviceCalls& calls, SDL_AudioDeviceID dev, const std::string& why);
    // On the thread that closed the device at the program's end: the close came back.
    void CloseCameBack();
    bool Waiting() const { return state_ == State::GivenUp || state_ == State::Closing; }
    // Says on standard error, once a life of the device's (until End), that the game goes on
    // without sound, and why; called with the lock held, which it lets go of to say it.
    void TellSilent(std::unique_lock<std::mutex>& lock, const std::string& what);

    AudioDeviceCalls* calls_;
    std::mutex m_;                         // guards everything below
    std::condition_variable moved_;        // notified at every move of state_
    State state_ = State::NotStarted;
    SDL_AudioDeviceID device_ = 0;         // while Open: the device; while Closing: the one being closed
    AudioClock::time_point openBegan_{};   // when the last open began: its wait ends 2 s after
    std::string driver_;                   // SetAudioDriver's choice, taken at the next open
    std::string openFailed_;               // SDL's reason, when the last open came back with none
    bool toldSilent_ = false;              // the player was told that the game goes on without sound
};

// The program's one device, on SDL's calls.
AudioDevice& TheAudioDevice();

}  // namespace plat
