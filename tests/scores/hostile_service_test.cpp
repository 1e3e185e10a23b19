// Services that never stop sending, fold their header lines, misbehave at random, or are sent
// a name of hundreds of megabytes: whatever the peer does, the sync ends by its one deadline,
// the window's events keep being taken in, and a sync that did not finish in time keeps the
// table it had and shows the notice.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "event_intake.h"
#include "harness/harness.h"
#include "score_sync_fixture.h"
#include "scores/http.h"
#include "scores/scores.h"
#include "support/old_table.h"
#include "support/score_service.h"

namespace {

using Service = testsupport::ScoreService;
using Clock = std::chrono::steady_clock;
using F = Service::Fault;
using R = Service::Request;

// Every misbehaving peer holds its connection for 30 s: a sync that ends in less than half of
// that was ended by its own deadline, whatever the machine's load.  How close to its deadline
// it ends is a figure for the benchmarks (bench/scores_bench.cpp), not a bound here.
constexpr int64_t kNotByThePeerMs = 30000 / 2;

int64_t MsBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
}

struct SyncRun {
    int64_t ms = 0;          // the whole screen, opened with a sync and left after it
    std::string eventRule;   // the first rule of taking in the window's events it broke, if any
    int networkIntakes = 0;  // the intakes of the client's work on the network (not its pauses)
};

class HostileService : public scoretest::ScoreSyncTest {
protected:
    void SetUp() override {
        ScoreSyncTest::SetUp();
        Score = 1250;
        Level = 4;
    }
    static bool OldTableKept() { return testsupport::OldTableKept(); }
    // The service's table after the post: snowy first, then the posted score.
    static bool ServiceTableShown() {
        bool rest = true;
        for (int i = 2; i < 10; ++i) rest = rest && HighscoreNames[i] == " " && HighscoreScores[i] == " ";
        return rest && HighscoreNames[0] == "snowy" && HighscoreScores[0] == "5000" && HighscoreLevels[0] == "7" &&
               HighscoreNames[1] == "holly" && HighscoreScores[1] == "1250" && HighscoreLevels[1] == "4";
    }
    // Opens the score screen with a sync on the given service, and leaves it with Escape two
    // frames after the sync; times the whole, and records how the window's events were taken
    // in meanwhile.
    SyncRun RunSync(Service& service, int limitMs) {
        PrepareSync(service, limitMs);
        Message = "credit";
        Message2 = "";
        ShowMessageFlash = 0;
        scoretest::EventIntakeRecord events;
        int syncedAt = -1;
        harness::SetFrameCallback([&](int frame) {
            events.Frame();
            if (syncedAt < 0 && frame >= 1) syncedAt = frame;
            if (syncedAt >= 0 && frame == syncedAt + 2) harness::Tap(27);
            if (frame > 400) throw harness::StopRun{"screen never closed"};
        });
        const auto start = Clock::now();
        EXPECT_EQ(harness::Run([] { ShowScores(1); }), 0) << harness::LastStopReason();
        SyncRun run;
        run.ms = MsBetween(start, Clock::now());
        run.eventRule = events.Broken();
        run.networkIntakes = events.NetworkIntakes();
        harness::SetFrameCallback(nullptr);
        return run;
    }
};

// A peer that never stops sending, anywhere in its reply, or that folds its Transfer-Encoding
// onto a continuation line: the floods end the sync by its deadline (or sooner, at a line's
// limit: every byte counts, CR included) and keep the table; the folded coding is read as the
// chunks it announces, never as rows.
TEST_F(HostileService, FloodsEndByTheDeadlineAndAFoldedCodingIsRead) {
    struct Case {
        const char* what;
        Service::Misbehaviour m;
        bool fetched;
    };
    const std::vector<Case> cases = {
        {"CR bytes without end in a body framed by the close", {F::FloodBody, R::TableFetch}, false},
        {"CR bytes without end in the header", {F::FloodHeader, R::TableFetch}, false},
        {"CR bytes without end after a huge length", {F::FloodLength, R::TableFetch}, false},
        {"CR bytes without end as a chunk size line", {F::FloodChunkSize, R::TableFetch}, false},
        {"blanks without end in the header, a continuation line", {F::FloodHeader, R::TableFetch, 0, 0, ' '}, false},
        {"NUL bytes without end in the header", {F::FloodHeader, R::TableFetch, 0, 0, '\0'}, false},
        {"letters without end in the body", {F::FloodBody, R::TableFetch, 0, 0, 'x'}, false},
        {"empty rows without end, read and dropped", {F::FloodBody, R::TableFetch, 0, 0, '\n'}, false},
        {"every request flooded", {F::FloodBody, R::Any}, false},
        {"the version check flooded", {F::FloodLength, R::VersionCheck}, true},
        {"the post flooded in its header", {F::FloodHeader, R::ScorePost}, true},
        {"a folded chunked table", {F::FoldedChunked, R::TableFetch}, true},
    };
    constexpr int kLimitMs = 1500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Service service;
        service.AddScore("snowy", 5000, 7);
        service.SetMisbehaviour(c.m);
        const SyncRun run = RunSync(service, kLimitMs);
        EXPECT_LT(run.ms, kNotByThePeerMs);
        EXPECT_EQ(run.eventRule, "");
        const bool everyRequestServed = c.m.fault == F::FoldedChunked;
        EXPECT_EQ(ScoreSyncNotice().empty(), everyRequestServed) << LastHttpError();
        if (c.fetched) {
            EXPECT_TRUE(ServiceTableShown()) << HighscoreNames[0] << "/" << HighscoreScores[0];
        } else {
            EXPECT_TRUE(OldTableKept()) << HighscoreNames[0] << "/" << HighscoreScores[0];
        }
    }
}

// A peer drawn at random for every connection (framing, line ends, junk header fields of
// random byte classes, timing: at once, bursts, drips, stalls, floods, resets, cuts) over
// many seeds.  For every seed: the sync ends by its deadline, the window's events keep being
// taken in, no request starts once the time is up, and the outcome is exactly what the peers
// gave: the service's table when the fetch was delivered, else the table that was there; the
// version message when the check was delivered; the notice unless every request was.  The
// time is the test's clock (testsupport::HeldClock): a peer that delivers never spends it
// however slowly the machine runs, one that stalls or drips spends all of it.
// The suite runs 48 seeds (8 cases of 6); QUILLFEN_PEER_SEEDS=N runs at least N (for a long
// run by hand: QUILLFEN_PEER_SEEDS=380 ./build/test_scores --gtest_filter='Seeds/RandomPeers.*').
class RandomPeers : public HostileService, public ::testing::WithParamInterface<int> {};

constexpr int kPeerCases = 8;

int SeedsPerCase() {
    const char* asked = std::getenv("QUILLFEN_PEER_SEEDS");
    const int n = asked ? std::atoi(asked) : 0;
    return n > 0 ? (n + kPeerCases - 1) / kPeerCases : 6;
}

TEST_P(RandomPeers, EverySeedKeepsTheDeadlineAndTheTable) {
    const int kSeedsPerCase = SeedsPerCase();
    constexpr int kLimitMs = 700;
    for (int k = 0; k < kSeedsPerCase; ++k) {
        const uint64_t seed = uint64_t(GetParam()) * kSeedsPerCase + uint64_t(k);
        Service service;
        service.AddScore("snowy", 5000, 7);
        service.SetVersions({{"quillfenOSX", "1.1"}});
        service.SetRandomPeer(seed, kLimitMs);
        clock->TakeLog();
        const SyncRun run = RunSync(service, kLimitMs);
        const std::vector<Service::PeerPlan> plans = service.Plans();
        std::string told = "seed " + std::to_string(seed) + ":";
        for (const auto& p : plans) told += " [" + p.what + "]";
        told += "; the client's clock:" + clock->TakeLog();
        SCOPED_TRACE(told);
        EXPECT_LT(run.ms, kNotByThePeerMs);
        EXPECT_EQ(run.eventRule, "");

        // What each request should have come to, in the sync's order: a request that held
        // the sync to its deadline leaves no time for the ones after it.
        bool delivered[3] = {false, false, false};
        size_t next = 0;
        bool timeLeft = true;
        for (int kind = 0; kind < 3; ++kind) {
            if (!timeLeft) continue;
            ASSERT_LT(next, plans.size()) << "request " << kind << " never came: " << LastHttpError();
            const Service::PeerPlan& plan = plans[next++];
            EXPECT_EQ(int(plan.kind), kind + 1);
            delivered[kind] = plan.fate == Service::Fate::Delivered;
            if (plan.fate == Service::Fate::EatsTime) timeLeft = false;
        }
        EXPECT_EQ(next, plans.size()) << "a request started after the time was up";
        EXPECT_EQ(ScoreSyncNotice().empty(), delivered[0] && delivered[1] && delivered[2]) << LastHttpError();
        if (delivered[1]) {
            EXPECT_TRUE(ServiceTableShown()) << HighscoreNames[0] << "/" << HighscoreScores[0];
        } else {
            EXPECT_TRUE(OldTableKept()) << HighscoreNames[0] << "/" << HighscoreScores[0];
        }
        EXPECT_EQ(ShowMessageFlash, delivered[2] ? 1 : 0);
        EXPECT_EQ(Message2, delivered[2] ? "new version (v1.1) is" : "");
        if (HasFailure()) break;  // the first seed that fails tells it all
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomPeers, ::testing::Range(0, kPeerCases));

long MaxRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// A name of hundreds of megabytes sent to a service that reads as fast as it can: lower-casing,
// encoding and sending it stop at the sync's deadline, the window's events keep being taken
// in meanwhile, the post fails and the table stays, and the name is never copied for the post
// (the process's peak memory grows by far less than the name).
TEST_F(HostileService, AHugeNameIsSentWithinTheDeadlineAndNeverCopied) {
    Service service;
    service.AddScore("snowy", 5000, 7);
    service.SetRequestKeepLimit(64 * 1024);
    // The client is busy with the name up to the deadline and never waits for the service:
    // only the real clock runs out meanwhile, and a slower machine only gets less of the name
    // out before it does.
    clock.reset();
    constexpr size_t kNameBytes = size_t(384) << 20;
    std::string name(kNameBytes, 'Q');
    for (size_t i = 0; i < name.size(); i += 4096) name[i] = char(0xC9);  // a Latin-1 capital now and then
    Playername = std::move(name);
    const long before = MaxRssKb();
    constexpr int kLimitMs = 300;
    const SyncRun run = RunSync(service, kLimitMs);
    const long grown = MaxRssKb() - before;
    EXPECT_LT(run.ms, kNotByThePeerMs);
    EXPECT_EQ(run.eventRule, "");
    // Counting the encoded bytes of the name, a slice at a time, keeps the post busy without a
    // call on the network (here up to its deadline): the events are taken in all the same.
    EXPECT_GT(run.networkIntakes, 0);
    EXPECT_LT(grown, long(kNameBytes / 1024 / 4)) << "peak memory grew by " << grown << " kB";
    EXPECT_FALSE(ScoreSyncNotice().empty());
    EXPECT_TRUE(OldTableKept());
    EXPECT_EQ(Playername.size(), kNameBytes);
    EXPECT_EQ(Playername[0], char(0xC9));
    // The service counts the request once the client's close reaches it: waited for, with a
    // bound only against a service that never sees it.
    const std::vector<size_t> sizes = service.RequestSizesOnce(1, 60000);
    ASSERT_FALSE(sizes.empty());
    EXPECT_LT(sizes[0], kNameBytes) << "the whole name went out after the deadline";
}

}  // namespace
