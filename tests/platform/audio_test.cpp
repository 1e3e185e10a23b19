// Ogg decoding into the mixer's format and the channel rules, through the mixing function.
#include <gtest/gtest.h>

#include <cmath>

#include "fixtures.h"
#include "platform/harness.h"
#include "platform/mixer.h"
#include "platform/platform.h"

namespace {

struct Audio : ::testing::Test {
    static void SetUpTestSuite() {
        fixtures::Register("snd\\mono48.ogg", fixtures::SineOgg(1, 48000, 0.5, 440.0, 0.5f));
        fixtures::Register("snd\\stereo44.ogg", fixtures::SineOgg(2, 44100, 0.25, 1000.0, 0.5f));
        fixtures::Register("snd\\short.ogg", fixtures::SineOgg(2, 44100, 0.05, 1000.0, 0.5f));
    }
    void SetUp() override { harness::Reset(); }

    static std::vector<int16_t> Mix(int frames) {
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
        plat::MixAudio(out.data(), frames);
        return out;
    }
    static double Peak(const std::vector<int16_t>& v, size_t from = 0, size_t to = SIZE_MAX) {
        double p = 0;
        for (size_t i = from; i < std::min(to, v.size()); ++i) p = std::max(p, std::abs(static_cast<double>(v[i])));
        return p;
    }
};

TEST_F(Audio, Mono48kAndStereo44kAreDecodedToTheMixerFormat) {
    TSound* mono = LoadSound("Incbin::snd\\mono48.ogg");
    TSound* stereo = LoadSound("Incbin::snd\\stereo44.ogg");
    ASSERT_TRUE(mono && stereo);
    // Lengths in the mixer's rate, whatever the file's rate.
    EXPECT_NEAR(plat::SoundFrames(mono), 22050, 64);
    EXPECT_NEAR(plat::SoundFrames(stereo), 11025, 64);
    const auto& s = plat::SoundSamples(mono);
    ASSERT_EQ(s.size(), static_cast<size_t>(plat::SoundFrames(mono)) * 2);
    // The mono channel lands in both sides, at its own level (0.5 of full scale).
    double peak = 0;
    for (size_t i = 4000; i < 8000; i += 2) {
        EXPECT_EQ(s[i], s[i + 1]);
        peak = std::max(peak, std::abs(static_cast<double>(s[i])));
    }
    EXPECT_NEAR(peak, 16384, 1200);
    // 440 Hz at 44.1 kHz: about 100 sign changes per 0.1 s of one side... count zero crossings.
    int crossings = 0;
    for (size_t i = 2 * 4000; i < 2 * (4000 + 4410); i += 2) crossings += (s[i] >= 0) != (s[i + 2] >= 0);
    EXPECT_NEAR(crossings, 88, 3);
    EXPECT_EQ(LoadSound("Incbin::snd\\missing.ogg"), nullptr);
    static const unsigned char notOgg[] = "definitely not an ogg file";
    IncbinAdd("snd\\bad.ogg", notOgg, sizeof notOgg);
    EXPECT_EQ(LoadSound("Incbin::snd\\bad.ogg"), nullptr);
}

TEST_F(Audio, MixingAddsChannelsAtTheirVolumeSetBeforeTheFirstSample) {
    TSound* stereo = LoadSound("Incbin::snd\\stereo44.ogg");
    ASSERT_NE(stereo, nullptr);
    const auto& src = plat::SoundSamples(stereo);
    Channel a = CueSound(stereo);
    SetChannelVolume(a, 0.25f);
    ResumeChannel(a);
    std::vector<int16_t> out = Mix(2000);
    for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], src[i] * 0.25, 1.0) << i;
    // A second, overlapping play of the same sound adds on top.
    Channel b = PlaySound(stereo);
    EXPECT_NE(a, b);
    out = Mix(1000);
    for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], src[4000 + i] * 0.25 + src[i], 1.5) << i;
    PauseChannel(b);
    out = Mix(1000);
    for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], src[6000 + i] * 0.25, 1.0) << i;
    EXPECT_EQ(ChannelPlaying(b), 1);  // paused, not finished
}

TEST_F(Audio, ALoopingSoundRepeatsAndAOnceSoundEnds) {
    TSound* once = LoadSound("Incbin::snd\\short.ogg", 0);
    TSound* loop = LoadSound("Incbin::snd\\short.ogg", 1);
    ASSERT_TRUE(once && loop);
    const int len = plat::SoundFrames(loop);
    const auto& src = plat::SoundSamples(loop);
    Channel l = PlaySound(loop);
    Channel o = PlaySound(once);
    std::vector<int16_t> out = Mix(len * 3);
    // Past the first length only the loop sounds, from its start again.
    for (int f = len; f < len + 200; ++f) ASSERT_NEAR(out[f * 2], src[(f - len) * 2], 1.0) << f;
    for (int f = 2 * len + 10; f < 2 * len + 200; ++f) ASSERT_NEAR(out[f * 2], src[(f - 2 * len) * 2], 1.0) << f;
    EXPECT_EQ(ChannelPlaying(l), 1);
    EXPECT_EQ(ChannelPlaying(o), 0);
    StopChannel(l);
    EXPECT_EQ(ChannelPlaying(l), 0);
    EXPECT_EQ(Peak(Mix(500)), 0.0);
}

TEST_F(Audio, StaleAndEmptyChannelsDoNothing) {
    TSound* once = LoadSound("Incbin::snd\\short.ogg", 0);
    ASSERT_NE(once, nullptr);
    Channel old = PlaySound(once);
    Mix(plat::SoundFrames(once) + 10);  // it has ended: the handle is stale now
    ASSERT_EQ(ChannelPlaying(old), 0);
    Channel fresh = PlaySound(once);
    SetChannelVolume(old, 0.0f);
    StopChannel(old);
    PauseChannel(old);
    SetChannelVolume(0, 0.0f);
    StopChannel(0);
    EXPECT_EQ(PlaySound(once, old), 0);  // a stale channel plays nothing either
    EXPECT_EQ(ChannelPlaying(fresh), 1);
    EXPECT_FLOAT_EQ(plat::ChannelVolume(fresh), 1.0f);
    EXPECT_GT(Peak(Mix(1000)), 8000);
    // A kept channel outlives its sound and can play again.
    Channel kept = AllocChannel();
    ASSERT_NE(kept, 0);
    SetChannelVolume(kept, 0.5f);
    EXPECT_EQ(PlaySound(once, kept), kept);
    Mix(plat::SoundFrames(once) + 10);
    EXPECT_EQ(ChannelPlaying(kept), 0);
    EXPECT_EQ(PlaySound(once, kept), kept);
    EXPECT_EQ(ChannelPlaying(kept), 1);
    EXPECT_FLOAT_EQ(plat::ChannelVolume(kept), 0.5f);
}

TEST_F(Audio, WithoutAnOutputSoundsAndChannelsDoNothing) {
    TSound* once = LoadSound("Incbin::snd\\short.ogg", 0);
    ASSERT_NE(once, nullptr);
    plat::ForceSilentAudioOutput();
    EXPECT_EQ(PlaySound(once), 0);
    EXPECT_EQ(AllocChannel(), 0);
    EXPECT_EQ(ChannelPlaying(0), 0);
    StopChannel(0);
    EXPECT_EQ(Peak(Mix(100)), 0.0);
}

TEST_F(Audio, TheHeadlessClockPlaysChannelsAndTheLogRecordsRequests) {
    TSound* once = LoadSound("Incbin::snd\\short.ogg", 0);  // 50 ms
    ASSERT_NE(once, nullptr);
    Channel c = PlaySound(once);
    SetChannelVolume(c, 0.25f);
    Delay(40);
    EXPECT_EQ(ChannelPlaying(c), 1);
    Delay(20);
    EXPECT_EQ(ChannelPlaying(c), 0);
    Channel d = PlaySound(once);
    StopChannel(d);
    const auto& log = harness::SoundLog();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].action, "play");
    EXPECT_EQ(log[0].sound, "snd\\short.ogg");
    EXPECT_EQ(log[1].action, "volume");
    EXPECT_FLOAT_EQ(log[1].volume, 0.25f);
    EXPECT_EQ(log[3].action, "stop");
    EXPECT_EQ(log[3].ms, 60);
    EXPECT_EQ(harness::CountPlays("snd\\short.ogg"), 2);
}

TEST(AudioDrivers, ListedAndChosenByName) {
    const auto drivers = AudioDrivers();
    ASSERT_FALSE(drivers.empty());
    EXPECT_EQ(SetAudioDriver("DirectSound"), 0);
}

}  // namespace
