// Start-up cost and memory of the whole program, each figure taken in a fresh process: the
// benchmark starts this very program again as a child (exec, so dynamic loading and static
// initialisers count), the child runs the game and reports, the parent takes the medians.
//
//   ./build/bench_startup_bench                                 the headless figures
//   DISPLAY=:99 ./build/bench_startup_bench --benchmark_filter=Window   the real window
//                                                               (Xvfb: see bench/README.md)
//
// Figures (counters, medians over the iterations):
//   BM_FirstFrame             cpu_ms: processor time of all threads from the process start to
//                             the first Flip; main_ms: the main thread's part; wall_ms: from
//                             spawning the child to its first Flip.
//   BM_MenuPeakMemory         peak_mb: the headless game's peak resident memory after five
//                             real seconds of the main menu with the menu tune playing: the
//                             frames are drawn in memory as in every headless run, but the
//                             clock is the system's and the mixer plays into SDL's audio
//                             thread (dummy driver), so the tune is really decoded; rss_mb:
//                             what it holds then; audio_core: SDL's audio thread's processor
//                             time per second over those five seconds.
//   BM_WindowMenuPeakMemory   the same for the real window (OpenGL) with SDL's dummy audio
//                             driver; cpu_ms and wall_ms up to the menu's first frame.
//   BM_WindowPlayPeakMemory   a minute of scripted play in the real window (level 1, music
//                             and sound on, the hero walking right and left, every key wait
//                             answered, lives never running out): play_peak_mb, the largest
//                             resident size sampled every 100 ms while playing; peak_mb the
//                             process's peak as the kernel counted it; audio_core as above
//                             (the in-game tune and the effects); play_core, the processor
//                             time of all the game's threads per second of that play (the
//                             frames' cost in the window, Mesa's rasteriser threads included).
//   The window figures are skipped without DISPLAY.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "bench_home.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "level/level.h"
#include "platform/backend.h"
#include "harness/harness.h"
#include "harness/hooks.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "startup/startup.h"

extern char** environ;

namespace {

struct Report {
    double cpuMs = -1;   // all threads
    double mainMs = -1;  // the main thread
    double atNs = -1;    // CLOCK_MONOTONIC when the child reached the point it reports on
    double rssMb = -1;
    double audioCore = -1;   // SDL's audio thread: processor seconds per second
    double playPeakMb = -1;  // the largest resident size sampled while playing
    double playCore = -1;    // all threads while playing: processor seconds per second
};

double NowNs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

double StatusMb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::atof(line.c_str() + n + 1) / 1024.0;
    return -1;
}

// Processor seconds SDL's audio thread has used so far (the threads SDL names "SDLAudio..."),
// from the scheduler's own count in nanoseconds (schedstat; the clock ticks of stat are too
// coarse for a thread that runs a few milliseconds a second); -1 when there is none.
double AudioThreadSeconds() {
    double total = -1;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("SDLAudio", 0) != 0) continue;
        std::ifstream schedstat(task.path() / "schedstat");
        double runNs = 0;
        if (!(schedstat >> runNs)) continue;
        total = std::max(total, 0.0) + runNs / 1e9;
    }
    return total;
}

bool MenuTunePlaying() {
    const Channel ch = __atomic_load_n(&menutunevar, __ATOMIC_RELAXED);
    return ch != 0 && ChannelPlaying(ch);
}

// The headless backend on the real clock, with SDL's audio output: frames are drawn in
// memory and the harness's callbacks run, but waits really wait and the mixer plays on
// SDL's audio thread, decoding the tunes as it goes.
class RealTimeHeadless final : public plat::Backend {
public:
    int64_t Now() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void Wait(int64_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    bool RefusesDisplays() override { return false; }
    bool OpensAhead() override { return false; }
    bool OpenDisplay(plat::Display& d, bool& wantVsync) override { return Headless().OpenDisplay(d, wantVsync); }
    bool Present(const plat::Display& d) override { return Headless().Present(d); }
    void FrameDone() override { Headless().FrameDone(); }
    void Pump() override { Headless().Pump(); }
    void IdleRound() override {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        plat::HarnessIdleRound();
    }
    void WaitingOnNetwork() override { Headless().WaitingOnNetwork(); }
    plat::AudioOutput OpenAudio() override {
        return plat::OpenAudioDevice() ? plat::AudioOutput::Device : plat::AudioOutput::Silent;
    }
    void NoteSound(const char* what, int64_t channel, const std::string& sound, float volume) override {
        Headless().NoteSound(what, channel, sound, volume);
    }

private:
    static plat::Backend& Headless() { return plat::TheHeadlessBackend(); }
};

constexpr auto kMenuSeconds = std::chrono::seconds(5);
constexpr auto kPlaySeconds = std::chrono::seconds(60);

// Presses and lets go of a key in the window, as a player's keyboard would.
void PushKey(SDL_Scancode code, bool down) {
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.scancode = code;
    ev.key.keysym.sym = SDL_GetKeyFromScancode(code);
    SDL_PushEvent(&ev);
}

std::atomic<bool> playStarted{false};

int PlayInTheWindow() {
    StartUpServices();
    ApplyDefaultSettings();
    SoundON = 1;
    MusicON = 1;
    InfiniteLives = 1;  // a death costs its seconds but never ends the game
    playStarted = true;
    return MainGame();
}

[[noreturn]] void SendAndExit(int fd, const Report& r) {
    const ssize_t written = ::write(fd, &r, sizeof r);
    ::_exit(written == sizeof r ? 0 : 1);
}

// ---- the child ----

int RunChild(const std::string& mode, int fd) {
    std::freopen("/dev/null", "w", stdout);  // the driver lines
    if (mode == "window-menu") {
        // The main menu starts its tune before its first frame; the figures are read a few
        // seconds into the menu, from a thread of its own, while the game runs as usual.
        std::thread([fd] {
            for (int waited = 0; !MenuTunePlaying(); waited += 2) {
                if (waited > 30000) ::_exit(2);  // no menu tune: no audio output, or no menu
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            Report r;
            r.cpuMs = NowNs(CLOCK_PROCESS_CPUTIME_ID) / 1e6;
            r.atNs = NowNs(CLOCK_MONOTONIC);
            const double audioBefore = AudioThreadSeconds();
            std::this_thread::sleep_for(kMenuSeconds);
            r.rssMb = StatusMb("VmRSS:");
            r.audioCore = (AudioThreadSeconds() - audioBefore) / std::chrono::duration<double>(kMenuSeconds).count();
            SendAndExit(fd, r);
        }).detach();
        return RunApplication(GameMain);
    }
    if (mode == "window-play") {
        // The player's hands: right for two seconds, left for two, and a tap of the space bar
        // every half second, which answers the key wait after a lost life.
        std::thread([fd] {
            while (!playStarted) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            Report r;
            r.atNs = NowNs(CLOCK_MONOTONIC);
            const double audioBefore = AudioThreadSeconds();
            const double cpuBefore = NowNs(CLOCK_PROCESS_CPUTIME_ID);
            const auto start = std::chrono::steady_clock::now();
            double peak = 0;
            bool right = false;
            for (int tick = 0; std::chrono::steady_clock::now() - start < kPlaySeconds; ++tick) {
                if (tick % 20 == 0) {
                    PushKey(right ? SDL_SCANCODE_RIGHT : SDL_SCANCODE_LEFT, false);
                    right = !right;
                    PushKey(right ? SDL_SCANCODE_RIGHT : SDL_SCANCODE_LEFT, true);
                }
                if (tick % 5 == 0) PushKey(SDL_SCANCODE_SPACE, true);
                if (tick % 5 == 1) PushKey(SDL_SCANCODE_SPACE, false);
                peak = std::max(peak, StatusMb("VmRSS:"));
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            const double played = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            r.audioCore = (AudioThreadSeconds() - audioBefore) / played;
            r.playCore = (NowNs(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore) / 1e9 / played;
            r.playPeakMb = peak;
            r.rssMb = StatusMb("VmRSS:");
            r.cpuMs = NowNs(CLOCK_PROCESS_CPUTIME_ID) / 1e6;
            SendAndExit(fd, r);
        }).detach();
        return RunApplication(PlayInTheWindow);
    }
    harness::Reset();
    if (mode == "menu") {
        // Real seconds of the menu with its tune playing (see RealTimeHeadless).
        static RealTimeHeadless realTime;
        plat::ShutdownAudio();
        plat::UseBackend(realTime);
        std::optional<std::chrono::steady_clock::time_point> tuneFrom;
        double audioBefore = 0;
        harness::SetFrameCallback([&](int) {
            if (!tuneFrom) {
                if (!MenuTunePlaying()) return;
                tuneFrom = std::chrono::steady_clock::now();
                audioBefore = AudioThreadSeconds();
            }
            if (std::chrono::steady_clock::now() - *tuneFrom < kMenuSeconds) return;
            Report r;
            r.cpuMs = NowNs(CLOCK_PROCESS_CPUTIME_ID) / 1e6;
            r.atNs = NowNs(CLOCK_MONOTONIC);
            r.rssMb = StatusMb("VmRSS:");
            r.audioCore = (AudioThreadSeconds() - audioBefore) /
                          std::chrono::duration<double>(std::chrono::steady_clock::now() - *tuneFrom).count();
            SendAndExit(fd, r);
        });
        harness::Run([] { GameMain(); });
        return 1;
    }
    harness::SetFrameCallback([&](int frame) {
        if (frame < 1) return;
        Report r;
        r.cpuMs = NowNs(CLOCK_PROCESS_CPUTIME_ID) / 1e6;
        r.mainMs = NowNs(CLOCK_THREAD_CPUTIME_ID) / 1e6;
        r.atNs = NowNs(CLOCK_MONOTONIC);
        r.rssMb = StatusMb("VmRSS:");
        SendAndExit(fd, r);
    });
    harness::Run([] { GameMain(); });
    return 1;  // the game ended before the frame it waited for
}

// ---- the parent ----

std::string selfPath;

double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct ChildResult {
    Report report;
    double spawnedNs = 0;
    double peakMb = 0;  // the child's largest resident size, as the kernel counted it
    double totalCpuMs = 0;
};

bool RunOne(const std::string& mode, const std::string& home, ChildResult& out) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string s = *e;
        if (s.rfind("HOME=", 0) == 0) continue;
        if (mode != "first-frame" && s.rfind("SDL_AUDIODRIVER=", 0) == 0) continue;
        env.push_back(s);
    }
    env.push_back("HOME=" + home);
    if (mode != "first-frame") env.push_back("SDL_AUDIODRIVER=dummy");
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string arg1 = "--child=" + mode, arg2 = std::to_string(fds[1]);
    char* argv[] = {selfPath.data(), arg1.data(), arg2.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    out.spawnedNs = NowNs(CLOCK_MONOTONIC);
    const int spawned = posix_spawn(&pid, selfPath.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return false;
    }
    const ssize_t got = ::read(fds[0], &out.report, sizeof out.report);
    ::close(fds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    out.peakMb = double(usage.ru_maxrss) / 1024.0;
    out.totalCpuMs = (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                      double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
    return got == sizeof out.report && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Measure(benchmark::State& state, const std::string& mode) {
    const std::string home = MakeBenchHome("quillfen-startup-bench-");
    std::vector<double> cpu, mainCpu, wall, peak, rss, audio, playPeak, playCore;
    for (auto _ : state) {
        ChildResult r;
        if (!RunOne(mode, home, r)) {
            state.SkipWithError(("the child (" + mode + ") did not report").c_str());
            break;
        }
        const double wallMs = (r.report.atNs - r.spawnedNs) / 1e6;
        state.SetIterationTime(wallMs / 1e3);
        cpu.push_back(r.report.cpuMs);
        mainCpu.push_back(r.report.mainMs);
        wall.push_back(wallMs);
        peak.push_back(r.peakMb);
        rss.push_back(r.report.rssMb);
        audio.push_back(r.report.audioCore);
        playPeak.push_back(r.report.playPeakMb);
        playCore.push_back(r.report.playCore);
    }
    std::filesystem::remove_all(home);
    if (cpu.empty()) return;
    if (mode == "first-frame" || mode == "window-menu") {
        state.counters["cpu_ms"] = Median(cpu);
        state.counters["wall_ms"] = Median(wall);
    }
    if (mode != "first-frame") state.counters["audio_core"] = Median(audio);
    if (mode == "window-play") {
        state.counters["play_peak_mb"] = Median(playPeak);
        state.counters["play_core"] = Median(playCore);
    }
    if (mode == "first-frame") state.counters["main_ms"] = Median(mainCpu);
    if (mode != "first-frame") {
        state.counters["peak_mb"] = Median(peak);
        state.counters["rss_mb"] = Median(rss);
    }
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) > 0) state.counters["load"] = load[0];
}

void BM_FirstFrame(benchmark::State& state) { Measure(state, "first-frame"); }
BENCHMARK(BM_FirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_MenuPeakMemory(benchmark::State& state) { Measure(state, "menu"); }
BENCHMARK(BM_MenuPeakMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WindowMenuPeakMemory(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no DISPLAY: start an X server (Xvfb) first");
        return;
    }
    Measure(state, "window-menu");
}
BENCHMARK(BM_WindowMenuPeakMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WindowPlayPeakMemory(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no DISPLAY: start an X server (Xvfb) first");
        return;
    }
    Measure(state, "window-play");
}
BENCHMARK(BM_WindowPlayPeakMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strncmp(argv[1], "--child=", 8) == 0) return RunChild(argv[1] + 8, std::atoi(argv[2]));
    selfPath = std::filesystem::read_symlink("/proc/self/exe").string();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
