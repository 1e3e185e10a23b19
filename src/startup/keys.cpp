// The key-name table (built-in data) and the waits that scan it: a key's name (by which the
// settings check knows a binding for a key), and the "press any key" waits, one blocking and
// two that make one scan a frame.  A scan polls the keys in the table's order and stops at
// the first one hit.
#include <vector>

#include "startup/data.h"
#include "startup/startup.h"

namespace {
constexpr int kKeyRows = 104;
constexpr int kEndCode = 255;

const std::vector<KeyName>& Table() {
    static const std::vector<KeyName> rows = [] {
        // Built on first use, which may come between a reader's reads (the settings check
        // the bindings against it): the shared cursor is left where it stood.
        const int cursorBefore = DataCursor();
        std::vector<KeyName> r;
        RestoreData(DataLabel::KeyNames);
        for (int i = 0; i < kKeyRows; ++i) {
            int code = ReadDataInt();
            std::string name = ReadDataString();
            r.push_back({code, name});
        }
        if (r.back().code != kEndCode) RuntimeError("key-name table: the end row is missing");
        SetDataCursor(cursorBefore);
        return r;
    }();
    return rows;
}

// One scan of the key-name table through the shared data cursor: the first row whose key
// was hit wins; rows after it are not polled, so their presses stay pending.
void Scan() {
    newkey = 0;
    RestoreData(DataLabel::KeyNames);
    for (int row = 0; row < kKeyRows; ++row) {
        int code = ReadDataInt();
        ReadDataString();
        if (KeyHit(code) > 0) newkey = code;
        if (code == kEndCode || code == newkey) break;
    }
}
}  // namespace


std::string KeyNameOf(int code) {
    for (const KeyName& k : Table())
        if (k.code == code) return k.name;
    return "n/a";
}

void PressAnyKey() {
    for (;;) {
        Scan();
        if (newkey > 0 && newkey < kEndCode) return;
        // Poll, don't spin: a millisecond's rest between scans (a virtual one when headless).
        Delay(1);
    }
}

void LoopedPressAnyKey() {
    EndThisFunction = 0;
    Scan();
    if (newkey > 0 && newkey != kEndCode) EndThisFunction = 1;
}

void LoopedPressAnyKeyFireCheck() {
    LoopedPressAnyKey();
    if (newkey == firekey) EndThisFunction = 2;
}
