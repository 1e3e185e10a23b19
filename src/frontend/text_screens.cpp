// The pages of text (instructions, credits, the story ahead of a game), the MENU button
// and the plain background shared by the key and name screens.
#include "frontend/frontend.h"
#include "startup/data.h"
#include "startup/startup.h"
#include "startup/still_frame.h"

namespace {

struct Rgb {
    int r, g, b;
};
// Colour codes of the text tables.
constexpr Rgb kTextColours[7] = {
    {255, 255, 255},  // 0 white
    {0, 255, 255},    // 1 cyan
    {255, 0, 255},    // 2 magenta
    {255, 255, 0},    // 3 yellow
    {0, 255, 0},      // 4 green
    {223, 152, 59},   // 5 orange
    {64, 255, 192},   // 6 aquamarine
};

// What a frame of a page shows (the still frame's key).
struct PageShown {
    int headerCell;
    DataLabel table;
    bool over;  // the pointer over the MENU button
    bool operator==(const PageShown&) const = default;
};

// The instructions and credits screens differ only in their header and their table.
void TextPage(int headerCell, DataLabel table) {
    FlushKeys();  // the key that opened the page must not close it; clicks stay pending
    // Drawn once for as long as the pointer stays on the same side of the MENU button: a
    // page of some 300 glyphs drawn anew every frame costs the window more than the main
    // menu's frame, and on a busy machine it falls behind the frame rate first.
    StillFrame<PageShown> page;
    for (;;) {
        const bool over = PointerOverMenuButton();
        page.Show(PageShown{headerCell, table, over}, [](const PageShown& shown) {
            Cls();
            DrawImage(MenugenericGFX, 0, 0);
            DrawImage(MenuheadersGFX, 64, 48, shown.headerCell);
            // The key poll below walks the key-name table through the same data cursor, so
            // the page's table is found again in every frame it is drawn.
            RestoreData(shown.table);
            PrinttextBulk(34, 10.0f);
            DrawMenuButton(shown.over);
        });
        // A click made while the pointer was elsewhere is still pending and counts here.
        const bool clicked = over && MouseHit(1) > 0;
        Flip(-1);
        LoopedPressAnyKeyFireCheck();
        if (EndThisFunction > 0) break;
        if (KeyHit(kKeyEscape) > 0) break;
        if (AppTerminate() == 1) break;
        if (clicked) break;
    }
    PlaySfx(BlipSND);
}

}  // namespace

void PrinttextBulk(int x, float y) {
    int code = ReadDataInt();
    std::string text = ReadDataString();
    do {
        if (code >= 0 && code <= 6) SetColor(kTextColours[code].r, kTextColours[code].g, kTextColours[code].b);
        WriteFont(text, float(x), y, kFontLarge);
        y += 1.25f;
        code = ReadDataInt();
        text = ReadDataString();
    } while (text != "#");
    SetColor(255, 255, 255);
}

bool PointerOverMenuButton() { return RectsOverlap(MouseX(), MouseY(), 2, 2, 820, 20, 176, 60) == 1; }

void DrawMenuButton(bool lit) {
    DrawImage(MenubuttonsGFX, 820, 20, 4);
    if (lit) DrawImage(MenubuttonsGFX, 820, 20, 5);
}

bool MenuButton() {
    const bool over = PointerOverMenuButton();
    DrawMenuButton(over);
    // A click made while the pointer was elsewhere is still pending and counts here.
    return over && MouseHit(1) > 0;
}

void MenuInfo() { TextPage(0, DataLabel::InfoText); }

void MenuCredits() { TextPage(2, DataLabel::CreditsText); }

void GameIntroBlurb() {
    Cls();
    DrawImage(MenugenericGFX, 0, 0);
    RestoreData(DataLabel::IntroText);
    PrinttextBulk(28, 9.0f);
    Flip(-1);
    PlaySfx(teleport);
    PressAnyKey();
    PlaySfx(BlipSND);
    MenuOption = kMenuPlay;
}
