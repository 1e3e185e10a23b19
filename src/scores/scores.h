// Settings file, the HTTP form-post client, the online requests, the score screen and the
// player-name entry (the name the scores are posted and kept under).
#pragma once
#include <functional>
#include <string>

#include "startup/globals.h"

// The settings file's path: HomeFolder + "/Documents/QuillfenSettings.dat"; "" when there is
// no home folder (nothing is then loaded or saved).
std::string SettingsPath();
int LoadSettings();
// A save that cannot be made (no Documents folder, which is never made; a write that fails)
// writes nothing and says so on standard error, once a call: a run makes one save (the
// leave's or, when the menu ends the run, the menu's).
int SaveSettings();
// The save made when the game is made to end from outside (a signal from the desktop, the
// display gone) on whatever screen it stands: the screens' fixes (LeaveSaveFix) first, then
// SaveSettings.
void SaveSettingsOnLeaving();

// While one lives, a save on leaving makes its fix first: a screen that holds the settings
// in a passing state not fit to keep (a table blanked for a sync, a name erased to nothing)
// says here what is kept instead.  Made and ended on the main thread, inner ones inside
// outer ones; the fixes are made outermost first.
class LeaveSaveFix {
public:
    explicit LeaveSaveFix(std::function<void()> fix);
    ~LeaveSaveFix();
    LeaveSaveFix(const LeaveSaveFix&) = delete;
    LeaveSaveFix& operator=(const LeaveSaveFix&) = delete;

private:
    friend void SaveSettingsOnLeaving();
    std::function<void()> fix_;
    LeaveSaveFix* outer_;
};

void ShowScores(int sync);
int Check4Update();
// The player-name editor (warn 1 adds the first run's note on "player1"); the score screen
// opens it on UP, start-up on a first run.
void SetPlayerName(int warn);

// Score screen pieces.
int Backdrop();
int FirewallWarning();
int UpdateOnlineScores();
void DrawScoreScreen();
// The one-line notice under the table after a sync that failed; empty otherwise.
const std::string& ScoreSyncNotice();
// A table row is shown when its score text sorts after "0".
bool ScoreRowVisible(const std::string& scoreText);
// The score screen's two header figures, zero-padded to 8 digits as each visit opens:
extern std::string Temp1;  // the last game's score
extern std::string Temp2;  // the personal best
