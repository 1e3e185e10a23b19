// Table replies that break off: a table is taken only once its reply has ended as its framing
// says (all of its length, the blank line after its last chunk's trailers, or the clean close
// of a reply with neither), however many rows had arrived; anything short of that fails the
// fetch, the table stays as it was and the notice shows.  Interim answers (100 Continue and the
// like) before the final one are passed over; a switch of protocols is refused, and so is a
// transfer coding other than chunked alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "harness/harness.h"
#include "score_sync_fixture.h"
#include "scores/http.h"
#include "scores/scores.h"
#include "support/old_table.h"
#include "support/score_service.h"

namespace {

using Service = testsupport::ScoreService;
using F = Service::Fault;
using R = Service::Request;
using Then = Service::Then;

// The service's rows: twelve, two more than the table holds.
constexpr int kRows = 12;
std::string RowName(int i) { return "row" + std::to_string(i); }
std::string RowScore(int i) { return std::to_string(9000 - 100 * i); }
std::string RowLevel(int i) { return std::to_string(1 + i % 9); }

std::string Rows() {
    std::string body;
    for (int i = 0; i < kRows; ++i) body += RowName(i) + "\n" + RowScore(i) + "\n" + RowLevel(i) + "\n";
    return body;
}

enum class Framing { Close, Length, Chunked };
const char* const kFramingNames[] = {"framed by the close", "framed by its length", "chunked"};

std::string Head(Framing framing, const std::string& body) {
    switch (framing) {
        case Framing::Close: return "HTTP/1.0 200 OK\r\nContent-type: text/plain\r\n\r\n";
        case Framing::Length:
            return "HTTP/1.1 200 OK\r\nContent-type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
                   "\r\n\r\n";
        case Framing::Chunked: return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    }
    return "";
}

// The body's chunks, of 1 to 7 bytes (sizes in hexadecimal, one with an extension), without
// the last chunk.
std::string Chunks(const std::string& body) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t at = 0, n = 1; at < body.size(); at += n, n = n % 7 + 1) {
        const size_t take = std::min(n, body.size() - at);
        out += std::string(1, digits[take]) + (n == 3 ? ";x=1" : "") + "\r\n" + body.substr(at, take) + "\r\n";
    }
    return out;
}
const std::string kLastChunk = "0\r\nX-Trailer: row99\r\n\r\n";

// The whole reply of the service's rows in a framing, and where its header ends.
std::string WholeReply(Framing framing, size_t* headBytes = nullptr) {
    const std::string body = Rows();
    const std::string head = Head(framing, body);
    if (headBytes) *headBytes = head.size();
    return head + (framing == Framing::Chunked ? Chunks(body) + kLastChunk : body);
}

class BrokenReplies : public scoretest::ScoreSyncTest {
protected:
    void SetUp() override {
        ScoreSyncTest::SetUp();
        Score = 0;  // no post: the fetch and the version check only
    }
    static std::string TableNow() {
        std::string t;
        for (int i = 0; i < 10; ++i) t += HighscoreNames[i] + "/" + HighscoreScores[i] + "/" + HighscoreLevels[i] + " ";
        return t;
    }
    static std::string OldTable() {
        std::string t;
        for (int i = 0; i < 10; ++i) t += testsupport::OldName(i) + "/" + testsupport::OldScore(i) + "/2 ";
        return t;
    }
    static std::string ServiceTable() {
        std::string t;
        for (int i = 0; i < 10; ++i) t += RowName(i) + "/" + RowScore(i) + "/" + RowLevel(i) + " ";
        return t;
    }
    // Opens the score screen with a sync and leaves it with Escape two frames after it.
    void RunSync(Service& service, int limitMs) {
        PrepareSync(service, limitMs);
        harness::SetFrameCallback([](int frame) {
            if (frame == 3) harness::Tap(27);
            if (frame > 400) throw harness::StopRun{"screen never closed"};
        });
        EXPECT_EQ(harness::Run([] { ShowScores(1); }), 0) << harness::LastStopReason();
        harness::SetFrameCallback(nullptr);
    }
};

// Every framing broken off in every way the service can: closed, reset or held open short of
// the end, a last chunk or its trailers missing, trailers or NUL lines without end; and the
// same replies whole, and after interim answers.  A broken reply keeps the table and shows
// the notice; a whole one gives the first ten rows and no notice.
TEST_F(BrokenReplies, EveryFramingBrokenOffAnyWayKeepsTheTable) {
    const std::string rows = Rows();
    const std::string chunks = Chunks(rows);
    const std::string closeHead = Head(Framing::Close, rows);
    const std::string lengthHead = Head(Framing::Length, rows);
    const std::string chunkedHead = Head(Framing::Chunked, rows);
    // A length of more than arrives.
    const std::string longHead = Head(Framing::Length, rows + "more\n");
    const std::string hugeHead = "HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\n\r\n";
    const std::string nul(1, '\0');
    struct Case {
        const char* what;
        std::string script;
        Then then;
        std::string floodText;
        bool taken;  // the reply ended as its framing says: the table is the service's
    };
    const std::vector<Case> cases = {
        // Whole replies, the connection closed or (as keep-alive servers do) left open.
        {"framed by the close, whole", closeHead + rows, Then::Close, "", true},
        {"framed by its length, whole, left open", lengthHead + rows, Then::Stall, "", true},
        {"chunked, whole, left open", chunkedHead + chunks + kLastChunk, Then::Stall, "", true},
        {"chunked without trailers, left open", chunkedHead + chunks + "0\r\n\r\n", Then::Stall, "", true},
        // A body shorter than its length.
        {"short body, closed", longHead + rows, Then::Close, "", false},
        {"short body, reset", longHead + rows, Then::Reset, "", false},
        {"short body, held open", longHead + rows, Then::Stall, "", false},
        {"short body, NUL lines without end", hugeHead + rows, Then::Flood, nul, false},
        // Chunks without their end.
        {"last chunk missing, closed", chunkedHead + chunks, Then::Close, "", false},
        {"last chunk missing, reset", chunkedHead + chunks, Then::Reset, "", false},
        {"last chunk missing, held open", chunkedHead + chunks, Then::Stall, "", false},
        {"trailers cut off, closed", chunkedHead + chunks + "0\r\nX-Trailer: row99\r\n", Then::Close, "", false},
        {"trailers cut off, held open", chunkedHead + chunks + "0\r\nX-Trailer: row99\r\n", Then::Stall, "", false},
        {"trailers without end", chunkedHead + chunks + "0\r\n", Then::Flood, "X-Trailer: more\r\n", false},
        {"NUL lines without end in a huge chunk", chunkedHead + chunks + "7ffffff\r\n", Then::Flood, nul, false},
        // A body framed by the close that never closes cleanly.
        {"framed by the close, reset after the rows", closeHead + rows, Then::Reset, "", false},
        {"framed by the close, held open after the rows", closeHead + rows, Then::Stall, "", false},
        {"framed by the close, NUL lines without end", closeHead + rows, Then::Flood, nul, false},
        // Interim answers first.
        {"100 Continue, then the table", "HTTP/1.1 100 Continue\r\n\r\n" + lengthHead + rows, Then::Stall, "", true},
        {"three interim answers, one with fields, LF line ends",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\nX-Note: wait\n\nHTTP/1.1 103 Early Hints\r\n"
         "Link: </a>\r\n\r\n" + chunkedHead + chunks + kLastChunk,
         Then::Stall, "", true},
        {"101 Switching Protocols", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\n" + closeHead + rows,
         Then::Close, "", false},
        {"100 Continue, then the close", "HTTP/1.1 100 Continue\r\n\r\n", Then::Close, "", false},
        {"100 Continue, its header cut off", "HTTP/1.1 100 Continue\r\nX: y\r\n", Then::Close, "", false},
        {"interim answers without end", "", Then::Flood, "HTTP/1.1 100 Continue\r\n\r\n", false},
        {"the header held open before its blank line", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n", Then::Stall, "",
         false},
    };
    constexpr int kLimitMs = 1200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Service service;
        Service::Misbehaviour m;
        m.fault = F::Scripted;
        m.only = R::TableFetch;
        m.script = c.script;
        m.then = c.then;
        m.floodText = c.floodText;
        service.SetMisbehaviour(m);
        RunSync(service, kLimitMs);
        EXPECT_EQ(TableNow(), c.taken ? ServiceTable() : OldTable());
        EXPECT_EQ(ScoreSyncNotice().empty(), c.taken) << LastHttpError();
    }
}

// Chunked alone is the one transfer coding the client decodes.  Any other list of codings
// (however many fields, folded lines, letter cases and blanks make it) fails the request it
// answers with nothing of its body taken, though read to the close the chunk sizes would make
// rows: the table fetch keeps the table that was there, the version check shows no message,
// and the notice shows.  Chunked itself is read in any case, also over a length.
TEST_F(BrokenReplies, ATransferCodingOtherThanChunkedAloneFailsTheRequest) {
    struct Case {
        const char* fields;  // the header's Transfer-Encoding fields (and a length beside them)
        bool read;           // the body is read as chunks
    };
    const std::vector<Case> cases = {
        {"Transfer-Encoding: chunked, identity", false},
        {"Transfer-Encoding: gzip, chunked", false},
        {"Transfer-Encoding: identity", false},
        {"Transfer-Encoding: gzip", false},
        {"Transfer-Encoding: chunked, chunked", false},
        {"Transfer-Encoding: CHUNKED ,\tChunked", false},
        {"Transfer-Encoding: x-chunked", false},
        {"Transfer-Encoding: identity\r\nContent-Length: 3", false},
        {"Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked", false},
        {"Transfer-Encoding: chunked\r\nX-Note: a\r\ntransfer-encoding: chunked", false},
        {"Transfer-Encoding: chunked\r\nTransfer-Encoding: identity", false},
        {"Transfer-Encoding: gzip,\r\n chunked", false},
        {"Transfer-Encoding: chunked\r\n\tidentity", false},
        {"Transfer-Encoding: chunked,", false},
        {"Transfer-Encoding: ,", false},
        {"Transfer-Encoding: , chunked", true},
        {"Transfer-Encoding: chunked", true},
        {"transfer-encoding: CHUNKED", true},
        {"TRANSFER-ENCODING: \t chUnKed \t", true},
        {"Transfer-Encoding:\r\n\tchunked", true},
        {"Content-Length: 3\r\nTransfer-Encoding: Chunked", true},
    };
    const std::string versionBody = "quillfenOSX\n1.1\n";
    constexpr int kLimitMs = 1200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        const std::string head = std::string("HTTP/1.1 200 OK\r\n") + c.fields + "\r\n\r\n";
        for (R request : {R::TableFetch, R::VersionCheck}) {
            Service service;
            Service::Misbehaviour m;
            m.fault = F::Scripted;
            m.only = request;
            m.script = head + Chunks(request == R::TableFetch ? Rows() : versionBody) + kLastChunk;
            service.SetMisbehaviour(m);
            Message = "credit";
            Message2 = "";
            ShowMessageFlash = 0;
            RunSync(service, kLimitMs);
            EXPECT_EQ(ScoreSyncNotice().empty(), c.read) << LastHttpError();
            if (request == R::TableFetch) {
                EXPECT_EQ(TableNow(), c.read ? ServiceTable() : OldTable());
            } else {
                EXPECT_EQ(ShowMessageFlash, c.read ? 1 : 0);
                EXPECT_EQ(Message2, c.read ? "new version (v1.1) is" : "");
            }
        }
    }
}

// A good reply cut at every byte, by a clean close and by a reset, in every framing: the
// reader takes the table only from a reply that reached its end (for a body framed by the
// close, any cut after the header, by a clean close, is that end), and otherwise fails and
// leaves the table as it was.
TEST_F(BrokenReplies, AReplyCutAtAnyByteIsNeverATable) {
    ScoreSyncTimeLimitMs = 2000;
    ScoreWaitTimeLimitMs = 2000;
    for (Framing framing : {Framing::Close, Framing::Length, Framing::Chunked}) {
        size_t headBytes = 0;
        const std::string reply = WholeReply(framing, &headBytes);
        for (Then then : {Then::Close, Then::Reset}) {
            std::string wrong;  // the cuts read wrongly, listed once for the framing and the cut
            // One service for the framing and the cut's end, told each cut in turn: every
            // exchange of it is over (the client has freed its connection) before the next.
            Service service;
            service.UseClock(&*clock);
            for (size_t cut = 0; cut <= reply.size(); ++cut) {
                Service::Misbehaviour m;
                m.fault = F::Scripted;
                m.script = reply.substr(0, cut);
                m.then = then;
                service.SetMisbehaviour(m);
                SeedOldTable();
                const std::string before = TableNow();
                bool taken = false;
                harness::Reset();
                ASSERT_EQ(harness::Run([&] {
                              THTTPPost post;
                              post.AddParam("action", "1");
                              TStream* body = post.Send("127.0.0.1", "/scores/quillfen_mac.php", service.Port());
                              taken = body && ReadTableReply(body);
                              FreeStream(body);
                          }),
                          0);
                const bool whole = cut == reply.size();
                const bool ended = framing == Framing::Close ? then == Then::Close && cut >= headBytes : whole;
                // A table taken whole is the service's first ten rows; one refused is untouched.
                const bool right =
                    taken == ended && (taken ? !whole || TableNow() == ServiceTable() : TableNow() == before);
                if (!right) wrong += " " + std::to_string(cut) + (taken ? "(taken)" : "(refused)");
            }
            EXPECT_EQ(wrong, "") << kFramingNames[int(framing)] << (then == Then::Close ? ", closed" : ", reset")
                                 << " after the bytes cut at: reply of " << reply.size() << " bytes";
        }
    }
}

}  // namespace
