// Speed of the game as a whole, headless: start-up to the first Flip, one full frame of play
// on level 5 (logic and software rendering), the same frame with the draw calls made cheap
// (the frame's logic), the pixel-exact collision test of two 64 by 64 cells, a score-screen frame and
// a visit of the name entry with short and very long names.
//
//   ./build/bench_game                       all of them
//   ./build/bench_game --benchmark_filter=Frame
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "app/app.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "level/level.h"
#include "bench_home.h"
#include "harness/harness.h"
#include "platform/internal.h"
#include "scores/scores.h"
#include "startup/startup.h"

namespace {

using Clock = std::chrono::steady_clock;

bool worldStarted = false;  // this process has run the start-up (it runs once per process)

// ---- start-up ----

// Start-up runs once per process, so every iteration is a fresh child: it runs GameMain
// headless until its first Flip and exits.  The figure is fork to exit as the parent sees
// it; the child also reports GameMain's own start to the first Flip ("to_first_flip_ms").
void BM_StartUpToFirstFlip(benchmark::State& state) {
    if (worldStarted) {
        state.SkipWithError("start-up already ran in this process; run this benchmark first or alone");
        return;
    }
    const std::string home = MakeBenchHome("quillfen-bench-");
    double insideTotal = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            state.SkipWithError("pipe failed");
            break;
        }
        std::fflush(nullptr);
        const auto begin = Clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeFds[0]);
            // The driver lines of the start-up would clutter the report.
            std::freopen("/dev/null", "w", stdout);
            ::setenv("HOME", home.c_str(), 1);
            harness::Reset();
            const auto start = Clock::now();
            double toFlip = -1;
            harness::SetFrameCallback([&](int frame) {
                if (frame == 1) {
                    toFlip = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                    throw harness::StopRun{"first Flip"};
                }
            });
            const int how = harness::Run([] { GameMain(); });
            const ssize_t written = ::write(pipeFds[1], &toFlip, sizeof toFlip);
            ::_exit(how == 1 && written == sizeof toFlip ? 0 : 1);
        }
        ::close(pipeFds[1]);
        if (child < 0) {
            ::close(pipeFds[0]);
            state.SkipWithError("fork failed");
            break;
        }
        double toFlip = -1;
        const ssize_t got = ::read(pipeFds[0], &toFlip, sizeof toFlip);
        ::close(pipeFds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        const auto end = Clock::now();
        if (got != sizeof toFlip || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the child did not reach its first Flip");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
        insideTotal += toFlip;
        ++runs;
    }
    if (runs) state.counters["to_first_flip_ms"] = insideTotal / double(runs);
    std::filesystem::remove_all(home);
}
// Registered first: every later benchmark starts the game's services in this process.
BENCHMARK(BM_StartUpToFirstFlip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// ---- frames of play ----

void StartWorld() {
    if (worldStarted) return;
    worldStarted = true;
    harness::Reset(5);
    if (harness::Run([] { StartUpServices(); }) != 0) throw std::runtime_error(harness::LastError());
    if (!harness::DisplayOpen() && !Graphics(1024, 768, 0, 60, 0)) throw std::runtime_error("no headless display");
}

// Level 5 from its start: ten presents, six elves, the carts and lifts running, sound on.
void PrepLevel5() {
    harness::Reset(5);
    harness::SetIdleLimit(0);
    // A lost life waits for a key; answer it at once so the run goes on.
    harness::SetIdleCallback([](int round) {
        if (round == 1) harness::Tap(kKeySpace);
    });
    SetBlend(ALPHABLEND);
    SetAlpha(1.0f);
    SetColor(255, 255, 255);
    ApplyDefaultSettings();
    MusicON = 0;
    InfiniteLives = 1;  // a death costs its frames but never ends the run
    Screen = 0;
    NewGame(5);
}

// The hero's walk: right for two seconds, left for two, so frames include walking, turning
// and the elves following him.
void SteerHero(int frame) {
    const int phase = frame % 240;
    if (phase == 0) {
        harness::Release(kKeyLeft);
        harness::Press(kKeyRight);
    } else if (phase == 120) {
        harness::Release(kKeyRight);
        harness::Press(kKeyLeft);
    }
}

// Frames of play from a fresh level 5, restarted every four seconds of game time so the
// state stays that of a level in progress.  A frame in which the hero is caught runs the
// whole death sequence (two seconds of frames); those frames are counted ("deaths") so a
// figure that includes them shows it.
void RunFrames(benchmark::State& state, bool skipDrawing) {
    StartWorld();
    PrepLevel5();
    harness::SetDrawingSkipped(skipDrawing);
    int frame = 0;
    int64_t deaths = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        SteerHero(frame);
        const int before = harness::FrameCount();
        PlayFrame();
        Flip(-1);
        if (harness::FrameCount() - before > 1) ++deaths;
        ++frames;
        if (++frame == 240) {
            state.PauseTiming();
            PrepLevel5();
            harness::SetDrawingSkipped(skipDrawing);
            frame = 0;
            state.ResumeTiming();
        }
    }
    harness::SetDrawingSkipped(false);
    state.counters["deaths"] = double(deaths);
    state.counters["elves"] = double(elfs_list.size());
    state.SetItemsProcessed(frames);
}

void BM_FullFrameLevel5(benchmark::State& state) { RunFrames(state, false); }
BENCHMARK(BM_FullFrameLevel5)->Unit(benchmark::kMicrosecond);

// The game's frame functions move and draw in one (ShowElfs, ShowCarts, ShowLifts ...), so
// the logic is measured as the same frame with the software renderer's draw calls returning
// at once: what remains is the game's own work plus the calls' argument checks.
void BM_FrameLogicLevel5(benchmark::State& state) { RunFrames(state, true); }
BENCHMARK(BM_FrameLogicLevel5)->Unit(benchmark::kMicrosecond);

// ---- collisions ----

// The hero's first cell against the elf's first cell: fully overlapping (the test finds a
// shared pixel), overlapping by a sliver of the edges, and apart (the bounding test alone).
void BM_ImagesCollide(benchmark::State& state) {
    StartWorld();
    const int dx = static_cast<int>(state.range(0));
    const int dy = static_cast<int>(state.range(1));
    int hits = 0;
    for (auto _ : state) {
        hits = ImagesCollide(SantaGFX, 300, 300, 0, ElfGFX, 300 + dx, 300 + dy, 0);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["collide"] = hits;
}
BENCHMARK(BM_ImagesCollide)->Args({0, 0})->Args({8, 4})->Args({60, 0})->Args({100, 100})->Unit(benchmark::kNanosecond);

// ---- the score screen ----

// One frame of the score screen (drawing and flip) with a player name and a table name of the
// given length: a long name must cost about what a short one does.
void BM_ScoreScreenFrame(benchmark::State& state) {
    StartWorld();
    harness::Reset(5);
    std::string name;
    for (int i = 0; name.size() < size_t(state.range(0)); ++i) name += "Holly" + std::to_string(i);
    name.resize(size_t(state.range(0)));
    Playername = HighscoreNames[0] = name;
    HighscoreScores[0] = "5000";
    for (auto _ : state) {
        DrawScoreScreen();
        Flip(0);
    }
    Playername = HighscoreNames[0] = "Holly";
}
BENCHMARK(BM_ScoreScreenFrame)->Arg(5)->Arg(20 << 20)->Unit(benchmark::kMicrosecond);

// ---- the player-name entry ----

// One visit of the name entry with a name of the given length: two frames, a Backspace in
// the second, then Enter.  Erasing a character of a long name must cost about what it does
// on a short one.
void BM_NameEntryBackspace(benchmark::State& state) {
    StartWorld();
    const std::string name(size_t(state.range(0)), 'q');
    for (auto _ : state) {
        state.PauseTiming();
        harness::Reset(5);
        Playername = name;
        harness::SetFrameCallback([](int frame) { harness::Tap(frame == 1 ? 8 : 13); });
        state.ResumeTiming();
        harness::Run([] { SetPlayerName(0); });
    }
    harness::SetFrameCallback(nullptr);
    Playername = "Holly";
}
BENCHMARK(BM_NameEntryBackspace)->Arg(5)->Arg(100 << 20)->Unit(benchmark::kMicrosecond);

// ---- the main thread lent out ----

// The frames of BM_FullFrameLevel5 with the main thread known to the leave watch, as it is
// in the program: every draw call, present and event intake is then a display call that
// marks the game's state at rest and takes it back.  The difference to BM_FullFrameLevel5
// is what that costs a frame.  Registered last, as the main thread stays known for the rest
// of the process; the signals keep their own actions, so the benchmark still ends on Ctrl+C.
void BM_FullFrameLevel5WatchedForLeaving(benchmark::State& state) {
    plat::InstallLeaveSignals();
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) std::signal(sig, SIG_DFL);
    RunFrames(state, false);
}
BENCHMARK(BM_FullFrameLevel5WatchedForLeaving)->Unit(benchmark::kMicrosecond);

}  // namespace
