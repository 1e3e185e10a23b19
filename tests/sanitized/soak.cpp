// The real program, headless, driven from the main menu through games by a seeded random
// stream of key presses and releases.  Fails on a crash or sanitizer report (the sanitizers
// abort the process), on an error that ends the program, on a screen that stops flipping
// while keys keep coming, and on a run that never got into a game.
//
//   soak FRAMES SEED [SETTINGS]   SETTINGS: a settings file to start from (e.g. a damaged one)
//
// What the stream reached is counted through link-time wrappers around the three steps of
// PLAY (the difficulty choice, the story screen and the game; see CMakeLists.txt) and
// printed at the end, so a soak that only ever saw the menus shows up as a failure.
//
// In a game the stream rarely presses Escape (the exit dialog would end most games within
// a few seconds), and now and then it ends the level as if the hero had delivered its
// presents and left with the barrow (the level ends, its presents' points are scored), so
// the higher levels (more elves, the other present layouts), beaten high scores and their
// sync to the score service are soaked too; levels finished by play and by that shortcut
// are counted apart.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "app/app.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "level/level.h"
#include "harness/harness.h"
#include "scores/scores.h"
#include "startup/startup.h"
#include "support/score_service.h"

namespace {

// Keys a player uses, weighted toward the game keys.
// Tab opens the key redefinition, whose new bindings then come from these same keys.
const int kKeys[] = {37, 37, 39, 39, 39, 38, 38, 40, 40, 162, 162, 162, 13, 13, 27, 32, 89, 78, 65, 69, 83, 8, 9};
constexpr int kKeyCount = int(sizeof kKeys / sizeof kKeys[0]);

std::mt19937 rng;
bool held[256];

struct Counts {
    long difficultyScreens = 0, storyScreens = 0, games = 0, easyGames = 0, normalGames = 0;
    long gameFrames = 0, levelsByPlay = 0, levelsByShortcut = 0, deaths = 0, menuRuns = 0;
    int highestLevel = 0;
} counts;
bool inGame = false;
// The last frame at which the stream got somewhere: a screen of PLAY, a game frame, a new
// run of the menu.  Flipping on one screen that no key leaves is a hang too.
int lastMilestone = 0;
constexpr int kStuckFrames = 50000;
bool shortcutPending = false;  // LevelCompleted was set by the soak, not by the hero

// Progress seen by the watchdog: a flip or a key-poll round, and the last frame flipped.
std::atomic<long> progress{0};
std::atomic<int> flippedFrame{0};

int Roll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

void RandomInput() {
    int r = Roll(100);
    if (r < 25) {
        int k = kKeys[Roll(kKeyCount)];
        // In a game, Escape (the exit dialog) only about once in 200 picks.
        if (inGame && k == 27 && Roll(200) != 0) k = 162;
        if (held[k]) {
            harness::Release(k);
            held[k] = false;
        } else {
            harness::Press(k);
            held[k] = true;
        }
    } else if (r < 30) {
        int k = kKeys[Roll(kKeyCount)];
        if (inGame && k == 27 && Roll(200) != 0) k = 162;
        harness::Tap(k);
    } else if (r == 30) {
        harness::MouseMove(Roll(1024), Roll(768));
    } else if (r == 31 && Roll(4) == 0) {
        harness::Click(1);
    } else if (r == 32 && Roll(1000) == 0) {
        harness::RequestClose();  // the window's close box, now and then
    }
}

// The game loop's frames are the ones whose bonus tick moved.
int lastBonusTicks = -1, lastLevel = 0, lastLives = 0;

void NoteFrame() {
    if (!inGame) {
        lastBonusTicks = -1;
        return;
    }
    const bool gameFrame = BonusTicks != lastBonusTicks;
    lastBonusTicks = BonusTicks;
    if (!gameFrame) return;
    lastMilestone = harness::FrameCount();
    ++counts.gameFrames;
    if (Level > counts.highestLevel) counts.highestLevel = Level;
    if (Level == lastLevel + 1) {
        if (shortcutPending) ++counts.levelsByShortcut;
        else ++counts.levelsByPlay;
        shortcutPending = false;
    }
    if (Lives < lastLives) ++counts.deaths;
    lastLevel = Level;
    lastLives = Lives;
    // About once in 1500 game frames the level ends as if the hero had delivered the 23
    // presents (250 points each, 1000 for a special one) and reached the exit.
    if (!shortcutPending && Dead == 0 && GameOver == 0 && LevelCompleted == 0 && Roll(1500) == 0) {
        Score += 23 * 250 + 750 * Roll(4);
        LevelCompleted = 1;
        shortcutPending = true;
    }
}

}  // namespace

// Link-time wrappers (-Wl,--wrap) around the steps of PLAY, counting what the stream reached.
extern "C" int __real__Z16SelectDifficultyv();
extern "C" void __real__Z14GameIntroBlurbv();
extern "C" int __real__Z8MainGamev();
extern "C" int __wrap__Z16SelectDifficultyv() {
    ++counts.difficultyScreens;
    lastMilestone = harness::FrameCount();
    return __real__Z16SelectDifficultyv();
}
extern "C" void __wrap__Z14GameIntroBlurbv() {
    ++counts.storyScreens;
    lastMilestone = harness::FrameCount();
    __real__Z14GameIntroBlurbv();
}
extern "C" int __wrap__Z8MainGamev() {
    ++counts.games;
    lastMilestone = harness::FrameCount();
    (Difficulty == 1 ? counts.easyGames : counts.normalGames) += 1;
    inGame = true;
    lastLevel = 1;
    lastLives = 3;
    shortcutPending = false;
    struct Leave {
        ~Leave() { inGame = false; }
    } leave;
    return __real__Z8MainGamev();
}

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 200000;
    const unsigned seed = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : 1u;
    rng.seed(seed);

    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("quillfen-soak-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home / "Documents");
    if (argc > 3) std::filesystem::copy_file(argv[3], home / "Documents" / "QuillfenSettings.dat");
    ::setenv("HOME", home.c_str(), 1);
    testsupport::ScoreService service;  // score syncs talk to a loopback service
    service.AddScore("tinsel", 125000, 9);
    service.AddScore("a name well beyond the columns of the table", 7, 1);
    service.AddScore("", 1, 1);

    // A loop that neither flips nor polls a key never reaches the callbacks below: a thread
    // watches for progress in real time and ends the soak when there is none for a minute.
    std::thread([] {
        long seen = -1;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(60));
            const long now = progress.load();
            if (now == seen) {
                std::fprintf(stderr, "soak: no flip and no key poll for 60 s (frame %d): the program hangs\n",
                             flippedFrame.load());
                std::printf("0 passed, 1 failed\n");
                std::fflush(nullptr);
                std::_Exit(1);
            }
            seen = now;
        }
    }).detach();

    harness::Reset(int(seed));
    harness::SetIdleLimit(0);
    int lastFrame = 0;
    long idleSinceFlip = 0;
    harness::SetFrameCallback([&](int frame) {
        progress.fetch_add(1, std::memory_order_relaxed);
        flippedFrame.store(frame, std::memory_order_relaxed);
        lastFrame = frame;
        idleSinceFlip = 0;
        if (frame % 1000 == 0) harness::ClearSoundLog();  // the log would only grow
        if (frame >= frames) throw harness::StopRun{"done"};
        if (frame - lastMilestone > kStuckFrames) throw harness::StopRun{"stuck on one screen"};
        NoteFrame();
        RandomInput();
    });
    harness::SetIdleCallback([&](int) {
        progress.fetch_add(1, std::memory_order_relaxed);
        // A key wait: keep the keys coming; a wait that no key ends means the screen hangs.
        if (++idleSinceFlip > 200000) throw harness::StopRun{"stopped flipping"};
        RandomInput();
    });

    const auto started = std::chrono::steady_clock::now();
    int how = harness::Run([&] {
        ScoreServerHost = "127.0.0.1";
        ScoreServerPort = service.Port();
        // The program's own start: no settings file yet, so the name prompt comes first.
        ++counts.menuRuns;
        GameMain();
        // Leaving the menu ends a run of the program; start it again, as GameMain does but
        // for the one-time start-up, until the frames are done.
        for (;;) {
            ++counts.menuRuns;
            lastMilestone = harness::FrameCount();
            LoadSettings();
            if (Lower(Playername) == "player1") SetPlayerName(1);
            MainMenu();
            SaveSettings();
        }
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::filesystem::remove_all(home);
    std::printf("soak: seed %u, %d frames in %.1f s, %ld menu runs, ended: %s\n", seed, lastFrame, seconds,
                counts.menuRuns, how == 1 ? harness::LastStopReason().c_str() : harness::LastError().c_str());
    std::printf("soak: %ld difficulty screens, %ld story screens, %ld games (%ld easy, %ld normal), "
                "%ld frames in games, %ld lives lost\n",
                counts.difficultyScreens, counts.storyScreens, counts.games, counts.easyGames, counts.normalGames,
                counts.gameFrames, counts.deaths);
    std::printf("soak: highest level %d, %ld levels finished by play, %ld by the shortcut\n", counts.highestLevel,
                counts.levelsByPlay, counts.levelsByShortcut);
    int posts = 0;
    const std::vector<std::string> requests = service.Requests();
    for (const std::string& r : requests) posts += r.find("action=2&") != std::string::npos;
    std::printf("soak: %zu requests to the score service, %d of them score posts; best score %d\n", requests.size(),
                posts, PersonalHighScore);
    const bool finished = how == 1 && harness::LastStopReason() == "done";
    // A long soak that never played is no soak: it must have got through PLAY into games.
    const bool played = frames < 20000 || (counts.games > 0 && counts.storyScreens > 0 && counts.gameFrames > frames / 4);
    if (!played) std::printf("soak: the random stream did not get far enough into games\n");
    if (finished && played) {
        std::printf("1 passed, 0 failed\n");
        return 0;
    }
    std::printf("0 passed, 1 failed\n");
    return 1;
}
