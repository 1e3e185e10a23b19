// A loopback stand-in for the online score service, for tests.  It listens on 127.0.0.1 on a
// free port, serves each connection on a thread of its own, stores posted scores, answers
// table and version requests, and can be told to misbehave: answer slowly, never, with an
// error status, truncated, oversized, or reset the connection; or, per kind of request, drip
// its reply, stall, reset or close after any line of it, answer as a keep-alive server does
// (framed by a length or by chunks, the connection left open), cut a body short of its
// length, put a NUL inside a header line, stop reading the request, answer with an error,
// flood the connection with bytes without end (in the status line or header, in a chunk size
// line, in a body framed by the close or after a huge length), or fold its Transfer-Encoding
// onto a continuation line; or send a scripted reply, then close, reset, stall or flood.  Seeded, it misbehaves at random (see SetRandomPeer).  Every raw
// request is kept for byte-exact checks (up to a limit, when one is set).
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class HeldClock;

class ScoreService {
public:
    enum class Mode { Normal, Slow, Never, ErrorStatus, Truncated, Oversized, Reset, RawReply };

    ScoreService();
    ~ScoreService();
    ScoreService(const ScoreService&) = delete;
    ScoreService& operator=(const ScoreService&) = delete;

    int Port() const { return port_; }

    void SetMode(Mode mode, int slowMs = 0);

    // Finer faults, for one kind of request or all of them; the others are answered normally.
    enum class Request { Any, ScorePost, TableFetch, VersionCheck };
    enum class Fault {
        None,
        Drip,        // the first afterLines lines at once, then the rest one byte every dripMs
        StallAfter,  // the first afterLines lines, then silence with the connection open
        ResetAfter,  // the first afterLines lines, then a reset connection
        CloseAfter,  // the first afterLines lines, then a clean close
        // Keep-alive answers: the connection stays open after the reply until the client
        // closes it.
        KeepAlive,       // the body framed by its length (a lower-case Content-Length)
        Chunked,         // the body in uneven chunks with extensions, then trailer fields
        CutShort,        // a length one more than the body's bytes, the connection left open
        CutShortClosed,  // the same, then a clean close
        NulInHeader,     // a header line holding a NUL byte ahead of the other fields
        NeverReads,      // reads the request's first bytes only and never answers
        ErrorStatus,     // a 500 answer with a body of its own
        // Floods: floodByte without end (until the client closes), never an LF.
        FloodHeader,     // after the status line, in the header
        FloodBody,       // a body framed by the close
        FloodLength,     // a body after "Content-Length: 1000000000"
        FloodChunkSize,  // a chunked body whose first chunk size line never ends
        FoldedChunked,   // "Transfer-Encoding:" and " chunked" on a continuation line, then chunks
        Scripted,        // exactly the bytes of `script`, then what `then` says
    };
    // What a scripted reply does once its bytes are sent.
    enum class Then {
        Close,  // a clean close
        Reset,  // a reset connection
        Stall,  // silence with the connection open, until the client closes it
        Flood,  // floodText (or floodByte, when it is empty) again and again until the client closes
    };
    struct Misbehaviour {
        Fault fault = Fault::None;
        Request only = Request::Any;
        int afterLines = 0;  // counted from the status line: 0 faults before the first byte
        int dripMs = 300;
        char floodByte = '\r';
        std::string script{};  // Scripted only
        Then then = Then::Close;
        std::string floodText{};
    };
    void SetMisbehaviour(const Misbehaviour& m);
    static Request KindOf(const std::string& request);
    // In RawReply mode every request gets exactly these bytes, then the connection closes.
    void SetRawReply(const std::string& bytes);
    // The version service's answer: pairs of (game key, version).
    void SetVersions(const std::vector<std::pair<std::string, std::string>>& pairs);
    // Seeds the stored table (name, score, level).
    void AddScore(const std::string& name, int score, int level);

    std::vector<std::string> Requests();  // raw requests in arrival order
    int RequestCount();
    // Keeps at most this many bytes of each request (the rest is read and counted, not kept),
    // for requests of hundreds of megabytes; 0 keeps them whole.
    void SetRequestKeepLimit(size_t bytes);
    std::vector<size_t> RequestSizes();  // bytes read of each request, in arrival order
    // The same, once at least `count` requests have been read to their end (a request is
    // counted when its client stops sending, which a test may ask for before the service's
    // thread has seen it), or when `limitMs` has passed.
    std::vector<size_t> RequestSizesOnce(size_t count, int limitMs);

    // A peer of a random kind, drawn for each connection from the seed and the connection's
    // number: its reply is the true answer, framed at random (by the close, a length in any
    // letter case, chunks with extensions, a folded Transfer-Encoding, a length beside the
    // chunks), with LF or CR LF line ends and junk header fields of random byte classes (CR,
    // NUL, blanks, high bytes, folded continuation lines), sent at random: at once, in bursts,
    // dripped too slowly to finish in time, stalled, flooded with a byte class without end,
    // reset or closed before the client has what it needs.  What each connection was meant
    // to come to is noted as it is drawn.
    enum class Fate {
        Delivered,  // the client gets all it reads, quickly
        FailsFast,  // the exchange fails at once (reset, cut short, flooded past a line's limit)
        EatsTime,   // the client is held until the sync's time runs out (stall, drip)
    };
    struct PeerPlan {
        Request kind = Request::Any;
        Fate fate = Fate::Delivered;
        std::string what;  // how the reply was framed and sent, for messages
    };
    void SetRandomPeer(uint64_t seed, int limitMs);
    std::vector<PeerPlan> Plans();

    // Tells clock what the service does to the client's time (see HeldClock): which
    // connections it holds silent, once the client has every byte sent before the silence
    // (stalls, keep-alive connections left open, requests never read, answers never given);
    // each byte of a drip as the drip's pace; a flood of empty body lines (LF or NUL bytes
    // after the header), which nothing but the client's deadline can end, as the time running
    // out.  A drip then sends its bytes
    // without waiting out its pace.  nullptr: none of it (the client's clock is its own).
    void UseClock(HeldClock* clock);

private:
    struct Entry {
        std::string name;
        int score;
        int level;
    };
    void Serve();
    void Handle(int fd);
    // The reply with the header fields of a keep-alive server and its body framed as the
    // fault says.
    static std::string Reframed(const std::string& reply, Fault fault);
    std::string Answer(const std::string& request);
    void Misbehave(int fd, const std::string& answer, const Misbehaviour& m);
    // Holds the connection open without a byte until the client closes it (bounded).
    // With a clock, the connection is noted held on it meanwhile, from the moment the client
    // has every byte sent before the silence.
    void HoldSilent(int fd, int seconds);
    // The time a drip's byte takes: waited out, or moved on the clock; false once the client
    // has gone.
    bool DripPause(int fd, int everyMs);
    // Sends prefix, then unit again and again without end until the client closes (bounded).
    void Flood(int fd, const std::string& prefix, const std::string& unit);
    // Sends bytes one at a time, everyMs apart, until done or the client closes.
    void DripFrom(int fd, const std::string& bytes, size_t from, int everyMs);
    void ServeRandomly(int fd, const std::string& answer, Request kind, uint64_t seed, int limitMs);

    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<HeldClock*> clock_{nullptr};
    std::thread thread_;
    std::vector<std::thread> connections_;  // one per connection, joined when the service ends
    std::mutex mutex_;
    Mode mode_ = Mode::Normal;
    int slowMs_ = 0;
    std::string raw_;
    Misbehaviour misbehaviour_;
    std::vector<std::pair<std::string, std::string>> versions_{{"quillfenOSX", "1.0"}};
    std::vector<Entry> scores_;
    std::vector<std::string> requests_;
    std::vector<size_t> requestSizes_;
    size_t keepLimit_ = 0;
    bool randomPeer_ = false;
    uint64_t seed_ = 0;
    int randomLimitMs_ = 1000;
    int connectionCount_ = 0;
    std::vector<PeerPlan> plans_;
};

// Decodes one form field value (+ as space, %XX) from an urlencoded body; "" when absent.
std::string FormField(const std::string& body, const std::string& name);

}  // namespace testsupport
