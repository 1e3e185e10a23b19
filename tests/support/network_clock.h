// A clock for the network's deadlines and time-outs that the test, not the machine, moves: it
// stands still while the client works and while its peer sends, so that an exchange the peer
// answers in full never runs out of time however slowly a loaded machine runs it, and it moves
// on only for what a peer does to the client's time:
//   - a wait that runs out its slice on a connection the loopback service holds silent (with
//     nothing more coming: every byte it sent is with the client already) moves it on by a
//     whole wait of the client (waitMs), as if the client had waited that wait out; or, for a
//     test that watches the client wait in real slices, by the slice it waited;
//   - a drip moves it on by its pace at every byte, a flood of empty lines runs it out.
// The service says which connections it holds and drips (ScoreService::UseClock); the test
// program's own poll reports the waits that ran out (tests/scores/event_intake.cpp).
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace testsupport {

// The network's deadlines and time-outs count by clock from now on (a plain function: the
// network reads it on whichever thread asks); nullptr gives the steady clock back.  Set it
// while no exchange is under way.  The one setter of the program's seam
// (src/platform/network_clock.h): the program itself never sets it.
void SetNetworkClockForTests(int64_t (*clock)());

class HeldClock {
public:
    // How far a wait that runs out on a held connection moves the clock.
    enum class Waits {
        Whole,  // by waitMs(): the wait ends at once, by its time-out or the sync's deadline
        Slice,  // by the slice the wait asked for: the client waits in real slices
    };
    // The network reads this clock until it is destroyed.  waitMs gives the client's longest
    // wait as it stands when a wait runs out.
    explicit HeldClock(std::function<int()> waitMs, Waits waits = Waits::Whole)
        : waitMs_(std::move(waitMs)), waits_(waits) {
        Install(this);
    }
    ~HeldClock() { Install(nullptr); }
    HeldClock(const HeldClock&) = delete;
    HeldClock& operator=(const HeldClock&) = delete;

    void SetWaits(Waits waits) { waits_ = waits; }

    int64_t Now() const { return now_.load(); }
    // Moves the clock on by ms, noting why (for a test's messages).
    void MoveOn(int64_t ms, const char* why);
    void RunOut(const char* why) { MoveOn(int64_t(24) * 3600 * 1000, why); }  // a day: past any deadline
    // Every move since the last call, and why, and every connection held, in order.
    std::string TakeLog();

    // The connections the service holds silent, by the client's local port, with the
    // service's end of each (open until its Release).
    void Hold(int clientPort, int serviceFd);
    void Release(int clientPort);

    // A wait (the client's end and the events it waited for) on a connection of this local
    // port ran out its slice of sliceMs (reported by the test program's poll, on the waiting
    // thread, once the poll has returned).  Does nothing without a clock.
    static void WaitRanOut(int clientFd, short events, int localPort, int sliceMs);

private:
    // Makes clock the one the network reads (and the waits report to); nullptr: none.
    static void Install(HeldClock* clock);

    std::atomic<int64_t> now_{1000000};
    std::function<int()> waitMs_;
    std::atomic<Waits> waits_;
    std::mutex mutex_;
    std::map<int, int> held_;  // client port: the service's end
    std::string log_;
};

}  // namespace testsupport
