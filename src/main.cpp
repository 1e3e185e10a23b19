// The program: the game (GameMain) run under the platform's shell, which turns an error that
// ends it into its message and status 255 and takes the desktop's signals to end it.
#include "app/app.h"
#include "platform/platform.h"

int main() { return RunApplication(GameMain); }
