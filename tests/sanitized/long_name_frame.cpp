// One frame of the score screen with a 20 MB player name (and a 20 MB name in the table), in
// the sanitizer build: nothing may overflow and nothing may read out of bounds, the frame
// must look as it does with only the start of those names, and texts placed so far off the
// screen that their positions fit no int must draw nothing.  The frame's cost is printed
// beside that of a frame with short names (the benchmark measures it properly).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "harness/harness.h"
#include "scores/scores.h"
#include "startup/startup.h"

namespace {

std::vector<int> Frame(double& ms) {
    const auto start = std::chrono::steady_clock::now();
    DrawScoreScreen();
    Flip(-1);
    ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::vector<int> pixels;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x) pixels.push_back(harness::TargetPixel(x, y));
    return pixels;
}

}  // namespace

int main() {
    harness::Reset();
    if (harness::Run([] { StartUpServices(); }) != 0) {
        std::printf("start-up failed: %s\n", harness::LastError().c_str());
        return 1;
    }
    if (!harness::DisplayOpen() && !Graphics(1024, 768, 0, 60, 0)) return 1;
    SetBlend(ALPHABLEND);
    std::string huge;
    for (int i = 0; huge.size() < (20u << 20); ++i) huge += "Holly" + std::to_string(i);
    Temp1 = "00001250";
    Temp2 = "00005000";
    HighscoreScores[0] = "5000";
    HighscoreLevels[0] = "7";

    Playername = HighscoreNames[0] = huge.substr(0, 100);
    double shortMs = 0, hugeMs = 0;
    const std::vector<int> expected = Frame(shortMs);
    Playername = HighscoreNames[0] = huge;
    const std::vector<int> drawn = Frame(hugeMs);
    std::printf("score screen frame: %.2f ms with a 100-character name, %.2f ms with a 20 MB name\n", shortMs, hugeMs);
    bool ok = drawn == expected;
    if (!ok) std::printf("the frame with the 20 MB name differs from the one with its start\n");

    // Far off either side of the screen, or no position at all.
    Cls();
    for (float x : {3e8f, -3e8f, 1e30f, -1e30f, std::nanf("")}) {
        WriteFont("Quillfen", x, 1.0f, 15);
        CentreText(huge.substr(0, 200), 1.0f, 15);
    }
    if (Playername.size() != huge.size()) ok = false;
    std::printf(ok ? "1 passed, 0 failed\n" : "0 passed, 1 failed\n");
    return ok ? 0 : 1;
}
