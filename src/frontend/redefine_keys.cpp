// The key-bindings screen and the five-step redefinition of left, right, up, down and fire.
#include <array>

#include "frontend/frontend.h"
#include "startup/data.h"
#include "startup/startup.h"
#include "startup/still_frame.h"

namespace {

constexpr int kEndCode = 255;

struct BindingRow {
    int* binding;
    const char* label;        // shown on the bindings screen
    const char* askingLabel;  // shown while its key is awaited
    int y;
};

BindingRow* Rows() {
    static BindingRow rows[5] = {
        {&leftkey, "Left", "Left", 10},
        {&rightkey, "Right", "Right", 12},
        {&upkey, "up", "up", 14},
        {&downkey, "down", "down", 16},
        {&firekey, "Fire", "fire", 18},
    };
    return rows;
}

// The five bindings as they stand, in the rows' order.
using Bindings = std::array<int, 5>;
Bindings Bound() {
    Bindings bound{};
    for (size_t i = 0; i < bound.size(); ++i) bound[i] = *Rows()[i].binding;
    return bound;
}

void ShowAllRows(const Bindings& bound) {
    for (size_t i = 0; i < bound.size(); ++i) ShowKey(Rows()[i].label, bound[i], 8, Rows()[i].y, 0);
}

}  // namespace

int ShowKey(const std::string& label, int key, int x, int y, int hide) {
    // The name comes from the first row of the key-name table with this code; the walk
    // stops at the end row, whose name "n/a" stands for any code the table lacks.
    RestoreData(DataLabel::KeyNames);
    std::string name;
    for (;;) {
        const int code = ReadDataInt();
        name = ReadDataString();
        if (code == key || code == kEndCode) break;
    }
    WriteFont(label, float(x + 24), float(y), kFontLarge);
    if (hide == 0) WriteFont(name, float(x + 36), float(y), kFontLarge);
    return 0;
}

int GetNewKey() {
    newkey = 0;
    Delay(100);
    FlushKeys();  // a key still held (the Tab, the key just bound) counts only once pressed anew
    while (newkey <= 0) {
        RestoreData(DataLabel::KeyNames);
        for (;;) {
            const int code = ReadDataInt();
            ReadDataString();
            if (KeyDown(code) == 1) {
                newkey = code;
                break;
            }
            if (code == kEndCode) break;
        }
        // A scan that found nothing ends with a poll of the end row's code, a key no
        // keyboard has: the platform takes that key polled again and again with no frame in
        // between for the rounds of a key wait, and sleeps there until input comes, so the
        // wait does not burn a core (and, headless, runs the harness's per-round callback).
        if (newkey <= 0) KeyHit(kEndCode);
    }
    PlaySfx(DingSND);
    return 0;
}

int RedefineKeys2() {
    for (int k = 0; k < 5; ++k) {
        Ramme(1);
        for (int i = 0; i < k; ++i) {
            const BindingRow& r = Rows()[i];
            ShowKey(r.label, *r.binding, 8, r.y, 0);
        }
        const BindingRow& asked = Rows()[k];
        ShowKey(asked.askingLabel, *asked.binding, 8, asked.y, 1);
        Flip(-1);
        GetNewKey();
        *asked.binding = newkey;
    }
    Ramme(1);
    ShowAllRows(Bound());
    Flip(-1);
    FlushKeys();
    return 0;
}

int RedefineKeys() {
    PlaySfx(DingSND);
    // Drawn once for each set of bindings shown (a still frame).  The redefinition draws
    // frames of its own, and the one it leaves is what the Flip below shows after it, as ever.
    StillFrame<Bindings> screen;
    for (;;) {
        screen.Show(Bound(), [](const Bindings& bound) {
            Ramme(1);
            ShowAllRows(bound);
            WriteFont("Use TAB to redefine keys", 33.0f, 22.5f, kFontLarge);
            WriteFont("or ESC to exit this menu.", 32.5f, 24.0f, kFontLarge);
        });
        if (KeyHit(kKeyTab) > 0) RedefineKeys2();
        Flip(-1);
        if (KeyHit(kKeyEscape) > 0) break;
    }
    PlaySfx(DingSND);
    FlushKeys();
    return 0;
}
