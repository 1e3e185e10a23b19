// The level picture of the half on view with the breakable wall, and the status line over
// it; the debug overlay.
#include "level/level.h"
#include "startup/startup.h"

std::string ScoreText(int score) {
    std::string digits = std::to_string(score < 0 ? -static_cast<long long>(score) : score);
    if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
    return digits.substr(digits.size() - 6);
}

void DrawLevel() {
    DrawImage(LevelGFX, 0.0f, 0.0f, Screen);
    if (WallHP > 0 && Screen == 0) DrawImage(WallGFX, float(kWallPictureX), float(kWallPictureY), WallHP);
    WriteFont("Score: " + ScoreText(Score), 0.0f, 0.25f, kFontLarge);
    WriteFont("Lives: " + std::to_string(Lives), 20.0f, 0.25f, kFontLarge);
    WriteFont("Bonus: " + std::to_string(Bonus), 36.0f, 0.25f, kFontLarge);
    WriteFont("Level: " + std::to_string(Level), 55.0f, 0.25f, kFontLarge);
}

void GameInfo() {
    DrawText("Difficulty: " + std::to_string(Difficulty) + "  Presents left: " + std::to_string(ItemsLeftToCollect) +
                 "  Elves: " + std::to_string(elfs_list.size()) + "  Infinite lives: " + std::to_string(InfiniteLives),
             0.0f, 750.0f);
}
