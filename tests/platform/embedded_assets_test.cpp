// The program's own generated pictures through the platform calls the game uses.  (Each
// sound's length is checked with the assets; the conversion to the mixer's rate, on fixtures
// of both rates, with the audio.)
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "harness/harness.h"
#include "platform/platform.h"
#include "startup/embedded.h"
#include "support/handles.h"

namespace {

struct EmbeddedAssets : ::testing::Test {
    static void SetUpTestSuite() {
        for (const EmbeddedFile& f : kEmbeddedFiles) IncbinAdd(f.name, f.data, f.size);
    }
};

TEST_F(EmbeddedAssets, EveryPictureDecodesAndTheLevelDrawsPixelForPixel) {
    testsupport::Handles keep;  // what this test loads, freed at its end
    harness::Reset();
    for (const EmbeddedFile& f : kEmbeddedFiles) {
        if (std::strncmp(f.name, "gfx\\", 4) != 0) continue;
        TPixmap* pm = keep(LoadPixmap(std::string("IncBin::") + f.name));
        ASSERT_NE(pm, nullptr) << f.name;
        EXPECT_GT(PixmapWidth(pm) * PixmapHeight(pm), 0) << f.name;
    }
    TImage* level = keep(LoadAnimImage("IncBin::gfx\\level.png", 1024, 768, 0, 2, 9));
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(Graphics(1024, 768));
    SetBlend(ALPHABLEND);
    for (int cell : {0, 1}) {
        Cls();
        DrawImage(level, 0, 0, cell);
        int differ = 0;
        for (int y = 0; y < 768; y += 7)
            for (int x = 0; x < 1024; x += 5) {
                const int want = ImagePixelOpaque(level, cell, x, y) ? ImagePixel(level, cell, x, y)
                                                                      : static_cast<int>(0xFF000000u);
                differ += harness::TargetPixel(x, y) != want;
            }
        EXPECT_EQ(differ, 0) << "cell " << cell;
    }
}

}  // namespace
