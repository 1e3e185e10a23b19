#include <gtest/gtest.h>

#include "platform/harness.h"
#include "scores/http.h"
#include "scores/scores.h"
#include "startup/startup.h"
#include "support/score_service.h"

namespace {

class ScoreScreen : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        harness::Reset();
        ASSERT_EQ(harness::Run([] { StartUpServices(); }), 0) << harness::LastError();
    }
    testsupport::ScoreService service;
    void SetUp() override {
        harness::Reset();
        ScoreServerHost = "127.0.0.1";
        ScoreServerPort = service.Port();
        Playername = "Holly";
        Score = 1250;
        Level = 4;
        PersonalHighScore = 123456789;
        for (int i = 0; i < 10; ++i) {
            HighscoreNames[i] = "old" + std::to_string(i);
            HighscoreScores[i] = std::to_string(900 - i);
            HighscoreLevels[i] = "2";
            HighscoreDifficulty[i] = "d";
        }
    }
    // Runs the screen opened from a game over and leaves it with Escape a few frames after
    // the sync; returns the frames seen.
    int RunSyncAndLeave() {
        int syncedAt = -1;
        harness::SetFrameCallback([&](int frame) {
            if (syncedAt < 0 && service.RequestCount() > 0) syncedAt = frame;
            if (syncedAt >= 0 && frame == syncedAt + 2) harness::Tap(27);
            if (frame > 400) throw harness::StopRun{"screen never closed"};
        });
        EXPECT_EQ(harness::Run([] { ShowScores(1); }), 0) << harness::LastStopReason();
        return harness::FrameCount();
    }
};

TEST_F(ScoreScreen, SyncPostsFetchesAndShowsTheOnlineTable) {
    service.AddScore("snowy", 5000, 7);
    RunSyncAndLeave();
    ASSERT_EQ(service.RequestCount(), 3);  // score post, table fetch, version check
    EXPECT_EQ(testsupport::FormField(service.Requests()[0].substr(service.Requests()[0].find("\r\n\r\n") + 4), "user"),
              "holly");
    EXPECT_EQ(HighscoreNames[0], "snowy");
    EXPECT_EQ(HighscoreNames[1], "holly");
    EXPECT_EQ(HighscoreScores[1], "1250");
    EXPECT_EQ(HighscoreLevels[1], "4");
    EXPECT_EQ(HighscoreNames[2], " ");      // rows not delivered
    EXPECT_EQ(HighscoreDifficulty[0], " ");  // reset by the sync, never filled by the service
    EXPECT_EQ(Temp1, "00001250");
    EXPECT_EQ(Temp2, "123456789");
    EXPECT_EQ(harness::CountPlays("snd\\teleport.ogg"), 1);
}

TEST_F(ScoreScreen, AFailedSyncKeepsTheTableItHad) {
    service.SetMode(testsupport::ScoreService::Mode::ErrorStatus);
    RunSyncAndLeave();
    EXPECT_EQ(service.RequestCount(), 1);  // the failed post skips the rest of the sync
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(HighscoreNames[i], "old" + std::to_string(i));
        EXPECT_EQ(HighscoreScores[i], std::to_string(900 - i));
        EXPECT_EQ(HighscoreDifficulty[i], "d");
    }
}

TEST_F(ScoreScreen, NoScoreNoPostAndHiddenRows) {
    Score = 0;
    service.SetVersions({{"quillfenOSX", "2.0"}});
    RunSyncAndLeave();
    ASSERT_EQ(service.RequestCount(), 2);  // table fetch and version check only
    EXPECT_EQ(service.Requests()[0].find("action=2"), std::string::npos);
    EXPECT_EQ(ShowMessageFlash, 1);
    EXPECT_EQ(Message2, "new version (v2.0) is");

    // With the start values every row is hidden: nothing is drawn in the table's columns.
    for (int i = 0; i < 10; ++i) HighscoreScores[i] = "-";
    DrawScoreScreen();
    std::vector<int> before;
    for (int x = 240; x < 735; x += 3) before.push_back(harness::TargetPixel(x, 220));
    HighscoreScores[0] = "950";
    HighscoreNames[0] = "WWWWWWWWWW";
    DrawScoreScreen();
    int changed = 0;
    for (int x = 240, i = 0; x < 735; x += 3, ++i) changed += harness::TargetPixel(x, 220) != before[size_t(i)];
    EXPECT_GT(changed, 5);
}

}  // namespace
