/*
 * Tests the score client's HTTP side from the outside. THTTPPost's form bodies and request text
 * are checked byte for byte, and hosts that could add header lines are refused. Whole exchanges
 * run against a loopback ScoreService: posting a score, fetching the table, checking the version
 * and failing in a bounded way. The row helpers are covered, and so are the reply readers over
 * memory streams: status lines, line limits, and a body framed by its length, its chunks or the
 * close. The Service fixture sets the globals the score functions read, and runs the exchanges'
 * deadlines on a held clock.
 */
#include <gtest/gtest.h>


#include "scores/http.h"
#include "scores/scores.h"
#include "support/network_clock.h"
#include "support/score_service.h"

using testsupport::FormField;
using testsupport::ScoreService;

namespace {

// Everything after the first blank line ("\r\n\r\n", four bytes skipped). A request with no blank
// line yields "" rather than failing.
std::string BodyOf(const std::string& request) {
    size_t end = request.find("\r\n\r\n");
    return end == std::string::npos ? "" : request.substr(end + 4);
}

// Body() appends "name=value&" for each field, trailing ampersand included: "action=1&" (9) +
// "GameName=&" (10) + "GameVersion=&" (13) gives the 32 bytes checked below.
TEST(FormPost, EncodesFieldsAndCountsTheirBytes) {
    THTTPPost version;
    version.AddParam("action", "1");
    version.AddParam("GameName", "");
    version.AddParam("GameVersion", "");
    EXPECT_EQ(version.Body(), "action=1&GameName=&GameVersion=&");
    EXPECT_EQ(version.Body().size(), 32u);

    THTTPPost fetch;
    for (auto [n, v] : {std::pair{"action", "1"}, {"version", " "}, {"date", " "}, {"level", "0"}, {"user", " "},
                        {"point", "0"}})
        fetch.AddParam(n, v);
    // A space value encodes as '+': 9 + "version=+&" (10) + "date=+&" (7) + "level=0&" (8) +
    // "user=+&" (7) + "point=0&" (8) = 49.
    EXPECT_EQ(fetch.Body().size(), 49u);
    EXPECT_EQ(fetch.Body(), "action=1&version=+&date=+&level=0&user=+&point=0&");

    THTTPPost score;
    for (auto [n, v] : {std::pair{"action", "2"}, {"user", "snow fox"}, {"level", "3"}, {"point", "1250"},
                        {"date", "05 Dec 2012"}, {"version", "1.0"}, {"platform", "mac"}})
        score.AddParam(n, v);
    EXPECT_EQ(score.Body(), "action=2&user=snow+fox&level=3&point=1250&date=05+Dec+2012&version=1.0&platform=mac&");
    // 9 + "user=snow+fox&" (14) + 8 + "point=1250&" (11) + "date=05+Dec+2012&" (17) +
    // "version=1.0&" (12) + "platform=mac&" (13) = 84.
    EXPECT_EQ(score.Body().size(), 84u);

    // Reserved and non-ASCII bytes become upper-case %XX, so '=', '&', '+', '~' and the byte 0xE9
    // are escaped. '*', '-', '.' and '_' pass through as they are.
    EXPECT_EQ(FormEncode("a=b&c+d~e\xE9*-._"), "a%3Db%26c%2Bd%7Ee%E9*-._");

    THTTPPost empty;
    // With no fields, the request pins every header line in order, then two more line ends after
    // the header's blank line that Content-length 0 does not count.
    EXPECT_EQ(empty.Request("h.example", "/p"),
              "POST /p HTTP/1.0\r\nAccept: */*\r\nHost: h.example\r\nContent-type: application/x-www-form-urlencoded\r\n"
              "User-agent: kestrapost/1.0\r\nContent-length: 0\r\nPragma: no-cache\r\nConnection: keep-alive\r\n\r\n"
              "\r\n\r\n");
}

// Each bad host holds an empty name, a blank, a CR/LF, a tab or DEL. Send returns nullptr for it,
// and the error names the host exactly as it was given.
TEST(FormPost, RefusesHostsThatCouldAddHeaderLines) {
    for (const char* bad : {"", "a b.example", "a.example\r\nX-Evil: 1", "tab\there", "del\x7f"}) {
        EXPECT_FALSE(HostIsAcceptable(bad)) << bad;
        THTTPPost post;
        EXPECT_EQ(post.Send(bad, "/scores/quillfen_mac.php", 80), nullptr);
        EXPECT_EQ(LastHttpError(), std::string("Error: Can't connect to ") + bad);
    }
    EXPECT_TRUE(HostIsAcceptable("scores.quillfen.example"));
}

class Service : public ::testing::Test {
protected:
    // The exchanges' deadlines count by the test's clock (see testsupport::HeldClock): a
    // reply given in full is never late, a silent service costs a whole wait at once.
    // Made before the service and ended after it: the service's threads note their held
    // connections on it until they end, which may be after the exchange that made them.
    testsupport::HeldClock clock{[] { return ScoreWaitTimeLimitMs; }};
    ScoreService service;
    // Points the client at the loopback service and resets the player, score, level and message
    // globals, so that each test starts from known values.
    void SetUp() override {
        service.UseClock(&clock);
        ScoreServerHost = "127.0.0.1";
        ScoreServerPort = service.Port();
        Playername = "Snow Fox";
        Score = 1250;
        Level = 3;
        Message = "credit";
        Message2 = "";
        ShowMessageFlash = 0;
    }
};

// The post and the fetch make exactly two requests. The player's name is lower-cased both in the
// posted form and in the table that comes back.
TEST_F(Service, PostsAScoreAndFetchesTheTable) {
    service.AddScore("holly", 900, 2);
    ASSERT_TRUE(SendOSXScore());
    ASSERT_TRUE(GetOSXScore());
    auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].rfind("POST /scores/quillfen_mac.php HTTP/1.0\r\n", 0), 0u);
    const std::string body = BodyOf(requests[0]);
    EXPECT_EQ(FormField(body, "user"), "snow fox");
    EXPECT_EQ(FormField(body, "point"), "1250");
    EXPECT_EQ(FormField(body, "level"), "3");
    EXPECT_EQ(FormField(body, "platform"), "mac");
    EXPECT_NE(requests[0].find("Host: 127.0.0.1\r\n"), std::string::npos);
    EXPECT_EQ(HighscoreNames[0], "snow fox");
    EXPECT_EQ(HighscoreScores[0], "1250");
    EXPECT_EQ(HighscoreLevels[0], "3");
    EXPECT_EQ(HighscoreNames[1], "holly");
    // Rows past the ones the service returned read as a single space.
    EXPECT_EQ(HighscoreNames[2], " ");
    // Written in pieces, the fetch goes out byte for byte as its whole request reads.
    THTTPPost fetch;
    for (auto [n, v] : {std::pair{"action", "1"}, {"version", " "}, {"date", " "}, {"level", "0"}, {"user", " "},
                        {"point", "0"}})
        fetch.AddParam(n, v);
    // The client may write the fetch in pieces, but the service must have received exactly the
    // text that Request() builds at once.
    EXPECT_EQ(requests[1], fetch.Request("127.0.0.1", "/scores/quillfen_mac.php"));
}

TEST_F(Service, TableRepliesOfEveryLength) {
    struct Case {
        int lines;
        std::string name2, score2;
        std::string name9;
    };
    for (const Case& c : {Case{0, " ", " ", " "}, Case{7, "n2", "", " "}, Case{30, "n2", "s2", "n9"},
                          Case{31, "n2", "s2", "n9"}}) {
        std::string reply = "HTTP/1.0 200 OK\r\n\r\n";
        for (int i = 0; i < c.lines; ++i) {
            int row = i / 3, col = i % 3;
            reply += std::string(col == 0 ? "n" : col == 1 ? "s" : "l") + std::to_string(row) + "\n";
        }
        service.SetRawReply(reply);
        ASSERT_TRUE(GetOSXScore()) << c.lines;
        EXPECT_EQ(HighscoreNames[2], c.name2) << c.lines;
        EXPECT_EQ(HighscoreScores[2], c.score2) << c.lines;
        EXPECT_EQ(HighscoreNames[9], c.name9) << c.lines;
    }
}

// Only the exact name "quillfenOSX" counts. A version other than "1.0" flashes and is shown
// verbatim, so "1.0 " with its blank flashes as "v1.0 ". A differently cased name, or no pairs at
// all, leaves no flash and sets Message to " ".
TEST_F(Service, VersionReplies) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> pairs;
        int flash;
        std::string message2;
    };
    const std::vector<Case> cases = {
        {{{"otherGame", "9.9"}, {"quillfenOSX", "1.1"}}, 1, "new version (v1.1) is"},
        {{{"quillfenOSX", "1.0"}}, 0, ""},
        {{{"quillfenOSX", "1.0 "}}, 1, "new version (v1.0 ) is"},
        {{{"QuillfenOSX", "2.0"}}, 0, ""},
        {{}, 0, ""},
    };
    for (const Case& c : cases) {
        Message2 = "";
        ShowMessageFlash = 0;
        service.SetVersions(c.pairs);
        ASSERT_TRUE(CheckForUpdate());
        EXPECT_EQ(ShowMessageFlash, c.flash);
        EXPECT_EQ(Message2, c.message2);
        EXPECT_EQ(Message, c.flash ? "available from website" : " ");
    }
    // The version check's body begins with the same 32 bytes pinned in FormPost above.
    EXPECT_EQ(BodyOf(service.Requests().back()).substr(0, 32), "action=1&GameName=&GameVersion=&");
}

TEST_F(Service, EveryFailureIsBoundedAndReported) {
    struct Case {
        ScoreService::Mode mode;
        const char* what;
    };
    for (Case c : {Case{ScoreService::Mode::Never, "never answers"}, Case{ScoreService::Mode::ErrorStatus, "500"},
                   Case{ScoreService::Mode::Reset, "reset"}, Case{ScoreService::Mode::Oversized, "oversized"}}) {
        // Each mode makes the fetch fail and leaves a non-empty error: silence (spent at once on
        // the held clock), a 500 status, a reset, or an oversized reply.
        service.SetMode(c.mode);
        for (int i = 0; i < 10; ++i) HighscoreNames[i] = "kept";
        EXPECT_FALSE(GetOSXScore()) << c.what;
        EXPECT_FALSE(LastHttpError().empty()) << c.what;
    }
    // A host that does not resolve and a port nobody listens on.  The look-up waits on no
    // connection, so only the real clock bounds it (it fails either way): the network reads
    // the steady clock from here on, while the held clock stays for the service's threads of
    // the connections before, which may not have ended yet.
    service.UseClock(nullptr);
    testsupport::SetNetworkClockForTests(nullptr);
    ScoreServerHost = "no-such-host.invalid";
    EXPECT_FALSE(CheckForUpdate());
    EXPECT_EQ(LastHttpError(), "Error: Can't connect to no-such-host.invalid");
    ScoreServerHost = "127.0.0.1";
    ScoreServerPort = 1;
    EXPECT_FALSE(SendOSXScore());
}

// The cases match a row that is shown when its score text sorts after "0" as text. "00" is shown
// though it reads as zero, while "", " " and "-" sort before "0".
TEST(ScoreRows, VisibilityFollowsTextOrderAndScoresAlignRight) {
    for (const char* hidden : {"", " ", "-", "0"}) EXPECT_FALSE(ScoreRowVisible(hidden)) << hidden;
    for (const char* shown : {"00", "7", "1234", "950"}) EXPECT_TRUE(ScoreRowVisible(shown)) << shown;
    EXPECT_EQ(RSet("950", 8), "     950");
    // RSet pads on the left to the width. Longer text keeps its last characters, so "123456789" at
    // width 8 loses its leading '1'.
    EXPECT_EQ(RSet("123456789", 8), "23456789");
}

}  // namespace

namespace {

// OpenReplyBody returns nullptr and sets an error when the header never reaches its blank line or
// the status is not a 2xx of three digits. It does the same for input with no status line, a
// header line over the limit, or a coding that is empty or two words. A reply ended by bare LFs is
// accepted.
TEST(ReplyReaders, CapLinesAndRefuseBadStatus) {
    struct Case {
        std::string reply;
        bool headerOk;
    };
    const std::vector<Case> cases = {
        {"HTTP/1.0 200 OK\r\nX: y\r\n\r\nbody\n", true},
        // A header that never reached its blank line broke off, whatever it framed.
        {"HTTP/1.1 200 OK\r\nServer: x", false},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", false},
        {"HTTP/1.0 200 OK\r\n", false},
        {"HTTP/1.1 204 No Content\n\n", true},
        {"HTTP/1.0 404 Not Found\r\n\r\n", false},
        {"HTTP/1.0 2000 OK\r\n\r\n", false},
        {"garbage\r\n\r\n", false},
        {"", false},
        {"HTTP/1.0 200 OK\r\n" + std::string(100000, 'h') + "\r\n\r\n", false},
        // Every byte of a line counts toward its limit, CR included.
        {"HTTP/1.0 200 OK\r\nX: " + std::string(100000, '\r') + "\n\r\n", false},
        {"HTTP/1.0 200 OK" + std::string(100000, '\r') + "\n\r\n", false},
        {"HTTP/1.0 200 OK\r\nX: " + std::string(4000, '\r') + "\n\r\n", true},
        // A coding that is not there, or not one word, cannot say how the body is framed.
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding:\r\n\r\n5\r\nsnowy\r\n0\r\n\r\n", false},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n chunked\r\n\r\n5\r\nsnowy\r\n0\r\n\r\n", false},
    };
    for (const Case& c : cases) {
        // Every case has its own memory stream. FreeStream is also reached with nullptr for a
        // refused reply.
        TStream* body = OpenReplyBody(OpenMemoryStream(c.reply), "t.example");
        EXPECT_EQ(body != nullptr, c.headerOk) << c.reply.substr(0, 30);
        if (!c.headerOk) {
            EXPECT_FALSE(LastHttpError().empty());
        }
        FreeStream(body);
    }
    // A body line that never ends breaks the table off instead of filling memory.
    TStream* body = OpenReplyBody(OpenMemoryStream("HTTP/1.0 200 OK\r\n\r\nok\n" + std::string(1 << 20, 'x')), "t");
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(ReadTableReply(body));
    EXPECT_LE(HighscoreScores[0].size(), kMaxLineBytes);
    FreeStream(body);
    // So does a body line of CR bytes without end, whatever frames the body.
    for (const std::string& head : {std::string("HTTP/1.0 200 OK\r\n\r\n"),
                                    std::string("HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\n\r\n")}) {
        body = OpenReplyBody(OpenMemoryStream(head + "ok\n" + std::string(1 << 20, '\r')), "t");
        ASSERT_NE(body, nullptr);
        EXPECT_FALSE(ReadTableReply(body));
        FreeStream(body);
    }
}

// The body ends where the reply's header says it ends, and no header or framing text is ever
// read as a line of the body.
TEST(ReplyReaders, TheBodyEndsByItsLengthItsChunksOrTheClose) {
    const std::string nul(1, '\0');
    struct Case {
        const char* what;
        std::string reply;
        std::vector<std::string> lines;  // the body's lines, read up to its end
        bool broken;                     // the body broke off before its end
    };
    // Content-Length 8 covers "ab\ncd\nef", so "EXTRA" is never read. Chunked framing wins over a
    // Content-Length. A chunk of size 2 yields "ro", then breaks at the bytes past it. A 204 has
    // no body whatever follows, and folded fields take their value from the continuation line.
    const std::vector<Case> cases = {
        {"length, then more bytes", "HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\nab\ncd\nefEXTRA\n", {"ab", "cd", "ef"}, false},
        {"length named in any case", "HTTP/1.1 200 OK\r\ncOnTeNt-LeNgTh:  4 \r\n\r\na\nb\nc\n", {"a", "b"}, false},
        {"length 0", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\nrow\n", {}, false},
        {"body shorter than its length", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nab\ncd\n", {"ab", "cd"}, true},
        {"chunked, extensions and trailers",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x=\"1\"\r\nab\n\r\nA\r\ncd\nefghij\r\n"
         "1 ; y\r\n\n\r\n0\r\nX-Trailer: row\r\n\r\nafter\n",
         {"ab", "cd", "efghij"}, false},
        {"chunked named in any case, over a length",
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\ntransfer-encoding: CHUNKED\r\n\r\n4\r\nrow\n\r\n0\r\n\r\n",
         {"row"}, false},
        {"chunks cut off before the last", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nrow\n\r\n",
         {"row"}, true},
        {"chunk shorter than its size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nrow\n", {"row"}, true},
        {"chunk size that is no number", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nrow\n\r\n0\r\n\r\n",
         {}, true},
        {"chunk data running past its size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nrow\n\r\n0\r\n\r\n",
         {"ro"}, true},
        {"no framing: to the close", "HTTP/1.0 200 OK\r\n\r\nab\ncd\n", {"ab", "cd"}, false},
        {"NUL inside header lines",
         "HTTP/1.0 200 OK\r\nX-Padding: " + nul + "\r\n" + nul + "\r\nX-Note: a" + nul + "b\r\nServer: x\r\n\r\nrow\n",
         {"row"}, false},
        {"chunked folded onto a continuation line",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding:\r\n chunked\r\n\r\n5\r\nsnowy\r\n6;x\r\n\n5000\n\r\n0\r\n\r\n",
         {"snowy", "5000"}, false},
        {"chunked folded after a tab, LF line ends",
         "HTTP/1.1 200 OK\nTransfer-Encoding:\n\t Chunked\nServer: x\n\n4\r\nrow\n\r\n0\r\n\r\n", {"row"}, false},
        {"a length folded onto its continuation",
         "HTTP/1.1 200 OK\r\nContent-Length:\r\n   3\r\n\r\nab\ncd\n", {"ab"}, false},
        {"a continuation line with no field before it is skipped",
         "HTTP/1.1 200 OK\r\n chunked\r\n   \r\nX: y\r\n\r\nab\n", {"ab"}, false},
        {"no content, whatever follows", "HTTP/1.1 204 No Content\r\nConnection: keep-alive\r\n\r\nrow\n", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TStream* body = OpenReplyBody(OpenMemoryStream(c.reply), "t.example");
        ASSERT_NE(body, nullptr) << LastHttpError();
        std::vector<std::string> lines;
        // At most 20 lines are read, so a body whose framing never ends still ends the loop.
        for (int i = 0; i < 20 && !Eof(body); ++i) lines.push_back(ReadLine(body));
        EXPECT_EQ(lines, c.lines);
        // Tells a body that stopped short of its framing from one that ended where its header said
        // it would.
        EXPECT_EQ(StreamFailed(body), c.broken);
        FreeStream(body);
    }
    // Lengths that cannot be trusted refuse the reply.
    for (const char* fields : {"Content-Length: 3\r\nContent-Length: 4\r\n", "Content-Length: 12abc\r\n",
                               "Content-Length: -1\r\n", "Content-Length: 99999999999999999999\r\n"}) {
        EXPECT_EQ(OpenReplyBody(OpenMemoryStream(std::string("HTTP/1.1 200 OK\r\n") + fields + "\r\nabc\n"), "t.example"),
                  nullptr)
            << fields;
        EXPECT_EQ(LastHttpError(), "Error: bad answer from t.example");
    }
}

}  // namespace
