// A loopback stand-in for the online score service, for tests.  It listens on 127.0.0.1 on a
// free port, stores posted scores, answers table and version requests, and can be told to
// misbehave: answer slowly, never, with an error status, truncated, oversized, or reset the
// connection; or, per kind of request, drip its reply, stall, reset or close after any line of
// it.  Every raw request is kept for byte-exact checks.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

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
    };
    struct Misbehaviour {
        Fault fault = Fault::None;
        Request only = Request::Any;
        int afterLines = 0;  // counted from the status line: 0 faults before the first byte
        int dripMs = 300;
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

private:
    struct Entry {
        std::string name;
        int score;
        int level;
    };
    void Serve();
    void Handle(int fd);
    std::string Answer(const std::string& request);
    void Misbehave(int fd, const std::string& reply, const Misbehaviour& m);
    // Holds the connection open without a byte until the client closes it (bounded).
    void HoldSilent(int fd, int seconds);

    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    Mode mode_ = Mode::Normal;
    int slowMs_ = 0;
    std::string raw_;
    Misbehaviour misbehaviour_;
    std::vector<std::pair<std::string, std::string>> versions_{{"quillfenOSX", "1.0"}};
    std::vector<Entry> scores_;
    std::vector<std::string> requests_;
};

// Decodes one form field value (+ as space, %XX) from an urlencoded body; "" when absent.
std::string FormField(const std::string& body, const std::string& name);

}  // namespace testsupport
