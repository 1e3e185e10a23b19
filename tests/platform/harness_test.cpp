// The headless harness driving drawing, frames, key waits and screenshots.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "fixtures.h"
#include "harness/harness.h"
#include "platform/platform.h"
#include "app/app.h"
#include "startup/startup.h"
#include "support/handles.h"

namespace {

// A 4 x 2 picture: left half red with a pure black pixel at (1, 0), right half grey.
void RegisterSprite() {
    fixtures::Register("gfx\\sprite.png", fixtures::RgbPng(4, 2, {0xFF0000, 0x000000, 0x808080, 0x808080,  //
                                                                   0xFF0000, 0xFF0000, 0x808080, 0x808080}));
}

TEST(Harness, DrawsPicturesWithMaskTintAndAlphaIntoThePersistentTarget) {
    testsupport::Handles keep;  // what this test loads, freed at its end
    RegisterSprite();
    harness::Reset();
    TImage* img = keep(LoadAnimImage("IncBin::gfx\\sprite.png", 2, 2, 0, 2, 9));
    ASSERT_NE(img, nullptr);
    ASSERT_TRUE(Graphics(1024, 768));
    SetColor(10, 20, 30);
    DrawRect(0, 0, 1024, 768);  // default state is masked drawing, which ignores alpha
    SetColor(255, 255, 255);
    DrawImage(img, 100.7f, 50.2f, 0);  // positions floored
    EXPECT_EQ(static_cast<uint32_t>(harness::TargetPixel(100, 50)), 0xFFFF0000u);
    EXPECT_EQ(static_cast<uint32_t>(harness::TargetPixel(101, 50)), 0xFF0A141Eu);  // transparent black
    EXPECT_EQ(static_cast<uint32_t>(harness::TargetPixel(102, 50)), 0xFF0A141Eu);  // one cell only
    SetBlend(ALPHABLEND);
    SetColor(255, 0, 255);  // multiplying tint
    DrawImage(img, 200, 50, 1);
    EXPECT_EQ(static_cast<uint32_t>(harness::TargetPixel(200, 50)), 0xFF800080u);
    SetColor(255, 255, 255);
    SetAlpha(0.5f);
    DrawImage(img, 300, 50, 0);
    const uint32_t mixed = static_cast<uint32_t>(harness::TargetPixel(300, 51));
    EXPECT_NEAR(static_cast<int>((mixed >> 16) & 0xFF), (255 + 10) / 2, 2);
    EXPECT_NEAR(static_cast<int>(mixed & 0xFF), 30 / 2, 2);
    // A flip without drawing keeps what was drawn; Cls clears to black.
    Flip();
    EXPECT_EQ(static_cast<uint32_t>(harness::TargetPixel(100, 50)), 0xFFFF0000u);
    Cls();
    EXPECT_EQ(static_cast<uint32_t>(harness::TargetPixel(100, 50)), 0xFF000000u);
    // Re-opening starts cleared in the default state, and pictures still draw.
    SetColor(1, 2, 3);
    ASSERT_TRUE(Graphics(1024, 768, 32));
    EXPECT_TRUE(harness::DisplayFullscreen());
    int r, g, b;
    GetColor(r, g, b);
    EXPECT_EQ(r + g + b, 765);
    EXPECT_FLOAT_EQ(GetAlpha(), 1.0f);
    EXPECT_EQ(GetBlend(), MASKBLEND);
    DrawImage(img, 10, 10, 1);
    EXPECT_EQ(static_cast<uint32_t>(harness::TargetPixel(10, 10)), 0xFF808080u);
    EXPECT_EQ(static_cast<uint32_t>(harness::TargetPixel(100, 50)), 0xFF000000u);
    // A display that cannot be opened leaves the open one as it was.
    harness::SetDisplayRefused(true);
    SetBlend(ALPHABLEND);
    EXPECT_FALSE(Graphics(1024, 768, 0));
    EXPECT_TRUE(harness::DisplayFullscreen());
    EXPECT_EQ(GetBlend(), ALPHABLEND);
    EXPECT_EQ(static_cast<uint32_t>(harness::TargetPixel(10, 10)), 0xFF808080u);
}

TEST(Harness, GrabImageAndScreenshotsReadTheTarget) {
    testsupport::Handles keep;  // what this test loads, freed at its end
    RegisterSprite();
    harness::Reset();
    TImage* img = keep(LoadAnimImage("IncBin::gfx\\sprite.png", 2, 2, 0, 2, 9));
    ASSERT_TRUE(Graphics(1024, 768));
    // A wide picture clipped at the right edge keeps its visible columns in place.
    std::vector<uint32_t> wide(64 * 3);
    for (int i = 0; i < 64 * 3; ++i) wide[static_cast<size_t>(i)] = 0x010000u * static_cast<uint32_t>(i % 64 + 1) | 0x40;
    fixtures::Register("gfx\\wide.png", fixtures::RgbPng(64, 3, wide));
    TImage* w = keep(LoadImage("IncBin::gfx\\wide.png"));
    ASSERT_NE(w, nullptr);
    DrawImage(w, 970, 300);
    DrawImage(w, -24, 310);
    for (int x : {970, 1000, 1023}) EXPECT_EQ(GrabPixel(x, 301), ImagePixel(w, 0, x - 970, 1)) << x;
    for (int x : {0, 20, 39}) EXPECT_EQ(GrabPixel(x, 311), ImagePixel(w, 0, x + 24, 1)) << x;
    DrawImage(img, 1022, 0, 0);
    TImage* grab = keep(CreateImage(4, 2, 1, MASKEDIMAGE));
    GrabImage(grab, 1022, 0);  // half of it lies off the target: black there
    EXPECT_EQ(static_cast<uint32_t>(ImagePixel(grab, 0, 0, 0)), 0xFFFF0000u);
    EXPECT_FALSE(ImagePixelOpaque(grab, 0, 1, 0));
    EXPECT_FALSE(ImagePixelOpaque(grab, 0, 2, 0));
    DrawImage(grab, 500, 500);
    EXPECT_EQ(static_cast<uint32_t>(GrabPixel(500, 501)), 0xFFFF0000u);

    // The process's own name: two test runs at once on one machine never share the file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("quillfen-shot-" + std::to_string(::getpid()) + ".png")).string();
    ASSERT_TRUE(harness::SaveScreenshot(path));
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    fixtures::Register("gfx\\shot.png", bytes);
    TPixmap* shot = keep(LoadPixmap("IncBin::gfx\\shot.png"));
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(PixmapWidth(shot), 1024);
    EXPECT_EQ(static_cast<uint32_t>(ReadPixel(shot, 500, 501)), 0xFFFF0000u);
    EXPECT_EQ(static_cast<uint32_t>(ReadPixel(shot, 0, 0)), 0xFF000000u);
    std::filesystem::remove(path);
}

TEST(Harness, FrameCallbacksScheduledInputAndStoppingARun) {
    harness::Reset();
    harness::TapAt(3, 13);
    std::vector<int> hitsAt;
    harness::SetFrameCallback([&](int frame) {
        if (frame == 5) harness::Press(37);
        if (frame == 8) throw harness::StopRun{"done"};
    });
    const int how = harness::Run([&] {
        Graphics(1024, 768);
        for (;;) {
            if (KeyHit(13)) hitsAt.push_back(harness::FrameCount());
            if (KeyHit(37)) hitsAt.push_back(100 + harness::FrameCount());
            Flip();
        }
    });
    EXPECT_EQ(how, 1);
    EXPECT_EQ(harness::LastStopReason(), "done");
    EXPECT_EQ(hitsAt, (std::vector<int>{3, 105}));
    EXPECT_EQ(harness::FrameCount(), 8);
    EXPECT_EQ(harness::Run([] { RuntimeError("Could not load gfx\\x.png"); }), 255);
    EXPECT_EQ(harness::LastError(), "Could not load gfx\\x.png");
}

TEST(Harness, KeyWaitsAdvanceTheClockAndCallTheIdleCallback) {
    harness::Reset();
    harness::SetIdleCallback([](int round) {
        if (round == 25) harness::Tap(32);
    });
    int found = 0;
    // A blocking wait like the game's: polls a few keys over and over without flipping.
    while (!found)
        for (int code : {13, 27, 32})
            if (KeyHit(code)) found = code;
    EXPECT_EQ(found, 32);
    EXPECT_EQ(harness::Now(), 25);
    // A wait nobody ends is cut off by the idle limit instead of hanging the test.
    harness::SetIdleCallback(nullptr);
    harness::SetIdleLimit(500);
    EXPECT_EQ(harness::Run([] {
                  for (;;) KeyHit(13);
              }),
              1);
}

TEST(Harness, SeededRandomNumbersRepeat) {
    harness::Reset(42);
    std::vector<int> first;
    for (int i = 0; i < 20; ++i) first.push_back(Rand(1, 6));
    harness::Reset(42);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Rand(1, 6), first[static_cast<size_t>(i)]);
    EXPECT_EQ(RndSeed(), 42);
}

// The game's start-up seeds the generator with MilliSecs, which reads 0 right after Reset:
// the seed given to Reset does not outlast a start of the real program.
TEST(HarnessDeathTest, StartUpSeedsFromTheVirtualClockWhateverSeedResetGave) {
    auto body = [] {
        harness::Reset(42);
        const int how = harness::Run([] { StartUpServices(); });
        std::exit(how == 0 && RndSeed() == 0 ? 0 : 1);
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
