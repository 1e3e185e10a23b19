// A frame drawn over the one before it, the same way every time, drawn only until it settles.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/platform.h"

// The message boxes lay a faint checker over whatever the target holds and their box and
// lettering over that, again with every frame: each frame darkens the picture under the box a
// little further towards the checker's grey.  A pixel's colour only ever moves one way under
// such a layer, so after some frames (a few dozen) one leaves every pixel as it found it, and
// every frame after it would too.  From then on the frame is not drawn again: the target, which
// a present never touches, goes on showing it.  Whether a frame changed anything is read back
// from the target after each one until one did not; anything else that may change the target
// in between (TargetChanges) starts the watch again.
class SettlingFrame {
public:
    template <class Draw>
    void Show(Draw&& draw) {
        const bool untouched = !last_.empty() && TargetChanges() == after_;
        if (settled_ && untouched) return;
        if (!untouched) last_.clear();  // the picture under the layer is not the one watched
        std::forward<Draw>(draw)();
        after_ = TargetChanges();
        GrabScreen(now_);
        settled_ = !last_.empty() && now_ == last_;
        last_.swap(now_);
    }

private:
    bool settled_ = false;         // the last frame drawn changed no pixel
    uint64_t after_ = 0;           // TargetChanges() once it was drawn
    std::vector<uint32_t> last_;   // the target as that frame left it (empty: none watched)
    std::vector<uint32_t> now_;    // the read-back of the frame in hand
};
