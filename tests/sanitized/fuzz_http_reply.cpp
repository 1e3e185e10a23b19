// Feeds arbitrary bytes to the readers of the score service's replies, as if the service had
// sent them: the status line and header, the body's framing (by length, by chunks or to the
// end), the score table and the version answer.
#include <cstdint>
#include <string>

#include "scores/http.h"
#include "scores/scores.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (int reader = 0; reader < 2; ++reader) {
        TStream* body = OpenReplyBody(OpenMemoryStream(bytes), "fuzz.example");
        if (!body) continue;  // refused: the reply was freed with its error
        if (reader == 0) {
            ReadTableReply(body);
            for (int r = 0; r < kScoreTableRows; ++r)
                if (HighscoreNames[r].size() > kMaxLineBytes || HighscoreScores[r].size() > kMaxLineBytes ||
                    HighscoreLevels[r].size() > kMaxLineBytes)
                    __builtin_trap();
        } else {
            bool found = false;
            std::string version;
            ReadVersionReply(body, found, version);
            if (version.size() > kMaxLineBytes) __builtin_trap();
        }
        FreeStream(body);
    }
    return 0;
}
