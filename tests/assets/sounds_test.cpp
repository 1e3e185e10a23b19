// The embedded sounds decode, and each has the channel count, rate and length the game was
// built around; effects share a loudness, tunes sit below them and loop without a click.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "startup/embedded.h"

namespace {

struct Decoded {
    int channels = 0;
    long rate = 0;
    long frames = 0;
    std::vector<float> pcm;  // interleaved
};

struct MemFile {
    const unsigned char* data;
    size_t size, pos;
};

size_t MemRead(void* dst, size_t size, size_t count, void* src) {
    auto* m = static_cast<MemFile*>(src);
    size_t want = size * count, left = m->size - m->pos, n = std::min(want, left);
    std::memcpy(dst, m->data + m->pos, n);
    m->pos += n;
    return size ? n / size : 0;
}
int MemSeek(void* src, ogg_int64_t off, int whence) {
    auto* m = static_cast<MemFile*>(src);
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(m->pos) : ogg_int64_t(m->size);
    ogg_int64_t p = base + off;
    if (p < 0 || p > ogg_int64_t(m->size)) return -1;
    m->pos = size_t(p);
    return 0;
}
long MemTell(void* src) { return long(static_cast<MemFile*>(src)->pos); }

const EmbeddedFile* Find(const std::string& name) {
    for (const EmbeddedFile& f : kEmbeddedFiles)
        if (name == f.name) return &f;
    return nullptr;
}

// Decodes a whole embedded Ogg Vorbis file; false when it does not decode.
bool Decode(const EmbeddedFile& f, Decoded& out) {
    MemFile m{f.data, f.size, 0};
    ov_callbacks cb{MemRead, MemSeek, nullptr, MemTell};
    OggVorbis_File vf;
    if (ov_open_callbacks(&m, &vf, nullptr, 0, cb) != 0) return false;
    vorbis_info* vi = ov_info(&vf, -1);
    out.channels = vi->channels;
    out.rate = vi->rate;
    out.frames = long(ov_pcm_total(&vf, -1));
    int section = 0;
    for (;;) {
        float** buf = nullptr;
        long n = ov_read_float(&vf, &buf, 4096, &section);
        if (n < 0) { ov_clear(&vf); return false; }
        if (n == 0) break;
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < out.channels; ++c) out.pcm.push_back(buf[c][i]);
    }
    ov_clear(&vf);
    return true;
}

struct Expected {
    const char* name;
    int channels;
    long rate;
    double seconds;
};

const Expected kSounds[29] = {
    {"snd\\DeadSND.ogg", 2, 44100, 2.67},           {"snd\\BlipSND.ogg", 2, 44100, 0.23},
    {"snd\\DingSND.ogg", 1, 44100, 0.05},           {"snd\\ItemCollectSND.ogg", 2, 44100, 0.85},
    {"snd\\FinalItemCollectSND.ogg", 2, 44100, 0.99}, {"snd\\WallHit.ogg", 2, 44100, 0.19},
    {"snd\\Itemplacedinwheelbarrow.ogg", 2, 44100, 0.36}, {"snd\\GameOverSND.ogg", 2, 44100, 3.08},
    {"snd\\HitMineCart.ogg", 2, 44100, 0.38},       {"snd\\DropPackage.ogg", 2, 44100, 0.18},
    {"snd\\DropAxe.ogg", 2, 44100, 0.08},           {"snd\\FloorAxeHit.ogg", 2, 44100, 0.05},
    {"snd\\Crunch.ogg", 2, 44100, 0.26},            {"snd\\SnowStep1SND.ogg", 2, 44100, 0.36},
    {"snd\\SnowStep2SND.ogg", 2, 44100, 0.36},      {"snd\\FallingItemLands.ogg", 2, 44100, 0.10},
    {"snd\\CartInfoSND.ogg", 2, 44100, 0.57},       {"snd\\JumpOutOfCart.ogg", 2, 44100, 0.22},
    {"snd\\Poof.ogg", 2, 48000, 0.82},              {"snd\\teleport.ogg", 2, 44100, 1.71},
    {"snd\\LevelComplete.ogg", 2, 44100, 24.62},    {"snd\\HandleDown.ogg", 2, 44100, 0.46},
    {"snd\\HandleUp.ogg", 2, 44100, 0.14},          {"snd\\PackageCollected.ogg", 2, 44100, 1.09},
    {"snd\\Music1menu-loop.ogg", 2, 44100, 56.74},  {"snd\\Music2ingame1-loop.ogg", 2, 44100, 123.85},
    {"snd\\Music2ingame2-loop.ogg", 2, 44100, 32.42}, {"snd\\Music2ingame3-loop.ogg", 2, 44100, 28.04},
    {"snd\\Music2ingame4-loop.ogg", 2, 44100, 32.62},
};

bool IsTune(const std::string& name) { return name.find("-loop") != std::string::npos; }

// Largest RMS over 50 ms windows of the first channel.
double LoudestWindow(const Decoded& d) {
    size_t w = size_t(d.rate / 20), n = size_t(d.frames);
    w = std::min(w, n);
    double sum = 0, best = 0;
    for (size_t i = 0; i < n; ++i) {
        double x = d.pcm[i * size_t(d.channels)];
        sum += x * x;
        if (i >= w) {
            double y = d.pcm[(i - w) * size_t(d.channels)];
            sum -= y * y;
        }
        if (i + 1 >= w) best = std::max(best, sum / double(w));
    }
    return std::sqrt(best);
}

double Rms(const Decoded& d) {
    double s = 0;
    for (float v : d.pcm) s += double(v) * v;
    return std::sqrt(s / double(d.pcm.size()));
}

TEST(EmbeddedSounds, EveryTabledSoundDecodesWithItsChannelsRateAndLength) {
    // Every embedded sound is one of the table's, so none goes unchecked.
    for (const EmbeddedFile& f : kEmbeddedFiles) {
        if (std::strncmp(f.name, "snd\\", 4) != 0) continue;
        EXPECT_EQ(std::count_if(std::begin(kSounds), std::end(kSounds),
                                [&](const Expected& e) { return std::strcmp(e.name, f.name) == 0; }),
                  1)
            << f.name;
    }
    for (const Expected& e : kSounds) {
        SCOPED_TRACE(e.name);
        const EmbeddedFile* f = Find(e.name);
        ASSERT_NE(f, nullptr) << "not embedded";
        Decoded d;
        ASSERT_TRUE(Decode(*f, d)) << "does not decode";
        EXPECT_EQ(d.channels, e.channels);
        EXPECT_EQ(d.rate, e.rate);
        EXPECT_NEAR(double(d.frames) / double(d.rate), e.seconds, 0.01);
        EXPECT_EQ(long(d.pcm.size()), d.frames * d.channels) << "decoded length differs from the stated one";
    }
}

TEST(EmbeddedSounds, EffectsShareALoudnessTunesSitLowerAndLoopWithoutAClick) {
    double effectMin = 1e9, effectMax = 0, tuneMax = 0;
    for (const Expected& e : kSounds) {
        SCOPED_TRACE(e.name);
        Decoded d;
        ASSERT_TRUE(Decode(*Find(e.name), d));
        float peak = 0;
        for (float v : d.pcm) peak = std::max(peak, std::fabs(v));
        EXPECT_LT(peak, 0.99f) << "clips";
        if (IsTune(e.name)) {
            tuneMax = std::max(tuneMax, Rms(d));
            // The jump across the loop point must be no bigger than the music's ordinary
            // sample-to-sample steps: a click would stand far out of them.
            for (int c = 0; c < d.channels; ++c) {
                std::vector<double> steps;
                for (long i = 0; i + 1 < d.frames; i += 3)
                    steps.push_back(std::fabs(d.pcm[size_t((i + 1) * d.channels + c)] - d.pcm[size_t(i * d.channels + c)]));
                std::nth_element(steps.begin(), steps.begin() + long(steps.size() * 99 / 100), steps.end());
                double p99 = steps[steps.size() * 99 / 100];
                double wrap = std::fabs(d.pcm[size_t(c)] - d.pcm[size_t((d.frames - 1) * d.channels + c)]);
                EXPECT_LE(wrap, p99) << "channel " << c;
            }
        } else if (std::string(e.name) != "snd\\LevelComplete.ogg") {
            double loud = LoudestWindow(d);
            effectMin = std::min(effectMin, loud);
            effectMax = std::max(effectMax, loud);
        }
    }
    // Within about 6 dB of each other (the constant footsteps a little softer) ...
    EXPECT_GT(effectMin, 0.06);
    EXPECT_LT(effectMax / effectMin, 2.2);
    // ... and every tune's average level under the quietest effect's loudest moment.
    EXPECT_LT(tuneMax, effectMin);
}

// Level in dBFS of an amplitude (full scale 1); silence gives -200.
double Dbfs(double a) { return a > 1e-10 ? 20.0 * std::log10(a) : -200.0; }

// The mean of each channel's samples: a pulse wave's offset shows here as a thump at the start
// and wasted headroom.
std::vector<double> ChannelMeans(const Decoded& d) {
    std::vector<double> mean(size_t(d.channels), 0.0);
    for (long i = 0; i < d.frames; ++i)
        for (int c = 0; c < d.channels; ++c) mean[size_t(c)] += d.pcm[size_t(i * d.channels + c)];
    for (double& m : mean) m /= double(std::max(1L, d.frames));
    return mean;
}

// How loud a sound is where it is loudest: the largest RMS over 400 ms windows, or over the
// whole sound when it is shorter; of the channels' mix (what one speaker plays) or of the
// channels' power together.
double Loudest400ms(const Decoded& d, bool mix) {
    const size_t n = size_t(d.frames), w = std::min(n, size_t(d.rate * 4 / 10));
    const size_t ch = size_t(d.channels);
    double sum = 0, best = 0;
    auto power = [&](size_t i) {
        double p = 0, m = 0;
        for (size_t c = 0; c < ch; ++c) {
            p += double(d.pcm[i * ch + c]) * d.pcm[i * ch + c];
            m += d.pcm[i * ch + c];
        }
        m /= double(ch);
        return mix ? m * m : p / double(ch);
    };
    for (size_t i = 0; i < n; ++i) {
        sum += power(i);
        if (i >= w) sum -= power(i - w);
        if (i + 1 >= w) best = std::max(best, sum / double(w));
    }
    return std::sqrt(std::max(best, 0.0));
}

bool IsFootstep(const std::string& name) { return name.find("SnowStep") != std::string::npos; }

// Every sound, effect or tune, is centred on zero: each channel's mean stays below -40 dBFS.
TEST(EmbeddedSounds, EverySoundIsFreeOfDcOffset) {
    for (const Expected& e : kSounds) {
        SCOPED_TRACE(e.name);
        Decoded d;
        ASSERT_TRUE(Decode(*Find(e.name), d));
        double worst = -200;
        for (double m : ChannelMeans(d)) worst = std::max(worst, Dbfs(std::fabs(m)));
        std::printf("%-34s DC %7.1f dBFS\n", e.name, worst);
        EXPECT_LT(worst, -40.0);
    }
}

// The effects (and the level-complete fanfare) meet at one loudness where they are loudest,
// within 1.5 dB of their middle; only the footsteps sit softer, and the tunes below them all.
TEST(EmbeddedSounds, EffectsMeetAtOneLoudnessOverTheirLoudest400ms) {
    for (const bool mix : {true, false}) {
        SCOPED_TRACE(mix ? "the channels' mix" : "the channels' power");
        std::vector<std::pair<std::string, double>> effects;
        double footstepMax = -200;
        for (const Expected& e : kSounds) {
            if (IsTune(e.name)) continue;
            Decoded d;
            ASSERT_TRUE(Decode(*Find(e.name), d)) << e.name;
            const double db = Dbfs(Loudest400ms(d, mix));
            std::printf("%-34s loudest 400 ms %6.1f dBFS (%s)\n", e.name, db, mix ? "mix" : "power");
            if (IsFootstep(e.name)) footstepMax = std::max(footstepMax, db);
            else effects.push_back({e.name, db});
        }
        ASSERT_FALSE(effects.empty());
        double lo = 1e9, hi = -1e9;
        for (const auto& [name, db] : effects) lo = std::min(lo, db), hi = std::max(hi, db);
        const double middle = 0.5 * (lo + hi);
        std::printf("effects span %.1f dB (%.1f to %.1f dBFS), footsteps up to %.1f dBFS\n", hi - lo, lo, hi,
                    footstepMax);
        for (const auto& [name, db] : effects) EXPECT_NEAR(db, middle, 1.5) << name;
        EXPECT_LT(footstepMax, lo) << "the footsteps stand out over the effects";
    }
}

}  // namespace
