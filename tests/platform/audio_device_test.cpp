// The sound device's life (audio_device.cpp) through the game's own calls, on SDL's audio made
// by the test: an open that hangs, as in a sound server that does not answer, until the test
// lets it go, and a clock that moves only when the test moves it.  Whatever the machine's
// speed, each wait of the device's is seen under way before the clock passes its end.
//
// Every wait of the test's own, and every wait of the device's on the test's clock, has a
// bound on the real clock (kPatience, far above what a move takes on any machine and far
// below CTest's limit), past which the test fails saying what it waited for and what it found.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "harness/harness.h"
#include "harness/hooks.h"
#include "platform/audio_device.h"
#include "platform/audio_internal.h"
#include "platform/backend.h"
#include "platform/internal.h"
#include "platform/mixer.h"
#include "platform/platform.h"
#include "support/handles.h"

namespace plat {
// The device's states by name, in a failure's message.
void PrintTo(AudioDevice::State state, std::ostream* os) {
    static const char* const names[] = {"NotStarted", "Opening", "Open", "GivenUp", "Closing", "Closed"};
    *os << names[static_cast<int>(state)];
}
}  // namespace plat

namespace {

using Clock = plat::AudioClock;
using State = plat::AudioDevice::State;
using Ids = std::vector<SDL_AudioDeviceID>;

const char* const kGivenUpWarning =
    "Warning: the sound device did not open within 2 s (the sound server does not answer); "
    "the game goes on without sound\n";

// How long the test waits for anything another thread does (a move of the device's, a call
// coming back or reaching its wait) before it fails saying what it waited for.
constexpr auto kPatience = std::chrono::seconds(20);
constexpr int kPatienceSeconds = 20;

std::string NameOf(State state) {
    std::ostringstream os;
    plat::PrintTo(state, &os);
    return os.str();
}

// SDL's audio and the clock, as the test makes them.  Each open hangs until LetOpenGo; each
// close comes back at once unless HoldCloses.  The clock reads ms milliseconds from its start
// and moves only by Advance; a wait of the device's looks at it again every millisecond of the
// real clock (a poll: how often does not change what it sees).
class FakeAudio final : public plat::AudioDeviceCalls {
public:
    // ---- the test's side ----
    void Advance(int64_t ms) {
        std::lock_guard<std::mutex> lock(m_);
        ms_ += ms;
        ++tick_;
    }
    // The open under way (or the next one) comes back with result (0: SDL opened none, saying
    // why).
    void LetOpenGo(SDL_AudioDeviceID result, const std::string& why = "") {
        std::lock_guard<std::mutex> lock(m_);
        openResult_ = result;
        openWhy_ = why;
        openLetGo_ = true;
        changed_.notify_all();
    }
    void HoldCloses() {
        std::lock_guard<std::mutex> lock(m_);
        holdCloses_ = true;
    }
    void LetClosesGo() {
        std::lock_guard<std::mutex> lock(m_);
        holdCloses_ = false;
        changed_.notify_all();
    }
    // At the test's end: every open and close comes back at once, and no wait lasts.
    void LetEverythingGo() {
        std::lock_guard<std::mutex> lock(m_);
        free_ = true;
        holdCloses_ = false;
        ms_ += 24 * 3600 * 1000;
        ++tick_;
        changed_.notify_all();
    }

    // Runs call on a thread of its own, as the game's thread would make it.
    void Run(std::function<void()> call) {
        Join();
        {
            std::lock_guard<std::mutex> lock(m_);
            returned_ = false;
        }
        runner_ = std::thread([this, call = std::move(call)] {
            call();
            std::lock_guard<std::mutex> lock(m_);
            returned_ = true;
            changed_.notify_all();
        });
    }
    // Waits until the call Run made has come back (true), or waits on the device's clock,
    // having seen the clock as it stands now (false).  Neither within kPatience: a failure
    // that says so, and false.
    bool Returned() {
        std::unique_lock<std::mutex> lock(m_);
        if (!changed_.wait_for(lock, kPatience, [this] { return returned_ || (waiters_ > 0 && seenTick_ == tick_); }))
            ADD_FAILURE() << "the call under test neither came back nor waited on the device's clock within "
                          << kPatienceSeconds << " s (it hangs elsewhere: inside SDL's calls or on a lock)";
        return returned_;
    }
    // The call Run made, once it came back; one that has not within kPatience (every wait of
    // the device's on this clock ends by then) hangs for good, and the program ends saying so.
    void Join() {
        if (!runner_.joinable()) return;
        std::unique_lock<std::mutex> lock(m_);
        if (!changed_.wait_for(lock, kPatience, [this] { return returned_; })) {
            ADD_FAILURE() << "the call under test has not come back " << kPatienceSeconds
                          << " s after it was waited for: it hangs for good";
            std::fflush(nullptr);
            std::abort();  // the thread refers to this fixture: it can be neither left nor joined
        }
        lock.unlock();
        runner_.join();
    }
    // Where the device's wait under way ends, in milliseconds of this clock; -1: never.
    int64_t WaitEnd() {
        std::lock_guard<std::mutex> lock(m_);
        if (deadline_ == Clock::time_point::max()) return -1;
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - kStart).count();
    }
    int64_t NowMs() {
        std::lock_guard<std::mutex> lock(m_);
        return ms_;
    }

    int Opens() { return Locked(opens_); }
    // Whether an open that began has not come back yet.
    bool OpenPending() {
        std::lock_guard<std::mutex> lock(m_);
        return opensBack_ < opens_;
    }
    Ids Unpaused() { return Locked(unpaused_); }
    Ids Closed() { return Locked(closed_); }
    std::vector<std::string> Drivers() { return Locked(drivers_); }
    // Whether any of SDL's calls was made while a thread held the mixer's lock.
    bool CalledUnderTheMixersLock() { return Locked(underMixLock_); }

    // ---- the device's side ----
    void PrepareOpen(const std::string& driver) override {
        NoteTheMixersLock();
        std::lock_guard<std::mutex> lock(m_);
        ++opens_;
        drivers_.push_back(driver);
    }
    SDL_AudioDeviceID Open(std::string& why) override {
        NoteTheMixersLock();
        std::unique_lock<std::mutex> lock(m_);
        changed_.wait(lock, [this] { return openLetGo_ || free_; });
        openLetGo_ = false;  // the next open hangs again
        ++opensBack_;
        if (free_) return 0;
        if (openResult_ == 0) why = openWhy_;
        return openResult_;
    }
    void Unpause(SDL_AudioDeviceID device) override {
        NoteTheMixersLock();
        std::lock_guard<std::mutex> lock(m_);
        unpaused_.push_back(device);
    }
    void Close(SDL_AudioDeviceID device) override {
        NoteTheMixersLock();
        std::unique_lock<std::mutex> lock(m_);
        changed_.wait(lock, [this] { return !holdCloses_; });
        closed_.push_back(device);
    }
    Clock::time_point Now() override {
        std::lock_guard<std::mutex> lock(m_);
        return kStart + std::chrono::milliseconds(ms_);
    }
    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Clock::time_point deadline,
                   const std::function<bool()>& done) override {
        {
            std::lock_guard<std::mutex> mine(m_);
            ++waiters_;
            seenTick_ = ~uint64_t{0};
            deadline_ = deadline;
        }
        // A wait the test never ends (its clock never reaches the deadline, the awaited move
        // never comes) fails the test here rather than hold it.
        const auto patience = std::chrono::steady_clock::now() + kPatience;
        bool result = false;
        for (;;) {
            if (done()) {
                result = true;
                break;
            }
            std::unique_lock<std::mutex> mine(m_);
            if (kStart + std::chrono::milliseconds(ms_) >= deadline) break;
            if (std::chrono::steady_clock::now() >= patience) {
                ADD_FAILURE() << "a wait of the device's, until "
                              << (deadline == Clock::time_point::max()
                                      ? std::string("a move without a limit")
                                      : std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                           deadline - kStart).count()) + " ms")
                              << " of the test's clock (at " << ms_ << " ms now), still went on after "
                              << kPatienceSeconds << " s: given up on";
                break;
            }
            seenTick_ = tick_;
            changed_.notify_all();
            mine.unlock();
            cv.wait_for(lock, std::chrono::milliseconds(1));
        }
        std::lock_guard<std::mutex> mine(m_);
        --waiters_;
        changed_.notify_all();
        return result;
    }

private:
    // Far from the steady clock's zero, so that no deadline is near its range's ends.
    static constexpr Clock::time_point kStart = Clock::time_point{} + std::chrono::hours(1000);

    template <class T>
    T Locked(const T& value) {
        std::lock_guard<std::mutex> lock(m_);
        return value;
    }
    // Tried from another thread (a thread's own try_lock of a mutex it holds is undefined):
    // it fails only while some thread holds the lock.
    void NoteTheMixersLock() {
        bool free = false;
        std::thread([&free] {
            if (plat::mixLock.try_lock()) {
                free = true;
                plat::mixLock.unlock();
            }
        }).join();
        std::lock_guard<std::mutex> lock(m_);
        if (!free) underMixLock_ = true;
    }

    std::mutex m_;  // guards everything below; taken last, after the device's own lock
    std::condition_variable changed_;
    int64_t ms_ = 0;
    uint64_t tick_ = 0;  // moves with every Advance
    int waiters_ = 0;
    uint64_t seenTick_ = ~uint64_t{0};  // the tick the wait under way last saw the clock at
    Clock::time_point deadline_{};
    bool openLetGo_ = false, holdCloses_ = false, free_ = false, underMixLock_ = false;
    SDL_AudioDeviceID openResult_ = 0;
    std::string openWhy_;
    int opens_ = 0, opensBack_ = 0;
    Ids unpaused_, closed_;
    std::vector<std::string> drivers_;
    std::thread runner_;
    bool returned_ = true;
};

plat::AudioDevice& Device() { return plat::TheAudioDevice(); }

// Waits for the device's state (a move that another thread makes), kPatience at most.
::testing::AssertionResult AwaitState(State want) {
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        const State now = Device().Current();
        if (now == want) return ::testing::AssertionSuccess();
        if (std::chrono::steady_clock::now() >= giveUp)
            return ::testing::AssertionFailure() << "waited " << kPatienceSeconds << " s for the device's state "
                                                 << NameOf(want) << ", and it is still " << NameOf(now);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

struct AudioDeviceLife : ::testing::Test {
    FakeAudio fake;
    plat::AudioDeviceCalls* sdl = nullptr;
    testsupport::Handles keep;

    void SetUp() override {
        harness::Reset();
        plat::ShutdownAudio();  // as before the program's first sound load
        sdl = &Device().UseCalls(fake);
    }
    void TearDown() override {
        fake.LetEverythingGo();
        fake.Join();
        harness::Reset();  // waits for whatever of the device's is still out
        Device().UseCalls(*sdl);
    }

    // The first sound load's wait, run until the clock reaches 2 s after the open began: it
    // gives up (the warning said).
    void GiveUpOnTheOpen() {
        bool opened = true;
        testing::internal::CaptureStderr();
        fake.Run([&] { opened = plat::OpenAudioDevice(); });
        EXPECT_FALSE(fake.Returned());
        fake.Advance(2000 - fake.NowMs());
        EXPECT_TRUE(fake.Returned());
        fake.Join();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), kGivenUpWarning);
        EXPECT_FALSE(opened);
        ASSERT_EQ(Device().Current(), State::GivenUp);
    }
};

TEST_F(AudioDeviceLife, StartUpWaitsForTheOpenUntilTwoSecondsAfterItBeganThenGoesOnSilent) {
    plat::BeginOpeningAudioDevice();  // as the window is made
    EXPECT_EQ(Device().Current(), State::Opening);
    fake.Advance(1500);  // the rest of start-up took 1.5 s
    bool opened = true;
    testing::internal::CaptureStderr();
    fake.Run([&] { opened = plat::OpenAudioDevice(); });
    ASSERT_FALSE(fake.Returned()) << "the first sound load did not wait for the open";
    EXPECT_EQ(fake.WaitEnd(), 2000) << "the wait must end 2 s after the open began";
    fake.Advance(499);
    EXPECT_FALSE(fake.Returned()) << "given up on before 2 s had passed since the open began";
    fake.Advance(1);
    const bool gaveUp = fake.Returned();
    EXPECT_TRUE(gaveUp) << "still waiting 2 s after the open began";
    if (!gaveUp) fake.Advance(60000);
    fake.Join();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kGivenUpWarning);
    EXPECT_FALSE(opened);
    EXPECT_EQ(Device().Current(), State::GivenUp);

    // Beside the open still hung, none begins, and the output does not wait again.
    plat::BeginOpeningAudioDevice();
    ASSERT_EQ(fake.Opens(), 1) << "an open began beside the one given up on, which may still hang inside SDL's audio";
    EXPECT_FALSE(plat::OpenAudioDevice());
    EXPECT_EQ(fake.Opens(), 1);
    // Back late with a device, the open closes it itself: it was never unpaused.
    fake.LetOpenGo(7);
    ASSERT_TRUE(AwaitState(State::Closed));
    EXPECT_EQ(fake.Closed(), Ids{7});
    EXPECT_TRUE(fake.Unpaused().empty());
}

// The window's first sound load starts the output on the device: the wait ends as the open
// comes back, and the device (opened paused) is unpaused then, never under the mixer's lock,
// which SDL's audio thread takes inside its own device lock.
TEST_F(AudioDeviceLife, AnOpenBackInTimeIsUnpausedAtTheFirstSoundLoadNeverUnderTheMixersLock) {
    fixtures::Register("snd\\device.ogg", fixtures::SineOgg(2, 44100, 0.05, 1000.0, 0.5f));
    plat::SetHeadless(false);
    plat::BeginOpeningAudioDevice();
    fake.Advance(1000);
    TSound* sound = nullptr;
    fake.Run([&] { sound = keep(LoadSound("Incbin::snd\\device.ogg")); });
    ASSERT_FALSE(fake.Returned()) << "the first sound load did not wait for the open";
    EXPECT_TRUE(fake.Unpaused().empty());
    fake.LetOpenGo(5);
    ASSERT_TRUE(AwaitState(State::Open));
    fake.Advance(0);  // the wait looks again: it sees the open back
    ASSERT_TRUE(fake.Returned()) << "the first sound load still waits with the device open";
    fake.Join();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(plat::CurrentAudioOutput(), plat::AudioOutput::Device);
    EXPECT_EQ(Device().Current(), State::Open);
    EXPECT_EQ(fake.Unpaused(), Ids{5});
    EXPECT_FALSE(fake.CalledUnderTheMixersLock()) << "SDL's audio called under the mixer's lock";

    // An open that came back before anyone waited is taken as it is, paused till then.
    plat::ShutdownAudio();
    EXPECT_EQ(fake.Closed(), Ids{5});
    plat::BeginOpeningAudioDevice();
    fake.LetOpenGo(6);
    ASSERT_TRUE(AwaitState(State::Open));
    EXPECT_EQ(fake.Unpaused(), Ids{5});
    plat::StartAudioOutput();
    EXPECT_EQ(fake.Unpaused(), (Ids{5, 6}));
    EXPECT_EQ(plat::CurrentAudioOutput(), plat::AudioOutput::Device);
    EXPECT_FALSE(fake.CalledUnderTheMixersLock()) << "SDL's audio called under the mixer's lock";
}

// A test's reset must find SDL's audio as a program's start does: an open still inside it,
// given up on by the first sound load or never waited for, is waited for without a limit,
// and the device it opens closed.
TEST_F(AudioDeviceLife, ATestsResetWaitsForAnOpenStillOutAndStartsAfresh) {
    for (const bool waitedFor : {true, false}) {
        SCOPED_TRACE(waitedFor ? "given up on by the first sound load" : "never waited for");
        const SDL_AudioDeviceID late = waitedFor ? 9 : 10;
        const size_t closedBefore = fake.Closed().size();
        plat::BeginOpeningAudioDevice();
        if (waitedFor) GiveUpOnTheOpen();
        fake.Run([] { harness::Reset(); });
        const bool returned = fake.Returned();
        EXPECT_FALSE(returned) << "the reset did not wait for the open still inside SDL's audio";
        if (!returned) {
            EXPECT_EQ(fake.WaitEnd(), -1) << "the reset's wait has a limit";
            fake.Advance(60 * 60 * 1000);
            EXPECT_FALSE(fake.Returned()) << "the reset gave up on the open";
        }
        EXPECT_TRUE(fake.OpenPending());
        fake.LetOpenGo(late);
        fake.Join();
        EXPECT_FALSE(fake.OpenPending());
        const Ids closed = fake.Closed();
        EXPECT_TRUE(closed.size() == closedBefore + 1 && closed.back() == late) << "the device it opened was not closed";
        EXPECT_EQ(Device().Current(), State::NotStarted);
        // The next open begins afresh.
        plat::ShutdownAudio();
        plat::BeginOpeningAudioDevice();
        EXPECT_EQ(Device().Current(), State::Opening);
        fake.LetOpenGo(0);  // SDL opened none
        ASSERT_TRUE(AwaitState(State::Closed));
        plat::ShutdownAudio();
    }
}

// Whichever way the run's sound goes (never started, given up on, lost later), the player is
// told once that the game goes on without sound, and why.
TEST_F(AudioDeviceLife, ThePlayerIsToldOnceThatTheGameGoesOnWithoutSound) {
    const std::string kNotStarted =
        "Warning: the sound could not be started (Connection refused); the game goes on without sound\n";
    const std::string kLost =
        "Warning: the sound stopped (the sound device was lost: its sound server went away); "
        "the game goes on without sound\n";
    {
        SCOPED_TRACE("SDL opened no device");
        plat::BeginOpeningAudioDevice();
        fake.LetOpenGo(0, "Connection refused");
        ASSERT_TRUE(AwaitState(State::Closed));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(plat::OpenAudioDevice());
        EXPECT_FALSE(plat::OpenAudioDevice());
        plat::NoteAudioDeviceRemoved(1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), kNotStarted);
        plat::ShutdownAudio();
    }
    {
        SCOPED_TRACE("the device lost in play");
        plat::BeginOpeningAudioDevice();
        fake.LetOpenGo(5);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(plat::OpenAudioDevice());
        plat::NoteAudioDeviceRemoved(6);  // another device's: not the game's sound
        const std::string beforeLost = testing::internal::GetCapturedStderr();
        EXPECT_EQ(beforeLost, "");
        testing::internal::CaptureStderr();
        plat::NoteAudioDeviceRemoved(5);
        plat::NoteAudioDeviceRemoved(5);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), kLost);
        EXPECT_EQ(Device().Current(), State::Open) << "a lost device is still closed at the end";
        plat::ShutdownAudio();
        EXPECT_EQ(fake.Closed(), Ids{5});
    }
    {
        SCOPED_TRACE("given up on, then back without a device");
        plat::BeginOpeningAudioDevice();
        GiveUpOnTheOpen();  // the one warning, its own
        testing::internal::CaptureStderr();
        fake.LetOpenGo(0, "Connection refused");
        ASSERT_TRUE(AwaitState(State::Closed));
        EXPECT_FALSE(plat::OpenAudioDevice());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

TEST_F(AudioDeviceLife, AnAudioDriverIsChosenOnlyBeforeTheOpenBegins) {
    const std::vector<std::string> drivers = AudioDrivers();
    if (std::find(drivers.begin(), drivers.end(), "dummy") == drivers.end()) GTEST_SKIP() << "no dummy driver";
    EXPECT_EQ(SetAudioDriver("dummy"), 1);
    plat::BeginOpeningAudioDevice();
    EXPECT_EQ(fake.Drivers(), std::vector<std::string>{"dummy"});  // the open is made with it
    EXPECT_EQ(SetAudioDriver("dummy"), 0) << "a driver chosen while the device opens";
    fake.LetOpenGo(3);
    ASSERT_TRUE(AwaitState(State::Open));
    EXPECT_EQ(SetAudioDriver("dummy"), 0) << "a driver chosen with the device open";
    plat::ShutdownAudio();
    EXPECT_EQ(SetAudioDriver("dummy"), 1) << "after the output's end";
    plat::StartAudioOutput();  // the headless backend's virtual output
    EXPECT_EQ(SetAudioDriver("dummy"), 0) << "a driver chosen while the output runs";
}

// The program's end waits for an open given up on, and for the device's close, at most its
// bound from when it began, then goes on (SDL's audio left as it is).
TEST_F(AudioDeviceLife, TheProgramsEndWaitsForTheDeviceOnlyWithinItsBound) {
    plat::BeginOpeningAudioDevice();
    GiveUpOnTheOpen();
    fake.Advance(10000);  // played on, silent, for 10 s
    bool closed = true;
    fake.Run([&] { closed = plat::ShutdownAudioWithin(500); });
    ASSERT_FALSE(fake.Returned()) << "the end did not wait for the open given up on";
    EXPECT_EQ(fake.WaitEnd(), 12500) << "the end's wait must end 500 ms after it began";
    fake.Advance(499);
    EXPECT_FALSE(fake.Returned()) << "the end gave up before its bound";
    fake.Advance(1);
    const bool ended = fake.Returned();
    EXPECT_TRUE(ended) << "the end waited past its bound for the open given up on";
    if (!ended) fake.LetOpenGo(0);
    fake.Join();
    if (ended) {
        EXPECT_FALSE(closed);
        EXPECT_TRUE(fake.OpenPending());
        EXPECT_EQ(Device().Current(), State::GivenUp);
    }
    fake.LetOpenGo(4);
    ASSERT_TRUE(AwaitState(State::Closed));
    plat::ShutdownAudio();

    // A device whose close hangs (its thread in a sound server that stopped answering).
    plat::BeginOpeningAudioDevice();
    fake.LetOpenGo(6);
    ASSERT_TRUE(plat::OpenAudioDevice());
    fake.HoldCloses();
    fake.Run([&] { closed = plat::ShutdownAudioWithin(500); });
    ASSERT_FALSE(fake.Returned()) << "the end did not wait for the device's close";
    EXPECT_EQ(fake.WaitEnd(), fake.NowMs() + 500);
    fake.Advance(500);
    ASSERT_TRUE(fake.Returned()) << "the end waited past its bound for the device's close";
    fake.Join();
    EXPECT_FALSE(closed);
    EXPECT_EQ(Device().Current(), State::Closing);
    fake.LetClosesGo();
    ASSERT_TRUE(AwaitState(State::Closed));
    EXPECT_EQ(fake.Closed(), (Ids{4, 6}));
    plat::ShutdownAudio();

    // One that closes at once: closed, the channels gone.
    plat::BeginOpeningAudioDevice();
    fake.LetOpenGo(8);
    ASSERT_TRUE(plat::OpenAudioDevice());
    EXPECT_TRUE(plat::ShutdownAudioWithin(500));
    EXPECT_EQ(Device().Current(), State::Closed);
    EXPECT_EQ(fake.Closed(), (Ids{4, 6, 8}));
    // After the end nothing opens again.
    plat::BeginOpeningAudioDevice();
    EXPECT_EQ(Device().Current(), State::Closed);
}

}  // namespace
