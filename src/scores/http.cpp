#include "scores/http.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>

#include "scores/scores.h"

const std::string Platform = "mac";
int ScoreSyncTimeLimitMs = kExchangeTimeoutMs;

namespace {

std::string lastError;

std::string Hex2(unsigned char byte) {
    static const char digits[] = "0123456789ABCDEF";
    return {digits[byte >> 4], digits[byte & 15]};
}

}  // namespace

const std::string& LastHttpError() { return lastError; }

std::string FormEncode(const std::string& text) {
    std::string out;
    for (char ch : text) {
        unsigned char b = static_cast<unsigned char>(ch);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '*' || b == '-' ||
            b == '.' || b == '_')
            out += char(b);
        else if (b == ' ')
            out += '+';
        else
            out += "%" + Hex2(b);
    }
    return out;
}

bool HostIsAcceptable(const std::string& host) {
    if (host.empty()) return false;
    for (char ch : host) {
        unsigned char b = static_cast<unsigned char>(ch);
        if (b <= 32 || b == 127) return false;
    }
    return true;
}

void THTTPPost::AddParam(const std::string& name, const std::string& value) { list.push_back({name, value}); }

std::string THTTPPost::Body() const {
    std::string body;
    for (const TParam& p : list) body += FormEncode(p.name) + "=" + FormEncode(p.value) + "&";
    return body;
}

std::string THTTPPost::Request(const std::string& host, const std::string& path) const {
    const std::string body = Body();
    std::string r;
    for (const std::string& line :
         {"POST " + path + " HTTP/1.0", std::string("Accept: */*"), "Host: " + host,
          std::string("Content-type: application/x-www-form-urlencoded"), std::string("User-agent: kestrapost/1.0"),
          "Content-length: " + std::to_string(body.size()), std::string("Pragma: no-cache"),
          std::string("Connection: keep-alive"), std::string(), body, std::string()})
        r += line + "\r\n";
    return r;
}

namespace {

using Clock = std::chrono::steady_clock;

// The end of the sync under way; an exchange made outside a sync gets a time of its own.
bool inSync = false;
Clock::time_point syncDeadline;

Clock::time_point ExchangeDeadline() {
    return inSync ? syncDeadline : Clock::now() + std::chrono::milliseconds(ScoreSyncTimeLimitMs);
}

int MsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : left > INT_MAX ? INT_MAX : int(left);
}

// The short pause after a request, cut short when the sync's time is up.
void PauseAfterRequest() {
    WaitTakingEvents(inSync ? std::min(150, MsLeft(syncDeadline)) : 150);
}

}  // namespace

void BeginScoreSync() {
    inSync = true;
    syncDeadline = Clock::now() + std::chrono::milliseconds(ScoreSyncTimeLimitMs);
}

void EndScoreSync() { inSync = false; }

TStream* THTTPPost::Send(const std::string& host, const std::string& path, int port) {
    lastError.clear();
    if (!HostIsAcceptable(host)) {
        lastError = "Error: Can't connect to " + host;
        return nullptr;
    }
    const Clock::time_point deadline = ExchangeDeadline();
    if (MsLeft(deadline) == 0) {
        lastError = "Error: no answer from " + host + " in time";
        return nullptr;
    }
    // From here on every wait (the look-up, the connect, each write and read, also those of
    // the caller's reading of the body) ends by the deadline.
    TSocket* socket = CreateTCPSocket();
    if (socket) SetSocketDeadline(socket, MsLeft(deadline));
    const int ip = socket ? HostIp(host, std::min(kConnectTimeoutMs, MsLeft(deadline))) : 0;
    if (!socket || !ip || !ConnectSocket(socket, ip, port, kConnectTimeoutMs)) {
        FreeSocket(socket);
        lastError = "Error: Can't connect to " + host;
        return nullptr;
    }
    SetSocketTimeout(socket, kReadTimeoutMs);
    TStream* stream = CreateSocketStream(socket, 1);
    SetStreamLineLimit(stream, kMaxLineBytes);
    WriteBytes(stream, Request(host, path));
    Flush(stream);

    if (!SkipReplyHeader(stream, host)) {
        FreeStream(stream);
        return nullptr;
    }
    return stream;
}

bool SkipReplyHeader(TStream* stream, const std::string& host) {
    // The status line must be a 2xx answer; then skip the header up to its blank line.
    const std::string status = ReadLine(stream);
    bool ok = !StreamFailed(stream) && status.size() >= 12 && status.compare(0, 5, "HTTP/") == 0;
    if (ok) {
        size_t sp = status.find(' ');
        ok = sp != std::string::npos && sp + 1 < status.size() && status[sp + 1] == '2';
    }
    if (!ok) {
        lastError = StreamFailed(stream) ? "Error: no answer from " + host : "Error: " + host + " refused the request";
        return false;
    }
    // An empty read ends the header only when it is a real blank line or the clean end of
    // the reply; one cut off by a time-out, a broken connection or an oversized line is a
    // failure.
    for (int lines = 0;; ++lines) {
        const std::string line = ReadLine(stream);
        if (StreamFailed(stream) || lines >= kMaxHeaderLines) {
            lastError = StreamFailed(stream) ? "Error: no answer from " + host : "Error: bad answer from " + host;
            return false;
        }
        if (line.empty()) return true;
    }
}

namespace {

// Reads one body line; false when the service broke off, timed out or sent an oversized line.
bool BodyLine(TStream* s, std::string& line) {
    line = ReadLine(s);
    return !StreamFailed(s);
}

}  // namespace

bool ReadTableReply(TStream* s) {
    bool ok = true;
    for (int r = 0; r < 10 && ok && !Eof(s); ++r)
        ok = BodyLine(s, HighscoreNames[r]) && BodyLine(s, HighscoreScores[r]) && BodyLine(s, HighscoreLevels[r]);
    // The end test itself may be what timed out or broke: that is no end of the table.
    if (!ok || StreamFailed(s)) {
        lastError = "Error: the score table arrived broken";
        return false;
    }
    return true;
}

bool ReadVersionReply(TStream* s, bool& found, std::string& version) {
    found = false;
    for (int n = 0; n < 110; ++n) {
        std::string key, value;
        const bool ok = BodyLine(s, key) && BodyLine(s, value);
        if (ok && key == "quillfenOSX") {
            found = true;
            version = value;
            return true;
        }
        if (!ok || Eof(s)) break;
    }
    if (StreamFailed(s)) {
        found = false;
        lastError = "Error: the version answer arrived broken";
        return false;
    }
    return true;
}

bool SendOSXScore() {
    const std::string user = Lower(Playername);
    const std::string point = std::to_string(Score);
    const std::string level = std::to_string(Level);
    PauseAfterRequest();
    FlushKeys();
    THTTPPost post;
    post.AddParam("action", "2");
    post.AddParam("user", user);
    post.AddParam("level", level);
    post.AddParam("point", point);
    post.AddParam("date", CurrentDate());
    post.AddParam("version", Version);
    post.AddParam("platform", Platform);
    TStream* s = post.Send(ScoreServerHost, "/scores/quillfen_mac.php", ScoreServerPort);
    if (!s) return false;
    FreeStream(s);
    return true;
}

bool GetOSXScore() {
    for (int r = 0; r < 10; ++r) HighscoreNames[r] = HighscoreScores[r] = HighscoreLevels[r] = " ";
    THTTPPost post;
    post.AddParam("action", "1");
    post.AddParam("version", " ");
    post.AddParam("date", " ");
    post.AddParam("level", "0");
    post.AddParam("user", " ");
    post.AddParam("point", "0");
    TStream* s = post.Send(ScoreServerHost, "/scores/quillfen_mac.php", ScoreServerPort);
    if (!s) return false;
    const bool ok = ReadTableReply(s);
    FreeStream(s);
    PauseAfterRequest();
    FlushMouse();
    return ok;
}

bool CheckForUpdate() {
    THTTPPost post;
    post.AddParam("action", "1");
    post.AddParam("GameName", "");
    post.AddParam("GameVersion", "");
    TStream* s = post.Send(ScoreServerHost, "/scores/VersionCheckOSX.php", ScoreServerPort);
    if (!s) return false;
    std::string version;
    bool found = false;
    const bool ok = ReadVersionReply(s, found, version);
    FreeStream(s);
    if (!ok) return false;
    Message = " ";
    ShowMessageFlash = 0;
    if (found && version != Version) {
        Message = "available from website";
        Message2 = "new version (v" + version + ") is";
        ShowMessageFlash = 1;
    }
    PauseAfterRequest();
    FlushMouse();
    return true;
}

int Check4Update() {
    CheckForUpdate();
    return 0;
}
