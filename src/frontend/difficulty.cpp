// The EASY / NORMAL choice ahead of every game.
#include "frontend/frontend.h"
#include "startup/startup.h"
#include "startup/still_frame.h"

int SelectDifficulty() {
    PlaySfx(BlipSND);
    Delay(150);
    FlushKeys();  // the PLAY press, and anything still held from the menu, must not act here
    // Drawn once for each choice shown (a still frame), as the key polls below change it.
    StillFrame<int> box;
    for (;;) {
        box.Show(Difficulty, [](const int& choice) {
            Cls();
            DrawImage(MenugenericGFX, 0, 0, 0);
            DrawImage(SelectDifficultyGFX, kDialogLeft, kDialogTop, 0);
            SetColor(255, 0, 255);
            if (choice == kDifficultyEasy) WriteFont(">  EASY  <", 27.0f, 19.5f, kFontLarge);
            else if (choice == kDifficultyNormal) WriteFont("> NORMAL <", 27.0f, 19.5f, kFontLarge);
            SetColor(255, 255, 255);
        });

        // No wrap: left only goes NORMAL to EASY, right only EASY to NORMAL.
        if (KeyHit(leftkey) > 0 && Difficulty == kDifficultyNormal) {
            Difficulty = kDifficultyEasy;
            PlaySfx(BlipSND);
        }
        if (KeyHit(rightkey) > 0 && Difficulty == kDifficultyEasy) {
            Difficulty = kDifficultyNormal;
            PlaySfx(BlipSND);
        }
        const bool confirmed = KeyHit(firekey) > 0 || KeyHit(kKeyEnter) > 0 || KeyHit(kKeyEscape) > 0;
        Flip(-1);
        if (confirmed) break;
    }
    Delay(150);
    FlushKeys();
    return 0;
}
