// The score screen: the last and the best score, the online table, the name editor's key,
// and the sync that shows the network notice, posts the score and fetches the table, keeping
// the table it had when the service cannot be reached.  The requests themselves are in
// http.cpp; this file draws the screen and decides what of a sync is kept.
#include "scores/http.h"
#include "scores/scores.h"
#include "startup/data.h"
#include "startup/startup.h"
#include "startup/still_frame.h"

std::string Temp1, Temp2;

namespace {

// Shown under the table after a sync that failed, until the screen closes.
std::string syncFailure;

// The most characters a line across the screen can show in the small print.
constexpr size_t kColumns = kScreenWidth / kFontSmall + 1;

std::string ZeroPadded(int value) {
    std::string s = std::to_string(value);
    while (s.size() < 8) s = "0" + s;
    return s;
}

// The score table's columns, in WriteFont units at the table's text size: the name, the
// level and the score each start at their column.  A name or a level is cut where the next
// column begins, so that a long one (the service and the settings file put no limit on
// them) never covers the column after it.
constexpr int kTableTextSize = kFontSmall;
constexpr float kNameColumn = 16, kLevelColumn = 33, kScoreColumn = 41;

// The most characters of a text written at column `from` whose glyph cells all end before
// column `to` begins.
constexpr size_t CharactersBetween(float from, float to) {
    const int room = int(to * kTableTextSize) - int(from * kTableTextSize) - kFontGlyphWidth;
    return room < 0 ? 0 : size_t(room / kTableTextSize + 1);
}
constexpr size_t kNameCharacters = CharactersBetween(kNameColumn, kLevelColumn);
constexpr size_t kLevelCharacters = CharactersBetween(kLevelColumn, kScoreColumn);
static_assert(kNameCharacters == 16 && kLevelCharacters == 7);

// The start of text that fits in the given number of characters, copied only that far.
std::string CutTo(const std::string& text, size_t characters) {
    return text.size() > characters ? text.substr(0, characters) : text;
}

struct SavedTable {
    std::string names[kScoreTableRows], scores[kScoreTableRows], levels[kScoreTableRows], difficulty[kScoreTableRows];
};

SavedTable SaveTable() {
    SavedTable t;
    for (int i = 0; i < kScoreTableRows; ++i) {
        t.names[i] = HighscoreNames[i];
        t.scores[i] = HighscoreScores[i];
        t.levels[i] = HighscoreLevels[i];
        t.difficulty[i] = HighscoreDifficulty[i];
    }
    return t;
}

void RestoreTable(const SavedTable& t) {
    for (int i = 0; i < kScoreTableRows; ++i) {
        HighscoreNames[i] = t.names[i];
        HighscoreScores[i] = t.scores[i];
        HighscoreLevels[i] = t.levels[i];
        HighscoreDifficulty[i] = t.difficulty[i];
    }
}

}  // namespace

const std::string& ScoreSyncNotice() { return syncFailure; }

int Backdrop() {
    Cls();
    SetColor(255, 255, 255);
    SetAlpha(0.25f);
    DrawImage(MainmenuGFX, 0, 0, 0);
    SetAlpha(1.0f);
    SetColor(128, 128, 128);
    DrawDimmingChecker();
    SetColor(255, 255, 255);
    return 0;
}

int FirewallWarning() {
    RestoreData(DataLabel::NetworkText);
    std::string row = ReadDataString();
    Backdrop();
    for (int k = 0; row != "#" && k < 64; ++k) {
        WriteFont(row, 12.0f, 8.0f + 2.0f * float(k), kFontSmall);
        row = ReadDataString();
    }
    Flip(-1);
    return 0;
}

bool ScoreRowVisible(const std::string& scoreText) { return scoreText.compare("0") > 0; }

namespace {

// What came of the requests of one sync.
struct SyncOutcome {
    bool posted = true;  // also when there was no score to post
    bool fetched = false;
};

// Shows the notice, posts the score (when there is one) and fetches the table.  A failed
// post does not stop the sync: the table is fetched all the same.
SyncOutcome PostAndFetch() {
    SyncOutcome outcome;
    FirewallWarning();
    if (Score > 0) outcome.posted = SendOSXScore();
    outcome.fetched = GetOSXScore();
    return outcome;
}

}  // namespace

int UpdateOnlineScores() {
    PostAndFetch();
    return 0;
}

namespace {

// What the score screen writes, row by row: equal exactly when two frames would be drawn
// alike (the rest of the screen never changes).
struct ScoreScreenTexts {
    std::string lastScore, best, nameLine;
    bool rowShown[kScoreTableRows] = {};
    std::string names[kScoreTableRows], levels[kScoreTableRows], scores[kScoreTableRows];
    std::string notice;
    bool operator==(const ScoreScreenTexts&) const = default;
};

ScoreScreenTexts ScoreScreenShows() {
    ScoreScreenTexts t;
    t.lastScore = "Last score achieved    : " + Temp1;
    t.best = "Highscore:             : " + Temp2;
    // A line holds at most kColumns characters: a longer name (the file puts no limit on
    // it) is drawn from its start, and only that much of it is copied each frame.
    const bool longName = Playername.size() > kColumns;
    t.nameLine = "or press UP to edit your name (" + (longName ? Playername.substr(0, kColumns) : Playername) + ").";
    for (int i = 0; i < kScoreTableRows; ++i) {
        t.rowShown[i] = ScoreRowVisible(HighscoreScores[i]);
        if (!t.rowShown[i]) continue;
        t.names[i] = CutTo(HighscoreNames[i], kNameCharacters);
        t.levels[i] = CutTo(HighscoreLevels[i], kLevelCharacters);
        t.scores[i] = RSet(HighscoreScores[i], 8);
    }
    t.notice = syncFailure;
    return t;
}

void DrawScoreScreen(const ScoreScreenTexts& t) {
    Backdrop();
    DrawImage(OnlineButtonGFX, 338, 30, 0);
    SetColor(255, 255, 0);
    WriteFont(t.lastScore, 16, 5.5f, kFontSmall);
    WriteFont(t.best, 16, 7, kFontSmall);
    SetColor(255, 255, 255);
    CentreText("Online scores - press firekey to sync them", 34.25f, kFontSmall);
    CentreText(t.nameLine, 35.5f, kFontSmall);
    CentreText("Any other key returns to the main menu.", 36.75f, kFontSmall);
    SetColor(0, 255, 255);
    WriteFont("Playername     Level     Topscore", 16, 9, kFontSmall);
    SetColor(255, 255, 255);
    for (int i = 0; i < kScoreTableRows; ++i) {
        if (!t.rowShown[i]) continue;
        const float y = 10.5f + 1.5f * float(i);
        WriteFont(t.names[i], kNameColumn, y, kTableTextSize);
        WriteFont(t.levels[i], kLevelColumn, y, kTableTextSize);
        WriteFont(t.scores[i], kScoreColumn, y, kTableTextSize);
    }
    if (!t.notice.empty()) {
        SetColor(255, 96, 96);
        CentreText(t.notice, 26.5f, kFontSmall);
        SetColor(255, 255, 255);
    }
}

}  // namespace

void DrawScoreScreen() { DrawScoreScreen(ScoreScreenShows()); }

void ShowScores(int sync) {
    EndThisFunction = 0;
    syncFailure.clear();  // a notice belongs to the sync that failed, not to the next visit
    int leave = 0;
    Temp1 = ZeroPadded(Score);
    Temp2 = ZeroPadded(PersonalHighScore);
    Delay(100);
    FlushKeys();
    // Drawn once for as long as it shows the same: its two see-through layers over the whole
    // screen cost a frame drawn anew twice what the main menu's does.
    StillFrame<ScoreScreenTexts> screen;
    for (;;) {
        const ScoreScreenTexts shows = ScoreScreenShows();
        screen.Show(shows, [](const ScoreScreenTexts& t) { DrawScoreScreen(t); });
        Flip(-1);
        LoopedPressAnyKeyFireCheck();
        int result = EndThisFunction;
        if (KeyDown(upkey) == 1) {
            SetPlayerName(0);
            result = 0;
        }
        if (result == 1) leave = 1;
        if (result == 2) sync = 1;
        if (sync == 1) {
            newkey = 0;
            sync = 0;
            const SavedTable before = SaveTable();
            SyncOutcome outcome;
            bool checked = false;
            {
                // Ended from outside in the middle of the sync: the table we had is what is
                // kept, not the blank one the sync begins with.
                const LeaveSaveFix keepTheTable([&before] { RestoreTable(before); });
                BlankScoreTable();
                PlaySfx(teleport);
                // One time limit for the whole sync, however slowly the service answers.
                // Each request runs whatever became of the one before it.
                BeginScoreSync();
                outcome = PostAndFetch();
                checked = CheckForUpdate();
            }
            EndScoreSync();
            // Never lose the table we had because the service could not be reached; a table
            // that did arrive stays, even when the post before it or the version check after
            // it failed.
            if (!outcome.fetched) RestoreTable(before);
            if (outcome.posted && outcome.fetched && checked) syncFailure.clear();
            else syncFailure = "The score service could not be reached.";
            FlushKeys();
        }
        if (leave == 1) break;
        if (KeyHit(kKeyEscape)) break;
    }
    FlushKeys();
}
