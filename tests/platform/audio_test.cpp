// Ogg decoding into the mixer's format and the channel rules, through the mixing function.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "fixtures.h"
#include "harness/harness.h"
#include "platform/audio_internal.h"
#include "platform/backend.h"
#include "platform/internal.h"
#include "platform/mixer.h"
#include "platform/platform.h"
#include "startup/embedded.h"
#include "support/handles.h"

namespace {

struct Audio : ::testing::Test {
    testsupport::Handles keep;  // what a test loads, freed at its end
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
    TSound* mono = keep(LoadSound("Incbin::snd\\mono48.ogg"));
    TSound* stereo = keep(LoadSound("Incbin::snd\\stereo44.ogg"));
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
    TSound* stereo = keep(LoadSound("Incbin::snd\\stereo44.ogg"));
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
    TSound* once = keep(LoadSound("Incbin::snd\\short.ogg", 0));
    TSound* loop = keep(LoadSound("Incbin::snd\\short.ogg", 1));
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
    TSound* once = keep(LoadSound("Incbin::snd\\short.ogg", 0));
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
    TSound* once = keep(LoadSound("Incbin::snd\\short.ogg", 0));
    ASSERT_NE(once, nullptr);
    plat::ForceSilentAudioOutput();
    EXPECT_EQ(PlaySound(once), 0);
    EXPECT_EQ(AllocChannel(), 0);
    EXPECT_EQ(ChannelPlaying(0), 0);
    StopChannel(0);
    EXPECT_EQ(Peak(Mix(100)), 0.0);
}

TEST_F(Audio, TheHeadlessClockPlaysChannelsAndTheLogRecordsRequests) {
    TSound* once = keep(LoadSound("Incbin::snd\\short.ogg", 0));  // 50 ms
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


// ---- the tunes and the jingle, decoded while they play ----

// The game's own sounds, each with its whole-file decode, the reference every channel that
// streams one must match sample for sample.
struct GameSound {
    std::string name;
    TSound* sound = nullptr;
    std::vector<int16_t> whole;
    int64_t Frames() const { return static_cast<int64_t>(whole.size() / 2); }
    int16_t At(int64_t frame, int side) const { return whole[static_cast<size_t>(frame % Frames()) * 2 + side]; }
};

double Peak(const std::vector<int16_t>& v, size_t from = 0) {
    double p = 0;
    for (size_t i = from; i < v.size(); ++i) p = std::max(p, std::abs(static_cast<double>(v[i])));
    return p;
}

struct StreamedAudio : ::testing::Test {
    testsupport::Handles keep;  // what a test loads, freed at its end
    void SetUp() override { harness::Reset(); }

    // The embedded sounds (or only the one named), loaded with or without the loop flag, and
    // decoded whole.
    std::vector<GameSound> LoadGameSounds(bool loop, const std::string& only = "") {
        std::vector<GameSound> all;
        for (const EmbeddedFile& f : kEmbeddedFiles) {
            if (std::strncmp(f.name, "snd\\", 4) != 0 || (!only.empty() && only != f.name)) continue;
            IncbinAdd(f.name, f.data, f.size);  // the game's registration, should it not have run
            GameSound g;
            g.name = f.name;
            g.sound = keep(LoadSound(std::string("Incbin::") + f.name, loop ? 1 : 0));
            EXPECT_TRUE(g.sound && plat::DecodeOgg(f.data, f.size, g.whole, 4)) << f.name;
            all.push_back(std::move(g));
        }
        return all;
    }
    GameSound LoadGameSound(const std::string& name, bool loop) {
        std::vector<GameSound> one = LoadGameSounds(loop, name);
        EXPECT_EQ(one.size(), 1u) << name;
        return one.empty() ? GameSound{} : one[0];
    }

    // Mixes frames in blocks of changing size, as a device's callbacks ask for them.
    static std::vector<int16_t> MixInBlocks(int64_t frames) {
        static const int kBlocks[] = {1024, 333, 4096, 1, 2048, 777, 9000};
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
        int64_t done = 0;
        for (size_t i = 0; done < frames; ++i) {
            const int n = static_cast<int>(std::min<int64_t>(kBlocks[i % 7], frames - done));
            plat::MixAudio(out.data() + done * 2, n);
            done += n;
        }
        return out;
    }
    // The first mixed frame that differs from the whole decode from frame `from` on (at the
    // given volume), or -1.
    static int64_t FirstDifference(const std::vector<int16_t>& out, const GameSound& g, int64_t from,
                                   float volume = 1.0f) {
        for (size_t i = 0; i < out.size(); ++i) {
            const int64_t frame = from + static_cast<int64_t>(i / 2);
            if (out[i] != static_cast<int16_t>(std::lround(g.At(frame, int(i % 2)) * volume))) return frame;
        }
        return -1;
    }
};

TEST_F(StreamedAudio, EveryTuneAndTheJingleStreamTheirWholeDecodeAcrossLoopJoinsAndAPause) {
    int streamed = 0;
    for (const GameSound& g : LoadGameSounds(true)) {
        SCOPED_TRACE(g.name);
        ASSERT_EQ(plat::SoundFrames(g.sound), g.Frames());
        // The effects (all under five seconds) stay decoded, the rest is left compressed.
        ASSERT_EQ(plat::SoundStreamed(g.sound), g.Frames() >= 5 * 44100);
        if (!plat::SoundStreamed(g.sound)) continue;
        ++streamed;
        const int64_t len = g.Frames();
        const Channel c = PlaySound(g.sound);
        EXPECT_EQ(FirstDifference(MixInBlocks(3 * 44100), g, 0), -1);
        // The headless clock moves the channel on; it plays on from where it stands.
        plat::AdvanceAudio(len - 44100 - 3 * 44100);
        EXPECT_EQ(FirstDifference(MixInBlocks(2 * 44100), g, len - 44100), -1);  // the first join
        plat::AdvanceAudio(len - 2 * 44100);
        EXPECT_EQ(FirstDifference(MixInBlocks(22050), g, len - 44100), -1);
        PauseChannel(c);
        EXPECT_EQ(Peak(MixInBlocks(5000)), 0.0);
        EXPECT_EQ(ChannelPlaying(c), 1);
        ResumeChannel(c);
        EXPECT_EQ(FirstDifference(MixInBlocks(44100), g, len - 22050), -1);  // the second join
        StopChannel(c);
        EXPECT_EQ(ChannelPlaying(c), 0);
        EXPECT_EQ(Peak(MixInBlocks(2000)), 0.0);
    }
    EXPECT_EQ(streamed, 6);  // five tunes and the jingle
}

TEST_F(StreamedAudio, ATunePlayedThroughTwiceInCallbacksRepeatsItsWholeDecode) {
    const GameSound g = LoadGameSound("snd\\Music2ingame3-loop.ogg", true);
    ASSERT_TRUE(plat::SoundStreamed(g.sound));
    const Channel c = CueSound(g.sound);
    SetChannelVolume(c, 0.25f);  // heard at this volume from the first sample
    ResumeChannel(c);
    const int64_t frames = 2 * g.Frames() + 5000;
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    for (int64_t done = 0; done < frames; done += 1024)
        plat::MixAudio(out.data() + done * 2, static_cast<int>(std::min<int64_t>(1024, frames - done)));
    EXPECT_EQ(FirstDifference(out, g, 0, 0.25f), -1);
    EXPECT_EQ(ChannelPlaying(c), 1);
    // Asked for its samples, a streamed tune gives its whole decode.
    EXPECT_TRUE(plat::SoundSamples(g.sound) == g.whole);
}

TEST_F(StreamedAudio, TwoChannelsPlayOneTuneAtOnceAndAOnceTuneEndsOnTime) {
    const GameSound g = LoadGameSound("snd\\LevelComplete.ogg", false);
    ASSERT_TRUE(plat::SoundStreamed(g.sound));
    const Channel a = PlaySound(g.sound);
    SetChannelVolume(a, 0.25f);
    MixInBlocks(10000);
    const Channel b = PlaySound(g.sound);
    SetChannelVolume(b, 0.5f);
    std::vector<int16_t> out = MixInBlocks(20000);
    int64_t wrong = -1;
    for (size_t i = 0; i < out.size() && wrong < 0; ++i) {
        const float sum = 0.0f + g.At(10000 + int64_t(i / 2), int(i % 2)) * 0.25f + g.At(int64_t(i / 2), int(i % 2)) * 0.5f;
        if (out[i] != static_cast<int16_t>(std::lround(sum))) wrong = int64_t(i / 2);
    }
    EXPECT_EQ(wrong, -1);
    StopChannel(a);
    EXPECT_EQ(FirstDifference(MixInBlocks(3000), g, 20000, 0.5f), -1);
    // Played once, it ends with its last sample, and the channel with it.
    plat::AdvanceAudio(g.Frames() - 23000 - 100);
    out = MixInBlocks(300);
    EXPECT_EQ(FirstDifference(std::vector<int16_t>(out.begin(), out.begin() + 200), g, g.Frames() - 100, 0.5f), -1);
    EXPECT_EQ(Peak(out, 200), 0.0);
    EXPECT_EQ(ChannelPlaying(b), 0);
}

TEST_F(StreamedAudio, OnTheHeadlessClockATuneEndsAfterItsLengthAndTheLogHoldsItsRequests) {
    const GameSound g = LoadGameSound("snd\\LevelComplete.ogg", false);
    const int lengthMs = static_cast<int>(g.Frames() * 1000 / 44100);
    const Channel c = PlaySound(g.sound);
    Delay(lengthMs - 2);
    EXPECT_EQ(ChannelPlaying(c), 1);
    Delay(4);
    EXPECT_EQ(ChannelPlaying(c), 0);
    ASSERT_EQ(harness::SoundLog().size(), 1u);
    EXPECT_EQ(harness::SoundLog()[0].action, "play");
    EXPECT_EQ(harness::SoundLog()[0].sound, "snd\\LevelComplete.ogg");
}

}  // namespace

// ---- the program's end with a sound device that does not close ----

// Whether a thread of this process waits on the futex at address (a locked mutex's word), as
// the kernel shows it: /proc's syscall line of a thread blocked in futex (number 202 on
// x86-64) starts with its first argument, the word's address.
bool AThreadWaitsOnTheWordAt(const void* address) {
    char want[64];
    std::snprintf(want, sizeof want, "202 %p ", address);
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "syscall");
        std::string line;
        if (std::getline(in, line) && line.rfind(want, 0) == 0) return true;
    }
    return false;
}

// A device whose close does not come back in time (its thread hung in a sound server that
// stopped answering; here its callback waits for the mixer's lock, which the program keeps)
// is left to the process's end, and that end skips the program's own (its exit handlers and
// static destructors): the device's thread, still running, must never find the mixer's state
// destroyed under it.  The status is the program's all the same (0: its entry returned).
TEST(AudioEndDeathTest, ADeviceThatDoesNotCloseInTimeEndsTheProcessWithoutTheProgramsOwnEnd) {
    auto program = [] {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::atexit([] { ::_exit(6); });  // the program's own end ran: it says so by its status
        std::exit(RunApplication([]() -> int {
            if (!plat::OpenAudioDevice()) RuntimeError("no sound device");
            plat::mixLock.lock();  // the device's next callback waits here for good
            // Once the callback waits for it, the device's close cannot come back.
            for (int tries = 0; !AThreadWaitsOnTheWordAt(&plat::mixLock); ++tries) {
                if (tries == 60000) RuntimeError("no callback came in a minute");
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return 0;
        }));
    };
    EXPECT_EXIT(program(), ::testing::ExitedWithCode(0), "");
}
