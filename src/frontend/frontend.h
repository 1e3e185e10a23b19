// The front end: main menu, difficulty, options, key redefinition, name entry, text screens.
#pragma once
#include "startup/globals.h"

int MainMenu();
void SetPlayerName(int warn);
