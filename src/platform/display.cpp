// The display: drawing into one persistent target the size of the game screen, through
// SDL_Renderer, whichever backend opened it (a window on OpenGL, or a surface in memory
// for the headless target; see backend.h), and Flip with its frame pacing.  What differs
// between the two targets (the clear and the fast copies) is the target's own DrawTarget
// (draw_target.cpp), chosen when the display opens.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/backend.h"
#include "platform/internal.h"

namespace {

#include "platform/font8x16.inc"

// The open display (none when value-initialised), whichever backend opened it.
plat::Display disp;
// A display opened ahead (PrepareGraphics) for the Graphics call to come; none when empty.
plat::Display prepared;
// Counts the renderers made: a picture's cell textures belong to the renderer of the
// generation they were made in, and are made again for a newer one.
uint64_t generation = 0;
std::string appTitle = "";  // AppTitle's, given to the window when it opens

// The drawing state (SetColor, SetAlpha, SetBlend) every draw call is made in.
int colR = 255, colG = 255, colB = 255;
float drawAlpha = 1.0f;
int blendMode = MASKBLEND;

// Flip's frame pacing: the 60-a-second schedule of slots.
plat::Pacer pacer;

// TargetChanges: moved on by every call that may change what the target shows.  Only
// TargetChange and CountTargetChange move it.
uint64_t targetChanges = 0;

// A display opened, closed or set back: whatever the target showed is gone.
void CountTargetChange() { ++targetChanges; }

// Display-driven pacing in full screen: on only where the display keeps 60 Hz, which is
// checked over the first frames; otherwise the sleeping schedule paces.
bool vsyncActive = false;
bool preparedVsync = false;  // what opening prepared said of the display's sync
int vsyncTrialFrames = 0;
int vsyncTrialStart = 0;
constexpr int kVsyncTrialLength = 30;

// The run's first picture, which the sound waits for (see FirstPictureOwed): a player must
// never hear the game before seeing it.  Nothing is owed while there is no window (a
// headless target has none).  The first window made owes it until the first Flip has
// presented it and waited until the display server holds it; that Flip ends the wait
// whether or not anything could be shown (a window the desktop keeps hidden, a present that
// failed), and so does the last window closing first, so that the sound is never held for
// good.  A window made later in the run (full screen switched) finds the sound playing and
// owes nothing; with every window closed (the program's end, a test's reset) the next one
// made is a first window again.
enum class FirstPicture { NoWindow, Owed, Shown };
std::atomic<FirstPicture> firstPicture{FirstPicture::NoWindow};

// After a window was made or closed.
void NoteWindows() {
    if (!disp.window && !prepared.window) firstPicture = FirstPicture::NoWindow;
    else if (firstPicture == FirstPicture::NoWindow) firstPicture = FirstPicture::Owed;
}

void DestroyDisplay(plat::Display& d) {
    if (d.target) SDL_DestroyTexture(d.target);
    if (d.renderer) SDL_DestroyRenderer(d.renderer);
    if (d.window) SDL_DestroyWindow(d.window);
    if (d.surface) SDL_FreeSurface(d.surface);
    plat::UnmapZeroed(d.surfacePixels, d.surfaceBytes);
    d = plat::Display{};
}

SDL_BlendMode CurrentSdlBlend() {
    switch (blendMode) {
        case SOLIDBLEND: return SDL_BLENDMODE_NONE;
        case LIGHTBLEND: return SDL_BLENDMODE_ADD;
        case SHADEBLEND: return SDL_BLENDMODE_MOD;
        default: return SDL_BLENDMODE_BLEND;
    }
}

Uint8 CurrentAlphaByte() {
    // Masked and solid drawing ignore the alpha setting: a masked pixel is either there or not.
    if (blendMode == MASKBLEND || blendMode == SOLIDBLEND) return 255;
    return static_cast<Uint8>(std::lround(std::clamp(drawAlpha, 0.0f, 1.0f) * 255.0f));
}

// Where cell i lies in its picture's atlas.
SDL_Rect AtlasCell(const TImage* img, size_t i) {
    const int perColumn = std::max(1, img->atlasPerColumn);
    return SDL_Rect{static_cast<int>(i) / perColumn * img->width, static_cast<int>(i) % perColumn * img->height,
                    img->width, img->height};
}

// The atlas of a picture of several cells for this display; nullptr when it does not fit
// the renderer's largest texture (or is filtered, whose cells could blend into their
// neighbours when scaled), and its cells are then textures of their own.
SDL_Texture* MakeAtlas(TImage* img) {
    const int n = static_cast<int>(img->cells.size());
    if (n < 2 || (img->flags & FILTEREDIMAGE) || img->width <= 0 || img->height <= 0) return nullptr;
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(disp.renderer, &info) != 0) return nullptr;
    const int maxW = info.max_texture_width > 0 ? info.max_texture_width : 16384;
    const int maxH = info.max_texture_height > 0 ? info.max_texture_height : 16384;
    const int perColumn = std::min(n, maxH / img->height);
    if (perColumn < 1) return nullptr;
    const int columns = (n + perColumn - 1) / perColumn;
    if (static_cast<int64_t>(columns) * img->width > maxW) return nullptr;
    SDL_Texture* atlas = SDL_CreateTexture(disp.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                           columns * img->width, perColumn * img->height);
    if (!atlas) return nullptr;
    img->atlasPerColumn = perColumn;
    for (size_t i = 0; i < img->cells.size(); ++i) {
        const SDL_Rect r = AtlasCell(img, i);
        SDL_UpdateTexture(atlas, &r, img->cells[i].data(), img->width * 4);
    }
    SDL_SetTextureScaleMode(atlas, SDL_ScaleModeNearest);
    return atlas;
}

// The picture's atlas on this display, made at its first draw here (nullptr when it has none).
SDL_Texture* LiveAtlas(TImage* img) {
    if (img->atlasFor != generation + 1) {
        // An atlas of an earlier display died with its renderer.
        img->atlasFor = generation + 1;
        img->atlas = MakeAtlas(img);
    }
    return img->atlas;
}

// The texture cell frame of img is drawn from, and where in it the cell lies.
SDL_Texture* CellTexture(TImage* img, int frame, SDL_Rect& source) {
    const size_t i = static_cast<size_t>(frame);
    if (SDL_Texture* atlas = LiveAtlas(img)) {
        source = AtlasCell(img, i);
        return atlas;
    }
    source = SDL_Rect{0, 0, img->width, img->height};
    if (img->textures[i] && img->textureGen[i] == generation) return img->textures[i];
    // Textures of an earlier display died with its renderer; make this display's form.
    SDL_Texture* tex =
        SDL_CreateTexture(disp.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, img->width, img->height);
    if (!tex) return nullptr;
    SDL_UpdateTexture(tex, nullptr, img->cells[i].data(), img->width * 4);
    SDL_SetTextureScaleMode(tex, (img->flags & FILTEREDIMAGE) ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    img->textures[i] = tex;
    img->textureGen[i] = generation;
    return tex;
}

// The state the current draw call is made in, as the draw target's fast copy reads it.
plat::DrawState CurrentDrawState() {
    plat::DrawState s;
    s.r = colR;
    s.g = colG;
    s.b = colB;
    s.alpha = CurrentAlphaByte();
    s.blend = blendMode;
    return s;
}

// The renderer, once the target holds everything drawn so far (a clear it put off is made
// now): what every read of the target goes through, and (through TargetChange) every draw.
SDL_Renderer* SettledRenderer() {
    disp.draw->Settle(disp);
    return disp.renderer;
}

// The one way a call reaches the target to change it, made first thing in every call that
// may change what the target shows (each draw call, Cls, GrabImage): it moves TargetChanges
// at once, before any early return (a draw the harness skips must still count, or a still
// screen would take the target for holding a frame that was never drawn), and only through
// it are the renderer to draw with, the clear and the fast copy reached: a drawing call
// written without it has no way in but disp.renderer itself, which nothing draws through.
// FastPaths.EveryCallThatMayChangeTheTarget... holds every call that platform.h declares
// for pictures and drawing to the count (a call declared there without a case fails it).
class TargetChange {
public:
    TargetChange() { CountTargetChange(); }
    TargetChange(const TargetChange&) = delete;
    TargetChange& operator=(const TargetChange&) = delete;

    // False when there is nothing to draw on: no display, or its drawing skipped.
    bool Drawable() const { return disp.renderer && !disp.skipDrawing; }
    void Clear() const { disp.draw->Clear(disp); }
    bool FastDraw(TImage* img, int frame, float x, float y) const {
        return disp.draw->FastDraw(disp, img, frame, x, y, CurrentDrawState());
    }
    // The renderer, settled (see SettledRenderer), for a draw through SDL.
    SDL_Renderer* Renderer() const { return SettledRenderer(); }
};

// The renderer a shape is drawn with, in the drawing state.
SDL_Renderer* ShapeRenderer(const TargetChange& change) {
    SDL_Renderer* renderer = change.Renderer();
    SDL_SetRenderDrawBlendMode(renderer, CurrentSdlBlend());
    SDL_SetRenderDrawColor(renderer, static_cast<Uint8>(colR), static_cast<Uint8>(colG),
                           static_cast<Uint8>(colB), CurrentAlphaByte());
    return renderer;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Pacing.

int plat::Pacer::FrameLength() const { return 16 + (phase % 3 != 0 ? 1 : 0); }

int plat::Pacer::Next(int now) {
    if (!started) {
        started = true;
        syncTime = now;
        phase = 0;
        return 0;
    }
    const int slot = static_cast<int>(static_cast<uint32_t>(syncTime) + static_cast<uint32_t>(FrameLength()));
    const int ahead = MsBetween(now, slot);
    if (ahead >= 0) {
        syncTime = slot;
        phase = (phase + 1) % 60;
        return ahead;
    }
    // Late: the schedule starts again from now, and the lost time is not made up.
    syncTime = now;
    phase = 0;
    return 0;
}

// ---------------------------------------------------------------------------------------

SDL_Renderer* plat::CurrentRenderer() { return disp.renderer; }
bool plat::FirstPictureOwed() { return firstPicture == FirstPicture::Owed; }
uint64_t plat::DisplayGeneration() { return generation; }
plat::Display& plat::CurrentDisplay() { return disp; }
const std::string& plat::AppTitle() { return appTitle; }

void plat::CloseDisplay() {
    CountTargetChange();
    const DisplayCall inDisplay;
    DestroyDisplay(disp);
    ++generation;
    NoteWindows();
}

void plat::CloseWindowsForExit() {
    CountTargetChange();
    const DisplayCall inDisplay;
    for (plat::Display* d : {&disp, &prepared}) {
        if (!d->window) continue;  // a surface in memory has nothing to wait for
        // Mesa's software rasteriser deadlocks when its threads are torn down (as SDL_Quit
        // closes the X display) while a scene is still being rasterised: seen on the way out
        // after a signal, with one rasterising thread gone and the rest waiting for it.  So
        // the drawing is finished first, then the texture, renderer and window go in order.
        if (d->renderer) {
            SDL_RenderFlush(d->renderer);
            if (SDL_GL_GetCurrentWindow() == d->window) {
                using FinishFn = void (*)();
                if (auto finish = reinterpret_cast<FinishFn>(SDL_GL_GetProcAddress("glFinish"))) finish();
            }
        }
        DestroyDisplay(*d);
        ++generation;
    }
    NoteWindows();
}

void plat::ResetDrawingState() {
    CountTargetChange();  // a fresh display, or the harness's cleared one
    colR = colG = colB = 255;
    drawAlpha = 1.0f;
    blendMode = MASKBLEND;
    pacer.Reset();
    vsyncActive = false;
}

bool Graphics(int width, int height, int depth, int /*hertz*/, int /*flags*/) {
    plat::Backend& backend = plat::ActiveBackend();
    if (width <= 0 || height <= 0 || backend.RefusesDisplays()) return false;
    const plat::DisplayCall inDisplay;  // a window opened, and the one before it closed
    const bool fullscreen = depth != 0;
    plat::Display next;
    next.width = width;
    next.height = height;
    next.fullscreen = fullscreen;
    bool wantVsync = false;
    bool ok = false;
    if (prepared.renderer && prepared.width == width && prepared.height == height && prepared.fullscreen == fullscreen) {
        next = prepared;
        wantVsync = preparedVsync;
        prepared = plat::Display{};
        ok = true;
    } else {
        DestroyDisplay(prepared);
        ok = backend.OpenDisplay(next, wantVsync);
    }
    if (!ok) {
        std::fprintf(stderr, "Could not open the display: %s\n", SDL_GetError());
        DestroyDisplay(next);
        NoteWindows();  // the one made ahead may have gone
        return false;
    }
    DestroyDisplay(disp);
    disp = next;
    NoteWindows();
    ++generation;  // every picture makes its drawable form again on its next draw
    plat::ResetDrawingState();
    vsyncActive = wantVsync;
    vsyncTrialFrames = 0;
    SDL_SetRenderDrawColor(disp.renderer, 0, 0, 0, 255);
    SDL_RenderClear(disp.renderer);
    // Nothing is presented yet: a window shows itself with its first Flip.
    return true;
}

void PrepareGraphics(int width, int height, int depth) {
    plat::Backend& backend = plat::ActiveBackend();
    if (prepared.renderer || width <= 0 || height <= 0 || !backend.OpensAhead() || backend.RefusesDisplays()) return;
    const plat::DisplayCall inDisplay;
    prepared.width = width;
    prepared.height = height;
    prepared.fullscreen = depth != 0;
    // A display that cannot be opened now is left to Graphics, which tries again and says why.
    if (!backend.OpenDisplay(prepared, preparedVsync)) DestroyDisplay(prepared);
    NoteWindows();  // before the sound device's open begins: its output waits for this window
    // The sound device's open can take long too (a sound server's connect; half a minute when
    // the server does not answer): it starts now and runs beside the rest of start-up.
    plat::BeginOpeningAudioDevice();
}

bool GraphicsOpen() { return disp.renderer != nullptr; }

void SetAppTitle(const std::string& title) {
    appTitle = title;
    const plat::DisplayCall inDisplay;
    if (disp.window) SDL_SetWindowTitle(disp.window, title.c_str());
    if (prepared.window) SDL_SetWindowTitle(prepared.window, title.c_str());
}

void SetIcon() {}

bool plat::DisplayFullscreen() { return disp.renderer && disp.fullscreen; }

void Flip(int sync) {
    plat::Backend& backend = plat::ActiveBackend();
    // A window's first present returns once the server holds its picture; a picture the
    // window shows already is not presented again, and that present waited for nothing.
    const bool presented = backend.Present(disp);
    if (firstPicture == FirstPicture::Owed) firstPicture = FirstPicture::Shown;  // the sound may start
    plat::StartHeldDecoding();  // a picture is up: the sounds held back so far are decoded now
    if (sync != 0) {  // 0 presents at once; -1 (and a request for the display's sync) is paced
        const int now = MilliSecs();
        if (vsyncActive) {
            // The present waited for the display, and the schedule follows the display's; a
            // frame that presented nothing waits for the schedule.
            const int wait = pacer.Next(now);
            if (!presented && wait > 0) backend.Wait(wait);
            // Check the display really keeps 60 Hz.
            if (vsyncTrialFrames == 0) vsyncTrialStart = now;
            if (++vsyncTrialFrames == kVsyncTrialLength) {
                const double perFrame = static_cast<double>(plat::MsBetween(vsyncTrialStart, now)) / (kVsyncTrialLength - 1);
                if (perFrame < 15.0 || perFrame > 18.5) {
                    vsyncActive = false;
                    const plat::DisplayCall inDisplay;
                    SDL_RenderSetVSync(disp.renderer, 0);
                    pacer.Reset();
                }
            }
        } else {
            const int wait = pacer.Next(now);
            if (wait > 0) backend.Wait(wait);
        }
    }
    plat::NoteFlipOrDelay();
    backend.FrameDone();
    plat::ActOnLeaveSignal();
}

void Cls() {
    const TargetChange change;
    if (!change.Drawable()) return;
    const plat::DisplayCall inDisplay;
    change.Clear();
}

void SetColor(int r, int g, int b) {
    colR = std::clamp(r, 0, 255);
    colG = std::clamp(g, 0, 255);
    colB = std::clamp(b, 0, 255);
}

void GetColor(int& r, int& g, int& b) {
    r = colR;
    g = colG;
    b = colB;
}

void SetAlpha(float alpha) { drawAlpha = std::clamp(alpha, 0.0f, 1.0f); }
float GetAlpha() { return drawAlpha; }

void SetBlend(int mode) {
    if (mode >= SOLIDBLEND && mode <= SHADEBLEND) blendMode = mode;
}
int GetBlend() { return blendMode; }

DrawingState GetDrawingState() { return DrawingState{colR, colG, colB, drawAlpha, blendMode}; }

void SetDrawingState(const DrawingState& state) {
    SetColor(state.r, state.g, state.b);
    SetAlpha(state.alpha);
    SetBlend(state.blend);
}

void DrawImage(const TImage* image, float x, float y, int frame) {
    const TargetChange change;
    if (!change.Drawable() || !image || frame < 0 || static_cast<size_t>(frame) >= image->cells.size()) return;
    const plat::DisplayCall inDisplay;
    if (change.FastDraw(const_cast<TImage*>(image), frame, x, y)) return;
    SDL_Renderer* renderer = change.Renderer();
    SDL_Rect source;
    SDL_Texture* tex = CellTexture(const_cast<TImage*>(image), frame, source);
    if (!tex) return;
    SDL_SetTextureBlendMode(tex, CurrentSdlBlend());
    SDL_SetTextureColorMod(tex, static_cast<Uint8>(colR), static_cast<Uint8>(colG), static_cast<Uint8>(colB));
    SDL_SetTextureAlphaMod(tex, CurrentAlphaByte());
    const SDL_Rect dst{static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)), image->width, image->height};
    SDL_RenderCopy(renderer, tex, &source, &dst);
}

void DrawRect(float x, float y, float width, float height) {
    const TargetChange change;
    if (!change.Drawable()) return;
    const plat::DisplayCall inDisplay;
    SDL_Renderer* renderer = ShapeRenderer(change);
    const SDL_Rect r{static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)),
                     static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height))};
    if (r.w > 0 && r.h > 0) SDL_RenderFillRect(renderer, &r);
}

void DrawLine(float x1, float y1, float x2, float y2) {
    const TargetChange change;
    if (!change.Drawable()) return;
    const plat::DisplayCall inDisplay;
    SDL_Renderer* renderer = ShapeRenderer(change);
    SDL_RenderDrawLine(renderer, static_cast<int>(std::floor(x1)), static_cast<int>(std::floor(y1)),
                       static_cast<int>(std::floor(x2)), static_cast<int>(std::floor(y2)));
}

void DrawOval(float x, float y, float width, float height) {
    const TargetChange change;
    if (!change.Drawable() || width <= 0 || height <= 0) return;
    const plat::DisplayCall inDisplay;
    SDL_Renderer* renderer = ShapeRenderer(change);
    const int left = static_cast<int>(std::floor(x));
    const int top = static_cast<int>(std::floor(y));
    const int h = std::max(1, static_cast<int>(std::lround(height)));
    const double rx = width / 2.0, ry = height / 2.0;
    std::vector<SDL_Rect> spans;
    spans.reserve(static_cast<size_t>(h));
    for (int row = 0; row < h; ++row) {
        const double dy = (row + 0.5 - ry) / ry;
        if (dy * dy > 1.0) continue;
        const double half = rx * std::sqrt(1.0 - dy * dy);
        const int a = static_cast<int>(std::lround(rx - half));
        const int b = static_cast<int>(std::lround(rx + half));
        if (b > a) spans.push_back(SDL_Rect{left + a, top + row, b - a, 1});
    }
    if (!spans.empty()) SDL_RenderFillRects(renderer, spans.data(), static_cast<int>(spans.size()));
}

void DrawText(const std::string& text, float x, float y) {
    const TargetChange change;
    if (!change.Drawable()) return;
    const plat::DisplayCall inDisplay;
    SDL_Renderer* renderer = ShapeRenderer(change);
    const int left = static_cast<int>(std::floor(x));
    const int top = static_cast<int>(std::floor(y));
    std::vector<SDL_Rect> runs;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 32 || c > 126) c = '?';
        const unsigned char* glyph = kFont8x16[c - 32];
        const int gx = left + static_cast<int>(i) * 8;
        for (int row = 0; row < 16; ++row) {
            int bit = 0;
            while (bit < 8) {
                if (!(glyph[row] & (0x80 >> bit))) {
                    ++bit;
                    continue;
                }
                const int start = bit;
                while (bit < 8 && (glyph[row] & (0x80 >> bit))) ++bit;
                runs.push_back(SDL_Rect{gx + start, top + row, bit - start, 1});
            }
        }
    }
    if (!runs.empty()) SDL_RenderFillRects(renderer, runs.data(), static_cast<int>(runs.size()));
}


// 0xFFRRGGBB (alpha on top); GetPixel below gives the same pixel as 0xRRGGBBFF.
int GrabPixel(int x, int y) {
    if (!disp.renderer || x < 0 || y < 0 || x >= disp.width || y >= disp.height) return static_cast<int>(0xFF000000u);
    const plat::DisplayCall inDisplay;
    uint32_t pixel = 0;
    const SDL_Rect r{x, y, 1, 1};
    if (SDL_RenderReadPixels(SettledRenderer(), &r, SDL_PIXELFORMAT_ARGB8888, &pixel, 4) != 0)
        return static_cast<int>(0xFF000000u);
    return static_cast<int>(0xFF000000u | (pixel & 0x00FFFFFFu));
}

// 0xRRGGBBFF (alpha at the bottom): GrabPixel's 0xFFRRGGBB moved up one byte.
int GetPixel(int x, int y) {
    const uint32_t rgb = static_cast<uint32_t>(GrabPixel(x, y)) & 0x00FFFFFFu;
    return static_cast<int>(rgb << 8 | 0xFFu);
}

bool GrabScreen(std::vector<uint32_t>& pixels) {
    int width = 0, height = 0;
    if (plat::ReadTarget(pixels, width, height)) return true;
    pixels.clear();
    return false;
}

uint64_t TargetChanges() { return targetChanges; }

bool plat::ReadTarget(std::vector<uint32_t>& pixels, int& width, int& height) {
    if (!disp.renderer) return false;
    const DisplayCall inDisplay;
    width = disp.width;
    height = disp.height;
    pixels.assign(static_cast<size_t>(width) * height, 0);
    if (SDL_RenderReadPixels(SettledRenderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) != 0)
        return false;
    for (uint32_t& p : pixels) p |= 0xFF000000u;
    return true;
}

void GrabImage(TImage* image, int x, int y, int frame) {
    const TargetChange change;  // the picture's next draw may show something else
    if (!disp.renderer || !image || frame < 0 || static_cast<size_t>(frame) >= image->cells.size()) return;
    const plat::DisplayCall inDisplay;
    plat::Pixels& cell = image->cells[static_cast<size_t>(frame)];
    std::fill(cell.begin(), cell.end(), 0xFF000000u);
    // The part of the requested rectangle that lies on the target; the rest stays black.
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + image->width, disp.width), bottom = std::min(y + image->height, disp.height);
    if (right > left && bottom > top) {
        std::vector<uint32_t> buf(static_cast<size_t>(right - left) * (bottom - top));
        const SDL_Rect r{left, top, right - left, bottom - top};
        if (SDL_RenderReadPixels(SettledRenderer(), &r, SDL_PIXELFORMAT_ARGB8888, buf.data(), r.w * 4) == 0) {
            for (int row = 0; row < r.h; ++row)
                for (int col = 0; col < r.w; ++col)
                    cell[static_cast<size_t>(top - y + row) * image->width + (left - x + col)] =
                        0xFF000000u | (buf[static_cast<size_t>(row) * r.w + col] & 0x00FFFFFFu);
        }
    }
    if (image->flags & MASKEDIMAGE)
        for (uint32_t& p : cell)
            if ((p & 0x00FFFFFFu) == 0) p = 0;
    const size_t i = static_cast<size_t>(frame);
    if (i < image->opaqueRuns.size()) image->opaqueRuns[i].made = false;
    image->opaque[i] = -1;
    if (image->atlas && image->atlasFor == generation + 1) {
        const SDL_Rect r = AtlasCell(image, i);
        SDL_UpdateTexture(image->atlas, &r, cell.data(), image->width * 4);
    }
    if (image->textures[i] && image->textureGen[i] == generation)
        SDL_UpdateTexture(image->textures[i], nullptr, cell.data(), image->width * 4);
}
