// The options screen: full screen or window, sound, music, and the way into the key
// redefinition.
#include "frontend/frontend.h"
#include "startup/startup.h"
#include "startup/still_frame.h"

int Option = 0;

namespace {

constexpr int kFrameY[5] = {162, 231, 296, 361, 439};  // selection frame per row
constexpr int kTick = 0, kCross = 1;

// What a frame of the screen shows (the still frame's key).
struct OptionsShown {
    int option, fullscreen, sound, music;
    bool overMenuButton;
    bool operator==(const OptionsShown&) const = default;
};

// The row chosen and the switches as they stand, with the pointer over the button or not.
OptionsShown ShownNow(bool overMenuButton) { return OptionsShown{Option, Fullscreen, SoundON, MusicON, overMenuButton}; }

void DrawSwitches(const OptionsShown& s) {
    if (s.fullscreen == 0) {
        DrawImage(MenuYesNoGFX, 746, 168, kCross);
        DrawImage(MenuYesNoGFX, 746, 236, kTick);
    } else if (s.fullscreen == 1) {
        DrawImage(MenuYesNoGFX, 746, 168, kTick);
        DrawImage(MenuYesNoGFX, 746, 236, kCross);
    }
    if (s.sound == 0) DrawImage(MenuYesNoGFX, 746, 302, kCross);
    else if (s.sound == 1) DrawImage(MenuYesNoGFX, 746, 302, kTick);
    if (s.music == 0) DrawImage(MenuYesNoGFX, 746, 367, kCross);
    else if (s.music == 1) DrawImage(MenuYesNoGFX, 746, 367, kTick);
}

// The screen under the MENU button: the rows, the selection frame on the row chosen and the
// switches (the pointer's side of the button aside).
void DrawOptionRows(const OptionsShown& s) {
    Cls();
    DrawImage(MenugenericGFX, 0, 0);
    DrawImage(MenuoptionsGFX, 407, 156);
    DrawImage(MenuheadersGFX, 64, 48, 1);
    DrawImage(MenuoptionsframeGFX, 424, kFrameY[s.option]);
    if (s.option == 4) DrawImage(MenuheadersGFX, 427, 452, 3);  // lights the REDEFINE KEYS label
    DrawSwitches(s);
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
    // Drawn once for as long as it shows the same (a still frame).  Enter acts on its row
    // between the drawing of the rows and the MENU button's, as it always has: a frame in which
    // it acts is drawn whole, and whatever the act drew (another display, the key bindings'
    // screen) stays under the button.
    StillFrame<OptionsShown> screen;
    for (;;) {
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

        bool over = false;
        if (KeyHit(kKeyEnter) > 0) {
            DrawOptionRows(ShownNow(false));
            PlaySfx(BlipSND);  // judged before the press acts: switching sound off still blips
            ActOnRow();
            over = PointerOverMenuButton();
            DrawMenuButton(over);
        } else {
            over = PointerOverMenuButton();
            screen.Show(ShownNow(over), [](const OptionsShown& s) {
                DrawOptionRows(s);
                DrawMenuButton(s.overMenuButton);
            });
        }
        const bool clicked = over && MouseHit(1) > 0;  // a click made elsewhere counts here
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
