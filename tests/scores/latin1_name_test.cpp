// A player name with Latin-1 capitals, read from the settings file: the score service gets it
// lower-cased, accents and all, and the name entry re-cases it the same way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "frontend/frontend.h"
#include "harness/harness.h"
#include "scores/http.h"
#include "scores/scores.h"
#include "support/headless_game.h"
#include "support/network_clock.h"
#include "support/score_service.h"

namespace fs = std::filesystem;

namespace {

std::string Le(int v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[size_t(i)] = char((unsigned(v) >> (8 * i)) & 0xFF);
    return s;
}

TEST(Latin1Name, ANameFromTheFilePostsLowerCasedAndReCasesOnEntry) {
    FreshHeadlessGame();
    if (HasFatalFailure()) return;
    const fs::path home = fs::temp_directory_path() / ("quillfen-latin1-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home / "Documents");
    HomeFolder = home.string();
    {
        std::ofstream out(home / "Documents" / "QuillfenSettings.dat", std::ios::binary);
        out << Le(37) + Le(39) + Le(38) + Le(40) + Le(162) + Le(1) + Le(1) + Le(0) + Le(0) + "\xC9LAN\r\n";
    }
    LoadSettings();
    fs::remove_all(home);
    ASSERT_EQ(Playername, "\xC9LAN");

    // The post's deadline counts by the test's clock: a loaded machine never makes it late.
    testsupport::HeldClock clock{[] { return ScoreWaitTimeLimitMs; }};
    testsupport::ScoreService service;
    service.UseClock(&clock);
    ScoreServerHost = "127.0.0.1";
    ScoreServerPort = service.Port();
    Score = 700, Level = 2;
    ASSERT_TRUE(SendOSXScore());
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string body = requests[0].substr(requests[0].find("\r\n\r\n") + 4);
    EXPECT_EQ(testsupport::FormField(body, "user"), "\xE9lan");
    EXPECT_EQ(Playername, "\xC9LAN");  // posting leaves the stored name alone

    // One letter typed in the name entry: the whole name lower-cased, its first letter a capital.
    harness::SetFrameCallback([](int frame) { harness::Tap(frame == 1 ? 88 : 13); });
    ASSERT_EQ(harness::Run([] { SetPlayerName(0); }), 0) << harness::LastError();
    harness::SetFrameCallback(nullptr);
    EXPECT_EQ(Playername, "\xC9lanx");
}

}  // namespace
