// Speed of the score client against the loopback score service, headless (the pauses after
// each request take no real time): one table fetch for each way a service frames its reply,
// one score post with a player name of the given length, and how far past its deadline a
// table fetch that a peer holds up ends (the tests only check that the deadline ended it),
// and how far apart the window's events are taken in during a sync against held-up peers.
// And the loading of a settings file whose name is of the given length (time linear in it:
// compare the per-byte rates).
//
//   ./build/bench_scores_bench
//   ./build/bench_scores_bench --benchmark_filter=TableFetch
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "scores/http.h"
#include "scores/scores.h"
#include "app/app.h"
#include "startup/startup.h"
#include "support/score_service.h"

namespace {

using Service = testsupport::ScoreService;

void StartHeadless() {
    static bool started = false;
    if (started) return;
    started = true;
    harness::Reset(5);
    if (harness::Run([] { StartUpServices(); }) != 0) throw std::runtime_error(harness::LastError());
}

// The table fetch of a sync with three rows in the table: 0 a reply ended by the close, 1 one
// framed by its length on a connection the service keeps open, 2 a chunked one, also kept open.
void BM_TableFetch(benchmark::State& state) {
    StartHeadless();
    Service service;
    for (int i = 0; i < 3; ++i) service.AddScore("holly" + std::to_string(i), 5000 - i, 3);
    const Service::Fault framing[] = {Service::Fault::None, Service::Fault::KeepAlive, Service::Fault::Chunked};
    service.SetMisbehaviour({framing[state.range(0)], Service::Request::TableFetch});
    ScoreServerHost = "127.0.0.1";
    ScoreServerPort = service.Port();
    for (auto _ : state)
        if (!GetOSXScore()) state.SkipWithError(LastHttpError().c_str());
    state.SetLabel(state.range(0) == 0 ? "to the close" : state.range(0) == 1 ? "by length, kept open" : "chunked");
}
BENCHMARK(BM_TableFetch)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// One score post with a player name of the given length (the settings file puts no limit on
// it), read whole by the service.
void BM_ScorePost(benchmark::State& state) {
    StartHeadless();
    Service service;
    ScoreServerHost = "127.0.0.1";
    ScoreServerPort = service.Port();
    std::string name;
    for (int i = 0; name.size() < size_t(state.range(0)); ++i) name += "Holly" + std::to_string(i);
    name.resize(size_t(state.range(0)));
    Playername = name;
    Score = 1250;
    for (auto _ : state)
        if (!SendOSXScore()) state.SkipWithError(LastHttpError().c_str());
    Playername = "Holly";
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ScorePost)->Arg(5)->Arg(20 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

// Loading a settings file whose name is state.range(0) bytes (the table after it).
void BM_LoadSettingsWithAHugeName(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path home = fs::temp_directory_path() / ("quillfen-bench-load-" + std::to_string(::getpid()));
    fs::create_directories(home / "Documents");
    {
        std::ofstream out(home / "Documents" / "QuillfenSettings.dat", std::ios::binary);
        for (int v : {37, 39, 38, 40, 162, 1, 1, 0, 7})
            for (int i = 0; i < 4; ++i) out.put(char((v >> (8 * i)) & 0xFF));
        const std::string slice(size_t(1) << 20, 'q');
        for (int64_t done = 0; done < state.range(0); done += int64_t(slice.size()))
            out.write(slice.data(), std::streamsize(std::min<int64_t>(int64_t(slice.size()), state.range(0) - done)));
        out << "\r\nAnna\r\n950\r\n";
    }
    const std::string savedHome = HomeFolder;
    HomeFolder = home.string();
    for (auto _ : state) {
        LoadSettings();
        if (Playername.size() != size_t(state.range(0))) state.SkipWithError("the name did not load whole");
        Playername.clear();
        Playername.shrink_to_fit();
    }
    HomeFolder = savedHome;
    Playername = "Holly";
    fs::remove_all(home);
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_LoadSettingsWithAHugeName)->Arg(1 << 20)->Arg(64 << 20)->Arg(256 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

// A table fetch in a sync of 300 ms against a peer that holds it up: 0 stalls after the
// status line, 1 sends a row after a huge length and then NUL lines without end, 2 drips its
// reply a byte every 300 ms.
// The counter past_deadline_ms is how long after the deadline the fetch returned, on average.
void BM_FetchPastItsDeadline(benchmark::State& state) {
    StartHeadless();
    Service service;
    service.AddScore("holly", 5000, 3);
    const Service::Fault peer[] = {Service::Fault::StallAfter, Service::Fault::Scripted, Service::Fault::Drip};
    Service::Misbehaviour m{peer[state.range(0)], Service::Request::TableFetch, 1};
    m.script = "HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\n\r\nholly\n5000\n3\n";
    m.then = Service::Then::Flood;
    m.floodText = std::string(1, '\0');
    service.SetMisbehaviour(m);
    ScoreServerHost = "127.0.0.1";
    ScoreServerPort = service.Port();
    const int savedLimit = ScoreSyncTimeLimitMs;
    constexpr int kLimitMs = 300;
    ScoreSyncTimeLimitMs = kLimitMs;
    double pastMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        BeginScoreSync();
        const bool fetched = GetOSXScore();
        EndScoreSync();
        pastMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() - kLimitMs;
        if (fetched) state.SkipWithError("the held-up fetch succeeded");
    }
    ScoreSyncTimeLimitMs = savedLimit;
    state.counters["past_deadline_ms"] = benchmark::Counter(pastMs, benchmark::Counter::kAvgIterations);
    state.SetLabel(state.range(0) == 0 ? "stalled" : state.range(0) == 1 ? "flooded" : "dripped");
}
BENCHMARK(BM_FetchPastItsDeadline)->DenseRange(0, 2)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The gaps between the window's event intakes on the real clock, through a whole sync (the
// score post, the table fetch and the version check, each pause included) against a peer of
// each kind: 0 a table fetch stalled after its status line (waits that run out), 1 empty
// rows without end after the table (reads that never wait), 2 a 256 MiB name posted to a
// service that reads as fast as it can (counting and encoding the name, writes that never
// wait), 3 a 20 MiB name posted to a service that never reads (writes that wait).  The sync
// of 2 has 5 s, the others 1 s, which 0, 1 and 3 run out.  Counters: longest_gap_ms, the
// longest gap of all iterations (the sync's start and end count as intakes); mean_gap_ms;
// intakes, per sync.  The tests only check that the client took the events in at every
// slice of every wait and write (tests/scores/event_intake.h), never how far apart.
void BM_EventGapsOfASync(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    using F = Service::Fault;
    using R = Service::Request;
    StartHeadless();
    Service service;
    service.AddScore("holly", 5000, 3);
    service.SetRequestKeepLimit(64 * 1024);
    const int peer = int(state.range(0));
    const Service::Misbehaviour misbehaviours[] = {
        {F::StallAfter, R::TableFetch, 1},
        {F::FloodBody, R::TableFetch, 0, 0, '\n'},
        {},
        {F::NeverReads, R::ScorePost},
    };
    service.SetMisbehaviour(misbehaviours[peer]);
    ScoreServerHost = "127.0.0.1";
    ScoreServerPort = service.Port();
    const std::string savedName = Playername;
    if (peer >= 2) {
        Playername.assign(size_t(peer == 2 ? 256 : 20) << 20, 'H');
        for (size_t i = 0; i < Playername.size(); i += 4096) Playername[i] = char(0xC9);  // one to lower-case
    }
    Score = 1250;
    const int savedLimit = ScoreSyncTimeLimitMs;
    ScoreSyncTimeLimitMs = peer == 2 ? 5000 : 1000;
    std::vector<Clock::time_point> intakes;
    harness::SetNetworkWaitCallback([&] { intakes.push_back(Clock::now()); });
    double longestMs = 0, gapsMs = 0;
    int64_t gaps = 0, taken = 0;
    for (auto _ : state) {
        intakes.clear();
        intakes.push_back(Clock::now());
        BeginScoreSync();
        SendOSXScore();
        GetOSXScore();
        CheckForUpdate();
        EndScoreSync();
        intakes.push_back(Clock::now());
        taken += int64_t(intakes.size()) - 2;
        for (size_t i = 1; i < intakes.size(); ++i) {
            const double ms = std::chrono::duration<double, std::milli>(intakes[i] - intakes[i - 1]).count();
            longestMs = std::max(longestMs, ms);
            gapsMs += ms;
            ++gaps;
        }
    }
    harness::SetNetworkWaitCallback(nullptr);
    ScoreSyncTimeLimitMs = savedLimit;
    Playername = savedName;
    state.counters["longest_gap_ms"] = longestMs;
    state.counters["mean_gap_ms"] = gaps ? gapsMs / double(gaps) : 0;
    state.counters["intakes"] = benchmark::Counter(double(taken), benchmark::Counter::kAvgIterations);
    static const char* const kPeers[] = {"stalled", "empty rows without end", "256 MiB name, read at once",
                                         "20 MiB name, never read"};
    state.SetLabel(kPeers[peer]);
}
BENCHMARK(BM_EventGapsOfASync)->DenseRange(0, 3)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
