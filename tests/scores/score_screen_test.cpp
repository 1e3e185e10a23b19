#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "app/app.h"
#include "event_intake.h"
#include "frontend/frontend.h"
#include "harness/harness.h"
#include "scores/http.h"
#include "scores/scores.h"
#include "startup/startup.h"
#include "support/network_clock.h"
#include "support/old_table.h"
#include "support/score_service.h"

namespace {

using Service = testsupport::ScoreService;
using Clock = std::chrono::steady_clock;

// A misbehaving service holds a connection for 30 s (stalls, floods, drips, unread requests):
// a sync that ends in less than half of that was ended by its own deadline or its reply's
// framing, whatever the machine's load.  How close to its deadline a sync ends is a figure
// for the benchmarks (bench/scores_bench.cpp), not a bound here.
constexpr int64_t kNotByThePeerMs = 30000 / 2;

int64_t MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class ScoreScreen : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        harness::Reset();
        ASSERT_EQ(harness::Run([] { StartUpServices(); }), 0) << harness::LastError();
    }
    // The client's deadlines count by the test's clock: a sync's outcome follows what the
    // service did, never how fast the machine ran it (see testsupport::HeldClock).
    testsupport::HeldClock clock{[] { return ScoreWaitTimeLimitMs; }};
    testsupport::ScoreService service;
    int savedLimit = ScoreSyncTimeLimitMs;
    int savedWaitLimit = ScoreWaitTimeLimitMs;
    std::filesystem::path home;
    void TearDown() override {
        ScoreSyncTimeLimitMs = savedLimit;
        ScoreWaitTimeLimitMs = savedWaitLimit;
        if (!home.empty()) std::filesystem::remove_all(home);
    }
    void SetUp() override {
        harness::Reset();
        service.UseClock(&clock);
        ScoreServerHost = "127.0.0.1";
        ScoreServerPort = service.Port();
        Playername = "Holly";
        Score = 1250;
        Level = 4;
        PersonalHighScore = 123456789;
        SeedOldTable();
    }
    static void SeedOldTable() { testsupport::SeedOldTable(); }
    // Saves the settings into a fresh home folder and loads them back, so that a check of
    // the table afterwards checks what the file holds.
    void SaveAndReload() {
        home = std::filesystem::temp_directory_path() / ("quillfen-scores-" + std::to_string(::getpid()));
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home / "Documents");
        HomeFolder = home.string();
        SaveSettings();
        for (int i = 0; i < 10; ++i) HighscoreNames[i] = HighscoreScores[i] = HighscoreLevels[i] = "gone";
        LoadSettings();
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
    EXPECT_EQ(service.RequestCount(), 3);  // a failed request does not skip the next ones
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

// Every way a service can hold or break an exchange, in every part of its reply: the whole
// sync ends within its time limit, fails like any other failure (the table it had stays, the
// notice shows), and the saved file holds what the screen shows.  A reply that ends cleanly
// is read as it stands.
TEST_F(ScoreScreen, EveryStallDripOrBreakEndsTheSyncInTimeAndKeepsTheTable) {
    enum class Table { Kept, Fetched, EndsAfterFirstScore };
    struct Case {
        const char* what;
        Service::Misbehaviour m;
        Table table;
    };
    using F = Service::Fault;
    using R = Service::Request;
    const std::vector<Case> cases = {
        {"status line dripped", {F::Drip, R::Any, 0}, Table::Kept},
        {"header line dripped", {F::Drip, R::TableFetch, 1}, Table::Kept},
        {"table body dripped", {F::Drip, R::TableFetch, 3}, Table::Kept},
        {"accepted, then silent", {F::StallAfter, R::ScorePost, 0}, Table::Kept},
        {"stall after the status line", {F::StallAfter, R::TableFetch, 1}, Table::Kept},
        {"stall after a header line", {F::StallAfter, R::TableFetch, 2}, Table::Kept},
        {"stall inside the table", {F::StallAfter, R::TableFetch, 4}, Table::Kept},
        {"reset after a header line", {F::ResetAfter, R::TableFetch, 2}, Table::Kept},
        {"reset inside the table", {F::ResetAfter, R::TableFetch, 5}, Table::Kept},
        {"version check silent", {F::StallAfter, R::VersionCheck, 0}, Table::Fetched},
        {"version check stalls in its header", {F::StallAfter, R::VersionCheck, 2}, Table::Fetched},
        {"version check dripped", {F::Drip, R::VersionCheck, 3}, Table::Fetched},
        {"version check reset", {F::ResetAfter, R::VersionCheck, 1}, Table::Fetched},
        {"table ends cleanly inside a row", {F::CloseAfter, R::TableFetch, 5}, Table::EndsAfterFirstScore},
    };
    constexpr int kLimitMs = 1000;
    service.AddScore("snowy", 5000, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::Reset();
        SeedOldTable();
        ScoreSyncTimeLimitMs = kLimitMs;
        service.SetMisbehaviour(c.m);
        const auto start = Clock::now();
        RunSyncAndLeave();
        EXPECT_LT(MsSince(start), kNotByThePeerMs);
        service.SetMisbehaviour({});
        EXPECT_EQ(ScoreSyncNotice().empty(), c.table == Table::EndsAfterFirstScore);
        SaveAndReload();
        switch (c.table) {
            case Table::Kept:
                for (int i = 0; i < 10; ++i) {
                    EXPECT_EQ(HighscoreNames[i], "old" + std::to_string(i));
                    EXPECT_EQ(HighscoreScores[i], std::to_string(900 - i));
                    EXPECT_EQ(HighscoreDifficulty[i], "d");
                }
                break;
            case Table::Fetched:
                EXPECT_EQ(HighscoreNames[0], "snowy");
                EXPECT_EQ(HighscoreScores[0], "5000");
                EXPECT_EQ(HighscoreNames[1], "holly");
                EXPECT_EQ(HighscoreDifficulty[0], " ");
                break;
            case Table::EndsAfterFirstScore:
                EXPECT_EQ(HighscoreNames[0], "snowy");
                EXPECT_EQ(HighscoreScores[0], "5000");
                EXPECT_EQ(HighscoreLevels[0], "");
                EXPECT_EQ(HighscoreNames[1], " ");
                break;
        }
    }
}

TEST_F(ScoreScreen, TheDefaultLimitForAWholeSyncIsTenSeconds) {
    EXPECT_EQ(savedLimit, 10000);
    EXPECT_EQ(savedWaitLimit, 4000);
}

// A 20 MB name (the settings file puts no limit on it), made once.
const std::string& HugeName() {
    static const std::string huge = [] {
        std::string h;
        for (int i = 0; h.size() < (20u << 20); ++i) h += "Holly" + std::to_string(i);
        return h;
    }();
    return huge;
}

// Services that answer as real HTTP servers do (keeping the connection open after a reply
// framed by its length or its chunks, NUL bytes in the header), that stop reading a long
// request, or that refuse the post but serve the table: each reply is read as far as its
// service says it goes, every request of the sync runs whatever became of the one before it,
// the whole sync keeps to its deadline and the window's events keep being taken in.
TEST_F(ScoreScreen, RepliesEndWhereTheirServiceSaysAndEveryRequestRuns) {
    enum class Table { Kept, Fetched, FetchedWithoutThePost };
    using F = Service::Fault;
    using R = Service::Request;
    using Versions = std::vector<std::pair<std::string, std::string>>;
    constexpr int kLimitMs = 4000, kWaitMs = 1500;
    // A reply that waited for a time-out instead of ending by its framing would have failed
    // its request (a time-out fails the read): the table, the notice and the version message
    // tell the two apart.  The time only shows that no peer held the sync.
    constexpr int kQuick = kNotByThePeerMs;
    constexpr int kInTime = kNotByThePeerMs;
    struct Case {
        const char* what;
        Service::Misbehaviour m;
        Table table;
        bool notice;
        int withinMs;
        bool longName = false;
        Versions versions = {{"quillfenOSX", "1.0"}};
        int flash = 0;
        int requests = 3;  // 0: as many as the deadline let through
    };
    const std::vector<Case> cases = {
        {"keep-alive table of two rows", {F::KeepAlive, R::TableFetch}, Table::Fetched, false, kQuick},
        {"keep-alive for every request", {F::KeepAlive, R::Any}, Table::Fetched, false, kQuick},
        {"keep-alive version reply without the key", {F::KeepAlive, R::VersionCheck}, Table::Fetched, false, kQuick,
         false, {{"otherGame", "2.0"}}},
        {"table one byte short, connection open", {F::CutShort, R::TableFetch}, Table::Kept, true, kInTime},
        {"table one byte short, then closed", {F::CutShortClosed, R::TableFetch}, Table::Kept, true, kQuick},
        {"chunked table", {F::Chunked, R::TableFetch}, Table::Fetched, false, kQuick},
        {"chunked version reply", {F::Chunked, R::VersionCheck}, Table::Fetched, false, kQuick, false,
         {{"otherGame", "1.0"}, {"quillfenOSX", "1.1"}}, 1},
        {"NUL inside header lines", {F::NulInHeader, R::Any}, Table::Fetched, false, kQuick},
        {"the post refused, the table served", {F::ErrorStatus, R::ScorePost}, Table::FetchedWithoutThePost, true,
         kQuick},
        {"a long post never read", {F::NeverReads, R::ScorePost}, Table::FetchedWithoutThePost, true, kInTime, true},
        {"nothing ever read, long name", {F::NeverReads, R::Any}, Table::Kept, true, kInTime, true, {}, 0, 0},
    };
    const std::string shortName = Playername;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::Reset();
        SeedOldTable();
        Message = "credit";
        Message2 = "";
        ShowMessageFlash = 0;
        Playername = c.longName ? HugeName() : shortName;
        ScoreSyncTimeLimitMs = kLimitMs;
        ScoreWaitTimeLimitMs = kWaitMs;
        Service own;  // a fresh table for each case
        own.UseClock(&clock);
        own.AddScore("snowy", 5000, 7);
        own.SetVersions(c.versions);
        own.SetMisbehaviour(c.m);
        ScoreServerPort = own.Port();

        // How the window's events were taken in while the client worked on the network.
        scoretest::EventIntakeRecord events;
        int syncedAt = -1;
        harness::SetFrameCallback([&](int frame) {
            events.Frame();
            if (syncedAt < 0 && own.RequestCount() > 0) syncedAt = frame;
            if (syncedAt >= 0 && frame == syncedAt + 2) harness::Tap(27);
            if (frame > 400) throw harness::StopRun{"screen never closed"};
        });
        const auto start = Clock::now();
        EXPECT_EQ(harness::Run([] { ShowScores(1); }), 0) << harness::LastStopReason();
        EXPECT_LT(MsSince(start), c.withinMs);
        EXPECT_EQ(events.Broken(), "");

        EXPECT_EQ(ScoreSyncNotice().empty(), !c.notice) << LastHttpError();
        if (c.requests) {
            EXPECT_EQ(own.RequestCount(), c.requests);
        }
        switch (c.table) {
            case Table::Kept:
                for (int i = 0; i < 10; ++i) {
                    EXPECT_EQ(HighscoreNames[i], "old" + std::to_string(i));
                    EXPECT_EQ(HighscoreScores[i], std::to_string(900 - i));
                }
                break;
            case Table::Fetched:
            case Table::FetchedWithoutThePost: {
                const bool posted = c.table == Table::Fetched;
                EXPECT_EQ(HighscoreNames[0], "snowy");
                EXPECT_EQ(HighscoreScores[0], "5000");
                EXPECT_EQ(HighscoreLevels[0], "7");
                EXPECT_EQ(HighscoreNames[1], posted ? "holly" : " ");
                EXPECT_EQ(HighscoreScores[1], posted ? "1250" : " ");
                EXPECT_EQ(HighscoreLevels[1], posted ? "4" : " ");
                for (int i = 2; i < 10; ++i) EXPECT_EQ(HighscoreNames[i] + HighscoreScores[i], "  ") << i;
                break;
            }
        }
        if (c.requests) {
            EXPECT_EQ(ShowMessageFlash, c.flash);
            EXPECT_EQ(Message, c.flash ? "available from website" : " ");
            if (c.flash) {
                EXPECT_EQ(Message2, "new version (v1.1) is");
            }
        }
        harness::SetFrameCallback(nullptr);
    }
    Playername = shortName;
    ScoreServerPort = service.Port();
}

TEST_F(ScoreScreen, TheNoticeBelongsToTheSyncThatFailed) {
    service.SetMode(Service::Mode::ErrorStatus);
    RunSyncAndLeave();
    ASSERT_FALSE(ScoreSyncNotice().empty());
    // Opened again without a sync: no notice from the last time.
    harness::Reset();
    std::string shown = "unset";
    harness::SetFrameCallback([&](int frame) {
        if (frame == 1) {
            shown = ScoreSyncNotice();
            harness::Tap(27);
        }
        if (frame > 50) throw harness::StopRun{"screen never closed"};
    });
    ASSERT_EQ(harness::Run([] { ShowScores(0); }), 0);
    EXPECT_EQ(shown, "");
}

// While a sync waits on a stalled service the window's events keep being taken in, every
// slice of the wait, and a close request made meanwhile ends the program once the player is
// back in the main menu, as after a quick sync.
TEST_F(ScoreScreen, AWaitingSyncTakesInEventsAndKeepsACloseRequest) {
    // The stalled fetch's waits move the clock on by the real slices they wait, and nothing
    // else does: the sync waits 1.5 s of real time on the stall, however long the post took.
    clock.SetWaits(testsupport::HeldClock::Waits::Slice);
    ScoreSyncTimeLimitMs = 1500;
    service.SetMisbehaviour({Service::Fault::StallAfter, Service::Request::TableFetch, 2});
    std::vector<Clock::time_point> polls;
    scoretest::EventIntakeRecord events([&] {
        if (polls.empty()) harness::RequestClose();
        polls.push_back(Clock::now());
    });
    MenuOption = 4;  // the online scores button
    harness::TapAt(1, 13);
    int syncedAt = -1;
    harness::SetFrameCallback([&](int frame) {
        events.Frame();
        if (frame == 4) harness::Tap(firekey);
        if (syncedAt < 0 && !polls.empty()) syncedAt = frame;
        if (syncedAt >= 0 && frame == syncedAt + 2) harness::Tap(27);
        if (frame > 600) throw harness::StopRun{"the menu never ended"};
    });
    EXPECT_EQ(harness::Run([] { MainMenu(); }), 0) << harness::LastStopReason();
    harness::SetFrameCallback(nullptr);
    ASSERT_GE(polls.size(), 2u);
    const int64_t waited = std::chrono::duration_cast<std::chrono::milliseconds>(polls.back() - polls.front()).count();
    EXPECT_GE(waited, 1000);  // the stall was waited out, not cut short
    EXPECT_EQ(events.Broken(), "");
    EXPECT_GT(events.WaitsThatRanOut(), 1);  // the stall was waited in slices
    EXPECT_EQ(service.RequestCount(), 2);  // the post and the stalled fetch
    EXPECT_FALSE(ScoreSyncNotice().empty());
}

}  // namespace

namespace {

std::vector<int> WholeTarget() {
    std::vector<int> pixels;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x) pixels.push_back(harness::TargetPixel(x, y));
    return pixels;
}

// A name of 20 MB (the file puts no limit on a line) is drawn as its start would be, and it
// stays whole: posted, saved and loaded in full.
TEST_F(ScoreScreen, AHugeNameIsDrawnAsItsStartAndKeptWhole) {
    std::string huge;
    for (int i = 0; huge.size() < (20u << 20); ++i) huge += "Holly" + std::to_string(i);
    Playername = huge.substr(0, 100);
    HighscoreNames[0] = huge.substr(0, 100);
    DrawScoreScreen();
    const std::vector<int> expected = WholeTarget();
    Playername = huge;
    HighscoreNames[0] = huge;
    DrawScoreScreen();
    EXPECT_TRUE(WholeTarget() == expected);

    RunSyncAndLeave();
    ASSERT_GE(service.RequestCount(), 1);
    const std::string post = service.Requests()[0];
    EXPECT_EQ(testsupport::FormField(post.substr(post.find("\r\n\r\n") + 4), "user"), Lower(huge));
    // Sent in slices, the body is still exactly as long as its Content-length says, and
    // followed by CR LF CR LF.
    const size_t bodyAt = post.find("\r\n\r\n") + 4;
    const size_t length = post.find("Content-length: ");
    ASSERT_NE(length, std::string::npos);
    EXPECT_EQ(std::to_string(post.size() - bodyAt - 4), post.substr(length + 16, post.find("\r\n", length) - length - 16));
    EXPECT_EQ(post.substr(post.size() - 4), "\r\n\r\n");
    EXPECT_EQ(Playername, huge);
    SaveAndReload();
    EXPECT_EQ(Playername, huge);
}

}  // namespace

namespace {

// A name in the table is cut where the level column begins, and a level where the score column
// begins, so that neither ever covers the column after it, whatever its letters: the drawn
// text stops short of the next column, and no pixel there changes; what fits is drawn whole.
TEST_F(ScoreScreen, ALongNameOrLevelStopsWhereTheNextColumnBegins) {
    constexpr int kLevelLeft = 33 * 15, kScoreLeft = 41 * 15;  // the columns' first pixels
    struct Case {
        const char* what;
        std::string name, level;
        size_t nameShown, levelShown;  // characters drawn
    };
    const std::vector<Case> cases = {
        {"4000 wide letters", std::string(4000, 'W'), "7", 16, 1},
        {"4000 narrow letters", std::string(4000, 'i'), "7", 16, 1},
        {"17 capitals M", std::string(17, 'M'), "7", 16, 1},
        {"bytes outside the font (drawn as ?)", std::string(40, char(0xC9)), "7", 16, 1},
        {"a name that just fits", "ABCDEFGHIJKLMNOP", "7", 16, 1},
        {"a short name", "holly", "7", 5, 1},
        {"a long level", "holly", std::string(300, 'W'), 5, 7},
        {"a level that just fits", "holly", "1234567", 5, 7},
    };
    // The record reads the glyphs back, so a byte the font lacks shows as its '?'.
    const auto asDrawn = [](std::string text) {
        for (char& ch : text)
            if (ch == '\0' || !std::strchr(kFontGlyphs, ch)) ch = '?';
        return text;
    };
    harness::RecordTexts(FontGFX, kFontGlyphs);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 10; ++i) {
            HighscoreNames[i] = "";
            HighscoreLevels[i] = "";
        }
        // The first row of the table's text drawn from the given column, if any.
        const auto rowAt = [](int left) -> std::optional<harness::TextRow> {
            for (const harness::TextRow& r : harness::TextsOnTarget())
                if (r.top == int(10.5f * 20) && r.left == left) return r;
            return std::nullopt;
        };
        // Each text is read back alone: a name that just fits ends one blank cell before the
        // level column, so drawn together the two would read as one row.
        HighscoreNames[0] = "";
        HighscoreLevels[0] = c.level;
        DrawScoreScreen();
        const std::vector<int> withoutName = WholeTarget();
        const std::optional<harness::TextRow> level = rowAt(kLevelLeft);
        HighscoreLevels[0] = "";
        DrawScoreScreen();
        const std::vector<int> withoutEither = WholeTarget();
        HighscoreNames[0] = c.name;
        DrawScoreScreen();
        const std::optional<harness::TextRow> name = rowAt(16 * 15);
        HighscoreLevels[0] = c.level;
        DrawScoreScreen();
        const std::vector<int> both = WholeTarget();

        // The texts as drawn: each from its column, each glyph cell ending before the next one.
        ASSERT_TRUE(name.has_value());
        ASSERT_TRUE(level.has_value());
        EXPECT_EQ(name->text, asDrawn(c.name.substr(0, c.nameShown)));
        EXPECT_EQ(level->text, asDrawn(c.level.substr(0, c.levelShown)));
        EXPECT_LE(name->left + int(name->text.size() - 1) * name->size + 16, kLevelLeft);
        EXPECT_LE(level->left + int(level->text.size() - 1) * level->size + 16, kScoreLeft);

        // The pixels: the name changes none from the level column on, the level none from the
        // score column on; and the name does show.
        bool nameStaysLeft = true, levelStaysLeft = true, nameShows = false;
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x) {
                const size_t at = size_t(y) * 1024 + size_t(x);
                if (x >= kLevelLeft && both[at] != withoutName[at]) nameStaysLeft = false;
                if (x < kLevelLeft && both[at] != withoutName[at]) nameShows = true;
                if (x >= kScoreLeft && withoutName[at] != withoutEither[at]) levelStaysLeft = false;
            }
        EXPECT_TRUE(nameStaysLeft);
        EXPECT_TRUE(levelStaysLeft);
        EXPECT_TRUE(nameShows);
    }
    harness::RecordTexts(nullptr);
}

}  // namespace
