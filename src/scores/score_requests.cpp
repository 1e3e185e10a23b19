// The three requests of the score service, each a form post through the HTTP client
// (http.cpp): the score post, the table fetch and the version check, with the readers of the
// table's and the version's answers.  Apart from the client because what each asks and how
// its answer reads is the score service's own, while the client only speaks HTTP.
#include <string>

#include "scores/http.h"
#include "scores/http_exchange.h"
#include "scores/scores.h"

const std::string Platform = "mac";

namespace {

// Reads one body line; false when the service broke off, timed out or sent an oversized line.
bool BodyLine(TStream* s, std::string& line) {
    line = ReadLine(s);
    return !StreamFailed(s);
}

}  // namespace

bool ReadTableReply(TStream* s) {
    // Read aside: the table is taken only once its reply has ended as its framing says (all of
    // its length, its last chunk and trailers, or the clean close), so that a reply that broke
    // off after any number of rows changes nothing.  Rows the reply does not reach keep what
    // they hold.
    std::string names[kScoreTableRows], scores[kScoreTableRows], levels[kScoreTableRows];
    int rows = 0;
    bool ok = true;
    for (; rows < kScoreTableRows && ok && !Eof(s); ++rows)
        ok = BodyLine(s, names[rows]) && BodyLine(s, scores[rows]) && BodyLine(s, levels[rows]);
    // Rows past the tenth are read to the end of the body and dropped, each within the line
    // limit; a body that never ends runs into the deadline, which fails the stream.
    std::string dropped;
    while (ok && !Eof(s)) ok = BodyLine(s, dropped);
    // The end test itself may be what timed out or broke: that is no end of the table.
    if (!ok || StreamFailed(s)) {
        SetHttpError("Error: the score table arrived broken");
        return false;
    }
    for (int r = 0; r < rows; ++r) {
        HighscoreNames[r] = std::move(names[r]);
        HighscoreScores[r] = std::move(scores[r]);
        HighscoreLevels[r] = std::move(levels[r]);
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
        SetHttpError("Error: the version answer arrived broken");
        return false;
    }
    return true;
}

bool SendOSXScore() {
    const std::string point = std::to_string(Score);
    const std::string level = std::to_string(Level);
    PauseAfterRequest();
    FlushKeys();
    THTTPPost post;
    post.AddParam("action", "2");
    // Lower-cased as it goes out: a name of any length is never copied for the post.
    post.AddLowerCaseParam("user", Playername);
    post.AddParam("level", level);
    post.AddParam("point", point);
    post.AddParam("date", CurrentDate());
    post.AddParam("version", Version);
    post.AddParam("platform", Platform);
    TStream* s = post.Send(ScoreServerHost, "/scores/quillfen_mac.php", ScoreServerPort);
    if (!s) return false;
    FreeStream(s);
    return ExchangeEndedInTime();
}

bool GetOSXScore() {
    for (int r = 0; r < kScoreTableRows; ++r) HighscoreNames[r] = HighscoreScores[r] = HighscoreLevels[r] = " ";
    THTTPPost post;
    post.AddParam("action", "1");
    post.AddParam("version", " ");
    post.AddParam("date", " ");
    post.AddParam("level", "0");
    post.AddParam("user", " ");
    post.AddParam("point", "0");
    TStream* s = post.Send(ScoreServerHost, "/scores/quillfen_mac.php", ScoreServerPort);
    if (!s) return false;
    const bool ok = ReadTableReply(s) && ExchangeEndedInTime();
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
    const bool ok = ReadVersionReply(s, found, version) && ExchangeEndedInTime();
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
