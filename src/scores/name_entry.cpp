// The player-name editor: letters, digits and space appended (at most 10 characters),
// Backspace erases, fire / Enter / Escape end it.
#include "scores/scores.h"
#include "startup/startup.h"
#include "startup/still_frame.h"

namespace {

constexpr int kMaxTypedLength = 10;
constexpr float kNameColumn = 46.0f;  // where the name is written, in characters

// The key scan of one frame: codes 48 to 90 in order, with space polled after every code
// that was not pressed.  0 when nothing was pressed.
int ScanNameKey() {
    for (int code = 48; code <= 90; ++code) {
        if (KeyHit(code) > 0) return code;
        if (KeyHit(kKeySpace) > 0) return kKeySpace;
    }
    return 0;
}

// The name as the entry leaves it, however it ends: erased to nothing, it is "noname".
void KeepTypedName() {
    if (Playername.empty()) Playername = "noname";
}

// What a frame of the entry shows (the still frame's key): the warning or not, and the
// start of the name.
struct NameShown {
    int warn;
    std::string name;
    bool operator==(const NameShown&) const = default;
};

// The prompt, with the name as it stands.
void DrawNameEntry(const NameShown& shown) {
    Cls();
    Ramme(123);
    if (shown.warn == 1) {
        SetColor(255, 255, 0);
        WriteFont("You see this because your name is set to 'Player1' which", 4.0f, 2.0f, kFontLarge);
        WriteFont("is not practical if you want to online sync your score.", 4.0f, 3.0f, kFontLarge);
        WriteFont("Change it to something else here to avoid seeing it again.", 4.0f, 4.0f, kFontLarge);
        SetColor(255, 255, 255);
    }
    // Each pair of texts shares one position: the second fills the gaps of the first.
    WriteFont("SET PLAYERNAME", 34.0f, 10.0f, kFontLarge);
    WriteFont("Edit name using keys     and    .", 24.0f, 14.0f, kFontLarge);
    WriteFont("                     A-Z     0-9.", 24.0f, 14.0f, kFontLarge);
    WriteFont("Use           to erase characters.", 24.0f, 15.5f, kFontLarge);
    WriteFont("    BACKSPACE", 24.0f, 15.5f, kFontLarge);
    WriteFont("      or     to end editing.", 27.0f, 17.0f, kFontLarge);
    WriteFont("ENTER    ESC", 27.0f, 17.0f, kFontLarge);
    WriteFont("(Max 10 chars)", 36.0f, 24.0f, kFontLarge);
    WriteFont("Current player:", 30.0f, 20.0f, kFontLarge);
    WriteFont(shown.name, kNameColumn, 20.0f, kFontLarge);
}

void EditPlayerName(int warn) {
    // Drawn once for each name shown (a still frame).  Only the start of the name can show:
    // from its column no character past the screen's width in characters is drawn, so only
    // that much of a name (the settings file puts no limit on it) is copied each frame.
    constexpr size_t kShownCharacters = kScreenWidth / kFontLarge;
    StillFrame<NameShown> screen;
    for (;;) {
        if (KeyHit(kKeyBackspace) > 0) {
            PlaySfx(DingSND);
            // Dropped in place: a name read from the settings file may be very long, and a
            // copy of it on every press would cost a frame each.
            if (!Playername.empty()) Playername.pop_back();
        }

        const int code = ScanNameKey();
        if (code != 0) {
            if (int(Playername.size()) < kMaxTypedLength) {
                Playername += char(code);
                Playername = Lower(Playername);
                Playername = Upper(Left(Playername, 1)) + Mid(Playername, 2);
                PlaySfx(DingSND);
            }
            // One character a frame: every other press of this frame is dropped.
            FlushKeys();
        }

        screen.Show(NameShown{warn, Playername.substr(0, kShownCharacters)}, DrawNameEntry);
        Flip(-1);

        if (KeyHit(firekey) > 0 || KeyHit(kKeyEscape) > 0 || KeyHit(kKeyEnter) > 0) break;
    }
}

}  // namespace

void SetPlayerName(int warn) {
    FlushKeys();
    PlaySfx(DingSND);
    {
        // Ended from outside mid-edit: the name typed so far is kept, as ending the editing
        // keeps it.
        const LeaveSaveFix keepTheName(KeepTypedName);
        EditPlayerName(warn);
    }
    PlaySfx(DingSND);
    KeepTypedName();
    Delay(150);
    FlushKeys();
}
