#include "support/score_service.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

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

void ScoreService::HoldSilent(int fd, int seconds) {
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
    const bool reframed = m.fault == Fault::KeepAlive || m.fault == Fault::Chunked || m.fault == Fault::CutShort ||
                          m.fault == Fault::CutShortClosed || m.fault == Fault::NulInHeader ||
                          m.fault == Fault::ErrorStatus;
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
        case Fault::NeverReads:
            // Not a byte more is read: the client's writes fill the buffers and wait.
            for (int waited = 0; waited < 30000 && !stop_; waited += 50)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            break;
        case Fault::Drip:
            for (size_t i = cut; i < reply.size() && !stop_; ++i) {
                bool gone = false;
                for (int waited = 0; waited < m.dripMs && !stop_ && !gone; waited += 10) {
                    pollfd p{fd, POLLIN, 0};
                    char buf[256];
                    gone = ::poll(&p, 1, 10) > 0 && ::recv(fd, buf, sizeof buf, 0) <= 0;
                }
                if (gone || !SendAll(fd, reply.substr(i, 1))) break;  // the client gave up
            }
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
        case Fault::Chunked: {
            // Chunks of 1, 2, 3 ... bytes, sizes in hexadecimal, every other one with an
            // extension; then the last chunk and two trailer fields that look like rows.
            std::string out = status + fields + "\r\nTRANSFER-ENCODING: chunked\r\n\r\n";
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
    // blank lines if they come quickly).  A client that stops sending for 3 s ends the read.
    Misbehaviour m;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        m = misbehaviour_;
    }
    std::string request;
    auto quietUntil = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    size_t wanted = std::string::npos;
    bool stopReading = false;
    while (std::chrono::steady_clock::now() < quietUntil && !stop_ && !stopReading) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) {
            if (wanted != std::string::npos && request.size() >= wanted) break;
            continue;
        }
        char buf[65536];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, size_t(n));
        quietUntil = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        size_t end = request.find("\r\n\r\n");
        if (end != std::string::npos && wanted == std::string::npos) {
            size_t cl = request.find("Content-length: ");
            size_t length = 0;
            if (cl != std::string::npos) length = size_t(std::atoi(request.c_str() + cl + 16));
            wanted = end + 4 + length + 4;
        }
        // Enough of the body to tell the kind of request ("action=2&").
        if (m.fault == Fault::NeverReads && end != std::string::npos && request.size() >= end + 4 + 9)
            stopReading = m.only == Request::Any || m.only == KindOf(request);
        if (wanted != std::string::npos && request.size() >= wanted) break;
    }
    Mode mode;
    int slow;
    std::string raw;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
        mode = mode_;
        slow = slowMs_;
        raw = raw_;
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
