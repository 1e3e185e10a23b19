// The program's own generated assets through the platform calls the game uses.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/harness.h"
#include "platform/mixer.h"
#include "platform/platform.h"
#include "startup/embedded.h"

namespace {

struct Memory {
    const unsigned char* data;
    size_t size, pos;
};
size_t MemRead(void* out, size_t size, size_t n, void* src) {
    auto* m = static_cast<Memory*>(src);
    const size_t k = std::min(size * n, m->size - m->pos);
    std::memcpy(out, m->data + m->pos, k);
    m->pos += k;
    return size ? k / size : 0;
}

// Frames of an Ogg file as the file states them.
int64_t OggFrames(const EmbeddedFile& f, long& rate) {
    Memory m{f.data, f.size, 0};
    OggVorbis_File vf;
    if (ov_open_callbacks(&m, &vf, nullptr, 0, ov_callbacks{MemRead, nullptr, nullptr, nullptr}) != 0) return -1;
    rate = ov_info(&vf, -1)->rate;
    // Unseekable: count the decoded frames.
    int64_t frames = 0;
    float** pcm;
    int section;
    long n;
    while ((n = ov_read_float(&vf, &pcm, 4096, &section)) > 0) frames += n;
    ov_clear(&vf);
    return frames;
}

struct EmbeddedAssets : ::testing::Test {
    static void SetUpTestSuite() {
        for (const EmbeddedFile& f : kEmbeddedFiles) IncbinAdd(f.name, f.data, f.size);
    }
};

TEST_F(EmbeddedAssets, EveryPictureDecodesAndTheLevelDrawsPixelForPixel) {
    harness::Reset();
    for (const EmbeddedFile& f : kEmbeddedFiles) {
        if (std::strncmp(f.name, "gfx\\", 4) != 0) continue;
        TPixmap* pm = LoadPixmap(std::string("IncBin::") + f.name);
        ASSERT_NE(pm, nullptr) << f.name;
        EXPECT_GT(PixmapWidth(pm) * PixmapHeight(pm), 0) << f.name;
    }
    TImage* level = LoadAnimImage("IncBin::gfx\\level.png", 1024, 768, 0, 2, 9);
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

TEST_F(EmbeddedAssets, EverySoundDecodesToItsLengthAtTheMixerRate) {
    harness::Reset();
    const auto start = std::chrono::steady_clock::now();
    int sounds = 0;
    for (const EmbeddedFile& f : kEmbeddedFiles) {
        if (std::strncmp(f.name, "snd\\", 4) != 0) continue;
        ++sounds;
        TSound* s = LoadSound(std::string("Incbin::") + f.name);
        ASSERT_NE(s, nullptr) << f.name;
        // The file's own length, converted to 44.1 kHz.
        long rate = 0;
        const int64_t frames = OggFrames(f, rate);
        ASSERT_GT(frames, 0) << f.name;
        const double expected = static_cast<double>(frames) * plat::kMixRate / static_cast<double>(rate);
        EXPECT_NEAR(plat::SoundFrames(s), expected, 64) << f.name;
    }
    EXPECT_EQ(sounds, 29);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::printf("decoding the 29 sounds took %lld ms\n", static_cast<long long>(ms.count()));
}

}  // namespace
