// The real window on OpenGL (under Xvfb in CI): a drawn cell reads back from the target, a
// picture grabbed into shows its new pixels, a key wait with input in hand never sleeps, and
// the sound waits for the first picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <mutex>
#include <utility>

#include "fixtures.h"
#include "harness/harness.h"
#include "harness/hooks.h"
#include "platform/audio_internal.h"
#include "platform/backend.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "startup/settling_frame.h"
#include "support/handles.h"

namespace {

// GetPixel gives the pixel of the drawn target as packed RGBA, red in the top byte.
TEST(Target, GetPixelPacksThePixelAsRgba) {
    harness::Reset();
    ASSERT_TRUE(Graphics(1024, 768, 0));
    SetColor(200, 100, 50);
    DrawRect(10, 20, 4, 4);
    SetColor(255, 255, 255);
    EXPECT_EQ(static_cast<uint32_t>(GetPixel(11, 21)), 0xC86432FFu);
    EXPECT_EQ(static_cast<uint32_t>(GetPixel(9, 21)), 0x000000FFu);
    for (const auto& [x, y] : {std::pair{-1, 0}, {0, -1}, {1024, 0}, {0, 768}})
        EXPECT_EQ(static_cast<uint32_t>(GetPixel(x, y)), 0x000000FFu) << x << "," << y;
    SetIcon();  // a no-op: the drawing state and the target stay as they were
    EXPECT_EQ(static_cast<uint32_t>(GetPixel(11, 21)), 0xC86432FFu);
}

TEST(Window, DrawsACellThroughOpenGlAndReadsItBack) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    fixtures::Register("gfx\\window-cells.png",
                       fixtures::RgbPng(4, 2, {0x00C000, 0x000000, 0x2040F0, 0x2040F0,  //
                                               0x00C000, 0x00C000, 0x2040F0, 0x2040F0}));
    const bool wasHeadless = plat::Headless();
    plat::SetHeadless(false);
    TImage* img = LoadAnimImage("IncBin::gfx\\window-cells.png", 2, 2, 0, 2, 9);
    ASSERT_NE(img, nullptr);
    ASSERT_TRUE(Graphics(1024, 768, 0));
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(plat::CurrentRenderer(), &info);
    EXPECT_STREQ(info.name, "opengl");

    SetColor(50, 60, 70);
    DrawRect(0, 0, 1024, 768);
    SetColor(255, 255, 255);
    DrawImage(img, 300, 200, 0);
    DrawImage(img, 1023, 767, 1);  // clipped at the corner
    EXPECT_EQ(static_cast<uint32_t>(GrabPixel(300, 200)), 0xFF00C000u);
    EXPECT_EQ(static_cast<uint32_t>(GrabPixel(301, 200)), 0xFF323C46u);  // masked black
    EXPECT_EQ(static_cast<uint32_t>(GrabPixel(1023, 767)), 0xFF2040F0u);
    EXPECT_EQ(static_cast<uint32_t>(GetPixel(1023, 767)), 0x2040F0FFu);
    Flip(0);
    // The present leaves the target alone.
    EXPECT_EQ(static_cast<uint32_t>(GrabPixel(300, 201)), 0xFF00C000u);

    // Re-opened: cleared, and the cell gets a new texture on this display.
    ASSERT_TRUE(Graphics(1024, 768, 0));
    EXPECT_EQ(static_cast<uint32_t>(GrabPixel(300, 200)), 0xFF000000u);
    DrawImage(img, 10, 10, 1);
    EXPECT_EQ(static_cast<uint32_t>(GrabPixel(11, 11)), 0xFF2040F0u);
    Flip(0);

    plat::ResetDisplayForHarness();
    plat::SetHeadless(wasHeadless);
}

// A background the size of the screen is written into the target as it is; one with a hole,
// or drawn tinted, faded or off the corner, is drawn as any picture: the pixels read back are
// what drawing it would leave, and what is drawn after lands on top.
TEST(Window, AWholeScreenBackgroundLeavesExactlyWhatDrawingItWould) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    std::vector<uint32_t> screen(1024 * 768);
    for (size_t i = 0; i < screen.size(); ++i) screen[i] = 0x010101u + (i * 2654435761u >> 8) % 0xFEFEFEu;
    fixtures::Register("gfx\\whole.png", fixtures::RgbPng(1024, 768, screen));
    std::vector<uint32_t> holed = screen;
    holed[768 * 1024 / 2 + 5] = 0;  // pure black: transparent in a masked picture
    fixtures::Register("gfx\\holed.png", fixtures::RgbPng(1024, 768, holed));
    fixtures::Register("gfx\\dot.png", fixtures::RgbPng(2, 1, {0x00C000, 0x000000}));
    const bool wasHeadless = plat::Headless();
    plat::SetHeadless(false);
    TImage* whole = LoadImage("IncBin::gfx\\whole.png", 9);
    TImage* hole = LoadImage("IncBin::gfx\\holed.png", 9);
    TImage* dot = LoadImage("IncBin::gfx\\dot.png", 9);
    ASSERT_TRUE(whole && hole && dot);
    ASSERT_TRUE(Graphics(1024, 768, 0));
    SetBlend(ALPHABLEND);  // as the game draws
    const auto at = [](int x, int y) { return static_cast<uint32_t>(GrabPixel(x, y)); };
    const auto want = [&](int x, int y) { return screen[size_t(y) * 1024 + x] | 0xFF000000u; };
    const auto fillGrey = [] {  // 0xFF323C46 over the whole target
        SetColor(50, 60, 70);
        DrawRect(0, 0, 1024, 768);
        SetColor(255, 255, 255);
    };

    fillGrey();
    DrawImage(whole, 0, 0);
    DrawImage(dot, 300, 200);
    EXPECT_EQ(at(300, 200), 0xFF00C000u);
    EXPECT_EQ(at(301, 200), want(301, 200));  // the dot's masked pixel shows the background
    for (const auto& [x, y] : {std::pair{0, 0}, {1023, 0}, {0, 767}, {1023, 767}, {517, 384}})
        EXPECT_EQ(at(x, y), want(x, y)) << x << "," << y;
    EXPECT_EQ(whole->textures[0], nullptr) << "a whole-screen background needs no texture of its own";
    Flip(0);

    // Drawn the ordinary way: the hole lets the grey through, the tint and the fade apply,
    // and a background off the corner leaves the uncovered strip alone.
    fillGrey();
    DrawImage(hole, 0, 0);
    EXPECT_EQ(at(5, 384), 0xFF323C46u);
    EXPECT_EQ(at(6, 384), want(6, 384));
    SetColor(255, 0, 255);
    DrawImage(whole, 0, 0);
    EXPECT_EQ(at(10, 10), want(10, 10) & 0xFFFF00FFu);
    SetColor(255, 255, 255);
    SetAlpha(0.0f);
    DrawImage(whole, 0, 0);
    EXPECT_EQ(at(10, 10), want(10, 10) & 0xFFFF00FFu);
    SetAlpha(1.0f);
    SetBlend(SOLIDBLEND);  // copied as it is, over what was there: the fast way again
    DrawImage(whole, 0, 0);
    EXPECT_EQ(at(10, 10), want(10, 10));
    SetBlend(ALPHABLEND);
    fillGrey();
    DrawImage(whole, 0, 1);
    EXPECT_EQ(at(7, 0), 0xFF323C46u);
    EXPECT_EQ(at(7, 1), want(7, 0));
    Flip(0);

    plat::ResetDisplayForHarness();
    plat::SetHeadless(wasHeadless);
}

// The exit dialogs lay a faint checker over the frame before with every frame and stop drawing
// once a frame changes no pixel (src/startup/settling_frame.h): on OpenGL too, such a layer
// drawn again and again comes to rest, and every frame the box shows, drawn or not, is the
// one drawing the layer anew over the frame before gives.
TEST(Window, ASeeThroughLayerDrawnAgainAndAgainComesToRestAndTheBoxStopsThere) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    std::vector<uint32_t> screen(1024 * 768);
    for (size_t i = 0; i < screen.size(); ++i) screen[i] = 0x010101u + (i * 2654435761u >> 8) % 0xFEFEFEu;
    fixtures::Register("gfx\\under.png", fixtures::RgbPng(1024, 768, screen));
    std::vector<uint32_t> checker(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) checker[size_t(y) * 64 + x] = (x + y) % 2 ? 0x000000u : 0x405060u + uint32_t(x * 3);
    fixtures::Register("gfx\\checker.png", fixtures::RgbPng(64, 64, checker));
    const bool wasHeadless = plat::Headless();
    plat::SetHeadless(false);
    TImage* under = LoadImage("IncBin::gfx\\under.png", 9);
    TImage* tile = LoadImage("IncBin::gfx\\checker.png", 9);
    ASSERT_TRUE(under && tile);
    ASSERT_TRUE(Graphics(1024, 768, 0));
    SetBlend(ALPHABLEND);
    const auto layer = [tile] {
        SetAlpha(0.25f);
        SetColor(128, 128, 128);
        for (int row = 0; row < 12; ++row)
            for (int column = 0; column < 16; ++column) DrawImage(tile, float(column * 64), float(row * 64));
        SetAlpha(1.0f);
        SetColor(255, 255, 255);
    };

    DrawImage(under, 0, 0);
    std::vector<std::vector<uint32_t>> direct;
    for (;;) {
        layer();
        direct.emplace_back();
        ASSERT_TRUE(GrabScreen(direct.back()));
        if (direct.size() > 1 && direct.back() == direct[direct.size() - 2]) break;
        // A pixel's colour moves one way only under the layer, a step at least each time.
        ASSERT_LT(direct.size(), 300u) << "drawn again and again, the layer never comes to rest";
    }
    DrawImage(under, 0, 0);
    SettlingFrame box;
    for (size_t i = 0; i < direct.size() + 3; ++i) {
        const uint64_t before = TargetChanges();
        box.Show(layer);
        std::vector<uint32_t> shown;
        GrabScreen(shown);
        EXPECT_TRUE(shown == direct[std::min(i, direct.size() - 1)]) << "frame " << i + 1;
        EXPECT_EQ(TargetChanges() != before, i < direct.size()) << "frame " << i + 1 << " of " << direct.size();
        Flip(0);
    }

    plat::ResetDisplayForHarness();
    plat::SetHeadless(wasHeadless);
}

// Start-up makes the window ahead, while the pictures decode, and nothing of it shows until
// the first frame: a start-up that fails on the way (a sound that does not load) ends
// before the player saw any window.
TEST(Window, IsMadeAheadHiddenAndShownByTheFirstFlip) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    const bool wasHeadless = plat::Headless();
    plat::SetHeadless(false);
    plat::ResetDisplayForHarness();
    PrepareGraphics(1024, 768, 0);
    ASSERT_TRUE(Graphics(1024, 768, 0));
    SDL_Window* window = plat::CurrentDisplay().window;
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN) << "shown before its first frame";
    // It drew once unseen when it was made (the driver's first draws are slow): nothing of it
    // is left in the frame.
    EXPECT_EQ(static_cast<uint32_t>(GrabPixel(1, 1)), 0xFF000000u) << "the unseen draw is left in the frame";
    SetColor(10, 200, 30);
    DrawRect(0, 0, 8, 8);
    SetColor(255, 255, 255);
    Flip(0);
    EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);
    EXPECT_EQ(static_cast<uint32_t>(GrabPixel(3, 3)), 0xFF0AC81Eu);

    // A display made ahead that does not fit the request is put away, and the request gets
    // a display of its own, hidden until its first frame too.
    PrepareGraphics(1024, 768, 0);
    ASSERT_TRUE(Graphics(800, 600, 0));
    EXPECT_EQ(plat::CurrentDisplay().width, 800);
    SDL_Window* other = plat::CurrentDisplay().window;
    EXPECT_TRUE(SDL_GetWindowFlags(other) & SDL_WINDOW_HIDDEN);
    Flip(0);
    EXPECT_FALSE(SDL_GetWindowFlags(other) & SDL_WINDOW_HIDDEN);

    plat::ResetDisplayForHarness();
    plat::SetHeadless(wasHeadless);
}

// The sound waits for the run's first picture (plat::FirstPictureOwed, which the sound device's
// output is held on): from the window made ahead, before the sound device's open begins, until
// the first Flip has shown it.  It is never held for good: a Flip that had nothing to show ends
// the wait too, and so does the window closing unseen.  A window made later in the run (full
// screen switched) finds the sound playing and owes nothing; after every window closed (a
// test's reset, as at the program's start) the next one is a first window again.
TEST(Window, TheSoundWaitsFromTheWindowMadeAheadToItsFirstFlip) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    const bool wasHeadless = plat::Headless();
    plat::SetHeadless(false);
    plat::ResetDisplayForHarness();
    EXPECT_FALSE(plat::FirstPictureOwed()) << "waiting with no window";

    PrepareGraphics(1024, 768, 0);
    EXPECT_TRUE(plat::FirstPictureOwed()) << "the window made ahead does not hold the sound";
    ASSERT_TRUE(Graphics(1024, 768, 0));
    SetColor(10, 200, 30);
    DrawRect(0, 0, 8, 8);
    SetColor(255, 255, 255);
    Delay(1);
    EXPECT_TRUE(plat::FirstPictureOwed()) << "let go before the first Flip";
    Flip(0);
    EXPECT_FALSE(plat::FirstPictureOwed()) << "still held after the first picture";
    EXPECT_FALSE(SDL_GetWindowFlags(plat::CurrentDisplay().window) & SDL_WINDOW_HIDDEN);
    ASSERT_TRUE(Graphics(800, 600, 0));
    EXPECT_FALSE(plat::FirstPictureOwed()) << "a window made later holds the playing sound";
    Flip(0);

    // Every window closed: the next one made is a first window again, and what ends its wait
    // without a picture.
    struct Case {
        const char* what;
        void (*end)();
    };
    for (const Case& c : {Case{"the window closed unseen", [] { plat::CloseWindowsForExit(); }},
                          Case{"a Flip with nothing to show", [] { Flip(0); }}}) {
        plat::ResetDisplayForHarness();
        PrepareGraphics(1024, 768, 0);
        EXPECT_TRUE(plat::FirstPictureOwed()) << c.what << ": not a first window after every window closed";
        c.end();
        EXPECT_FALSE(plat::FirstPictureOwed()) << c.what << ": the sound is held for good";
    }

    plat::ResetDisplayForHarness();
    plat::SetHeadless(wasHeadless);
}

// A headless target has no window: the sound never waits for it (its frame-exact sound timing
// is the same as ever).
TEST(Target, AHeadlessDisplayHoldsNoSound) {
    harness::Reset();
    PrepareGraphics(1024, 768, 0);
    ASSERT_TRUE(Graphics(1024, 768, 0));
    EXPECT_FALSE(plat::FirstPictureOwed());
    Flip(0);
    EXPECT_FALSE(plat::FirstPictureOwed());
}

// A grab into a cell of a picture that was drawn already (the first ride's notice keeps the
// box's area of the frame that way, and draws it back) shows at the cell's next draw, whether
// the picture's cells lie in one atlas or have textures of their own; its other cells stay
// as they were.
TEST(Window, AGrabIntoADrawnPictureShowsAtItsNextDraw) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    const bool wasHeadless = plat::Headless();
    plat::SetHeadless(false);
    ASSERT_TRUE(Graphics(1024, 768, 0));
    struct Case {
        const char* what;
        int frames, flags;
        bool atlas;
    } cases[] = {
        {"three cells in an atlas", 3, MASKEDIMAGE | DYNAMICIMAGE, true},
        {"three filtered cells, a texture each", 3, MASKEDIMAGE | FILTEREDIMAGE | DYNAMICIMAGE, false},
        {"one cell", 1, MASKEDIMAGE | DYNAMICIMAGE, false},
    };
    constexpr int kW = 6, kH = 4;
    const auto at = [](int x, int y) { return static_cast<uint32_t>(GrabPixel(x, y)); };
    const auto fill = [](int r, int g, int b, int x, int y, int w, int h) {
        SetColor(r, g, b);
        DrawRect(float(x), float(y), float(w), float(h));
        SetColor(255, 255, 255);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::Handles keep;
        TImage* img = keep(CreateImage(kW, kH, c.frames, c.flags));
        ASSERT_NE(img, nullptr);
        const int last = c.frames - 1;  // the cell grabbed into
        // The picture drawn once, so that its drawable form exists: black, so nothing shows.
        fill(50, 60, 70, 0, 0, 1024, 768);
        for (int i = 0; i < c.frames; ++i) DrawImage(img, float(10 + 10 * i), 10, i);
        ASSERT_EQ(img->atlas != nullptr, c.atlas);
        EXPECT_EQ(at(10 + 10 * last, 10), 0xFF323C46u);

        // A grab of two colours side by side, and a masked black pixel between them.
        fill(200, 30, 40, 300, 200, kW / 2, kH);
        fill(20, 220, 90, 300 + kW / 2, 200, kW - kW / 2, kH);
        fill(0, 0, 0, 301, 201, 1, 1);
        GrabImage(img, 300, 200, last);

        fill(50, 60, 70, 0, 0, 1024, 768);
        for (int i = 0; i < c.frames; ++i) DrawImage(img, float(500 + 10 * i), 500, i);
        const int x = 500 + 10 * last;
        EXPECT_EQ(at(x, 500), 0xFFC81E28u);
        EXPECT_EQ(at(x + kW - 1, 500 + kH - 1), 0xFF14DC5Au);
        EXPECT_EQ(at(x + 1, 501), 0xFF323C46u) << "pure black is transparent in the grabbed cell too";
        for (int i = 0; i < last; ++i) EXPECT_EQ(at(500 + 10 * i, 500), 0xFF323C46u) << "cell " << i;
        Flip(0);
    }
    plat::ResetDisplayForHarness();
    plat::SetHeadless(wasHeadless);
}

// A key wait on a still screen sleeps until the window has input; an event SDL holds already
// (queued by another thread of SDL's, or pumped from the X connection along with something
// else) is input in hand: the wait takes it in the same round without sleeping, where
// a sleep on the connection would hold the key back until the sleep ran out.
TEST(Window, AKeyWaitWithAnEventInHandTakesItWithoutSleeping) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    const bool wasHeadless = plat::Headless();
    plat::SetHeadless(false);
    plat::ResetInputState();
    ASSERT_TRUE(Graphics(1024, 768, 0));
    Flip(0);  // shown
    // One round of a wait for Space or Escape; true once Space was taken.
    const auto round = [] {
        KeyHit(27);
        return KeyHit(32) > 0;
    };
    // With nothing in hand the wait sleeps: the window's own events (mapped, exposed, the
    // focus) are taken in the rounds before that, each without a sleep.
    const uint64_t atStart = plat::WindowInputSleeps();
    for (int i = 0; i < 1000 && plat::WindowInputSleeps() == atStart; ++i) ASSERT_FALSE(round());
    ASSERT_GT(plat::WindowInputSleeps(), atStart) << "the wait never slept";

    SDL_Event press{};
    press.type = SDL_KEYDOWN;
    press.key.state = SDL_PRESSED;
    press.key.keysym.scancode = SDL_SCANCODE_SPACE;
    press.key.keysym.sym = SDLK_SPACE;
    ASSERT_EQ(SDL_PushEvent(&press), 1);
    const uint64_t before = plat::WindowInputSleeps();
    EXPECT_TRUE(round()) << "the press is taken in the round it was in hand at";
    EXPECT_EQ(plat::WindowInputSleeps(), before) << "the wait slept with a key in hand";

    FlushKeys();
    plat::ResetDisplayForHarness();
    plat::ResetInputState();
    plat::SetHeadless(wasHeadless);
}

}  // namespace

// What the device is handed while the first picture is owed: silence, with the playing
// channel left where it was, so that its sound starts from its beginning at the first
// callback after the picture is up.
TEST(Window, TheDeviceIsHandedSilenceAndTheChannelsStayPutUntilTheFirstPicture) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    const bool wasHeadless = plat::Headless();
    plat::SetHeadless(false);
    plat::ResetDisplayForHarness();
    TSound tone;
    tone.name = "tone";
    tone.samples.assign(4096 * plat::kMixChannels, 1000);
    constexpr Channel kTone = 0x7ffffff0;
    {
        std::lock_guard<std::mutex> lock(plat::mixLock);
        plat::channels[kTone].sound = &tone;
    }
    auto position = [&] {
        std::lock_guard<std::mutex> lock(plat::mixLock);
        return plat::channels[kTone].position;
    };
    std::vector<int16_t> out(256 * plat::kMixChannels, 7);

    PrepareGraphics(1024, 768, 0);
    ASSERT_TRUE(plat::FirstPictureOwed());
    plat::MixAudio(out.data(), 256);
    EXPECT_EQ(std::count(out.begin(), out.end(), int16_t{0}), static_cast<long>(out.size())) << "heard before the first picture";
    EXPECT_EQ(position(), 0) << "the channel moved on unheard";

    ASSERT_TRUE(Graphics(1024, 768, 0));
    Flip(0);
    ASSERT_FALSE(plat::FirstPictureOwed());
    plat::MixAudio(out.data(), 256);
    EXPECT_EQ(out.front(), 1000) << "the sound does not start once the picture is up";
    EXPECT_EQ(position(), 256);

    {
        std::lock_guard<std::mutex> lock(plat::mixLock);
        plat::channels.erase(kTone);
    }
    plat::ResetDisplayForHarness();
    plat::SetHeadless(wasHeadless);
}
