#include "platform/platform.h"
#include "startup/startup.h"

int main() { return RunApplication(GameMain); }
