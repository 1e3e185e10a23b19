// The options screen: full screen or window, sound, music, and the way into the key
// redefinition.
#include "frontend/frontend.h"
#include "startup/startup.h"

int Option = 0;

namespace {

constexpr int kFrameY[5] = {162, 231, 296, 361, 439};  // selection frame per row
constexpr int kTick = 0, kCross = 1;

void DrawSwitches() {
    if (Fullscreen == 0) {
        DrawImage(MenuYesNoGFX, 746, 168, kCross);
        DrawImage(MenuYesNoGFX, 746, 236, kTick);
    } else if (Fullscreen == 1) {
        DrawImage(MenuYesNoGFX, 746, 168, kTick);
        DrawImage(MenuYesNoGFX, 746, 236, kCross);
    }
    if (SoundON == 0) DrawImage(MenuYesNoGFX, 746, 302, kCross);
    else if (SoundON == 1) DrawImage(MenuYesNoGFX, 746, 302, kTick);
    if (MusicON == 0) DrawImage(MenuYesNoGFX, 746, 367, kCross);
    else if (MusicON == 1) DrawImage(MenuYesNoGFX, 746, 367, kTick);
}

void ActOnRow() {
    switch (Option) {
        case 0:
            if (Fullscreen == 0) {
                Fullscreen = 1;
                ApplyDisplayMode();
            }
            break;
        case 1:
            if (Fullscreen == 1) {
                Fullscreen = 0;
                ApplyDisplayMode();
            }
            break;
        case 2: SoundON ^= 1; break;
        case 3:
            MusicON ^= 1;
            if (MusicON == 0) {
                StopChannel(menutunevar);
            } else if (MusicON == 1) {
                menutunevar = StartTune(Music1menu);  // afresh from the start
            }
            break;
        case 4: RedefineKeys(); break;
        default: break;
    }
}

}  // namespace

bool ApplyDisplayMode() {
    const bool opened = Graphics(kScreenWidth, kScreenHeight, Fullscreen == 1 ? 32 : 0, 60, 0);
    // A refused mode leaves the display that was open; the switch follows what is shown.
    if (!opened) Fullscreen ^= 1;
    SetBlend(ALPHABLEND);
    return opened;
}

int MenuOptions() {
    for (;;) {
        Cls();
        DrawImage(MenugenericGFX, 0, 0);
        DrawImage(MenuoptionsGFX, 407, 156);
        DrawImage(MenuheadersGFX, 64, 48, 1);

        if (KeyHit(kKeyDown) > 0) {
            PlaySfx(BlipSND);
            Option += 1;
            if (Option > 4) Option = 0;
        }
        if (KeyHit(kKeyUp) > 0) {
            PlaySfx(BlipSND);
            Option -= 1;
            if (Option < 0) Option = 4;
        }

        DrawImage(MenuoptionsframeGFX, 424, kFrameY[Option]);
        if (Option == 4) DrawImage(MenuheadersGFX, 427, 452, 3);  // lights the REDEFINE KEYS label

        DrawSwitches();

        if (KeyHit(kKeyEnter) > 0) {
            PlaySfx(BlipSND);  // judged before the press acts: switching sound off still blips
            ActOnRow();
        }

        const bool clicked = MenuButton();
        Flip(-1);

        if (KeyHit(kKeyEscape) > 0) break;
        if (AppTerminate() == 1) break;
        if (clicked) break;
    }
    Delay(100);
    FlushKeys();
    PlaySfx(BlipSND);
    return 0;
}
