// The score table a test starts from when it checks that a failed sync leaves the table as
// it was: every row, "old0" .. "old9" with the scores 900 .. 891, all on level 2 and difficulty
// "d", none of which any loopback service sends.
#pragma once
#include <string>

#include "startup/globals.h"

namespace testsupport {

inline std::string OldName(int row) { return "old" + std::to_string(row); }
inline std::string OldScore(int row) { return std::to_string(900 - row); }

inline void SeedOldTable() {
    for (int i = 0; i < kScoreTableRows; ++i) {
        HighscoreNames[i] = OldName(i);
        HighscoreScores[i] = OldScore(i);
        HighscoreLevels[i] = "2";
        HighscoreDifficulty[i] = "d";
    }
}

// Every row still the one SeedOldTable put there.
inline bool OldTableKept() {
    for (int i = 0; i < kScoreTableRows; ++i)
        if (HighscoreNames[i] != OldName(i) || HighscoreScores[i] != OldScore(i) || HighscoreLevels[i] != "2" ||
            HighscoreDifficulty[i] != "d")
            return false;
    return true;
}

}  // namespace testsupport
