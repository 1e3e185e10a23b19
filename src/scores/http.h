// A small blocking HTTP/1.0 form-post client (http.cpp) and the three requests of the score
// service (score_requests.cpp).
#pragma once
#include <functional>
#include <string>

#include "startup/records.h"
#include "startup/globals.h"

struct TParam {
    std::string name;
    std::string value;
    // A field sent in lower case reads its text from here, not from value: the player's name
    // may be hundreds of megabytes, and is lower-cased a slice at a time as it goes out,
    // never copied whole.  The text must outlive the post.
    const std::string* lowerCaseOf = nullptr;
};

class THTTPPost {
public:
    TList<TParam> list;

    void AddParam(std::string name, std::string value);
    // A field whose value is text in lower case (Lower), read from text as it is sent.
    void AddLowerCaseParam(std::string name, const std::string& text);
    // The encoded form body: name=value& for every field, in order.
    std::string Body() const;
    // The whole request as sent on the wire.
    std::string Request(const std::string& host, const std::string& path) const;
    // The same bytes handed to `write` piece by piece, in order: a long value goes in
    // slices, and between slices `more` is asked whether to go on (it takes in the window's
    // events).  Both stop, false, when write or more says false.
    using Writer = std::function<bool(const std::string&)>;
    bool WriteRequest(const std::string& host, const std::string& path, const Writer& write,
                      const std::function<bool()>& more) const;
    bool WriteBody(const Writer& write, const std::function<bool()>& more) const;
    // Connects, posts and skips the reply's status line and header.  Returns the reply's body
    // as a stream of its own (see OpenReplyBody), or nullptr with LastHttpError() set when
    // the host is refused, nothing connects, the request cannot be handed over in time, the
    // reply is not a 2xx answer or the service stays silent.
    TStream* Send(const std::string& host, const std::string& path, int port);

private:
    static const std::string& Text(const TParam& p) { return p.lowerCaseOf ? *p.lowerCaseOf : p.value; }
    static bool TakingEvents();  // takes in the window's events when due; always goes on
};

// Reads a reply's status line and header from a connection (or any stream) and gives the
// reply's body as a stream that ends where the service says the body ends: after the bytes
// its Content-Length counts, after the last chunk of a chunked body (its Transfer-Encoding
// fields list chunked alone) and the blank line that ends its trailer fields (chunk sizes
// and trailers are never body text), or else at the
// clean close of the connection, whatever the connection does next.  Interim answers (1xx
// but 101, with their headers) before the final one are passed over.  Header field names are matched in any letter case, and a header
// line ends only at its line end, a NUL byte included.  The body stream owns the connection,
// and its lines are capped at kMaxLineBytes.  It fails (StreamFailed) when the body breaks
// off before its end: shorter than its length, a chunk or the trailers cut off, a time-out,
// a reset.  Returns
// nullptr, with LastHttpError() set and the connection freed, when the reply is not a 2xx
// answer or its header is broken, cut off by a failure, too long, or frames its body in a
// way that cannot be read: a length that cannot be trusted, a Transfer-Encoding field with
// no coding or that ends without one, or any transfer coding but chunked alone (identity, a
// compression, another coding beside chunked, chunked twice).
TStream* OpenReplyBody(TStream* connection, const std::string& host);

// Reply readers, each on a body stream from OpenReplyBody.  A time-out, a broken connection,
// a body that breaks off or an oversized line anywhere is a failure; the clean end of the
// body is not.
// Fills names, scores and levels from the first ten rows, and only once the body has been
// read to its end (later rows dropped): after a failure the table is as it was.
bool ReadTableReply(TStream* body);
bool ReadVersionReply(TStream* body, bool& found, std::string& version);

// Form encoding: letters, digits and * - . _ unchanged, space as +, every other byte %XX.
std::string FormEncode(const std::string& text);
// A host is refused when it is empty or holds spaces or control characters, so that it can
// never add lines to a request.
bool HostIsAcceptable(const std::string& host);
const std::string& LastHttpError();

// Bounds of every exchange with the score service.
constexpr int kConnectTimeoutMs = 4000;
constexpr int kReadTimeoutMs = 4000;  // the default for ScoreWaitTimeLimitMs
constexpr int kExchangeTimeoutMs = 10000;
// The time one whole sync of the score screen may take (the score post, the table fetch and
// the version check together), kExchangeTimeoutMs unless a test shortens it.
extern int ScoreSyncTimeLimitMs;
// The longest one read or one write of an exchange waits for the service on its own (always
// also bounded by the time left to the deadline), kReadTimeoutMs unless a test shortens it.
extern int ScoreWaitTimeLimitMs;
// Every exchange between these two shares the sync's one deadline, ScoreSyncTimeLimitMs
// after BeginScoreSync; an exchange made outside a sync gets that much time of its own.
void BeginScoreSync();
void EndScoreSync();
constexpr int kMaxHeaderLines = 100;
constexpr size_t kMaxLineBytes = 4096;

// The platform name posted with every score and version request ("platform" field).
extern const std::string Platform;

// Each returns true when its exchange succeeded.
bool SendOSXScore();
bool GetOSXScore();
// Check4Update (scores.h) wraps this one.
bool CheckForUpdate();
