// The pictures, colour maps and sounds a test loads for itself, freed when the keeper goes
// out of scope (the end of the test, for a fixture's member): the game keeps its own handles
// for the whole run and never frees one, so a test that loads its own frees them, and the
// sanitizer build's leak check sees only what the game does.
//   testsupport::Handles keep;
//   TImage* strip = keep(LoadAnimImage(...));
#pragma once
#include <vector>

#include "harness/harness.h"

namespace testsupport {

class Handles {
public:
    Handles() = default;
    Handles(const Handles&) = delete;
    Handles& operator=(const Handles&) = delete;
    ~Handles() {
        for (TImage* i : images_) harness::FreeImage(i);
        for (TPixmap* p : pixmaps_) harness::FreePixmap(p);
        for (TSound* s : sounds_) harness::FreeSound(s);
    }
    TImage* operator()(TImage* image) { return Kept(images_, image); }
    TPixmap* operator()(TPixmap* pixmap) { return Kept(pixmaps_, pixmap); }
    TSound* operator()(TSound* sound) { return Kept(sounds_, sound); }

private:
    template <class T>
    static T* Kept(std::vector<T*>& list, T* handle) {
        if (handle) list.push_back(handle);
        return handle;
    }
    std::vector<TImage*> images_;
    std::vector<TPixmap*> pixmaps_;
    std::vector<TSound*> sounds_;
};

}  // namespace testsupport
