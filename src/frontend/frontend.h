// The front end: main menu, difficulty, options, key redefinition, text screens.  The main
// menu starts the game (game/) and opens the score screen (scores/); the player-name entry
// is the score side's (scores.h), which the score screen and the first run both open.
#pragma once
#include <string>

#include "startup/globals.h"

int MainMenu();

// The main menu's buttons, in the order the cursor keys step through them (MenuOption).
constexpr int kMenuPlay = 0, kMenuInfo = 1, kMenuOptions = 2, kMenuCredits = 3, kMenuOnlineScores = 4,
              kMenuClose = 5;
constexpr int kMenuButtons = 6;
// Main menu state.  MenuOption: the highlighted button, kMenuPlay..kMenuClose.  menutunevar: the channel of the looping menu tune.
// MessageDelay: the phase (0..120) of the version message's cycle on the bottom line.
extern int MenuOption;
extern Channel menutunevar;
extern int MessageDelay;
// The bottom line of the title menu while no version message is shown.
extern const std::string MenuCreditLine;

// Options screen: Option is its highlighted row (0 FULLSCREEN, 1 WINDOW, 2 SOUND, 3 MUSIC,
// 4 REDEFINE KEYS), kept between visits.
extern int Option;
int MenuOptions();
// Re-opens the display for the current Fullscreen flag; when the system refuses that mode
// the previous display stays and the flag is put back to match it.  Returns true on success.
bool ApplyDisplayMode();

// Key redefinition.
int RedefineKeys();
int RedefineKeys2();
int ShowKey(const std::string& label, int key, int x, int y, int hide);
int GetNewKey();

// Difficulty choice (sets Difficulty: kDifficultyEasy or kDifficultyNormal).
int SelectDifficulty();

// Text screens and shared pieces.
void MenuInfo();
void MenuCredits();
void GameIntroBlurb();
// Draws the colour-coded text table the data cursor stands on, from (x, y) in font units.
void PrinttextBulk(int x, float y);
// The MENU button at the top right: draws it (lit under the pointer) and answers whether it
// was clicked in this frame.
bool MenuButton();
// Its two halves: whether the pointer is over it, and drawing it, lit or not.
bool PointerOverMenuButton();
void DrawMenuButton(bool lit);
