// The set-up shared by the suites that open the score screen with a sync against a loopback
// score service (BrokenReplies, HostileService): the game's services started once a suite,
// the player Holly on the loopback host, the sync's time limits, the player's name and the
// harness's callbacks given back after every test, and the start of a sync's run.  The
// client's deadlines count by a clock of the test's (testsupport::HeldClock), so that what a
// sync comes to follows what its peers did, never how fast a loaded machine ran it.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "harness/harness.h"
#include "scores/http.h"
#include "scores/scores.h"
#include "startup/startup.h"
#include "support/network_clock.h"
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
    // A test whose exchange only a real clock can end (one busy without a wait until its
    // deadline) resets it before its sync.
    std::optional<testsupport::HeldClock> clock;
    void SetUp() override {
        ScoreServerHost = "127.0.0.1";
        Playername = "Holly";
        clock.emplace([] { return ScoreWaitTimeLimitMs; });
    }
    void TearDown() override {
        clock.reset();
        ScoreSyncTimeLimitMs = savedLimit;
        ScoreWaitTimeLimitMs = savedWaitLimit;
        Playername = savedName;
        harness::SetFrameCallback(nullptr);
        harness::SetNetworkWaitCallback(nullptr);
    }
    static void SeedOldTable() { testsupport::SeedOldTable(); }
    // A fresh game whose table is the old one, about to sync with service within limitMs of
    // the test's clock.
    void PrepareSync(testsupport::ScoreService& service, int limitMs) {
        harness::Reset();
        SeedOldTable();
        ScoreSyncTimeLimitMs = limitMs;
        ScoreWaitTimeLimitMs = 4000;  // longer than the sync: a stalled peer holds it to the deadline
        ScoreServerPort = service.Port();
        service.UseClock(clock ? &*clock : nullptr);
    }
};

}  // namespace scoretest
