// What the score client decides about the window's events while it works on the network, as
// a test on the game's thread sees it happen: every wait on a connection (a poll), every
// slice of a request handed to one (a send), every time the client takes the window's
// events in (the harness's network-wait callback) and every frame, in order.  Broken() names
// the first of the client's rules that the record breaks:
//   - a wait asks for at most one slice of time (kEventSliceMs), never the wait's whole time;
//   - a wait that runs out its slice on a connection takes the events in before that
//     connection waits again;
//   - before each wait and each slice it hands over, the client takes the events in when a
//     slice has passed since it last did, by its own clock: so a call made without taking
//     them in follows a previous call that ended less than a slice after the last intake
//     (both readings bracket the client's own, so a busy machine can only make it take them
//     in sooner, never break the rule);
//   - the sync's pauses take the events in after every slice of the harness's clock.
// None of it bounds how long anything took: how far apart the intakes come on a real clock
// is a figure of the benchmarks (BM_EventGapsOfASync, bench/scores_bench.cpp).
#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace scoretest {

// The slice at which the client's network waits take the window's events in (the platform's
// own, in src/platform/network.cpp).
constexpr int kEventSliceMs = 20;

class EventIntakeRecord {
public:
    // Records from now on what this thread does, and installs the network-wait callback,
    // which also calls onIntake (input a test injects there is taken in with the events).
    explicit EventIntakeRecord(std::function<void()> onIntake = nullptr);
    ~EventIntakeRecord();  // stops recording and removes the callback
    EventIntakeRecord(const EventIntakeRecord&) = delete;
    EventIntakeRecord& operator=(const EventIntakeRecord&) = delete;

    void Frame();  // from the frame callback: a Flip (the harness's clock moved with it)

    // The first rule broken, with where in the record; "" when the client kept them all.
    // A record without a single wait on a connection is broken too: nothing was seen.
    std::string Broken() const;
    int WaitsThatRanOut() const;
    // The intakes made while the harness's clock stood still since the intake or frame before
    // (a pause of the sync moves it, the client's work on the network does not): those of
    // the network work, also of work that makes no call, such as counting a long name.
    int NetworkIntakes() const;

    enum class Kind { Wait, Slice, Intake, Frame };
    struct Entry {
        Kind kind;
        std::chrono::steady_clock::time_point at;  // a call's return; an intake's or frame's start
        int64_t virtualMs;                         // the harness's clock then
        int port = 0;                              // a call's connection (its local port)
        int timeoutMs = 0;                         // a wait's
        bool ranOut = false;                       // a wait that ended with nothing ready
    };
    void Note(const Entry& e) { entries_.push_back(e); }

private:
    std::vector<Entry> entries_;
    std::chrono::steady_clock::time_point start_;
    std::function<void()> onIntake_;
};

}  // namespace scoretest
