// TEMPORARY: weak stand-ins so the rest of the game links while this part is being written.
// Delete each one as its real function lands; delete the file when it is empty.
#include "player/player.h"
__attribute__((weak)) int Controls() { return 0; }
__attribute__((weak)) int DrawPlayer(int) { return 0; }
__attribute__((weak)) void PlayerFalling() {}
__attribute__((weak)) int IsPlayerCurrentlyOnLift() { return 0; }
__attribute__((weak)) void LadderAutoCorrect() {}
