// Settings file, the HTTP form-post client, the online requests and the score screen.
#pragma once
#include <string>

#include "startup/globals.h"

// The settings file's path: HomeFolder + "/Documents/QuillfenSettings.dat".
std::string SettingsPath();
int LoadSettings();
int SaveSettings();
void ShowScores(int sync);
int Check4Update();
