// The headless harness: scripted input, the frame and key-wait callbacks, screenshots, the
// sound log and the record of texts.
#include "harness/harness.h"

#include <png.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>

#include "harness/hooks.h"
#include "platform/backend.h"
#include "platform/internal.h"
#include "platform/mixer.h"

namespace {

// The test's script, all set back by Reset: its callbacks and limits (0: none), the flips so
// far and the poll rounds of the key wait under way, the input queued for the next poll and
// the input due after a given Flip, the log of audio requests, and how the last run ended.
std::function<void(int)> frameCallback;
std::function<void(int)> idleCallback;
std::function<void()> networkWaitCallback;
int idleLimitMs = 0;
int frameLimit = 0;
int frameCount = 0;
int idleRounds = 0;
std::deque<plat::InputEvent> queued;
std::multimap<int, plat::InputEvent> scheduled;  // by the Flip after which it is taken in
std::vector<harness::SoundEvent> soundLog;
std::string lastStop, lastError;

// The record of texts: the font's glyphs drawn since the target was last cleared, gathered
// into rows as they are drawn.  A glyph drawn right of the last one of the open row, at most
// one blank cell after it, on the same top and in the same colour with nothing else drawn in
// between, goes on that row.
struct GlyphRow {
    int frame;
    int top;
    int r, g, b;
    std::vector<std::pair<int, char>> glyphs;  // left edge, character
};
const TImage* textFont = nullptr;  // none: no record
std::string textGlyphs;            // the character of each of its cells
std::vector<GlyphRow> glyphRows;
bool rowOpen = false;  // the last picture drawn was a glyph of the last row

void Queue(plat::EventKind kind, int a, int b = 0) { queued.push_back({kind, a, b}); }
void Schedule(int frame, plat::EventKind kind, int a, int b = 0) { scheduled.emplace(frame, plat::InputEvent{kind, a, b}); }

bool WritePng(FILE* f, const std::vector<uint32_t>& pixels, int w, int h) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * w + x];
            row[static_cast<size_t>(x) * 3] = static_cast<unsigned char>(p >> 16);
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<unsigned char>(p >> 8);
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<unsigned char>(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

// ---- the script, as the headless backend plays it out ----

void plat::HarnessPump() {
    while (!scheduled.empty() && scheduled.begin()->first <= frameCount) {
        queued.push_back(scheduled.begin()->second);
        scheduled.erase(scheduled.begin());
    }
    while (!queued.empty()) {
        const InputEvent e = queued.front();
        queued.pop_front();
        ApplyInputEvent(e);
    }
}

void plat::HarnessIdleRound() {
    ++idleRounds;
    if (idleLimitMs > 0 && idleRounds > idleLimitMs) throw harness::StopRun{"key wait longer than the idle limit"};
    if (idleCallback) idleCallback(idleRounds);
}

void plat::HarnessNetworkWait() {
    if (networkWaitCallback) networkWaitCallback();
}

void plat::HarnessAfterFlip() {
    idleRounds = 0;
    ++frameCount;
    if (frameCallback) frameCallback(frameCount);
    if (frameLimit > 0 && frameCount >= frameLimit) throw harness::StopRun{"frame limit"};
    HarnessPump();
}

void plat::HarnessLogSound(const char* what, int64_t channel, const std::string& sound, float volume) {
    soundLog.push_back({frameCount, VirtualNow(), what, channel, sound, volume});
}

void plat::HarnessTargetCleared() {
    glyphRows.clear();
    rowOpen = false;
}

void plat::HarnessPictureDrawn(const TImage* image, int frame, float x, float y, int r, int g, int b) {
    if (!textFont || image != textFont) {
        rowOpen = false;
        return;
    }
    // Drawn where the platform draws a picture: the pixel its top-left corner falls in.
    const int left = int(std::floor(x)), top = int(std::floor(y));
    const char ch = size_t(frame) < textGlyphs.size() ? textGlyphs[size_t(frame)] : '?';
    if (rowOpen) {
        GlyphRow& row = glyphRows.back();
        const int gap = left - row.glyphs.back().first;
        if (row.top == top && row.r == r && row.g == g && row.b == b && gap > 0 && gap <= 2 * image->width) {
            row.glyphs.push_back({left, ch});
            return;
        }
    }
    glyphRows.push_back(GlyphRow{frameCount, top, r, g, b, {{left, ch}}});
    rowOpen = true;
}

// ---- the harness API ----

namespace harness {

void Reset(int seed) {
    plat::SetHeadless(true);
    plat::SetDisplayRefusedForHarness(false);
    plat::ResetDisplayForHarness();  // the audio output ended there too
    plat::StartAudioOutput();
    plat::ResetInputState();
    plat::ResetVirtualClock(0);
    plat::ResetPrefetch();
    frameCallback = nullptr;
    idleCallback = nullptr;
    networkWaitCallback = nullptr;
    idleLimitMs = 10 * 60 * 1000;
    frameLimit = 0;
    frameCount = 0;
    idleRounds = 0;
    queued.clear();
    scheduled.clear();
    soundLog.clear();
    textFont = nullptr;
    textGlyphs.clear();
    glyphRows.clear();
    rowOpen = false;
    lastStop.clear();
    lastError.clear();
    SeedRnd(seed);
}

bool Active() { return plat::Headless(); }

int Run(const std::function<void()>& body) {
    lastStop.clear();
    lastError.clear();
    try {
        body();
    } catch (const StopRun& stop) {
        lastStop = stop.reason;
        return 1;
    } catch (const GameError& e) {
        lastError = e.what();
        return 255;
    }
    return 0;
}

std::string LastStopReason() { return lastStop; }
std::string LastError() { return lastError; }

void SetFrameCallback(std::function<void(int)> callback) { frameCallback = std::move(callback); }
void SetIdleCallback(std::function<void(int)> callback) { idleCallback = std::move(callback); }
void SetNetworkWaitCallback(std::function<void()> callback) { networkWaitCallback = std::move(callback); }
void SetIdleLimit(int virtualMs) { idleLimitMs = virtualMs < 0 ? 0 : virtualMs; }
void SetFrameLimit(int frames) { frameLimit = frames < 0 ? 0 : frames; }

int FrameCount() { return frameCount; }
int64_t Now() { return plat::VirtualNow(); }

void Press(int code) { Queue(plat::EventKind::KeyDown, code); }
void Release(int code) { Queue(plat::EventKind::KeyUp, code); }
void Tap(int code) {
    Press(code);
    Release(code);
}
void MouseMove(int x, int y) { Queue(plat::EventKind::MouseMove, x, y); }
void MouseDown(int button) { Queue(plat::EventKind::MouseDown, button); }
void MouseUp(int button) { Queue(plat::EventKind::MouseUp, button); }
void Click(int button) {
    MouseDown(button);
    MouseUp(button);
}
void RequestClose() { Queue(plat::EventKind::Close, 0); }

void PressAt(int frame, int code) { Schedule(frame, plat::EventKind::KeyDown, code); }
void ReleaseAt(int frame, int code) { Schedule(frame, plat::EventKind::KeyUp, code); }
void TapAt(int frame, int code) {
    PressAt(frame, code);
    ReleaseAt(frame, code);
}
void MouseMoveAt(int frame, int x, int y) { Schedule(frame, plat::EventKind::MouseMove, x, y); }
void ClickAt(int frame, int button) {
    Schedule(frame, plat::EventKind::MouseDown, button);
    Schedule(frame, plat::EventKind::MouseUp, button);
}
void RequestCloseAt(int frame) { Schedule(frame, plat::EventKind::Close, 0); }

int TargetPixel(int x, int y) { return GrabPixel(x, y); }

bool SaveScreenshot(const std::string& path) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!plat::ReadTarget(pixels, w, h)) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = WritePng(f, pixels, w, h);
    const bool closed = std::fclose(f) == 0;
    return written && closed;
}

bool DisplayOpen() { return GraphicsOpen(); }
void SetDisplayRefused(bool refused) { plat::SetDisplayRefusedForHarness(refused); }
void SetDrawingSkipped(bool skipped) { plat::SetDrawingSkippedForHarness(skipped); }
bool DisplayFullscreen() { return plat::DisplayFullscreen(); }

const std::vector<SoundEvent>& SoundLog() { return soundLog; }
void ClearSoundLog() { soundLog.clear(); }

void RecordTexts(const TImage* font, std::string glyphs) {
    textFont = font;
    textGlyphs = font ? std::move(glyphs) : std::string();
    glyphRows.clear();
    rowOpen = false;
    if (!font) return;
    // A still screen does not draw its frame again until the target may have changed: a
    // grab counts as such a change (TargetChanges), so the screen's next frame is drawn, and
    // recorded, whatever it drew before the record began.  The grab itself changes nothing.
    static TImage* const onePixel = CreateImage(1, 1);
    GrabImage(onePixel, 0, 0);
}

std::vector<TextRow> TextsOnTarget() {
    std::vector<TextRow> rows;
    for (const GlyphRow& drawn : glyphRows) {
        TextRow row{drawn.frame, "", 0, drawn.glyphs.front().first, drawn.top, textFont, drawn.r, drawn.g, drawn.b};
        for (const auto& [left, ch] : drawn.glyphs) row.size = std::gcd(row.size, left - row.left);
        for (const auto& [left, ch] : drawn.glyphs) {
            const size_t at = row.size ? size_t((left - row.left) / row.size) : 0;
            row.text.resize(at, ' ');  // the cells skipped were spaces
            row.text += ch;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

int CountPlays(const std::string& sound) {
    int n = 0;
    for (const SoundEvent& e : soundLog)
        if ((e.action == "play" || e.action == "cue") && e.sound == sound) ++n;
    return n;
}

void FreeImage(TImage* image) { plat::DestroyImage(image); }
void FreePixmap(TPixmap* pixmap) { plat::DestroyPixmap(pixmap); }
void FreeSound(TSound* sound) { plat::DestroySound(sound); }

}  // namespace harness
