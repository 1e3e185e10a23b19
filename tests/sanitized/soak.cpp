// The real program, headless, driven from the main menu through games by a seeded random
// stream of key presses and releases.  Fails on a crash or sanitizer report (the sanitizers
// abort the process), on an error that ends the program, and on a screen that stops
// flipping while keys keep coming.
//
//   soak FRAMES SEED
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "frontend/frontend.h"
#include "platform/harness.h"
#include "startup/startup.h"
#include "support/score_service.h"

namespace {

// Keys a player uses, weighted toward the game keys.
const int kKeys[] = {37, 37, 39, 39, 39, 38, 38, 40, 40, 162, 162, 162, 13, 13, 27, 32, 89, 78, 65, 69, 83, 8};

std::mt19937 rng;
bool held[256];

void RandomInput() {
    std::uniform_int_distribution<int> pick(0, int(sizeof kKeys / sizeof kKeys[0]) - 1);
    std::uniform_int_distribution<int> roll(0, 99);
    int r = roll(rng);
    if (r < 25) {
        int k = kKeys[pick(rng)];
        if (held[k]) {
            harness::Release(k);
            held[k] = false;
        } else {
            harness::Press(k);
            held[k] = true;
        }
    } else if (r < 30) {
        harness::Tap(kKeys[pick(rng)]);
    } else if (r == 30) {
        harness::MouseMove(std::uniform_int_distribution<int>(0, 1023)(rng), std::uniform_int_distribution<int>(0, 767)(rng));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 200000;
    const unsigned seed = argc > 2 ? unsigned(std::atoi(argv[2])) : 1u;
    rng.seed(seed);

    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("quillfen-soak-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home / "Documents");
    ::setenv("HOME", home.c_str(), 1);
    testsupport::ScoreService service;  // score syncs talk to a loopback service

    harness::Reset(int(seed));
    harness::SetIdleLimit(0);
    int lastFrame = 0;
    long idleSinceFlip = 0;
    int menus = 0;
    harness::SetFrameCallback([&](int frame) {
        lastFrame = frame;
        idleSinceFlip = 0;
        if (frame >= frames) throw harness::StopRun{"done"};
        RandomInput();
    });
    harness::SetIdleCallback([&](int) {
        // A key wait: keep the keys coming; a wait that no key ends means the screen hangs.
        if (++idleSinceFlip > 200000) throw harness::StopRun{"stopped flipping"};
        RandomInput();
    });

    int how = harness::Run([&] {
        StartUpServices();
        ScoreServerHost = "127.0.0.1";
        ScoreServerPort = service.Port();
        Playername = "soak";
        // Leaving the menu ends a run of the program; start it again until the frames are done.
        for (;;) {
            ++menus;
            MainMenu();
        }
    });
    std::filesystem::remove_all(home);
    std::printf("soak: %d frames, %d menu runs, ended: %s\n", lastFrame, menus,
                how == 1 ? harness::LastStopReason().c_str() : harness::LastError().c_str());
    if (how == 1 && harness::LastStopReason() == "done") {
        std::printf("1 passed, 0 failed\n");
        return 0;
    }
    std::printf("0 passed, 1 failed\n");
    return 1;
}
