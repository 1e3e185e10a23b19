// Keyboard, mouse and the window's close request, in the game's key numbering: the state
// the game's polls read, whichever backend's events fill it.
#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/backend.h"
#include "platform/internal.h"

namespace {

// What the backend's events have left for the game's polls, in the game's codes: presses
// not yet taken by KeyHit (counted) and keys held now, the same for the mouse buttons (1
// left, 2 right, 3 middle), the pointer in game coordinates and the close requests not yet
// taken.  Only the game's thread reads or writes them.
constexpr int kKeys = 256;
std::array<int, kKeys> keyHits{};
std::array<bool, kKeys> keyHeld{};
std::array<int, 4> mouseHits{};
std::array<bool, 4> mouseHeld{};
int mouseX = 0, mouseY = 0;
int closeRequests = 0;
// Telling a loop that waits for a key from a frame's scan of the keys.  A wait polls the
// same keys in the same order over and over with no Flip in between, and must let time pass
// each time round rather than spin.  A frame's scan may poll one key several times (the name
// entry polls Space after every letter and digit; the key-name table holds Return twice; two
// actions may share a key) and must never rest for it, or a screen that flips drops to a few
// frames a second and loses the letters typed at it.  So a round starts with its first poll
// and ends when that same key is polled again, and a round that polled exactly what the round
// before it did is the wait's: nothing but input (or a leave) can end it, and it sleeps
// until input comes (Backend::IdleUntilInput).  A loop whose rounds differ from one another
// is a frame's scan until it has polled more than any frame polls (kFramePolls) with no Flip;
// from then on it rests a millisecond each round (Backend::IdleRound), so nothing spins.
// Each round's polls are kept as a hash of the keys in order and their count.
constexpr uint64_t kPollHashStart = 1469598103934665603ull;  // FNV-1a's offset basis
uint64_t HashPoll(uint64_t h, int code) { return (h ^ static_cast<uint64_t>(code)) * 1099511628211ull; }

struct PollRound {
    int first = 0;           // the round's first key, 0 while nothing was polled since the last Flip
    uint64_t polls = kPollHashStart;  // what this round polled so far: a hash of the keys in order ...
    int count = 0;           // ... and how many
    uint64_t lastPolls = 0;  // the round before it, when there was one since the last Flip
    int lastCount = -1;
    int64_t sinceFlip = 0;   // polls since the last Flip
};
PollRound pollRound;

// More polls than a frame of any screen makes (the largest, a scan of the 104-row key table
// and a few keys beside it, makes some 110).
constexpr int64_t kFramePolls = 512;

struct ScanMap {
    SDL_Scancode scancode;
    int code;
};

// The one table from SDL's physical keys to the game's codes.  Letters and digits come
// from the key's meaning in the active layout (see GameKeyCode), like the codes the game's
// numbering was made for.
constexpr ScanMap kScanMap[] = {
    {SDL_SCANCODE_BACKSPACE, 8},     {SDL_SCANCODE_TAB, 9},
    {SDL_SCANCODE_RETURN, 13},       {SDL_SCANCODE_KP_ENTER, 13},
    {SDL_SCANCODE_RETURN2, 13},      {SDL_SCANCODE_PAUSE, 19},
    {SDL_SCANCODE_CAPSLOCK, 20},     {SDL_SCANCODE_ESCAPE, 27},
    {SDL_SCANCODE_SPACE, 32},        {SDL_SCANCODE_PAGEUP, 33},
    {SDL_SCANCODE_PAGEDOWN, 34},     {SDL_SCANCODE_END, 35},
    {SDL_SCANCODE_HOME, 36},         {SDL_SCANCODE_LEFT, 37},
    {SDL_SCANCODE_UP, 38},           {SDL_SCANCODE_RIGHT, 39},
    {SDL_SCANCODE_DOWN, 40},         {SDL_SCANCODE_INSERT, 45},
    {SDL_SCANCODE_DELETE, 46},       {SDL_SCANCODE_HELP, 47},
    {SDL_SCANCODE_0, 48},            {SDL_SCANCODE_1, 49},
    {SDL_SCANCODE_2, 50},            {SDL_SCANCODE_3, 51},
    {SDL_SCANCODE_4, 52},            {SDL_SCANCODE_5, 53},
    {SDL_SCANCODE_6, 54},            {SDL_SCANCODE_7, 55},
    {SDL_SCANCODE_8, 56},            {SDL_SCANCODE_9, 57},
    {SDL_SCANCODE_A, 65},            {SDL_SCANCODE_B, 66},
    {SDL_SCANCODE_C, 67},            {SDL_SCANCODE_D, 68},
    {SDL_SCANCODE_E, 69},            {SDL_SCANCODE_F, 70},
    {SDL_SCANCODE_G, 71},            {SDL_SCANCODE_H, 72},
    {SDL_SCANCODE_I, 73},            {SDL_SCANCODE_J, 74},
    {SDL_SCANCODE_K, 75},            {SDL_SCANCODE_L, 76},
    {SDL_SCANCODE_M, 77},            {SDL_SCANCODE_N, 78},
    {SDL_SCANCODE_O, 79},            {SDL_SCANCODE_P, 80},
    {SDL_SCANCODE_Q, 81},            {SDL_SCANCODE_R, 82},
    {SDL_SCANCODE_S, 83},            {SDL_SCANCODE_T, 84},
    {SDL_SCANCODE_U, 85},            {SDL_SCANCODE_V, 86},
    {SDL_SCANCODE_W, 87},            {SDL_SCANCODE_X, 88},
    {SDL_SCANCODE_Y, 89},            {SDL_SCANCODE_Z, 90},
    {SDL_SCANCODE_LGUI, 91},         {SDL_SCANCODE_RGUI, 92},
    {SDL_SCANCODE_KP_0, 96},         {SDL_SCANCODE_KP_1, 97},
    {SDL_SCANCODE_KP_2, 98},         {SDL_SCANCODE_KP_3, 99},
    {SDL_SCANCODE_KP_4, 100},        {SDL_SCANCODE_KP_5, 101},
    {SDL_SCANCODE_KP_6, 102},        {SDL_SCANCODE_KP_7, 103},
    {SDL_SCANCODE_KP_8, 104},        {SDL_SCANCODE_KP_9, 105},
    {SDL_SCANCODE_KP_MULTIPLY, 106}, {SDL_SCANCODE_KP_PLUS, 107},
    {SDL_SCANCODE_KP_MINUS, 109},    {SDL_SCANCODE_KP_PERIOD, 110},
    {SDL_SCANCODE_KP_DIVIDE, 111},   {SDL_SCANCODE_F1, 112},
    {SDL_SCANCODE_F2, 113},          {SDL_SCANCODE_F3, 114},
    {SDL_SCANCODE_F4, 115},          {SDL_SCANCODE_F5, 116},
    {SDL_SCANCODE_F6, 117},          {SDL_SCANCODE_F7, 118},
    {SDL_SCANCODE_F8, 119},          {SDL_SCANCODE_F9, 120},
    {SDL_SCANCODE_F10, 121},         {SDL_SCANCODE_F11, 122},
    {SDL_SCANCODE_F12, 123},         {SDL_SCANCODE_NUMLOCKCLEAR, 144},
    {SDL_SCANCODE_SCROLLLOCK, 145},  {SDL_SCANCODE_LSHIFT, 160},
    {SDL_SCANCODE_RSHIFT, 161},      {SDL_SCANCODE_LCTRL, 162},
    {SDL_SCANCODE_RCTRL, 163},       {SDL_SCANCODE_LALT, 164},
    {SDL_SCANCODE_RALT, 165},        {SDL_SCANCODE_GRAVE, 192},
    {SDL_SCANCODE_MINUS, 189},       {SDL_SCANCODE_EQUALS, 187},
    {SDL_SCANCODE_LEFTBRACKET, 219}, {SDL_SCANCODE_RIGHTBRACKET, 221},
    {SDL_SCANCODE_BACKSLASH, 226},   {SDL_SCANCODE_NONUSBACKSLASH, 226},
    {SDL_SCANCODE_SEMICOLON, 186},   {SDL_SCANCODE_APOSTROPHE, 222},
    {SDL_SCANCODE_COMMA, 188},       {SDL_SCANCODE_PERIOD, 190},
    {SDL_SCANCODE_SLASH, 191},
};

const std::array<int, SDL_NUM_SCANCODES>& ScanTable() {
    static const std::array<int, SDL_NUM_SCANCODES> table = [] {
        std::array<int, SDL_NUM_SCANCODES> t{};
        for (const ScanMap& m : kScanMap) t[m.scancode] = m.code;
        return t;
    }();
    return table;
}

bool ValidKey(int code) { return code > 0 && code < kKeys; }
bool ValidButton(int button) { return button >= 1 && button <= 3; }

}  // namespace

int plat::GameKeyCode(SDL_Scancode scancode, SDL_Keycode keycode) {
    // Letters and main-row digits follow the layout, so that "Y" is the key marked Y.
    const bool mainKey = scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_0;
    if (mainKey) {
        if (keycode >= SDLK_a && keycode <= SDLK_z) return 65 + static_cast<int>(keycode - SDLK_a);
        if (keycode >= SDLK_0 && keycode <= SDLK_9) return 48 + static_cast<int>(keycode - SDLK_0);
    }
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return 0;
    return ScanTable()[scancode];
}

void plat::ApplyInputEvent(const InputEvent& e) {
    switch (e.kind) {
        case EventKind::KeyDown:
            if (ValidKey(e.a)) {
                ++keyHits[static_cast<size_t>(e.a)];
                keyHeld[static_cast<size_t>(e.a)] = true;
            }
            break;
        case EventKind::KeyUp:
            if (ValidKey(e.a)) keyHeld[static_cast<size_t>(e.a)] = false;
            break;
        case EventKind::MouseMove:
            mouseX = e.a;
            mouseY = e.b;
            break;
        case EventKind::MouseDown:
            if (ValidButton(e.a)) {
                ++mouseHits[static_cast<size_t>(e.a)];
                mouseHeld[static_cast<size_t>(e.a)] = true;
            }
            break;
        case EventKind::MouseUp:
            if (ValidButton(e.a)) mouseHeld[static_cast<size_t>(e.a)] = false;
            break;
        case EventKind::Close:
            ++closeRequests;
            break;
    }
}

void plat::ResetInputState() {
    keyHits.fill(0);
    keyHeld.fill(false);
    mouseHits.fill(0);
    mouseHeld.fill(false);
    mouseX = mouseY = 0;
    closeRequests = 0;
    pollRound = PollRound{};
}

void PollSystem() {
    plat::ActiveBackend().Pump();
    plat::ActOnLeaveSignal();  // the desktop asked the game to end: every screen ends here
}

void plat::NoteFlipOrDelay() { pollRound = PollRound{}; }

void plat::NoteKeyPoll(int code) {
    PollRound& r = pollRound;
    ++r.sinceFlip;
    if (r.first == 0) {
        r.first = code;
    } else if (code == r.first) {
        // Back at the round's first key with no frame in between.
        const bool asBefore = r.count == r.lastCount && r.polls == r.lastPolls;
        r.lastPolls = r.polls;
        r.lastCount = r.count;
        r.polls = kPollHashStart;
        r.count = 0;
        if (asBefore)
            ActiveBackend().IdleUntilInput();
        else if (r.sinceFlip > kFramePolls)
            ActiveBackend().IdleRound();
    }
    r.polls = HashPoll(r.polls, code);
    ++r.count;
}

int KeyHit(int code) {
    if (!ValidKey(code)) return 0;
    plat::NoteKeyPoll(code);
    PollSystem();
    const int n = keyHits[static_cast<size_t>(code)];
    keyHits[static_cast<size_t>(code)] = 0;
    return n;
}

int KeyDown(int code) {
    if (!ValidKey(code)) return 0;
    PollSystem();
    return keyHeld[static_cast<size_t>(code)] ? 1 : 0;
}

void FlushKeys() {
    PollSystem();  // presses that arrived meanwhile are forgotten too
    keyHits.fill(0);
    keyHeld.fill(false);
}

void FlushMouse() {
    PollSystem();
    mouseHits.fill(0);
    mouseHeld.fill(false);
}

int MouseX() {
    PollSystem();
    return mouseX;
}

int MouseY() {
    PollSystem();
    return mouseY;
}

int MouseHit(int button) {
    if (!ValidButton(button)) return 0;
    PollSystem();
    const int n = mouseHits[static_cast<size_t>(button)];
    mouseHits[static_cast<size_t>(button)] = 0;
    return n;
}

int MouseDown(int button) {
    if (!ValidButton(button)) return 0;
    PollSystem();
    return mouseHeld[static_cast<size_t>(button)] ? 1 : 0;
}

int AppTerminate() {
    PollSystem();
    if (closeRequests <= 0) return 0;
    --closeRequests;
    return 1;
}
