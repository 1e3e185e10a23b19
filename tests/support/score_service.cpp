#include "support/score_service.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>

#include "support/network_clock.h"

namespace testsupport {

namespace {

bool SendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += size_t(n);
    }
    return true;
}

int HexValue(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

std::string Decode(const char* s, size_t n) {
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (s[i] == '+') out += ' ';
        else if (s[i] == '%' && i + 2 < n && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out += char(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        } else out += s[i];
    }
    return out;
}

}  // namespace

std::string FormField(const std::string& body, const std::string& name) {
    // Fields are looked at in place: a value may be megabytes long.
    size_t pos = 0;
    while (pos < body.size()) {
        size_t amp = body.find('&', pos);
        if (amp == std::string::npos) amp = body.size();
        const size_t eq = body.find('=', pos);
        if (eq != std::string::npos && eq < amp && Decode(body.data() + pos, eq - pos) == name)
            return Decode(body.data() + eq + 1, amp - eq - 1);
        pos = amp + 1;
    }
    return "";
}

ScoreService::ScoreService() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listenFd_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

ScoreService::~ScoreService() {
    stop_ = true;
    ::shutdown(listenFd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    for (std::thread& t : connections_) t.join();
    ::close(listenFd_);
}

void ScoreService::SetMode(Mode mode, int slowMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    mode_ = mode;
    slowMs_ = slowMs;
}

void ScoreService::SetMisbehaviour(const Misbehaviour& m) {
    std::lock_guard<std::mutex> lock(mutex_);
    misbehaviour_ = m;
}

ScoreService::Request ScoreService::KindOf(const std::string& request) {
    if (request.rfind("POST /scores/VersionCheckOSX.php", 0) == 0) return Request::VersionCheck;
    const size_t end = request.find("\r\n\r\n");
    const std::string body = end == std::string::npos ? "" : request.substr(end + 4);
    return FormField(body, "action") == "2" ? Request::ScorePost : Request::TableFetch;
}

namespace {

// A connection noted held on the clock while this lives: the client's waits on it that run out
// then move the clock on.  Noted only once the client has every byte sent before (the output
// queue is empty), so that a wait that runs out while it is noted found nothing to read and
// nothing more coming.
class HeldNote {
public:
    HeldNote(HeldClock* clock, int fd, const std::atomic<bool>& stop) : clock_(clock) {
        if (!clock_) return;
        sockaddr_in peer{};
        socklen_t size = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) {
            clock_ = nullptr;
            return;
        }
        port_ = ntohs(peer.sin_port);
        for (int queued = 1; !stop && ::ioctl(fd, SIOCOUTQ, &queued) == 0 && queued > 0;)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        clock_->Hold(port_, fd);
    }
    ~HeldNote() {
        if (clock_) clock_->Release(port_);
    }
    HeldNote(const HeldNote&) = delete;
    HeldNote& operator=(const HeldNote&) = delete;

private:
    HeldClock* clock_;
    int port_ = 0;
};

}  // namespace

void ScoreService::UseClock(HeldClock* clock) { clock_ = clock; }

void ScoreService::HoldSilent(int fd, int seconds) {
    const HeldNote held(clock_, fd, stop_);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!stop_ && std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0) {
            char buf[256];
            if (::recv(fd, buf, sizeof buf, 0) <= 0) break;
        }
    }
}

void ScoreService::Misbehave(int fd, const std::string& answer, const Misbehaviour& m) {
    if (m.fault == Fault::Scripted) {
        switch (m.then) {
            case Then::Close: SendAll(fd, m.script); ::shutdown(fd, SHUT_WR); break;
            case Then::Reset: {
                SendAll(fd, m.script);
                linger l{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
                break;
            }
            case Then::Stall:
                if (SendAll(fd, m.script)) HoldSilent(fd, 30);
                break;
            case Then::Flood: Flood(fd, m.script, m.floodText.empty() ? std::string(1, m.floodByte) : m.floodText); break;
        }
        ::close(fd);
        return;
    }
    const std::string floodUnit(1, m.floodByte);
    switch (m.fault) {
        case Fault::FloodHeader:
            Flood(fd, "HTTP/1.0 200 OK\r\nContent-type: text/plain\r\n", floodUnit);
            ::close(fd);
            return;
        case Fault::FloodBody: Flood(fd, "HTTP/1.0 200 OK\r\n\r\n", floodUnit); ::close(fd); return;
        case Fault::FloodLength:
            Flood(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\n\r\n", floodUnit);
            ::close(fd);
            return;
        case Fault::FloodChunkSize:
            Flood(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", floodUnit);
            ::close(fd);
            return;
        default: break;
    }
    const bool reframed = m.fault == Fault::KeepAlive || m.fault == Fault::Chunked || m.fault == Fault::CutShort ||
                          m.fault == Fault::CutShortClosed || m.fault == Fault::NulInHeader ||
                          m.fault == Fault::ErrorStatus || m.fault == Fault::FoldedChunked;
    const std::string reply = m.fault == Fault::NeverReads ? "" : reframed ? Reframed(answer, m.fault) : answer;
    size_t cut = reframed ? reply.size() : 0;
    for (int line = 0; line < m.afterLines && cut < reply.size(); ++line) {
        const size_t lf = reply.find('\n', cut);
        cut = lf == std::string::npos ? reply.size() : lf + 1;
    }
    SendAll(fd, reply.substr(0, cut));
    switch (m.fault) {
        case Fault::KeepAlive:
        case Fault::Chunked:
        case Fault::CutShort:
            HoldSilent(fd, 30);
            break;
        case Fault::NeverReads: {
            // Not a byte more is read: the client's writes fill the buffers and wait.
            const HeldNote held(clock_, fd, stop_);
            for (int waited = 0; waited < 30000 && !stop_; waited += 50)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            break;
        }
        case Fault::Drip:
            for (size_t i = cut; i < reply.size() && !stop_; ++i)
                if (!DripPause(fd, m.dripMs) || !SendAll(fd, reply.substr(i, 1))) break;  // the client gave up
            ::shutdown(fd, SHUT_WR);
            break;
        case Fault::StallAfter: HoldSilent(fd, 30); break;
        case Fault::ResetAfter: {
            linger l{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            break;
        }
        default: ::shutdown(fd, SHUT_WR); break;
    }
    ::close(fd);
}

std::string ScoreService::Reframed(const std::string& reply, Fault fault) {
    const size_t end = reply.find("\r\n\r\n");
    const std::string head = end == std::string::npos ? reply : reply.substr(0, end);
    const std::string body = end == std::string::npos ? "" : reply.substr(end + 4);
    std::string status = head.substr(0, head.find("\r\n"));
    const std::string fields = head.substr(status.size());
    if (status.rfind("HTTP/1.0 ", 0) == 0) status.replace(0, 8, "HTTP/1.1");
    switch (fault) {
        case Fault::KeepAlive:
            return status + fields + "\r\nConnection: keep-alive\r\ncontent-length: " + std::to_string(body.size()) +
                   "\r\n\r\n" + body;
        case Fault::CutShort:
        case Fault::CutShortClosed:
            return status + fields + "\r\nContent-Length: " + std::to_string(body.size() + 1) + "\r\n\r\n" + body;
        case Fault::Chunked:
        case Fault::FoldedChunked: {
            // Chunks of 1, 2, 3 ... bytes, sizes in hexadecimal, every other one with an
            // extension; then the last chunk and two trailer fields that look like rows.  Folded,
            // the coding stands on a continuation line of its field (as old servers send it).
            std::string out = status + fields +
                              (fault == Fault::Chunked ? "\r\nTRANSFER-ENCODING: chunked\r\n\r\n"
                                                       : "\r\nTransfer-Encoding:\r\n chunked\r\n\r\n");
            static const char digits[] = "0123456789abcdef";
            size_t at = 0;
            for (size_t n = 1; at < body.size(); ++n) {
                const size_t take = std::min(n, body.size() - at);
                std::string size;
                for (size_t v = take; v; v /= 16) size.insert(size.begin(), digits[v % 16]);
                out += size + (n % 2 ? ";note=\"x\"" : "") + "\r\n" + body.substr(at, take) + "\r\n";
                at += take;
            }
            return out + "0\r\nX-Trailer: trailer1\r\nX-More: trailer2\r\n\r\n";
        }
        case Fault::NulInHeader:
            return status + "\r\nX-Padding: " + std::string(1, '\0') + "\r\nX-Note: a" + std::string(1, '\0') + "b" + fields +
                   "\r\nServer: loopback\r\n\r\n" + body;
        case Fault::ErrorStatus:
            return "HTTP/1.0 500 Internal Server Error\r\nContent-type: text/plain\r\n\r\nerror1\nerror2\nerror3\n";
        default: return reply;
    }
}

void ScoreService::SetRawReply(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    raw_ = bytes;
    mode_ = Mode::RawReply;
}

void ScoreService::SetVersions(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::lock_guard<std::mutex> lock(mutex_);
    versions_ = pairs;
}

void ScoreService::AddScore(const std::string& name, int score, int level) {
    std::lock_guard<std::mutex> lock(mutex_);
    scores_.push_back({name, score, level});
}

std::vector<std::string> ScoreService::Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

int ScoreService::RequestCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return int(requests_.size());
}

void ScoreService::SetRequestKeepLimit(size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    keepLimit_ = bytes;
}

std::vector<size_t> ScoreService::RequestSizes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requestSizes_;
}

std::vector<size_t> ScoreService::RequestSizesOnce(size_t count, int limitMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        std::vector<size_t> sizes = RequestSizes();
        if (sizes.size() >= count || std::chrono::steady_clock::now() >= until) return sizes;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void ScoreService::SetRandomPeer(uint64_t seed, int limitMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    randomPeer_ = true;
    seed_ = seed;
    randomLimitMs_ = limitMs;
    connectionCount_ = 0;
    plans_.clear();
}

std::vector<ScoreService::PeerPlan> ScoreService::Plans() {
    std::lock_guard<std::mutex> lock(mutex_);
    return plans_;
}

namespace {

// Sends what it can of data without waiting for room; false once the client has gone.
bool SendSome(int fd, const char* data, size_t n, size_t& sent) {
    const ssize_t r = ::send(fd, data, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (r > 0) sent = size_t(r);
    else sent = 0;
    return r > 0 || (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR));
}

// True once the client has closed its end (or reset it); reads and drops what it sends.
bool ClientGone(int fd, int waitMs) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0) return false;
    char buf[4096];
    const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

}  // namespace

void ScoreService::Flood(int fd, const std::string& prefix, const std::string& unit) {
    if (!SendAll(fd, prefix) || unit.empty()) return;
    // Line ends (LF, or NUL, which ends a body's line too) after the header are empty rows,
    // which a reader drops one after another without end: nothing but the client's deadline
    // ends them, so on a clock of the test's they run it out.  Any other flood (one in the
    // header, where a NUL is part of a line) ends by a limit of the client's own and leaves
    // the clock alone.
    const bool inBody = prefix.find("\n\n") != std::string::npos || prefix.find("\n\r\n") != std::string::npos;
    if (HeldClock* clock = clock_; clock && inBody && unit.find_first_not_of(std::string("\n\0", 2)) == std::string::npos)
        clock->RunOut("a flood of empty lines");
    // Whole units in a block, sent on from where the last send stopped: the units follow one
    // another unbroken however the sends are cut.
    std::string block;
    while (block.size() < 64 * 1024) block += unit;
    size_t at = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!stop_ && std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 50) <= 0) {
            if (ClientGone(fd, 0)) return;
            continue;
        }
        size_t sent = 0;
        if (!SendSome(fd, block.data() + at, block.size() - at, sent) || ClientGone(fd, 0)) return;
        at = (at + sent) % block.size();
    }
}

bool ScoreService::DripPause(int fd, int everyMs) {
    if (HeldClock* clock = clock_) {
        clock->MoveOn(everyMs, "a byte dripped");
        return !stop_ && !ClientGone(fd, 1);
    }
    for (int waited = 0; waited < everyMs; waited += 10)
        if (stop_ || ClientGone(fd, std::min(10, everyMs - waited))) return false;
    return true;
}

void ScoreService::DripFrom(int fd, const std::string& bytes, size_t from, int everyMs) {
    if (!SendAll(fd, bytes.substr(0, from))) return;
    for (size_t i = from; i < bytes.size() && !stop_; ++i)
        if (!DripPause(fd, everyMs) || !SendAll(fd, bytes.substr(i, 1))) return;
    HoldSilent(fd, 30);  // and then no close: a body framed by the close never ends
}

void ScoreService::ServeRandomly(int fd, const std::string& answer, Request kind, uint64_t seed, int limitMs) {
    std::mt19937_64 rng(seed);
    const auto pick = [&](int n) { return int(rng() % uint64_t(n)); };
    const size_t headEnd = answer.find("\r\n\r\n");
    const std::string body = answer.substr(headEnd + 4);
    PeerPlan plan;
    plan.kind = kind;

    // The framing, and the line ends of the status line and header.
    enum Framing { Close, Length, Chunked, FoldedChunked, ChunkedBesideALength, kFramings };
    const Framing framing = Framing(pick(kFramings));
    static const char* const kFramingNames[] = {"close", "length", "chunked", "folded chunked", "chunked and a length"};
    const std::string eol = pick(3) == 0 ? "\n" : "\r\n";
    enum Sending { AtOnce, Bursts, Drip, Stall, FloodBytes, Reset, CutShort, kSendings };
    Sending sending = Sending(pick(kSendings));
    if (sending == CutShort && (framing == Close || kind == Request::ScorePost)) sending = AtOnce;
    if (sending == Reset && pick(2)) sending = Bursts;  // resets are dull: fewer of them
    static const char* const kSendingNames[] = {"at once", "in bursts", "dripped", "stalled", "flooded", "reset",
                                                "cut short"};

    // Bodies to send: chunks of random sizes with extensions now and then.
    std::string framed;
    size_t lastChunkLine = 0;  // where the last chunk's size line ends
    if (framing == Close || framing == Length) framed = body;
    else {
        static const char digits[] = "0123456789abcdef";
        for (size_t at = 0; at < body.size();) {
            const size_t take = std::min(body.size() - at, size_t(1 + pick(12)));
            std::string size;
            for (size_t v = take; v; v /= 16) size.insert(size.begin(), digits[v % 16]);
            if (pick(2)) size = std::string(size_t(pick(3)), '0') + size;
            framed += size + (pick(3) == 0 ? ";ext=" + std::to_string(pick(100)) : "") + "\r\n" +
                      body.substr(at, take) + "\r\n";
            at += take;
        }
        framed += "0\r\n";
        lastChunkLine = framed.size();
        framed += "X-Trailer: " + std::to_string(pick(1000)) + "\r\n\r\n";
    }

    // Junk header fields: random byte classes, never an LF; some folded onto continuations.
    const auto junk = [&](size_t n) {
        static const std::string kClasses[] = {"\r", std::string(1, '\0'), " \t", "\x80\xff\xe9\xc0", "abcXYZ:;=09"};
        const std::string& cls = kClasses[pick(5)];
        std::string out;
        for (size_t i = 0; i < n; ++i) out += cls[size_t(pick(int(cls.size())))];
        return out;
    };
    std::string head = (pick(2) ? "HTTP/1.1 200 OK" : "HTTP/1.0 200 Fine") + eol;
    const int junkFields = pick(4);
    std::vector<std::string> fields;
    for (int i = 0; i < junkFields; ++i) {
        std::string field = "X-Junk-" + std::to_string(i) + ": " + junk(size_t(pick(200)));
        if (pick(2)) field += eol + (pick(2) ? " " : "\t") + junk(size_t(pick(100)));
        fields.push_back(field);
    }
    const std::string length = sending == FloodBytes ? "1000000000" : std::to_string(framed.size());
    static const char* const kLengthNames[] = {"Content-Length", "content-length", "CONTENT-LENGTH"};
    const std::string lengthName = kLengthNames[pick(3)];
    switch (framing) {
        case Close: break;
        case Length: fields.push_back(lengthName + ": " + length); break;
        case Chunked: fields.push_back(pick(2) ? "Transfer-Encoding: chunked" : "transfer-encoding: CHUNKED"); break;
        case FoldedChunked:
            fields.push_back(std::string("Transfer-Encoding:") + eol + (pick(2) ? " " : "\t") + "chunked");
            break;
        case ChunkedBesideALength:
            fields.push_back(lengthName + ": " + std::to_string(pick(5)));
            fields.push_back("Transfer-Encoding: chunked");
            break;
        default: break;
    }
    std::shuffle(fields.begin(), fields.end(), rng);
    fields.insert(fields.begin(), "Content-type: text/plain");
    for (const std::string& f : fields) head += f + eol;
    head += eol;
    const std::string reply = head + framed;
    // What the client must read: the header for a post (its body is never read); for the
    // version check, up to the line of this game's version (the last of the body), after which
    // it reads no more; for the table, the whole reply: up to its length, the blank line after
    // its last chunk's trailers, or all of it and the close.
    const bool chunked = framing != Close && framing != Length;
    const size_t needed = kind == Request::ScorePost                ? head.size()
                          : !chunked || kind == Request::TableFetch ? reply.size()
                                                                    : head.size() + lastChunkLine - 5;  // "\r\n0\r\n"
    // Where a fault begins: before the client has all it needs (a cut, once the body began).
    const size_t from = sending == CutShort ? head.size() + size_t(pick(std::max(1, int(needed - head.size()))))
                                            : size_t(pick(std::max(1, int(needed))));
    plan.what = std::string(kFramingNames[framing]) + ", " + kSendingNames[sending] + " from byte " +
                std::to_string(from) + " of " + std::to_string(reply.size()) + (eol == "\n" ? ", LF ends" : "");
    switch (sending) {
        case AtOnce:
        case Bursts: plan.fate = Fate::Delivered; break;
        case Drip:
        case Stall: plan.fate = Fate::EatsTime; break;
        default: plan.fate = Fate::FailsFast; break;
    }
    char floodByte = "\r \tx\xff"[pick(5)];
    if (sending == FloodBytes && from < head.size() && pick(4) == 0) floodByte = '\0';
    if (sending == FloodBytes) plan.what += ", byte " + std::to_string(int(static_cast<unsigned char>(floodByte)));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        plans_.push_back(plan);
    }

    switch (sending) {
        case AtOnce: SendAll(fd, reply); break;
        case Bursts: {
            // Pieces of up to 64 bytes, a few short pauses between them: all of it well in time.
            int pauses = 0;
            for (size_t at = 0; at < reply.size();) {
                const size_t n = std::min(reply.size() - at, size_t(1 + pick(64)));
                if (!SendAll(fd, reply.substr(at, n))) break;
                at += n;
                if (pauses < 6 && pick(4) == 0) {
                    ++pauses;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1 + pick(5)));
                }
            }
            break;
        }
        case Drip: {
            // Too slow to be done in time, whatever is left.
            const int everyMs = std::max(30, int(2 * size_t(limitMs) / std::max<size_t>(1, needed - from)));
            DripFrom(fd, reply, from, everyMs);
            break;
        }
        case Stall:
            if (SendAll(fd, reply.substr(0, from))) HoldSilent(fd, 30);
            break;
        case FloodBytes: Flood(fd, reply.substr(0, from), std::string(1, floodByte)); break;
        case Reset: {
            SendAll(fd, reply.substr(0, from));
            linger l{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            ::close(fd);
            return;
        }
        case CutShort: SendAll(fd, reply.substr(0, from)); break;
        default: break;
    }
    // A body framed by the close ends here; the others leave the connection open, as
    // keep-alive servers do, until the client closes it.
    if (framing != Close && (sending == AtOnce || sending == Bursts)) HoldSilent(fd, 30);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

void ScoreService::Serve() {
    // Bounded: the loop ends when the service is destroyed, and so does every connection's
    // thread (each checks stop_ while it waits).  Connections are served side by side, so
    // that one held open does not hold up the next request.
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        connections_.emplace_back([this, fd] { Handle(fd); });
    }
}

void ScoreService::Handle(int fd) {
    // Read the header, then as many body bytes as Content-length says (plus the trailing
    // blank lines if they come quickly).  A client that stops sending for 30 s ends the read:
    // one that gives up closes its end, which ends it at once, so the quiet is only a bound
    // for a broken client, long enough that no pause of a loaded machine between the slices
    // of a long request ever looks like one.
    Misbehaviour m;
    size_t keep = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        m = misbehaviour_;
        keep = keepLimit_;
    }
    std::string request;
    size_t got = 0;
    constexpr auto kQuiet = std::chrono::seconds(30);
    auto quietUntil = std::chrono::steady_clock::now() + kQuiet;
    size_t wanted = std::string::npos;
    bool stopReading = false;
    while (std::chrono::steady_clock::now() < quietUntil && !stop_ && !stopReading) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) {
            if (wanted != std::string::npos && got >= wanted) break;
            continue;
        }
        char buf[65536];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        got += size_t(n);
        if (keep == 0 || request.size() < keep)
            request.append(buf, keep == 0 ? size_t(n) : std::min(size_t(n), keep - request.size()));
        quietUntil = std::chrono::steady_clock::now() + kQuiet;
        size_t end = request.find("\r\n\r\n");
        if (end != std::string::npos && wanted == std::string::npos) {
            size_t cl = request.find("Content-length: ");
            size_t length = 0;
            if (cl != std::string::npos) length = size_t(std::atoll(request.c_str() + cl + 16));
            wanted = end + 4 + length + 4;
        }
        // Enough of the body to tell the kind of request ("action=2&").
        if (m.fault == Fault::NeverReads && end != std::string::npos && request.size() >= end + 4 + 9)
            stopReading = m.only == Request::Any || m.only == KindOf(request);
        if (wanted != std::string::npos && got >= wanted) break;
    }
    Mode mode;
    int slow;
    std::string raw;
    bool randomPeer;
    uint64_t seed;
    int limitMs;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
        requestSizes_.push_back(got);
        mode = mode_;
        slow = slowMs_;
        raw = raw_;
        randomPeer = randomPeer_;
        seed = seed_ * 1000003u + uint64_t(connectionCount_++);
        limitMs = randomLimitMs_;
    }
    if (randomPeer) {
        ServeRandomly(fd, Answer(request), KindOf(request), seed, limitMs);
        return;
    }
    if (m.fault != Fault::None && (m.only == Request::Any || m.only == KindOf(request))) {
        // A request never read whole, or answered with an error, stores nothing.
        const bool unanswered = m.fault == Fault::NeverReads || m.fault == Fault::ErrorStatus;
        Misbehave(fd, unanswered ? "" : mode == Mode::RawReply ? raw : Answer(request), m);
        return;
    }
    if (mode == Mode::Reset) {
        linger l{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        ::close(fd);
        return;
    }
    if (mode == Mode::Never) {
        HoldSilent(fd, 20);
        ::close(fd);
        return;
    }
    if (mode == Mode::Slow && slow > 0) std::this_thread::sleep_for(std::chrono::milliseconds(slow));
    std::string reply;
    if (mode == Mode::RawReply) reply = raw;
    else if (mode == Mode::ErrorStatus) reply = "HTTP/1.0 500 Internal Server Error\r\nContent-type: text/plain\r\n\r\noops\r\n";
    else reply = Answer(request);
    if (mode == Mode::Truncated) reply = reply.substr(0, reply.size() / 2);
    if (mode == Mode::Oversized) reply += std::string(1 << 20, 'x');
    SendAll(fd, reply);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

std::string ScoreService::Answer(const std::string& request) {
    size_t end = request.find("\r\n\r\n");
    std::string body = end == std::string::npos ? "" : request.substr(end + 4);
    size_t stop = body.find("\r\n");
    if (stop != std::string::npos) body = body.substr(0, stop);
    std::string out = "HTTP/1.0 200 OK\r\nContent-type: text/plain\r\n\r\n";
    std::lock_guard<std::mutex> lock(mutex_);
    if (request.rfind("POST /scores/VersionCheckOSX.php", 0) == 0) {
        for (auto& [key, version] : versions_) out += key + "\n" + version + "\n";
        return out;
    }
    std::string action = FormField(body, "action");
    if (action == "2") {
        scores_.push_back({FormField(body, "user"), std::atoi(FormField(body, "point").c_str()),
                           std::atoi(FormField(body, "level").c_str())});
        out += "ok\n";
        return out;
    }
    std::vector<Entry> sorted = scores_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& x, const Entry& y) { return x.score > y.score; });
    for (size_t i = 0; i < sorted.size() && i < 10; ++i)
        out += sorted[i].name + "\n" + std::to_string(sorted[i].score) + "\n" + std::to_string(sorted[i].level) + "\n";
    return out;
}

}  // namespace testsupport
