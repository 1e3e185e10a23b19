// A screen that shows the same frame while it waits for a key draws that frame once.
#pragma once
#include <cstdint>

#include "platform/platform.h"

// A present never touches the target, so once a still screen has drawn its frame every Flip
// after it shows the frame again without drawing anything (see bench/README.md, "The screens
// of a session": a frame drawn anew costs the window a frame of Mesa's rasteriser, and the
// see-through layers of the score screen the most).  The screen hands Show what its frame
// shows, as a value that compares equal exactly when the drawing would be the same, and the
// drawing itself, which draws from that value alone: it is a plain function, so that it
// cannot read a local the value leaves out.  What else a drawing reads is the drawing state
// it starts in (the colour, alpha and blend a caller left: a frame drawn under a tint that
// ends by setting white is drawn white the next time), and that is part of the key too.
// The frame is drawn again when either changes, and whenever anything else may have changed
// the target since (another screen drawn in between, a notice, the display opened anew:
// TargetChanges).  A frame not drawn leaves the drawing state as drawing it would have.  The
// drawing must start from nothing (a clear or a picture over the whole screen), so that
// drawing it again would give the same pixels.
template <class Shown>
class StillFrame {
public:
    void Show(const Shown& shown, void (*draw)(const Shown&)) {
        const DrawingState start = GetDrawingState();
        if (drawn_ && TargetChanges() == after_ && shown == shown_ && start == start_) {
            SetDrawingState(end_);
            return;
        }
        draw(shown);
        shown_ = shown;
        start_ = start;
        end_ = GetDrawingState();
        drawn_ = true;
        after_ = TargetChanges();
    }

private:
    bool drawn_ = false;   // a frame was drawn ...
    Shown shown_{};        // ... showing this,
    DrawingState start_;   // from this drawing state,
    DrawingState end_;     // which it left as this,
    uint64_t after_ = 0;   // and TargetChanges() read this once it was
};
