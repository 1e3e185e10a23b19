// The headless backend: the target is a surface in memory drawn by SDL's software
// renderer, the clock is virtual (it moves only when the game waits, never really
// sleeping), input comes from the harness's script, and the audio output is virtual: the
// mixer's channels run on the virtual clock, with a log of every request.  The target tells
// the harness what it is asked to draw, from which the harness keeps its record of texts.
// See harness.h.
#include "harness/hooks.h"
#include "platform/backend.h"
#include "platform/internal.h"

namespace {

int64_t virtualNow = 0;
bool refuseDisplays = false;  // every Graphics call fails
bool drawingSkipped = false;  // draw calls leave the target alone

// The platform's target in memory, telling the harness what it clears and draws on it.
class NotingMemoryTarget final : public plat::DrawTarget {
public:
    void Clear(plat::Display& d) override {
        plat::HarnessTargetCleared();
        plat::TheMemoryTarget().Clear(d);
    }
    void Settle(plat::Display& d) override { plat::TheMemoryTarget().Settle(d); }
    bool FastDraw(plat::Display& d, TImage* img, int frame, float x, float y, const plat::DrawState& s) override {
        plat::HarnessPictureDrawn(img, frame, x, y, s.r, s.g, s.b);
        return plat::TheMemoryTarget().FastDraw(d, img, frame, x, y, s);
    }
};

bool OpenHeadless(plat::Display& d, int w, int h) {
    // The pixels are mapped here rather than by SDL, which would clear them page by page
    // before they could be faulted in as a whole; a fresh mapping is zero, as SDL's are.
    const int pitch = w * 4;
    d.surfaceBytes = static_cast<size_t>(pitch) * h;
    d.surfacePixels = plat::MapZeroed(d.surfaceBytes);
    if (!d.surfacePixels) return false;
    d.surface = SDL_CreateRGBSurfaceWithFormatFrom(d.surfacePixels, w, h, 32, pitch, SDL_PIXELFORMAT_ARGB8888);
    if (!d.surface) return false;
    d.renderer = SDL_CreateSoftwareRenderer(d.surface);
    static NotingMemoryTarget target;
    d.draw = &target;
    return d.renderer != nullptr;
}


class HeadlessBackend final : public plat::Backend {
public:
    int64_t Now() override { return virtualNow; }
    void Wait(int64_t ms) override { plat::AdvanceVirtualClock(ms); }

    bool RefusesDisplays() override { return refuseDisplays; }
    bool OpensAhead() override { return false; }  // a surface in memory is made at once
    bool OpenDisplay(plat::Display& d, bool& /*wantVsync*/) override {
        d.skipDrawing = drawingSkipped;
        return OpenHeadless(d, d.width, d.height);
    }
    bool Present(const plat::Display&) override { return true; }  // the target itself is what a test reads
    void FrameDone() override { plat::HarnessAfterFlip(); }

    void Pump() override { plat::HarnessPump(); }
    void IdleRound() override {
        plat::AdvanceVirtualClock(1);
        plat::HarnessIdleRound();
    }
    void WaitingOnNetwork() override { plat::HarnessNetworkWait(); }

    plat::AudioOutput OpenAudio() override { return plat::AudioOutput::Virtual; }
    void NoteSound(const char* what, int64_t channel, const std::string& sound, float volume) override {
        plat::HarnessLogSound(what, channel, sound, volume);
    }
};

}  // namespace

plat::Backend& plat::TheHeadlessBackend() {
    static HeadlessBackend backend;
    return backend;
}

void plat::SetHeadless(bool on) { UseBackend(on ? TheHeadlessBackend() : TheWindowBackend()); }
bool plat::Headless() { return &ActiveBackend() == &TheHeadlessBackend(); }

int64_t plat::VirtualNow() { return virtualNow; }
void plat::AdvanceVirtualClock(int64_t ms) {
    if (ms <= 0) return;
    virtualNow += ms;
    AudioAdvanceVirtual(ms);
}
void plat::ResetVirtualClock(int64_t ms) { virtualNow = ms; }

void plat::ResetDisplayForHarness() {
    // The sound device's open that a window made ahead began runs on a thread of its own:
    // it is waited for first, and SDL's audio it started ends before SDL's video does, so
    // that the next test starts from SDL as a program's start finds it.
    ShutdownAudio();
    if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // A real window goes, the one made ahead too, and SDL's video with them: a test process
    // that kept its connection to the X server would share it with every child it forks
    // later (a death test's), whose end (SDL_Quit, in RunApplication) closes it under the
    // test process, and the next window test would find its display gone.
    CloseWindowsForExit();
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    Display& d = CurrentDisplay();
    if (!(d.surface && d.renderer)) {
        CloseDisplay();
    } else {
        SDL_SetRenderDrawColor(d.renderer, 0, 0, 0, 255);
        SDL_RenderClear(d.renderer);
        d.clearPending = false;
    }
    ResetDrawingState();
    SetDrawingSkippedForHarness(false);
}

void plat::SetDisplayRefusedForHarness(bool refused) { refuseDisplays = refused; }

void plat::SetDrawingSkippedForHarness(bool skipped) {
    drawingSkipped = skipped;
    Display& d = CurrentDisplay();
    if (d.surface) d.skipDrawing = skipped;
}
