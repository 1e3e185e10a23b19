// The score service's HTTP/1.0 client: the form post (encoded, and lower-cased where a field
// asks for it, a slice at a time as it goes out), the connection and the one deadline that
// bounds every exchange of a sync, and the reading of a reply: its status line (interim
// answers passed over), its header fields and the framing of its body (Content-Length,
// chunked, or up to the close).  The three requests that use it (the score post, the table
// fetch and the version check) and the readers of their bodies are in score_requests.cpp:
// what they ask and how their answers read is the score service's affair, not HTTP's.
#include "scores/http.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "scores/http_exchange.h"
#include "scores/scores.h"

int ScoreSyncTimeLimitMs = kExchangeTimeoutMs;
int ScoreWaitTimeLimitMs = kReadTimeoutMs;

namespace {

std::string lastError;

}  // namespace

const std::string& LastHttpError() { return lastError; }

void SetHttpError(const std::string& why) { lastError = why; }


namespace {

// A name may be megabytes long (the settings file puts no limit on it): such a text is
// worked on in slices of this many bytes, with the window's events taken in between.
constexpr size_t kTextSliceBytes = 256 * 1024;

bool Unreserved(unsigned char b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '*' || b == '-' ||
           b == '.' || b == '_';
}

// Each byte in lower case, as Lower gives it.
const std::array<unsigned char, 256>& LowerCaseBytes() {
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        for (int b = 0; b < 256; ++b) t[size_t(b)] = static_cast<unsigned char>(Lower(std::string(1, char(b)))[0]);
        return t;
    }();
    return table;
}

// Appends the n bytes at text, encoded (and first lower-cased when lower is set).
void AppendEncoded(std::string& out, const char* text, size_t n, bool lower = false) {
    static const char digits[] = "0123456789ABCDEF";
    const std::array<unsigned char, 256>& lowered = LowerCaseBytes();
    for (size_t i = 0; i < n; ++i) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (lower) b = lowered[b];
        if (Unreserved(b))
            out += char(b);
        else if (b == ' ')
            out += '+';
        else {
            const char escaped[3] = {'%', digits[b >> 4], digits[b & 15]};
            out.append(escaped, 3);
        }
    }
}

// The length of FormEncode(text), counted without making it; between slices more asks
// whether to go on (false: the count is given up, and so is the request).  A lower-cased text
// has the same length: case partners are both letters or both escaped.
bool EncodedSize(const std::string& text, const std::function<bool()>& more, size_t& n) {
    for (size_t at = 0; at < text.size(); at += kTextSliceBytes) {
        const size_t end = std::min(text.size(), at + kTextSliceBytes);
        for (size_t i = at; i < end; ++i) {
            const unsigned char b = static_cast<unsigned char>(text[i]);
            n += Unreserved(b) || b == ' ' ? 1 : 3;
        }
        if (end < text.size() && !more()) return false;
    }
    return true;
}

}  // namespace

std::string FormEncode(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    AppendEncoded(out, text.data(), text.size());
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

void THTTPPost::AddParam(std::string name, std::string value) { list.push_back({std::move(name), std::move(value)}); }

void THTTPPost::AddLowerCaseParam(std::string name, const std::string& text) {
    list.push_back({std::move(name), std::string(), &text});
}

bool THTTPPost::WriteBody(const Writer& write, const std::function<bool()>& more) const {
    std::string piece;
    // Encoded (and lower-cased, for a field that asks for it) a slice at a time as it goes
    // out: a text of any length is never copied whole.
    auto encoded = [&](const std::string& text, bool lower) {
        for (size_t at = 0; at < text.size(); at += kTextSliceBytes) {
            const size_t n = std::min(kTextSliceBytes, text.size() - at);
            piece.clear();
            AppendEncoded(piece, text.data() + at, n, lower);
            if (!write(piece)) return false;
            if (at + n < text.size() && !more()) return false;
        }
        return true;
    };
    for (const TParam& p : list)
        if (!encoded(p.name, false) || !write("=") || !encoded(Text(p), p.lowerCaseOf != nullptr) || !write("&"))
            return false;
    return true;
}

std::string THTTPPost::Body() const {
    std::string body;
    WriteBody([&](const std::string& piece) { body += piece; return true; }, TakingEvents);
    return body;
}

bool THTTPPost::WriteRequest(const std::string& host, const std::string& path, const Writer& write,
                             const std::function<bool()>& more) const {
    size_t bodyBytes = 0;
    for (const TParam& p : list) {
        if (!EncodedSize(p.name, more, bodyBytes) || !EncodedSize(Text(p), more, bodyBytes)) return false;
        bodyBytes += 2;
    }
    for (const std::string& line :
         {"POST " + path + " HTTP/1.0", std::string("Accept: */*"), "Host: " + host,
          std::string("Content-type: application/x-www-form-urlencoded"), std::string("User-agent: kestrapost/1.0"),
          "Content-length: " + std::to_string(bodyBytes), std::string("Pragma: no-cache"),
          std::string("Connection: keep-alive"), std::string()})
        if (!write(line + "\r\n")) return false;
    // The body's line end and an empty line: four bytes the Content-length does not count.
    return WriteBody(write, more) && write("\r\n\r\n");
}

std::string THTTPPost::Request(const std::string& host, const std::string& path) const {
    std::string r;
    WriteRequest(host, path, [&](const std::string& piece) { r += piece; return true; }, TakingEvents);
    return r;
}

bool THTTPPost::TakingEvents() {
    TakeInEventsWhenDue();
    return true;
}

namespace {

// The times of an exchange are read on the network's clock, the one its sockets' deadlines
// count by (NetworkClockMs).  The end of the sync under way; an exchange made outside a sync
// gets a time of its own.
bool inSync = false;
int64_t syncDeadline = 0;

int64_t ExchangeDeadline() { return inSync ? syncDeadline : NetworkClockMs() + ScoreSyncTimeLimitMs; }

int MsLeft(int64_t deadline) {
    const int64_t left = deadline - NetworkClockMs();
    return left <= 0 ? 0 : left > INT_MAX ? INT_MAX : int(left);
}

// The deadline of the exchange under way (set by Send).
int64_t exchangeDeadline = 0;

}  // namespace

bool ExchangeEndedInTime() {
    if (MsLeft(exchangeDeadline) > 0) return true;
    lastError = "Error: the score service did not answer in time";
    return false;
}

void PauseAfterRequest() {
    WaitTakingEvents(inSync ? std::min(150, MsLeft(syncDeadline)) : 150);
}

void BeginScoreSync() {
    inSync = true;
    syncDeadline = NetworkClockMs() + ScoreSyncTimeLimitMs;
}

void EndScoreSync() { inSync = false; }

TStream* THTTPPost::Send(const std::string& host, const std::string& path, int port) {
    lastError.clear();
    if (!HostIsAcceptable(host)) {
        lastError = "Error: Can't connect to " + host;
        return nullptr;
    }
    const int64_t deadline = exchangeDeadline = ExchangeDeadline();
    if (MsLeft(deadline) == 0) {
        lastError = "Error: no answer from " + host + " in time";
        return nullptr;
    }
    // From here on every wait (the look-up, the connect, each write and read, also those of
    // the caller's reading of the body) ends by the deadline.
    TSocket* socket = CreateTCPSocket();
    // The socket counts its deadline on the same clock, read after MsLeft's reading, so it
    // falls at or after the exchange's, never before: an exchange that runs out of time ends
    // at or after the sync's deadline, and the next request of the sync then finds no time
    // left instead of a sliver of it.
    if (socket) SetSocketDeadline(socket, MsLeft(deadline));
    const int ip = socket ? HostIp(host, std::min(kConnectTimeoutMs, MsLeft(deadline))) : 0;
    if (!socket || !ip || !ConnectSocket(socket, ip, port, kConnectTimeoutMs)) {
        FreeSocket(socket);
        lastError = "Error: Can't connect to " + host;
        return nullptr;
    }
    SetSocketTimeout(socket, ScoreWaitTimeLimitMs);
    TStream* connection = CreateSocketStream(socket, 1);
    // Written as it is encoded: a request of megabytes goes out in slices, each bounded in
    // time, with the window's events taken in between, and none of it (not the counting of
    // its length either) goes on past the deadline.
    const bool written = WriteRequest(
        host, path,
        [&](const std::string& piece) {
            WriteBytes(connection, piece);
            return !StreamFailed(connection);
        },
        [&] {
            TakeInEventsWhenDue();
            return MsLeft(deadline) > 0;
        });
    if (written) Flush(connection);
    if (!written || StreamFailed(connection)) {
        // The service did not take the whole request in time, or dropped the connection.
        lastError = "Error: " + host + " did not take the request";
        FreeStream(connection);
        return nullptr;
    }
    return OpenReplyBody(connection, host);
}

namespace {

constexpr int kNoStatus = -1;

// How a line of the reply's framing ended.
enum class LineEnd { Newline, StreamEnd, TooLong };

// One line of the status line, the header or the chunk framing: the bytes up to LF with
// every CR dropped.  Any other byte, NUL included, is part of the line, so that no byte
// inside a header line can end the header early and have header text read as body.  At the
// end of the stream the line holds what was read.
LineEnd ReplyLine(TStream* s, std::string& line) {
    line.clear();
    // Every byte counts toward the line's limit, the CRs dropped from it too: a line of CRs
    // without end is as long as any other.
    for (size_t bytes = 0;; ++bytes) {
        const int c = ReadByte(s);
        if (c < 0) return LineEnd::StreamEnd;
        if (c == '\n') return LineEnd::Newline;
        if (bytes >= kMaxLineBytes) return LineEnd::TooLong;
        if (c != '\r') line.push_back(static_cast<char>(c));
    }
}

// A line of the status line or header: false only when it runs too long (a reply that ends
// inside it is told by the stream's own state).
bool HeaderLine(TStream* s, std::string& line) { return ReplyLine(s, line) != LineEnd::TooLong; }

// The status code of a status line such as "HTTP/1.1 200 OK", or kNoStatus.
int StatusCode(const std::string& line) {
    if (line.size() < 12 || line.compare(0, 5, "HTTP/") != 0) return kNoStatus;
    const size_t sp = line.find(' ');
    if (sp == std::string::npos || sp + 4 > line.size()) return kNoStatus;
    int code = 0;
    for (size_t i = sp + 1; i < sp + 4; ++i) {
        if (line[i] < '0' || line[i] > '9') return kNoStatus;
        code = code * 10 + (line[i] - '0');
    }
    return sp + 4 == line.size() || line[sp + 4] == ' ' ? code : kNoStatus;
}

char LowerAsciiChar(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Header names and codings are matched in any letter case; `lower` is given in lower case.
bool SameAnyCase(const std::string& text, const char* lower) {
    const size_t n = std::strlen(lower);
    if (text.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (LowerAsciiChar(text[i]) != lower[i]) return false;
    return true;
}

std::string TrimBlanks(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// A Content-Length value: decimal digits only, small enough to count; -1 otherwise.
int64_t LengthValue(const std::string& value) {
    if (value.empty() || value.size() > 18) return -1;
    int64_t n = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// One field of the header, continuation lines joined.
struct HeaderField {
    std::string name;
    std::string value;
};

// How the header says the body is framed.
struct BodyFraming {
    enum class Kind { UntilClose, Length, Chunked } kind = Kind::UntilClose;
    int64_t length = 0;  // Kind::Length only
};

// A body of exactly `left` bytes; one that ends sooner has broken off.
StreamDecoder LengthDecoder(int64_t left) {
    return [left](TStream* s) mutable {
        if (left == 0) return kDecodedEnd;
        const int c = ReadByte(s);
        if (c < 0) return kDecodedBroken;
        --left;
        return c;
    };
}

// A body that ends when the service closes the connection cleanly.
int UntilCloseDecoder(TStream* s) {
    const int c = ReadByte(s);
    if (c >= 0) return c;
    return StreamFailed(s) ? kDecodedBroken : kDecodedEnd;
}

// The chunked transfer coding: chunks of a hexadecimal size line (with any extension after
// a semicolon), that many bytes and a line end, up to a chunk of size 0.  After it come the
// trailer fields and a blank line, which end the body: the trailers are read and dropped
// (never body text), and a body cut off before its blank line, or with more trailer lines
// than a header may have, has broken off.
class ChunkedDecoder {
public:
    int operator()(TStream* s) {
        for (;;) {
            if (left_ > 0) {
                const int c = ReadByte(s);
                if (c < 0) return kDecodedBroken;
                if (--left_ == 0) afterData_ = true;
                return c;
            }
            std::string line;
            if (!FramingLine(s, line)) return kDecodedBroken;
            if (afterData_) {
                // The line end that closes a chunk's data.
                if (!line.empty()) return kDecodedBroken;
                afterData_ = false;
                continue;
            }
            const int64_t size = ChunkSize(line);
            if (size < 0) return kDecodedBroken;
            if (size == 0) return Trailers(s) ? kDecodedEnd : kDecodedBroken;
            left_ = size;
        }
    }

private:
    int64_t left_ = 0;       // bytes of the current chunk still to come
    bool afterData_ = false;  // a chunk's data has ended and its line end is next

    // A whole framing line; false when it breaks off or runs too long.
    static bool FramingLine(TStream* s, std::string& line) { return ReplyLine(s, line) == LineEnd::Newline; }
    // The trailer fields after the last chunk, up to their blank line; false when they break
    // off, a line runs too long or they never end.
    static bool Trailers(TStream* s) {
        std::string line;
        for (int lines = 0; lines <= kMaxHeaderLines; ++lines) {
            if (!FramingLine(s, line)) return false;
            if (line.empty()) return true;
        }
        return false;
    }
    // The size on a chunk size line, or -1 when the line is none.
    static int64_t ChunkSize(const std::string& line) {
        size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos) return -1;
        int64_t size = 0;
        int digits = 0;
        for (; i < line.size(); ++i, ++digits) {
            const char c = LowerAsciiChar(line[i]);
            int v;
            if (c >= '0' && c <= '9') v = c - '0';
            else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
            else break;
            if (digits >= 15) return -1;
            size = size * 16 + v;
        }
        if (digits == 0) return -1;
        if (i < line.size() && line[i] != ';' && line[i] != ' ' && line[i] != '\t') return -1;
        return size;
    }
};

// How reading a header ended.
enum class HeaderRead { Whole, BrokeOff, Broken };

// The fields of a header, up to its blank line.  A header cut off, by the close as much as by
// a time-out or a broken connection, is a reply that broke off (no body can follow a header
// that never ended); too many lines, or one too long, is a broken answer.
HeaderRead ReadHeaderFields(TStream* connection, std::vector<HeaderField>& fields) {
    fields.clear();
    std::string line;
    bool inField = false;  // the last line was a field, which a continuation line extends
    for (int lines = 0;; ++lines) {
        const LineEnd end = ReplyLine(connection, line);
        if (StreamFailed(connection) || end == LineEnd::StreamEnd) return HeaderRead::BrokeOff;
        if (end == LineEnd::TooLong || lines >= kMaxHeaderLines) return HeaderRead::Broken;
        if (line.empty()) return HeaderRead::Whole;
        if (line[0] == ' ' || line[0] == '\t') {
            // A continuation line (obsolete line folding, which old servers and proxies
            // still send): its text joins the field before it, as one blank and the rest.
            // One with no field before it is skipped.
            const std::string more = TrimBlanks(line);
            if (inField && !more.empty()) {
                std::string& value = fields.back().value;
                value = value.empty() ? more : value + " " + more;
            }
            continue;
        }
        const size_t colon = line.find(':');
        inField = colon != std::string::npos;
        if (!inField) continue;  // not a field: skipped like any we do not read
        fields.push_back({line.substr(0, colon), TrimBlanks(line.substr(colon + 1))});
    }
}

// How choosing the body's framing ended.
enum class FramingChoice { Chosen, Broken, UnreadableCoding };

// The body's framing as the final answer's header fields (and its status) give it.  Broken:
// a length that cannot be trusted, or a Transfer-Encoding field that ends without its
// coding; UnreadableCoding: any transfer coding but chunked alone.
FramingChoice ChooseFraming(const std::vector<HeaderField>& fields, int status, BodyFraming& framing) {
    framing = BodyFraming{};
    bool lengthSeen = false;
    // The transfer codings of every Transfer-Encoding field, in the order they were applied
    // (several fields make one list): how many, whether a field ends without its coding, and
    // whether the first is chunked.
    int codings = 0;
    bool codingMissing = false, firstIsChunked = false;
    for (const HeaderField& field : fields) {
        const std::string& name = field.name;
        const std::string& value = field.value;
        if (SameAnyCase(name, "content-length")) {
            const int64_t n = LengthValue(value);
            if (n < 0 || (lengthSeen && n != framing.length)) return FramingChoice::Broken;
            lengthSeen = true;
            framing.length = n;
        } else if (SameAnyCase(name, "transfer-encoding")) {
            // An empty place in the list is passed over, as lists in headers allow; a field
            // that ends without its coding (or has none) is refused below.
            for (size_t from = 0;;) {
                const size_t comma = value.find(',', from);
                const std::string coding = TrimBlanks(value.substr(from, comma - from));
                const bool last = comma == std::string::npos;
                if (!coding.empty()) {
                    if (codings == 0) firstIsChunked = SameAnyCase(coding, "chunked");
                    ++codings;
                } else if (last) {
                    codingMissing = true;
                }
                if (last) break;
                from = comma + 1;
            }
        }
    }
    if (codings > 0 || codingMissing) {
        // A coding that is missing cannot say how the body is framed: whatever follows might
        // be chunks, whose sizes must never be read as rows.
        if (codingMissing) return FramingChoice::Broken;
        // Chunked alone is the only coding this client decodes.  Any other (a compression,
        // identity, a coding applied over the chunks, the chunks twice) leaves a body it
        // cannot read: read to the close, its chunk sizes or compressed bytes would be taken
        // for rows.  A transfer coding outranks a length.
        if (codings != 1 || !firstIsChunked) return FramingChoice::UnreadableCoding;
        framing.kind = BodyFraming::Kind::Chunked;
    } else if (lengthSeen) {
        framing.kind = BodyFraming::Kind::Length;
    }
    if (status == 204) framing = {BodyFraming::Kind::Length, 0};  // "no content" has no body
    return FramingChoice::Chosen;
}

}  // namespace

TStream* OpenReplyBody(TStream* connection, const std::string& host) {
    auto fail = [&](const std::string& why) -> TStream* {
        lastError = why;
        FreeStream(connection);
        return nullptr;
    };
    const std::string noAnswer = "Error: no answer from " + host;
    const std::string badAnswer = "Error: bad answer from " + host;
    const std::string refused = "Error: " + host + " refused the request";
    // The header, up to its blank line; nullptr then, else what went wrong.
    std::vector<HeaderField> fields;
    auto readHeader = [&]() -> const std::string* {
        switch (ReadHeaderFields(connection, fields)) {
            case HeaderRead::Whole: return nullptr;
            case HeaderRead::BrokeOff: return &noAnswer;
            case HeaderRead::Broken: return &badAnswer;
        }
        return &badAnswer;
    };
    // The final status line must be a 2xx answer: an error page is never read as a table.
    // Interim answers (1xx, such as 100 Continue) may come first, each with a header of its
    // own, and are passed over; a switch of protocols (101) is no answer this client reads.
    // Each interim answer takes its time from the one deadline, and there may be no more of
    // them than a header has lines.
    std::string line;
    int status = kNoStatus;
    for (int interim = 0;; ++interim) {
        const bool whole = HeaderLine(connection, line);
        if (StreamFailed(connection)) return fail(noAnswer);
        status = whole ? StatusCode(line) : kNoStatus;
        if (status < 100 || status > 199 || status == 101) break;
        if (interim >= kMaxHeaderLines) return fail(badAnswer);
        if (const std::string* why = readHeader()) return fail(*why);
    }
    if (status < 200 || status > 299) return fail(refused);
    if (const std::string* why = readHeader()) return fail(*why);
    BodyFraming framing;
    switch (ChooseFraming(fields, status, framing)) {
        case FramingChoice::Chosen: break;
        case FramingChoice::Broken: return fail(badAnswer);
        case FramingChoice::UnreadableCoding:
            return fail("Error: " + host + " sent a transfer coding that cannot be read");
    }

    StreamDecoder decoder;
    switch (framing.kind) {
        case BodyFraming::Kind::Length: decoder = LengthDecoder(framing.length); break;
        case BodyFraming::Kind::Chunked: decoder = ChunkedDecoder(); break;
        case BodyFraming::Kind::UntilClose: decoder = UntilCloseDecoder; break;
    }
    TStream* body = CreateDecodedStream(connection, std::move(decoder));
    SetStreamLineLimit(body, kMaxLineBytes);
    return body;
}
