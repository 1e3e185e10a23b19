// The desktop ending the game: SIGTERM, SIGINT and SIGHUP on every kind of screen (the menus,
// the name entry, play, its dialog, the key waits, the score screen's sync on a service that
// never answers) end the whole program (run as the player runs it, from RunApplication, in a
// child process) by that very signal, after the settings are saved with what this run
// changed.  The program acts at the first event intake or wait after the signal: no frame,
// no key-wait round and no network wait passes after it.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "frontend/frontend.h"
#include "harness/harness.h"
#include "scores/scores.h"
#include "startup/startup.h"
#include "support/score_service.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLetterQ = 81, kLetterU = 85, kLetterA = 65;

// ---- the settings file ----

struct Stored {
    int values[9] = {};
    std::vector<std::string> lines;  // the name, then the table's 40 lines
};

std::string FileBytes(const Stored& s) {
    std::string bytes;
    for (int v : s.values)
        for (int i = 0; i < 4; ++i) bytes.push_back(char((uint32_t(v) >> (8 * i)) & 0xFF));
    for (const std::string& line : s.lines) bytes += line + "\r\n";
    return bytes;
}

Stored Parse(const std::string& bytes) {
    Stored s;
    if (bytes.size() < 36) return s;
    for (int k = 0; k < 9; ++k) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(bytes[size_t(4 * k + i)]);
        s.values[k] = int(v);
    }
    std::string line;
    for (size_t i = 36; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            s.lines.push_back(line);
            line.clear();
        } else {
            line.push_back(bytes[i]);
        }
    }
    return s;
}

// What the first run of a player who has one score left: the default name, which opens the
// name entry, and a table whose first row is his.
Stored FirstRun() {
    Stored s{{37, 39, 38, 40, 162, 1, 1, 0, 4000}, {"Player1", "Holly", "00004000", "3", "2"}};
    for (int row = 1; row < 10; ++row) s.lines.insert(s.lines.end(), {"", "", "", ""});
    return s;
}

class TempHome {
public:
    TempHome() {
        path_ = fs::temp_directory_path() / ("quillfen-leave-" + std::to_string(::getpid()) + "-" +
                                             std::to_string(counter_++));
        fs::remove_all(path_);
        fs::create_directories(path_ / "Documents");
        std::ofstream(File(), std::ios::binary) << FileBytes(FirstRun());
        watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch_ >= 0) ::inotify_add_watch(watch_, (path_ / "Documents").c_str(), IN_MOVED_TO);
    }
    ~TempHome() {
        if (watch_ >= 0) ::close(watch_);
        fs::remove_all(path_);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;
    fs::path File() const { return path_ / "Documents" / "QuillfenSettings.dat"; }
    const fs::path& Path() const { return path_; }
    std::string Read() const {
        std::ifstream in(File(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    ino_t Inode() const {
        struct stat st {};
        return ::stat(File().c_str(), &st) == 0 ? st.st_ino : 0;
    }

    // The saves made since the home was made: each puts a whole new file in place by a
    // rename, which the folder's watch counts.
    int Saves() const {
        int saves = 0;
        alignas(inotify_event) char buf[sizeof(inotify_event) + NAME_MAX + 1];
        for (;;) {
            const ssize_t n = ::read(watch_, buf, sizeof buf);
            if (n <= 0) return saves;
            for (char* p = buf; p < buf + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if (e->len > 0 && std::string(e->name) == File().filename()) ++saves;
                p += sizeof(inotify_event) + e->len;
            }
        }
    }

private:
    fs::path path_;
    int watch_ = -1;
    static inline int counter_ = 0;
};

// ---- driving the program from its callbacks ----

enum class Where { Frame, KeyWait, Network };
// One step of a walk through the screens: true once it is done; the next step runs from the
// next callback on.
using Step = std::function<bool(Where)>;

bool TextShows(const std::string& part) {
    for (const harness::TextRow& row : harness::TextsOnTarget())
        if (row.text.find(part) != std::string::npos) return true;
    return false;
}

Step Shows(const std::string& part) {
    return [part](Where w) { return w == Where::Frame && TextShows(part); };
}
Step TapInFrame(int code) {
    return [code](Where w) {
        if (w != Where::Frame) return false;
        harness::Tap(code);
        return true;
    };
}
Step Do(std::function<void()> action) {
    return [action](Where w) {
        if (w != Where::Frame) return false;
        action();
        return true;
    };
}
Step When(std::function<bool()> holds, Where where = Where::Frame) {
    return [holds, where](Where w) { return w == where && holds(); };
}
// Types one letter into the name entry (one a frame) and waits until the name shows it.
Step Types(int code, const std::string& nameAfter) {
    return [code, nameAfter](Where w) {
        if (Playername == nameAfter) return true;
        if (w == Where::Frame) harness::Tap(code);
        return false;
    };
}

// The name entry on a first run: the default name erased, "Qu" typed.
std::vector<Step> NameTyped() {
    return {Shows("SET PLAYERNAME"),
            [](Where w) {
                if (Playername.empty()) return true;
                if (w == Where::Frame) harness::Tap(kKeyBackspace);
                return false;
            },
            Types(kLetterQ, "Q"), Types(kLetterU, "Qu")};
}
std::vector<Step> Then(std::vector<Step> first, const std::vector<Step>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}
std::vector<Step> AtMainMenu() {
    return Then(NameTyped(), {TapInFrame(kKeyEnter), When([] { return harness::CountPlays("snd\\Music1menu-loop.ogg") > 0; })});
}
Step Choose(int button) {
    return Do([button] {
        MenuOption = button;
        harness::Tap(kKeyEnter);
    });
}
std::vector<Step> InOptions() {
    // Option 2 is the sound switch: the player turns the sound off.
    return Then(AtMainMenu(), {Choose(kMenuOptions), Do([] {
                                   Option = 2;
                                   harness::Tap(kKeyEnter);
                               }),
                               When([] { return SoundON == 0; })});
}
std::vector<Step> OnKeyPage() {
    return Then(InOptions(), {Do([] {
                                  Option = 4;
                                  harness::Tap(kKeyEnter);
                              }),
                              Shows("Use TAB to redefine keys")});
}
std::vector<Step> AwaitingTheRightKey() {
    // Left redefined as A; the wait for the right key is up.
    return Then(OnKeyPage(), {TapInFrame(kKeyTab),
                              [](Where w) {
                                  if (w == Where::KeyWait) harness::Press(kLetterA);
                                  return w == Where::KeyWait;
                              },
                              When([] { return leftkey == kLetterA; }, Where::KeyWait)});
}
std::vector<Step> AtTheStory() {
    return Then(AtMainMenu(), {Choose(kMenuPlay), Shows("> NORMAL <"), TapInFrame(kKeyEnter),
                               [](Where w) { return w == Where::KeyWait; }});
}
std::vector<Step> InPlay() {
    return Then(AtTheStory(), {[](Where w) {
                                   if (w == Where::KeyWait) harness::Tap(kKeySpace);
                                   return w == Where::KeyWait;
                               },
                               Shows("Score: ")});
}
std::vector<Step> InTheGamesExitDialog() {
    return Then(InPlay(), {TapInFrame(kKeyEscape), Shows("Exit back to menu?")});
}
std::vector<Step> SyncingWithAServiceThatNeverAnswers() {
    return Then(AtMainMenu(), {Choose(kMenuOnlineScores), Shows("Online scores - press firekey"),
                               Do([] { harness::Tap(firekey); }),
                               [](Where w) { return w == Where::Network; }});
}

// What the file holds after the program ended on a screen: the name typed (or "Player1"),
// the sound switch and left key as the player left them, and the table as it was.
struct Screen {
    const char* name;
    std::vector<Step> (*walk)();
    int soundOn;
    int leftKey;
};

const Screen kScreens[] = {
    {"NameEntry", NameTyped, 1, 37},
    {"MainMenu", AtMainMenu, 1, 37},
    {"Options", InOptions, 0, 37},
    {"KeyPage", OnKeyPage, 0, 37},
    {"KeyWaitOfTheRedefinition", AwaitingTheRightKey, 0, kLetterA},
    {"StoryKeyWait", AtTheStory, 1, 37},
    {"Play", InPlay, 1, 37},
    {"GameExitDialog", InTheGamesExitDialog, 1, 37},
    {"ScoreSync", SyncingWithAServiceThatNeverAnswers, 1, 37},
};

struct Signal {
    const char* name;
    int number;
};
const Signal kSignals[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};

// Child-side exit codes that say how the run went wrong (the right end is death by signal).
constexpr int kWentOn = 3;     // a callback came after the signal: the program did not act on it
constexpr int kReturned = 4;   // the program ended by itself

// Runs the whole program (start-up once per process, hence in a child) along walk; at the
// end of the walk raises each of signals in turn (a signal of 0 lets the walk go on).
[[noreturn]] void RunToAndRaise(std::vector<Step> walk, std::vector<int> signals) {
    static testsupport::ScoreService service;
    service.SetMode(testsupport::ScoreService::Mode::Never);
    ScoreServerHost = "127.0.0.1";
    ScoreServerPort = service.Port();
    harness::Reset();
    static std::vector<Step> steps;
    static std::vector<int> raising;
    static size_t at = 0;
    static bool raised = false;
    steps = std::move(walk);
    raising = std::move(signals);
    static const auto onCallback = [](Where w) {
        if (raised) ::_exit(kWentOn);
        // The text record reads rows back from the font's glyphs, so it starts once the
        // start-up has loaded the font.
        static bool recording = false;
        if (!recording && FontGFX) {
            harness::RecordTexts(FontGFX, kFontGlyphs);
            recording = true;
        }
        if (at < steps.size() && steps[at](w)) ++at;
        if (at == steps.size()) {
            raised = true;
            for (int sig : raising) std::raise(sig);
        }
    };
    harness::SetFrameCallback([](int) { onCallback(Where::Frame); });
    harness::SetIdleCallback([](int) { onCallback(Where::KeyWait); });
    harness::SetNetworkWaitCallback([] { onCallback(Where::Network); });
    harness::SetFrameLimit(20000);
    RunApplication(GameMain);
    ::_exit(kReturned);
}

void PrintTo(const Signal& s, std::ostream* os) { *os << s.name; }
void PrintTo(const Screen& s, std::ostream* os) { *os << s.name; }

class LeaveSignalsDeathTest : public ::testing::TestWithParam<std::tuple<Signal, Screen>> {};

TEST_P(LeaveSignalsDeathTest, EndsTheProgramByTheSignalWithTheSettingsSaved) {
    const auto& [signal, screen] = GetParam();
    TempHome home;
    ::setenv("HOME", home.Path().c_str(), 1);
    const ino_t before = home.Inode();
    EXPECT_EXIT(RunToAndRaise(screen.walk(), {signal.number}), ::testing::KilledBySignal(signal.number), "");
    EXPECT_NE(home.Inode(), before) << "written anew and renamed into place";
    EXPECT_EQ(home.Saves(), 1) << "exactly one save a run";
    const Stored saved = Parse(home.Read());
    Stored expected = FirstRun();
    expected.lines[0] = "Qu";
    expected.values[5] = screen.soundOn;
    expected.values[0] = screen.leftKey;
    EXPECT_EQ(std::vector<int>(saved.values, saved.values + 9), std::vector<int>(expected.values, expected.values + 9));
    EXPECT_EQ(saved.lines, expected.lines) << "the name as typed, the table as it was";
    EXPECT_FALSE(fs::exists(home.File().string() + ".damaged"));
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Signal, Screen>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(SignalsOnScreens, LeaveSignalsDeathTest,
                         ::testing::Combine(::testing::ValuesIn(kSignals), ::testing::ValuesIn(kScreens)), CaseName);

// A signal ignored by whoever started the game (nohup, a background job) stays ignored: the
// walk goes on past it, and the signal that is not ignored ends the game.
TEST(LeaveSignalsIgnoredDeathTest, ASignalIgnoredAtStartStaysIgnored) {
    for (const Signal& ignored : kSignals) {
        SCOPED_TRACE(ignored.name);
        const int ending = ignored.number == SIGTERM ? SIGINT : SIGTERM;
        TempHome home;
        ::setenv("HOME", home.Path().c_str(), 1);
        auto body = [&] {
            std::signal(ignored.number, SIG_IGN);
            std::vector<Step> walk = NameTyped();
            walk.push_back(Do([&] { std::raise(ignored.number); }));
            walk.push_back(TapInFrame(kKeyEnter));
            walk.push_back(When([] { return harness::CountPlays("snd\\Music1menu-loop.ogg") > 0; }));
            RunToAndRaise(walk, {ending});
        };
        EXPECT_EXIT(body(), ::testing::KilledBySignal(ending), "");
        EXPECT_EQ(Parse(home.Read()).lines.at(0), "Qu") << "the game went on to the menu after the ignored one";
    }
}

// The name erased to nothing when the signal comes: it is kept as "noname", as ending the
// entry keeps it, never as an empty name.
TEST(LeaveSignalsNameDeathTest, ANameErasedToNothingIsSavedAsNoname) {
    TempHome home;
    ::setenv("HOME", home.Path().c_str(), 1);
    EXPECT_EXIT(RunToAndRaise({Shows("SET PLAYERNAME"), NameTyped()[1]}, {SIGTERM}), ::testing::KilledBySignal(SIGTERM),
                "");
    EXPECT_EQ(Parse(home.Read()).lines.at(0), "noname");
}

// A hang-up after the first leave signal, of whatever kind, is part of the same request: a
// terminal that closes hangs its programs up twice (the shell passes its SIGHUP on to its job,
// and the kernel sends the terminal's foreground group another as the shell exits), and a
// session's end follows its SIGTERM with one.  The save goes on, once, and the end is by the
// first signal.  Ctrl+C twice, or SIGTERM again, is someone who will not wait: that ends at
// once, without the save.
TEST(LeaveSignalsHangUpDeathTest, AHangUpAfterTheFirstSignalIsPartOfTheRequest) {
    struct Case {
        const char* what;
        std::vector<int> signals;
        int endedBy;
        bool saved;
    };
    const Case cases[] = {
        {"a closed terminal: SIGHUP twice", {SIGHUP, SIGHUP}, SIGHUP, true},
        {"Ctrl+C, then the terminal closed", {SIGINT, SIGHUP, SIGHUP}, SIGINT, true},
        {"a session's end, then its terminal closed", {SIGTERM, SIGHUP, SIGHUP}, SIGTERM, true},
        {"a hang-up, the session's SIGTERM, another hang-up", {SIGHUP, SIGTERM, SIGHUP}, SIGHUP, true},
        {"Ctrl+C twice", {SIGINT, SIGINT}, SIGINT, false},
        {"SIGTERM twice", {SIGTERM, SIGTERM}, SIGTERM, false},
        {"a hang-up, then Ctrl+C", {SIGHUP, SIGINT}, SIGINT, false},
        {"a hang-up, the session's SIGTERM, and SIGTERM again", {SIGHUP, SIGTERM, SIGTERM}, SIGTERM, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempHome home;
        ::setenv("HOME", home.Path().c_str(), 1);
        const std::string before = home.Read();
        EXPECT_EXIT(RunToAndRaise(AtMainMenu(), c.signals), ::testing::KilledBySignal(c.endedBy), "");
        if (c.saved) {
            EXPECT_EQ(Parse(home.Read()).lines.at(0), "Qu");
            EXPECT_EQ(home.Saves(), 1);
        } else {
            EXPECT_EQ(home.Read(), before);
            EXPECT_EQ(home.Saves(), 0);
        }
    }
}

// Ending a session sends its processes SIGTERM and then SIGHUP (systemd's session scopes),
// which a process can take in either order (on two of its threads): the two are one request
// either way, so the save goes on and the end is by the first of them.
TEST(LeaveSignalsSessionDeathTest, TheSessionsTerminateAndHangUpAreOneRequest) {
    for (const auto& [first, second] : {std::pair{SIGTERM, SIGHUP}, std::pair{SIGHUP, SIGTERM}}) {
        SCOPED_TRACE(first == SIGTERM ? "SIGTERM, then SIGHUP" : "SIGHUP, then SIGTERM");
        TempHome home;
        ::setenv("HOME", home.Path().c_str(), 1);
        EXPECT_EXIT(RunToAndRaise(AtMainMenu(), {first, second}), ::testing::KilledBySignal(first), "");
        EXPECT_EQ(Parse(home.Read()).lines.at(0), "Qu");
    }
}

// A second signal once the first is taken ends the program at once, by the second, without
// waiting for the save: the file stays as it was.
TEST(LeaveSignalsSecondDeathTest, ASecondSignalEndsAtOnce) {
    TempHome home;
    ::setenv("HOME", home.Path().c_str(), 1);
    const std::string before = home.Read();
    EXPECT_EXIT(RunToAndRaise(AtMainMenu(), {SIGTERM, SIGINT}), ::testing::KilledBySignal(SIGINT), "");
    EXPECT_EQ(home.Read(), before);
}

}  // namespace
