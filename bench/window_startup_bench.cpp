// The real window's start-up beside a bare SDL2 window, in one run: each iteration starts a
// fresh process of each, one after the other (so a drift of the machine's speed touches
// both alike), and takes from each the moment its first picture was on the screen.
//
//   bench/window_startup.sh [build-dir]     under a private Xvfb, held to two cores
//   DISPLAY=:N ./build/bench_window_startup_bench    on a display of one's own choosing
//
// The anchor (bench/bare_window/bare_window.cpp) opens the same 1024x768 window with an
// accelerated renderer on OpenGL and presents one full picture; the game is the real
// `quillfen` program, started with a settings file so that its first picture is the main
// menu.  Both are timed from outside and the same way: a small library preloaded into each
// (bench/first_picture/first_picture.c) wraps SDL_RenderPresent and reports, on a pipe named
// by QUILLFEN_BENCH_PICTURE_FD, when the first present was called and returned and when its
// picture had reached the X server (the GL drawing finished, then a round trip), each with
// the monotonic clock and the process's processor time of all its threads.  Then the parent
// ends the process.  Both run with SDL's dummy audio driver (the game opens its audio
// output before its first frame; the anchor has none).  Each iteration also decodes every
// picture of the game once, in a fresh child process of its own (the same decoder the game
// runs, on one thread): what the game must do before its first picture that the anchor
// need not.
//
// Counters (medians over the iterations):
//   game_wall_ms, bare_wall_ms   spawning the process to its first picture on the server
//   game_cpu_ms, bare_cpu_ms     processor time, all threads, up to that moment
//   game_present_ms, bare_present_ms   the first present alone, called to returned
//   decode_cpu_ms                decoding every picture once (processor time, one thread)
//   wall_ratio, cpu_ratio        game / bare, iteration by iteration, then the median
//   cpu_over_decoded             game / (bare + decode), likewise: what the game costs
//                                beyond the anchor and its pictures' decoding
//   cores                        processors the benchmark may run on; load: one-minute load
// QUILLFEN_BENCH_GAME=<path> measures another build of the game against the same anchor.
//
// BM_WindowFrameCost: what the frames cost once the picture is up.  The game runs its main
// menu (its background, buttons, lamps and texts drawn afresh each frame, the menu tune
// playing); the anchor presents its picture, cleared and copied afresh, 60 times a second
// (QUILLFEN_BARE_KEEP_PRESENTING).  Each runs a second after its first picture, then its
// processor time of all threads over four seconds is taken from the scheduler's count.
// Counters (medians of 3): game_core, bare_core (cores busy per second), core_ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench_home.h"
#include "platform/internal.h"
#include "startup/embedded.h"

extern char** environ;

namespace {

double NowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct FirstPicture {
    double wallMs = 0;     // spawned to the picture on the X server
    double cpuMs = 0;      // processor time of all threads up to then
    double presentMs = 0;  // the first present, called to returned
};

constexpr int kReportTimeoutMs = 30000;

// Processor seconds all of the process's threads have run so far (schedstat, in ns).
double ProcessCpuSeconds(pid_t pid) {
    double total = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double runNs = 0;
        if (schedstat >> runNs) total += runNs / 1e9;
    }
    return total;
}

// Starts program with the report descriptor, waits for its line (30 s at most), runs
// whileUp (when given) while the program goes on, and ends it.
bool RunOne(const std::string& program, const std::string& home, FirstPicture& out, std::string& why,
            const std::vector<std::string>& extraEnv = {}, const std::function<void(pid_t)>& whileUp = {}) {
    int fds[2];
    if (::pipe(fds) != 0) {
        why = "no pipe";
        return false;
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string s = *e;
        for (const char* dropped : {"HOME=", "SDL_AUDIODRIVER=", "LD_PRELOAD=", "QUILLFEN_BENCH_PICTURE_FD="})
            if (s.rfind(dropped, 0) == 0) goto skip;
        env.push_back(s);
    skip:;
    }
    env.push_back("HOME=" + home);
    env.push_back("SDL_AUDIODRIVER=dummy");
    env.push_back("LD_PRELOAD=" + std::string(QUILLFEN_FIRST_PICTURE_PRELOAD));
    env.push_back("QUILLFEN_BENCH_PICTURE_FD=" + std::to_string(fds[1]));
    for (const std::string& e : extraEnv) env.push_back(e);
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);  // the audio driver lines
    pid_t pid = 0;
    const double spawnedNs = NowNs();
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        why = "cannot start " + program;
        return false;
    }
    char line[128] = {};
    size_t got = 0;
    while (got + 1 < sizeof line) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, kReportTimeoutMs) <= 0) break;
        const ssize_t n = ::read(fds[0], line + got, sizeof line - 1 - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
        if (std::memchr(line, '\n', got)) break;
    }
    ::close(fds[0]);
    const bool reported = std::memchr(line, '\n', got) != nullptr;
    if (reported && whileUp) whileUp(pid);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    long long returnedNs = 0, returnedCpuNs = 0, shownNs = 0, shownCpuNs = 0, calledNs = 0;
    if (std::sscanf(line, "first-picture %lld %lld %lld %lld %lld", &returnedNs, &returnedCpuNs, &shownNs, &shownCpuNs,
                    &calledNs) != 5) {
        why = program + " showed no picture (no display? see DISPLAY)";
        return false;
    }
    out.wallMs = (double(shownNs) - spawnedNs) / 1e6;
    out.cpuMs = double(shownCpuNs) / 1e6;
    out.presentMs = double(returnedNs - calledNs) / 1e6;
    return true;
}

bool EndsWithPng(const char* name) {
    const size_t n = std::strlen(name);
    return n >= 4 && strcasecmp(name + n - 4, ".png") == 0;
}

// Processor milliseconds of decoding every picture of the game once, as start-up does (each
// into fresh memory, all of them kept), measured in a child process of its own so that no
// earlier decode's memory is at hand; -1 when it could not be measured.
double DecodeEveryPictureMs() {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return -1;
    }
    if (child == 0) {
        ::close(fds[0]);
        std::vector<plat::Picture> pictures;
        pictures.reserve(kEmbeddedFiles.size());
        timespec before{}, after{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
        bool ok = true;
        for (const EmbeddedFile& f : kEmbeddedFiles) {
            if (!EndsWithPng(f.name)) continue;
            pictures.emplace_back();
            ok = plat::DecodePng(f.data, f.size, pictures.back()) && ok;
        }
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
        const double ms = ok && !pictures.empty()
                              ? double(after.tv_sec - before.tv_sec) * 1e3 + double(after.tv_nsec - before.tv_nsec) / 1e6
                              : -1;
        const ssize_t written = ::write(fds[1], &ms, sizeof ms);
        ::_exit(written == sizeof ms ? 0 : 1);
    }
    ::close(fds[1]);
    double ms = -1;
    if (::read(fds[0], &ms, sizeof ms) != sizeof ms) ms = -1;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return ms;
}

// The game (QUILLFEN_BENCH_GAME, or this build's) and the anchor; false, with the benchmark
// skipped, when there is no display to show their windows on.
bool ProgramsToRun(benchmark::State& state, std::string& game, std::string& bare) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no DISPLAY: start an X server (Xvfb) first, or run bench/window_startup.sh");
        return false;
    }
    const char* other = std::getenv("QUILLFEN_BENCH_GAME");
    game = other && *other ? other : QUILLFEN_GAME_PATH;
    bare = QUILLFEN_BARE_WINDOW_PATH;
    return true;
}

void BM_WindowFirstPicture(benchmark::State& state) {
    std::string game, bare;
    if (!ProgramsToRun(state, game, bare)) return;
    const std::string home = MakeBenchHome("quillfen-window-startup-");
    std::vector<double> gameWall, gameCpu, bareWall, bareCpu, wallRatio, cpuRatio, gamePresent, barePresent, decode,
        overDecoded;
    bool gameFirst = false;
    for (auto _ : state) {
        FirstPicture g, b;
        std::string why;
        // Taking turns at going first, so neither always finds the other's leftovers.
        const bool ok = gameFirst ? RunOne(game, home, g, why) && RunOne(bare, home, b, why)
                                  : RunOne(bare, home, b, why) && RunOne(game, home, g, why);
        gameFirst = !gameFirst;
        if (!ok) {
            state.SkipWithError(why.c_str());
            break;
        }
        const double decodeMs = DecodeEveryPictureMs();
        if (decodeMs <= 0) {
            state.SkipWithError("the pictures did not decode");
            break;
        }
        state.SetIterationTime(g.wallMs / 1e3);
        gameWall.push_back(g.wallMs);
        gameCpu.push_back(g.cpuMs);
        bareWall.push_back(b.wallMs);
        bareCpu.push_back(b.cpuMs);
        gamePresent.push_back(g.presentMs);
        barePresent.push_back(b.presentMs);
        decode.push_back(decodeMs);
        wallRatio.push_back(g.wallMs / b.wallMs);
        cpuRatio.push_back(g.cpuMs / b.cpuMs);
        overDecoded.push_back(g.cpuMs / (b.cpuMs + decodeMs));
    }
    std::filesystem::remove_all(home);
    if (gameWall.empty()) return;
    state.counters["game_wall_ms"] = Median(gameWall);
    state.counters["bare_wall_ms"] = Median(bareWall);
    state.counters["wall_ratio"] = Median(wallRatio);
    state.counters["game_cpu_ms"] = Median(gameCpu);
    state.counters["bare_cpu_ms"] = Median(bareCpu);
    state.counters["cpu_ratio"] = Median(cpuRatio);
    state.counters["decode_cpu_ms"] = Median(decode);
    state.counters["cpu_over_decoded"] = Median(overDecoded);
    state.counters["game_present_ms"] = Median(gamePresent);
    state.counters["bare_present_ms"] = Median(barePresent);
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) state.counters["cores"] = CPU_COUNT(&mask);
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) > 0) state.counters["load"] = load[0];
}
BENCHMARK(BM_WindowFirstPicture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_WindowFrameCost(benchmark::State& state) {
    std::string game, bare;
    if (!ProgramsToRun(state, game, bare)) return;
    const std::string home = MakeBenchHome("quillfen-window-frames-");
    constexpr auto kSettle = std::chrono::seconds(1), kMeasured = std::chrono::seconds(4);
    std::vector<double> gameCore, bareCore, ratio;
    for (auto _ : state) {
        double cores[2] = {-1, -1};
        const auto sample = [&](double& core) {
            return [&core, kSettle, kMeasured](pid_t pid) {
                std::this_thread::sleep_for(kSettle);
                const double before = ProcessCpuSeconds(pid);
                std::this_thread::sleep_for(kMeasured);
                core = (ProcessCpuSeconds(pid) - before) / std::chrono::duration<double>(kMeasured).count();
            };
        };
        FirstPicture ignored;
        std::string why;
        const bool ok = RunOne(game, home, ignored, why, {}, sample(cores[0])) &&
                        RunOne(bare, home, ignored, why, {"QUILLFEN_BARE_KEEP_PRESENTING=1"}, sample(cores[1]));
        if (!ok || cores[0] < 0 || cores[1] <= 0) {
            state.SkipWithError(ok ? "no processor time read" : why.c_str());
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(kMeasured).count());
        gameCore.push_back(cores[0]);
        bareCore.push_back(cores[1]);
        ratio.push_back(cores[0] / cores[1]);
    }
    std::filesystem::remove_all(home);
    if (gameCore.empty()) return;
    state.counters["game_core"] = Median(gameCore);
    state.counters["bare_core"] = Median(bareCore);
    state.counters["core_ratio"] = Median(ratio);
}
BENCHMARK(BM_WindowFrameCost)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
