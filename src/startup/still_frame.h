// A screen that shows the same frame while it waits for a key draws that frame once.
#pragma once
#include <cstdint>
#include <utility>

#include "platform/platform.h"

// A present never touches the target, so once a still screen has drawn its frame every Flip
// after it shows the frame again without drawing anything (see bench/README.md, "The screens
// of a session": a frame drawn anew costs the window a frame of Mesa's rasteriser, and the
// see-through layers of the score screen the most).  The screen hands Show what its frame
// shows, as a value that compares equal exactly when the drawing would be the same, and the
// drawing itself; the frame is drawn again when that value changes, and whenever anything
// else may have changed the target since (another screen drawn in between, a notice, the
// display opened anew: TargetChanges).  The drawing must start from nothing (a clear or a
// picture over the whole screen), so that drawing it again would give the same pixels.
template <class Shown>
class StillFrame {
public:
    template <class Draw>
    void Show(const Shown& shown, Draw&& draw) {
        if (drawn_ && TargetChanges() == after_ && shown == shown_) return;
        std::forward<Draw>(draw)();
        shown_ = shown;
        drawn_ = true;
        after_ = TargetChanges();
    }

private:
    bool drawn_ = false;   // a frame was drawn ...
    Shown shown_{};        // ... showing this,
    uint64_t after_ = 0;   // and TargetChanges() read this once it was
};
