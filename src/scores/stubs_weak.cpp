// TEMPORARY: weak stand-ins so the rest of the game links while this part is being written.
// Delete each one as its real function lands; delete the file when it is empty.
#include "scores/scores.h"
__attribute__((weak)) std::string SettingsPath() { return HomeFolder + "/Documents/QuillfenSettings.dat"; }
__attribute__((weak)) int LoadSettings() { return 0; }
__attribute__((weak)) int SaveSettings() { return 0; }
__attribute__((weak)) void ShowScores(int) {}
__attribute__((weak)) int Check4Update() { return 0; }
