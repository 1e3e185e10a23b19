// TEMPORARY: weak stand-ins so the rest of the game links while this part is being written.
// Delete each one as its real function lands; delete the file when it is empty.
#include "frontend/frontend.h"
__attribute__((weak)) int MainMenu() { return 0; }
__attribute__((weak)) void SetPlayerName(int) {}
