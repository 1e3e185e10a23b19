// A small blocking HTTP/1.0 form-post client and the three requests of the score service.
#pragma once
#include <string>

#include "startup/records.h"
#include "startup/globals.h"

struct TParam {
    std::string name;
    std::string value;
};

class THTTPPost {
public:
    TList<TParam> list;

    void AddParam(const std::string& name, const std::string& value);
    // The encoded form body: name=value& for every field, in order.
    std::string Body() const;
    // The whole request as sent on the wire.
    std::string Request(const std::string& host, const std::string& path) const;
    // Connects, posts and skips the reply's status line and header.  Returns the connection
    // positioned at the body's first line, or nullptr with LastError() set when the host is
    // refused, nothing connects, the reply is not a 2xx answer or the service stays silent.
    TStream* Send(const std::string& host, const std::string& path, int port);
};

// Reply readers, each on a connection positioned by Send (or any line stream with the
// kMaxLineBytes line limit, which is what refuses an oversized line).  A time-out, a broken
// connection or an oversized line anywhere is a failure; a clean end of the reply is not.
bool SkipReplyHeader(TStream* stream, const std::string& host);
bool ReadTableReply(TStream* stream);  // fills names, scores and levels
bool ReadVersionReply(TStream* stream, bool& found, std::string& version);

// Form encoding: letters, digits and * - . _ unchanged, space as +, every other byte %XX.
std::string FormEncode(const std::string& text);
// A host is refused when it is empty or holds spaces or control characters, so that it can
// never add lines to a request.
bool HostIsAcceptable(const std::string& host);
const std::string& LastHttpError();

// Bounds of every exchange with the score service.
constexpr int kConnectTimeoutMs = 4000;
constexpr int kReadTimeoutMs = 4000;
constexpr int kExchangeTimeoutMs = 10000;
// The time one whole sync of the score screen may take (the score post, the table fetch and
// the version check together), kExchangeTimeoutMs unless a test shortens it.
extern int ScoreSyncTimeLimitMs;
// Every exchange between these two shares the sync's one deadline, ScoreSyncTimeLimitMs
// after BeginScoreSync; an exchange made outside a sync gets that much time of its own.
void BeginScoreSync();
void EndScoreSync();
constexpr int kMaxHeaderLines = 100;
constexpr size_t kMaxLineBytes = 4096;

extern const std::string Platform;

// Each returns true when its exchange succeeded.
bool SendOSXScore();
bool GetOSXScore();
// Check4Update (scores.h) wraps this one.
bool CheckForUpdate();
