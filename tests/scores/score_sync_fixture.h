// The set-up shared by the suites that open the score screen with a sync against a loopback
// score service (BrokenReplies, HostileService): the game's services started once a suite,
// the player Holly on the loopback host, the sync's time limits, the player's name and the
// harness's callbacks given back after every test, and the start of a sync's run.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "harness/harness.h"
#include "scores/http.h"
#include "scores/scores.h"
#include "startup/startup.h"
#include "support/old_table.h"
#include "support/score_service.h"

namespace scoretest {

class ScoreSyncTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        harness::Reset();
        ASSERT_EQ(harness::Run([] { StartUpServices(); }), 0) << harness::LastError();
    }
    int savedLimit = ScoreSyncTimeLimitMs;
    int savedWaitLimit = ScoreWaitTimeLimitMs;
    std::string savedName = Playername;
    void SetUp() override {
        ScoreServerHost = "127.0.0.1";
        Playername = "Holly";
    }
    void TearDown() override {
        ScoreSyncTimeLimitMs = savedLimit;
        ScoreWaitTimeLimitMs = savedWaitLimit;
        Playername = savedName;
        harness::SetFrameCallback(nullptr);
        harness::SetNetworkWaitCallback(nullptr);
    }
    static void SeedOldTable() { testsupport::SeedOldTable(); }
    // A fresh game whose table is the old one, about to sync with service within limitMs.
    static void PrepareSync(testsupport::ScoreService& service, int limitMs) {
        harness::Reset();
        SeedOldTable();
        ScoreSyncTimeLimitMs = limitMs;
        ScoreWaitTimeLimitMs = 4000;  // longer than the sync: a stalled peer holds it to the deadline
        ScoreServerPort = service.Port();
    }
};

}  // namespace scoretest
