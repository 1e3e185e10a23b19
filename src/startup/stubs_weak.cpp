// TEMPORARY: weak stand-ins so the rest of the game links while this part is being written.
// Delete each one as its real function lands; delete the file when it is empty.
#include "startup/startup.h"
__attribute__((weak)) int GameMain() { return 0; }
__attribute__((weak)) void ReadColourMasks() {}
__attribute__((weak)) int WallCheck(int x, int y) { a = ReadPixel(LevelGround, x, y); return a != groundmask; }
__attribute__((weak)) int FindGround(int x, int y) { a = ReadPixel(LevelGround, x, y); return a == whitemask; }
__attribute__((weak)) void WriteFont(const std::string&, float, float, int) {}
__attribute__((weak)) void CentreText(const std::string&, float, int) {}
__attribute__((weak)) void TextFrame() {}
__attribute__((weak)) int RectsOverlap(int x1, int y1, int w1, int h1, int x2, int y2, int w2, int h2) { return !(x1 > x2 + w2 || x1 + w1 < x2 || y1 > y2 + h2 || y1 + h1 < y2); }
__attribute__((weak)) const KeyName* KeyNameTableRows() { return nullptr; }
__attribute__((weak)) int KeyNameTableSize() { return 0; }
__attribute__((weak)) std::string KeyNameOf(int) { return "n/a"; }
__attribute__((weak)) void PressAnyKey() {}
__attribute__((weak)) void LoopedPressAnyKeyFireCheck() {}
__attribute__((weak)) void StartIngameTune() {}
__attribute__((weak)) void StopIngameTune() {}
__attribute__((weak)) TSoundSystem* SoundSystem = nullptr;
__attribute__((weak)) void incl_soundwrapper() {}
