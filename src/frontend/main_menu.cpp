// The title menu: lamp, face, bottom line, six buttons, the PLAY sequence and the quit
// dialog.  Its return ends the program.
#include "frontend/frontend.h"
#include "game/game.h"
#include "scores/scores.h"
#include "startup/dialog.h"
#include "startup/startup.h"

int MenuOption = 0;
Channel menutunevar = 0;
int MessageDelay = 0;
const std::string MenuCreditLine = "(c)2012 Marvek, Pellan, Nimbrel";

namespace {

struct Box {
    int x, y, w, h;
};

// Hover boxes of the six buttons, in MenuOption order.
constexpr Box kHover[kMenuButtons] = {
    {570, 560, 176, 60},  // PLAY
    {791, 560, 176, 60},  // INFO
    {570, 649, 176, 60},  // OPTIONS
    {791, 649, 176, 60},  // CREDITS
    {585, 731, 377, 37},  // ONLINE SCORES
    {924, 478, 50, 50},   // close
};
// The panel around all buttons: a click inside it blips.
constexpr Box kPanel = {568, 484, 400, 280};

bool PointerOver(const Box& b) { return RectsOverlap(MouseX(), MouseY(), 2, 2, b.x, b.y, b.w, b.h) == 1; }

void StartMenuTune() {
    menutunevar = StartTune(Music1menu);
}

void DrawHighlight(int option) {
    switch (option) {
        case kMenuPlay: DrawImage(MenubuttonsGFX, 567, 556, 0); break;
        case kMenuInfo: DrawImage(MenubuttonsGFX, 788, 556, 1); break;
        case kMenuOptions: DrawImage(MenubuttonsGFX, 567, 646, 2); break;
        case kMenuCredits: DrawImage(MenubuttonsGFX, 788, 646, 3); break;
        case kMenuOnlineScores: DrawImage(OnlineButtonGFX, 597, 720, 0); break;
        case kMenuClose: DrawImage(MenuclosebuttonGFX, 928, 486, 0); break;
        default: break;
    }
}

void Play() {
    SelectDifficulty();
    if (MusicON == 1) StopChannel(menutunevar);
    PlaySfx(BlipSND);
    GameIntroBlurb();
    if (MusicON == 1) StartIngameTune();
    MainGame();
    if (MusicON == 1) StopIngameTune();
    if (MusicON == 1) StartMenuTune();
}

// The title's two animations: the lamp flickers at random, the face turns every 240 passes.
struct TitleAnimation {
    int lampFrame = 0;
    int faceFrame = 0;
    int faceTimer = 0;
};

// The bottom line: the credit line, or in turns the credit line and the version message.
void DrawBottomLine() {
    if (ShowMessageFlash == 0) {
        WriteFont(MenuCreditLine, 6.0f, 37.0f, kFontSmall);
        return;
    }
    if (MessageDelay < 60) {
        WriteFont(MenuCreditLine, 6.0f, 37.0f, kFontSmall);
    } else {
        WriteFont(Message, 6.0f, 37.0f, kFontSmall);
        WriteFont(Message2, 6.0f, 36.0f, kFontSmall);
    }
    MessageDelay += 1;
    if (MessageDelay > 120) MessageDelay = 0;
    // Once a cycle, four passes into the version message.  Only while the message is on: its
    // phase is kept when it goes off, and a phase left at 64 must not blip in every pass from
    // then on.
    if (MessageDelay == 64) PlaySfx(BlipSND);
}

void DrawTitle(const TitleAnimation& a) {
    Cls();
    DrawImage(MainmenuGFX, 0, 0, 0);
    DrawImage(MenulampGFX, 141, 73, a.lampFrame);
    DrawImage(MenufaceGFX, 175, 313, a.faceFrame);
    DrawBottomLine();
}

void AnimateTitle(TitleAnimation& a) {
    if (Rand(1, 50) < 14) a.lampFrame = Rand(0, 3);
    a.faceTimer += 1;
    if (a.faceTimer > 240) {
        a.faceTimer = 0;
        a.faceFrame = 1 - a.faceFrame;
    }
}

// The cursor keys step the highlight round the buttons; the pointer over a button takes it.
void MoveHighlight() {
    if (KeyHit(kKeyDown) > 0 || KeyHit(kKeyRight) > 0) {
        MenuOption += 1;
        if (MenuOption > kMenuClose) MenuOption = kMenuPlay;
        PlaySfx(BlipSND);
    }
    if (KeyHit(kKeyUp) > 0 || KeyHit(kKeyLeft) > 0) {
        MenuOption -= 1;
        if (MenuOption < kMenuPlay) MenuOption = kMenuClose;
        PlaySfx(BlipSND);
    }
    for (int b = 0; b < kMenuButtons; ++b) {
        if (PointerOver(kHover[b]) && MenuOption != b) {
            MenuOption = b;
            PlaySfx(BlipSND);
        }
    }
}

// A click anywhere, Enter or fire opens the highlighted button's screen (only a click on the
// panel blips).  Returns true when the close button asks to quit.
bool ActivateHighlighted() {
    const int clicks = MouseHit(1);
    if (clicks > 0 && PointerOver(kPanel)) PlaySfx(BlipSND);
    if (!(KeyHit(kKeyEnter) > 0 || KeyHit(firekey) > 0 || clicks > 0)) return false;
    switch (MenuOption) {
        case kMenuPlay: Play(); break;
        case kMenuInfo: MenuInfo(); break;
        case kMenuOptions: MenuOptions(); break;
        case kMenuCredits: MenuCredits(); break;
        case kMenuOnlineScores: ShowScores(0); break;
        case kMenuClose: return true;
        default: break;
    }
    return false;
}

}  // namespace

int MainMenu() {
    TitleAnimation title;
    bool quitRequest = false;

    if (MusicON == 1) StartMenuTune();

    for (;;) {
        DrawTitle(title);
        AnimateTitle(title);
        MoveHighlight();
        DrawHighlight(MenuOption);
        if (ActivateHighlighted()) quitRequest = true;

        if (KeyHit(kKeyEscape) > 0 || quitRequest) quitRequest = YesNoDialog("Exit from Windows?");

        Flip(-1);

        if (quitRequest) break;
        if (AppTerminate() == 1) break;
    }

    // The menu tune plays on through the farewell.
    PlaySfx(PoofSND);
    Delay(1000);
    return 0;
}
