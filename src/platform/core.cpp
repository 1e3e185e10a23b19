// Errors and the application shell, the embedded-file registry, the choice of backend and
// the clock, random numbers and the text helpers.
#include <pwd.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/backend.h"
#include "platform/internal.h"

// ---------------------------------------------------------------------------------------
// Errors and the shell.

void RuntimeError(const std::string& message) { throw GameError(message); }

namespace {
// How long the end waits for the sound device to close: a healthy one closes in a few
// milliseconds, and one that takes longer is left to the process's end.
constexpr int64_t kAudioCloseMs = 500;
}  // namespace

int RunApplication(int (*entry)()) {
    // Ignored before anything is written: a reader of standard output or error that went away
    // (the pipe's or the terminal's) costs the message, never the game.
    std::signal(SIGPIPE, SIG_IGN);
    plat::SecureStandardStreams();
    plat::InstallLeaveSignals();
    int status = 0;
    try {
        entry();
    } catch (const LeaveSignal& leave) {
        // The save is made where the leave was acted on.  A display that is gone has
        // nothing left to close: the end is at once.
        if (leave.signal == 0) {
            std::fflush(nullptr);
            plat::EndOfLeave();
        }
    } catch (const GameError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 255;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 255;
    }
    std::fflush(stdout);
    plat::FinishPrefetch();
    const bool audioClosed = plat::ShutdownAudioWithin(kAudioCloseMs);
    {
        const plat::DisplayCall inDisplay;
        plat::CloseWindowsForExit();
        if (audioClosed) {
            if (SDL_WasInit(0)) SDL_Quit();
        } else if (const Uint32 others = SDL_WasInit(SDL_INIT_EVERYTHING) & ~Uint32{SDL_INIT_AUDIO}) {
            SDL_QuitSubSystem(others);  // SDL's audio end would join the hung device again
        }
    }
    std::fflush(nullptr);
    // Ended from outside meanwhile: by that signal (or status 1 when the display went first).
    if (plat::Leaving()) plat::EndOfLeave();
    // A device thread still hung in the sound server must not see the program's own end
    // (the mixer's state destroyed under it): the process ends here, its output flushed.
    if (!audioClosed) ::_exit(status);
    return status;
}

// ---------------------------------------------------------------------------------------
// The processors at hand.

int plat::UsableCores() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
        const int n = CPU_COUNT(&mask);
        if (n > 0) return n;
    }
    // No mask to read (or one wider than cpu_set_t holds): the machine's count.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// ---------------------------------------------------------------------------------------
// Embedded files.

namespace {

struct Blob {
    const unsigned char* data;
    size_t length;
};

std::unordered_map<std::string, Blob>& Registry() {
    static std::unordered_map<std::string, Blob> registry;
    return registry;
}

std::string LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The game's texts are Latin-1 bytes (the settings file and the score service carry them
// so).  Its letters with a partner of the other case: A-Z and a-z, and 0xC0-0xDE and
// 0xE0-0xFE, 32 apart, except the signs 0xD7 (multiplication) and 0xF7 (division).  0xDF
// (sharp s) and 0xFF (y with diaeresis) have no single-byte partner and stay as they are.
bool Latin1Upper(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7); }
bool Latin1Lower(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7); }

}  // namespace

int IncbinAdd(const std::string& name, const unsigned char* data, size_t length) {
    if (!data && length) return 0;
    return Registry().emplace(name, Blob{data, length}).second ? 1 : 0;
}

std::vector<plat::EmbeddedBlob> plat::ListEmbedded() {
    std::vector<EmbeddedBlob> all;
    all.reserve(Registry().size());
    for (const auto& [name, blob] : Registry()) all.push_back(EmbeddedBlob{name, blob.data, blob.length});
    return all;
}

bool plat::FindEmbedded(const std::string& loadName, const unsigned char*& data, size_t& length) {
    const size_t sep = loadName.find("::");
    if (sep == std::string::npos) return false;
    if (LowerAscii(loadName.substr(0, sep)) != "incbin") return false;
    auto it = Registry().find(loadName.substr(sep + 2));
    if (it == Registry().end()) return false;
    data = it->second.data;
    length = it->second.length;
    return true;
}

// ---------------------------------------------------------------------------------------
// The backend, and the clock.

namespace {

// The backend another took in place of the window's (the tests' harness); none in the program.
plat::Backend* activeBackend = nullptr;

}  // namespace

plat::Backend& plat::ActiveBackend() { return activeBackend ? *activeBackend : TheWindowBackend(); }

void plat::UseBackend(Backend& b) { activeBackend = &b; }

// A 32-bit clock that wraps (the real one every 49.7 days): its users only take differences
// of two readings, in wrapping arithmetic (plat::MsBetween).
int MilliSecs() { return static_cast<int>(static_cast<uint32_t>(plat::ActiveBackend().Now())); }

void Delay(int milliseconds) {
    if (milliseconds > 0) plat::ActiveBackend().Wait(milliseconds);
    plat::ActOnLeaveSignal();
}

int64_t plat::SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string CurrentDate() {
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d %s %04d", parts.tm_mday, kMonths[parts.tm_mon % 12],
                  parts.tm_year + 1900);
    return buf;
}

std::string GetEnv(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    return v ? std::string(v) : std::string();
}

std::string UserHomeFolder() {
    const std::string fromEnvironment = GetEnv("HOME");
    if (!fromEnvironment.empty()) return fromEnvironment;
    // No HOME (a service, a cron job, env -i): the home the system keeps for the user, as
    // other desktop programs take it.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int err = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (err == ERANGE && buffer.size() < (size_t(1) << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (err != 0 || !found || !found->pw_dir) return "";
        return found->pw_dir;
    }
}

// ---------------------------------------------------------------------------------------
// Random numbers: one generator for the whole program.

namespace {

int rndSeed = 0x1234;
uint64_t rndState = 0x1234;

uint64_t NextRandom() {
    // splitmix64: small, fast and well mixed for every seed, 0 included.
    uint64_t z = (rndState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

void SeedRnd(int seed) {
    rndSeed = seed;
    rndState = static_cast<uint64_t>(static_cast<uint32_t>(seed));
}

int RndSeed() { return rndSeed; }

int Rand(int a, int b) {
    int64_t lo = a, hi = b;
    if (lo > hi) std::swap(lo, hi);
    const uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
    return static_cast<int>(lo + static_cast<int64_t>(NextRandom() % span));
}

double Rnd(double a, double b) {
    double lo = a, hi = b;
    if (lo > hi) std::swap(lo, hi);
    const double unit = static_cast<double>(NextRandom() >> 11) * (1.0 / 9007199254740992.0);  // [0, 1)
    double v = lo + (hi - lo) * unit;
    if (v >= hi && hi > lo) v = std::nextafter(hi, lo);
    return v;
}

float Sin(float degrees) { return static_cast<float>(std::sin(degrees * 3.14159265358979323846 / 180.0)); }
float Cos(float degrees) { return static_cast<float>(std::cos(degrees * 3.14159265358979323846 / 180.0)); }

// ---------------------------------------------------------------------------------------
// Text helpers, 1-based positions.

std::string Upper(const std::string& s) {
    std::string r = s;
    for (char& c : r)
        if (Latin1Lower(static_cast<unsigned char>(c))) c = static_cast<char>(static_cast<unsigned char>(c) - 32);
    return r;
}

std::string Lower(const std::string& s) {
    std::string r = s;
    for (char& c : r)
        if (Latin1Upper(static_cast<unsigned char>(c))) c = static_cast<char>(static_cast<unsigned char>(c) + 32);
    return r;
}

std::string Left(const std::string& s, int n) {
    if (n <= 0) return "";
    return s.substr(0, static_cast<size_t>(n));
}

std::string Right(const std::string& s, int n) {
    if (n <= 0) return "";
    if (static_cast<size_t>(n) >= s.size()) return s;
    return s.substr(s.size() - static_cast<size_t>(n));
}

std::string Mid(const std::string& s, int pos, int n) {
    int64_t start = pos - 1;
    int64_t count = n < 0 ? static_cast<int64_t>(s.size()) : n;
    if (start < 0) {
        if (n >= 0) count += start;
        start = 0;
    }
    if (count <= 0 || start >= static_cast<int64_t>(s.size())) return "";
    return s.substr(static_cast<size_t>(start), static_cast<size_t>(count));
}

int Instr(const std::string& s, const std::string& sub, int start) {
    if (start < 1) start = 1;
    if (static_cast<size_t>(start - 1) > s.size()) return 0;
    const size_t at = s.find(sub, static_cast<size_t>(start - 1));
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

std::string Replace(const std::string& s, const std::string& sub, const std::string& with) {
    if (sub.empty()) return s;
    std::string r;
    size_t from = 0;
    for (;;) {
        const size_t at = s.find(sub, from);
        if (at == std::string::npos) break;
        r.append(s, from, at - from);
        r += with;
        from = at + sub.size();
    }
    r.append(s, from, std::string::npos);
    return r;
}

std::string RSet(const std::string& s, int n) {
    if (n <= 0) return "";
    if (s.size() >= static_cast<size_t>(n)) return s.substr(s.size() - static_cast<size_t>(n));
    return std::string(static_cast<size_t>(n) - s.size(), ' ') + s;
}

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= 32) ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= 32) --b;
    return s.substr(a, b - a);
}
