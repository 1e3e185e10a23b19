// The yes/no box (see dialog.h).  Both the game and the main menu ask "leave?" with it, so
// it sits with the start-up services below them both.
#include "startup/dialog.h"

#include <initializer_list>

#include "startup/settling_frame.h"
#include "startup/startup.h"

namespace {

// Polls the keys in order and stops at the first one that was pressed: the keys after it
// keep their presses for a later poll.
bool AnyHit(std::initializer_list<int> keys) {
    for (int k : keys)
        if (KeyHit(k) > 0) return true;
    return false;
}

}  // namespace

void DrawYesNoDialog(const std::string& question) {
    TextFrame();  // the grey checker layer over the whole screen and the empty box
    // The key names and the sentences around them share positions and interleave:
    // spaces draw nothing, so each fills the other's gaps.
    SetColor(255, 0, 128);
    WriteFont("Y  RIGHT    ENTER", 20.5f, 19.0f, kFontSmall);
    WriteFont("N  LEFT    ESCAPE", 20.5f, 20.5f, kFontSmall);
    SetColor(255, 255, 255);
    WriteFont(question, 23.0f, 16.5f, kFontLarge);
    WriteFont(" ,       or       to exit", 20.5f, 19.0f, kFontSmall);
    WriteFont(" ,      or        to return", 20.5f, 20.5f, kFontSmall);
}

bool YesNoDialog(const std::string& question) {
    bool yes = false;
    // Drawn again every frame over the frame before, until a frame changes nothing.
    SettlingFrame box;
    for (;;) {
        box.Show([&question] { DrawYesNoDialog(question); });
        Flip(-1);

        yes = AnyHit({kKeyY, kKeyRight, rightkey, kKeyEnter});
        const bool no = AnyHit({kKeyN, kKeyEscape, kKeyLeft, leftkey});
        if (no) yes = false;
        if (yes || no) break;
    }
    Delay(125);
    FlushKeys();
    return yes;
}
