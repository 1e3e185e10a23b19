// Every sound effect of the game, synthesised, and the table that writes every sound file
// (effects and tunes) with their exact channel counts, rates and lengths.
#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "assetgen.h"
#include "snd_music.h"
#include "snd_synth.h"

namespace assetgen {

using namespace snd;

namespace {

using Fn = std::function<double(double)>;

enum class Wave { Sine, Sq50, Sq25, Sq12, Tri, Saw };

double WaveAt(Wave w, double ph, double dt) {
    switch (w) {
    case Wave::Sine: return Sine(ph);
    case Wave::Sq50: return Square(ph, dt, 0.5);
    case Wave::Sq25: return Square(ph, dt, 0.25);
    case Wave::Sq12: return Square(ph, dt, 0.125);
    case Wave::Tri: return Tri(ph);
    case Wave::Saw: return Saw(ph, dt);
    }
    return 0;
}

// A tone from t0 for dur seconds; hz and env take the time since t0.
void Tone(Stereo& b, double t0, double dur, const Fn& hz, Wave w, const Fn& env, double gain,
          double pan = 0, double lowpass = 0) {
    long i0 = long(t0 * b.rate), i1 = std::min(long(b.size()), long((t0 + dur) * b.rate));
    double ph = 0;
    OnePole lp;
    double gl = gain * std::min(1.0, 1.0 - pan), gr = gain * std::min(1.0, 1.0 + pan);
    for (long i = std::max(0L, i0); i < i1; ++i) {
        double t = double(i - i0) / b.rate;
        double dt = hz(t) / b.rate;
        double s = WaveAt(w, ph, dt) * env(t);
        if (lowpass > 0) s = lp.lp(s, lowpass, b.rate);
        b.l[size_t(i)] += gl * s;
        b.r[size_t(i)] += gr * s;
        ph += dt;
        ph -= std::floor(ph);
    }
}

enum class Band { Low, Band, High };

// Filtered noise; each channel gets its own noise so the sound has some width.
void Noise(Stereo& b, Rng& rng, double t0, double dur, const Fn& fc, double q, Band mode, const Fn& env,
           double gain, double pan = 0, double width = 0.6) {
    long i0 = long(t0 * b.rate), i1 = std::min(long(b.size()), long((t0 + dur) * b.rate));
    Svf fl, fr;
    double gl = gain * std::min(1.0, 1.0 - pan), gr = gain * std::min(1.0, 1.0 + pan);
    for (long i = std::max(0L, i0); i < i1; ++i) {
        double t = double(i - i0) / b.rate;
        double common = rng.bi(), own1 = rng.bi(), own2 = rng.bi();
        double xl = (1 - width) * common + width * own1;
        double xr = (1 - width) * common + width * own2;
        double f = fc(t);
        fl.tick(xl, f, q, b.rate);
        fr.tick(xr, f, q, b.rate);
        auto pick = [&](const Svf& s) { return mode == Band::Low ? s.lp : mode == Band::Band ? s.bp : s.hp; };
        double e = env(t);
        b.l[size_t(i)] += gl * e * pick(fl);
        b.r[size_t(i)] += gr * e * pick(fr);
    }
}

struct Mode { double hz, amp, tau; };

// A struck object: decaying sine modes (metal rings long and inharmonic, wood short and low).
void Modes(Stereo& b, double t0, const std::vector<Mode>& modes, double gain, double pan = 0) {
    long i0 = long(t0 * b.rate);
    double gl = gain * std::min(1.0, 1.0 - pan), gr = gain * std::min(1.0, 1.0 + pan);
    for (const Mode& m : modes) {
        long i1 = std::min(long(b.size()), i0 + long(m.tau * 8 * b.rate));
        for (long i = std::max(0L, i0); i < i1; ++i) {
            double t = double(i - i0) / b.rate;
            double s = m.amp * std::sin(2 * kPi * m.hz * t) * AttackDecay(t, 0.0005, m.tau);
            b.l[size_t(i)] += gl * s;
            b.r[size_t(i)] += gr * s;
        }
    }
}

// Tiny noise bursts at random times in [t0, t0+span): the crackle of snow or a crunch.
void Grains(Stereo& b, Rng& rng, double t0, double span, int count, double fcLo, double fcHi, double tauLo,
            double tauHi, const Fn& level, double gain) {
    for (int g = 0; g < count; ++g) {
        double u = rng.uni();
        double t = t0 + span * u;
        double fc = fcLo * std::pow(fcHi / fcLo, rng.uni());
        double tau = tauLo + (tauHi - tauLo) * rng.uni();
        double amp = level(u) * (0.5 + 0.5 * rng.uni());
        double pan = 0.5 * rng.bi();
        Noise(b, rng, t, tau * 6, [fc](double) { return fc; }, 1.5, Band::Band,
              [tau](double x) { return AttackDecay(x, 0.0003, tau); }, gain * amp, pan, 0.3);
    }
}

// A sine pitch drop: the body of a thud.
void Thud(Stereo& b, double t0, double hzFrom, double hzTo, double drop, double tau, double gain) {
    Tone(b, t0, tau * 7, [=](double t) { return hzTo + (hzFrom - hzTo) * std::exp(-t / drop); }, Wave::Sine,
         [=](double t) { return AttackDecay(t, 0.001, tau); }, gain);
}

void Bell(Stereo& b, double t0, double midi, double tau, double gain, double pan = 0, double ratio = 3.5,
          double index = 2.0) {
    double hz = MidiHz(midi);
    long i0 = long(t0 * b.rate), i1 = std::min(long(b.size()), i0 + long(tau * 7 * b.rate));
    double gl = gain * std::min(1.0, 1.0 - pan), gr = gain * std::min(1.0, 1.0 + pan);
    for (long i = std::max(0L, i0); i < i1; ++i) {
        double t = double(i - i0) / b.rate;
        double m = index * std::exp(-t / 0.1) * std::sin(2 * kPi * ratio * hz * t);
        double s = std::sin(2 * kPi * hz * t + m) * AttackDecay(t, 0.001, tau);
        s += 0.25 * std::sin(2 * kPi * 2.0 * hz * t) * AttackDecay(t, 0.001, tau * 0.3);
        b.l[size_t(i)] += gl * s;
        b.r[size_t(i)] += gr * s;
    }
}

// A fade to silence over the last `seconds` of the buffer (curved, so the tail thins out).
void TailFade(Stereo& b, double seconds) {
    size_t n = b.size(), k = std::min(n, size_t(seconds * b.rate));
    for (size_t i = 0; i < k; ++i) {
        double g = double(i) / double(k);
        g *= g;
        b.l[n - 1 - i] *= g;
        b.r[n - 1 - i] *= g;
    }
}

Fn Const(double v) { return [v](double) { return v; }; }

// Darkens a whole sound (two one-pole stages), for the soft, muffled ones.
void Muffle(Stereo& b, double fc) {
    OnePole l1, l2, r1, r2;
    for (size_t i = 0; i < b.size(); ++i) {
        b.l[i] = l2.lp(l1.lp(b.l[i], fc, b.rate), fc, b.rate);
        b.r[i] = r2.lp(r1.lp(b.r[i], fc, b.rate), fc, b.rate);
    }
}

// ---------------------------------------------------------------- the effects

// The hero dies: a descending, muted "wah-wah-wah-waaah".
Stereo Dead(size_t n, int rate) {
    Stereo b(n, rate);
    const double starts[4] = {0.0, 0.36, 0.72, 1.08};
    const double notes[4] = {58, 57, 56, 55};  // Bb3 A3 Ab3 G3
    for (int k = 0; k < 4; ++k) {
        bool last = k == 3;
        double dur = last ? 1.5 : 0.34;
        double hz0 = MidiHz(notes[k]);
        long i0 = long(starts[k] * rate), i1 = std::min(long(n), i0 + long(dur * rate));
        Svf f;
        double ph = 0;
        for (long i = i0; i < i1; ++i) {
            double t = double(i - i0) / rate;
            double u = t / dur;
            double vib = last ? 0.45 * std::min(1.0, t / 0.25) * std::sin(2 * kPi * 5.5 * t) : 0.0;
            double sag = last ? -1.0 * std::max(0.0, t - 0.6) / 0.9 : -0.3 * u;  // the pitch droops
            double hz = hz0 * std::pow(2.0, (vib + sag) / 12.0);
            double dt = hz / rate;
            // The mute opens and closes on every "wah"; on the last it wobbles.
            double open = last ? 0.5 + 0.5 * std::sin(2 * kPi * (2.6 * t) - kPi / 2) : std::sin(kPi * std::min(1.0, u * 1.15));
            double fc = 250 + 2300 * open * (last ? std::exp(-t / 1.0) : 1.0);
            double x = 0.6 * Saw(ph, dt) + 0.4 * Square(ph, dt, 0.5);
            f.tick(x, fc, 2.2, rate);
            double env = last ? Adsr(t, 1.2, 0.02, 0.4, 0.7, 0.3) : Adsr(t, 0.28, 0.015, 0.2, 0.8, 0.06);
            double s = f.lp * env;
            b.l[size_t(i)] += s;
            b.r[size_t(i)] += s;
            ph += dt;
            ph -= std::floor(ph);
        }
    }
    Reverb(b, 0.5, 0.5, 0.25);
    TailFade(b, 0.15);
    return b;
}

// Menu blip: a short two-step square chirp.
Stereo Blip(size_t n, int rate) {
    Stereo b(n, rate);
    Tone(b, 0.0, 0.05, Const(1318.5), Wave::Sq25, [](double t) { return AttackDecay(t, 0.002, 0.05); }, 0.5);
    Tone(b, 0.045, 0.18, Const(1975.5), Wave::Sq25, [](double t) { return AttackDecay(t, 0.002, 0.04); }, 0.5,
         0, 6000);
    Reverb(b, 0.3, 0.5, 0.15);
    TailFade(b, 0.05);
    return b;
}

// A key accepted: a tiny high ding.
Stereo Ding(size_t n, int rate) {
    Stereo b(n, rate);
    Tone(b, 0, 0.05, Const(2637.0), Wave::Sine, [](double t) { return AttackDecay(t, 0.001, 0.018); }, 0.8);
    Tone(b, 0, 0.05, Const(5274.0), Wave::Sine, [](double t) { return AttackDecay(t, 0.001, 0.008); }, 0.25);
    TailFade(b, 0.01);
    return b;
}

// Pick-up: a bright rising chime.
Stereo ItemCollect(size_t n, int rate) {
    Stereo b(n, rate);
    const double notes[4] = {83, 88, 92, 95};  // B5 E6 G#6 B6
    for (int k = 0; k < 4; ++k) Bell(b, 0.06 * k, notes[k], 0.22 + 0.05 * k, 0.35, -0.3 + 0.2 * k);
    Tone(b, 0.0, 0.3, [](double t) { return 1318.5 * (1 + 0.5 * std::min(1.0, t / 0.2)); }, Wave::Sq25,
         [](double t) { return AttackDecay(t, 0.002, 0.06); }, 0.08, 0, 5000);
    Reverb(b, 0.55, 0.3, 0.3);
    TailFade(b, 0.3);
    return b;
}

// The last item: a fuller chime with a chord under it.
Stereo FinalItemCollect(size_t n, int rate) {
    Stereo b(n, rate);
    const double notes[6] = {84, 88, 91, 96, 100, 103};  // C6 E6 G6 C7 E7 G7
    for (int k = 0; k < 6; ++k) Bell(b, 0.05 * k, notes[k], 0.25 + 0.04 * k, 0.28, -0.4 + 0.16 * k);
    for (double m : {60.0, 64.0, 67.0, 72.0})
        Tone(b, 0.02, 0.9, Const(MidiHz(m)), Wave::Tri, [](double t) { return Adsr(t, 0.55, 0.01, 0.2, 0.5, 0.3); },
             0.12);
    Tone(b, 0.0, 0.5, [](double t) { return 1046.5 * std::pow(2.0, std::min(1.0, t / 0.25)); }, Wave::Sq12,
         [](double t) { return AttackDecay(t, 0.002, 0.08); }, 0.07, 0, 5000);
    Reverb(b, 0.6, 0.3, 0.3);
    TailFade(b, 0.3);
    return b;
}

// The axe bites the wall: a metallic clank with a woody knock.
Stereo WallHit(size_t n, int rate) {
    Stereo b(n, rate);
    Rng rng(37);
    Modes(b, 0, {{430, 0.5, 0.05}, {1130, 0.4, 0.04}, {1730, 0.35, 0.035}, {2470, 0.3, 0.03}, {3310, 0.2, 0.02}},
          0.6);
    Thud(b, 0, 220, 110, 0.01, 0.03, 0.6);
    Noise(b, rng, 0, 0.06, Const(2600), 0.9, Band::Band, [](double t) { return AttackDecay(t, 0.0005, 0.008); },
          1.2);
    Reverb(b, 0.3, 0.4, 0.15);
    TailFade(b, 0.05);
    return b;
}

// An item lands in the wheelbarrow: a hollow wooden thunk with a small rattle.
Stereo IntoWheelbarrow(size_t n, int rate) {
    Stereo b(n, rate);
    Rng rng(38);
    Thud(b, 0, 160, 90, 0.02, 0.07, 0.8);
    Modes(b, 0, {{210, 0.5, 0.06}, {365, 0.35, 0.045}, {590, 0.2, 0.03}}, 0.5);
    Noise(b, rng, 0, 0.1, Const(700), 1.0, Band::Band, [](double t) { return AttackDecay(t, 0.001, 0.02); }, 1.0);
    Thud(b, 0.085, 140, 100, 0.02, 0.04, 0.3);
    Modes(b, 0.085, {{250, 0.4, 0.035}, {430, 0.3, 0.03}}, 0.3);
    Grains(b, rng, 0.1, 0.12, 6, 500, 1600, 0.002, 0.006, [](double u) { return 1.0 - u; }, 0.5);
    Reverb(b, 0.3, 0.6, 0.12);
    TailFade(b, 0.08);
    return b;
}

// Game over: a short bittersweet fanfare (three repeated notes, then A-flat, B-flat, C).
Stereo GameOver(size_t n, int rate) {
    Stereo b(n, rate);
    Rng rng(39);
    struct Ev { double t, dur, midi; std::vector<double> chord; };
    const std::vector<Ev> evs = {
        {0.00, 0.14, 72, {}}, {0.17, 0.14, 72, {}}, {0.34, 0.14, 72, {}},
        {0.51, 0.58, 68, {56, 60, 63}}, {1.12, 0.36, 70, {58, 62, 65}}, {1.51, 1.1, 72, {60, 64, 67}},
    };
    for (const Ev& e : evs) {
        double gate = e.dur;
        std::vector<double> lead = RenderNote(Inst::SquareLead, e.midi, gate, 0.9, rate, rng);
        AddVoice(b, lead, long(e.t * rate), 1.0, -0.1, false);
        std::vector<double> oct = RenderNote(Inst::SquareThin, e.midi - 12, gate, 0.7, rate, rng);
        AddVoice(b, oct, long(e.t * rate), 0.7, 0.2, false);
        for (double c : e.chord) {
            std::vector<double> h = RenderNote(Inst::SquareHollow, c, gate, 0.5, rate, rng);
            AddVoice(b, h, long(e.t * rate), 0.6, 0.25, false);
        }
        if (!e.chord.empty()) {
            std::vector<double> bass = RenderNote(Inst::PluckBass, e.chord[0] - 12, gate, 1.0, rate, rng);
            AddVoice(b, bass, long(e.t * rate), 1.0, 0, false);
        }
    }
    for (double t = 1.28; t < 1.5; t += 0.037) {  // snare roll into the last chord
        std::vector<double> s = RenderNote(Inst::Snare, 0, 0, 0.25 + (t - 1.28) * 2.5, rate, rng);
        AddVoice(b, s, long(t * rate), 0.8, 0.1, false);
    }
    AddVoice(b, RenderNote(Inst::Kick, 0, 0, 1.0, rate, rng), long(1.51 * rate), 1.0, 0, false);
    AddVoice(b, RenderNote(Inst::HatOpen, 0, 0, 1.0, rate, rng), long(1.51 * rate), 1.0, 0.2, false);
    Bell(b, 1.51, 84, 0.6, 0.2, -0.3);
    Bell(b, 1.51, 79, 0.6, 0.15, 0.3);
    Reverb(b, 0.6, 0.4, 0.3);
    TailFade(b, 0.5);
    return b;
}

// A cart hits the hero: a heavy iron clank on a dull thump.
Stereo HitMineCart(size_t n, int rate) {
    Stereo b(n, rate);
    Rng rng(40);
    Modes(b, 0, {{180, 0.5, 0.12}, {437, 0.45, 0.1}, {761, 0.4, 0.09}, {1187, 0.3, 0.07}, {1653, 0.25, 0.05},
                 {2290, 0.2, 0.04}},
          0.55);
    Modes(b, 0.012, {{612, 0.3, 0.06}, {1410, 0.25, 0.04}}, 0.4, 0.3);
    Thud(b, 0, 140, 55, 0.02, 0.09, 0.9);
    Noise(b, rng, 0, 0.15, [](double t) { return 900 + 2500 * std::exp(-t / 0.03); }, 0.8, Band::Band,
          [](double t) { return AttackDecay(t, 0.0005, 0.03); }, 1.4);
    Reverb(b, 0.45, 0.4, 0.2);
    TailFade(b, 0.1);
    return b;
}

// The carried package is dropped: a short wooden thunk.
Stereo DropPackage(size_t n, int rate) {
    Stereo b(n, rate);
    Rng rng(41);
    Thud(b, 0, 170, 90, 0.015, 0.045, 0.9);
    Modes(b, 0, {{310, 0.4, 0.03}, {520, 0.25, 0.02}}, 0.5);
    Noise(b, rng, 0, 0.06, Const(800), 1.5, Band::Band, [](double t) { return AttackDecay(t, 0.0005, 0.015); },
          0.9);
    TailFade(b, 0.05);
    return b;
}

// The axe is dropped: a short iron clink and knock.
Stereo DropAxe(size_t n, int rate) {
    Stereo b(n, rate);
    Rng rng(42);
    Modes(b, 0, {{910, 0.4, 0.02}, {2130, 0.35, 0.015}, {3420, 0.2, 0.01}}, 0.6);
    Thud(b, 0, 200, 130, 0.01, 0.022, 0.6);
    Noise(b, rng, 0, 0.03, Const(3000), 1.0, Band::Band, [](double t) { return AttackDecay(t, 0.0003, 0.005); },
          0.8);
    TailFade(b, 0.02);
    return b;
}

// The carried axe scrapes the floor: a tiny tick.
Stereo FloorAxeHit(size_t n, int rate) {
    Stereo b(n, rate);
    Rng rng(43);
    Modes(b, 0, {{1520, 0.4, 0.009}, {3240, 0.3, 0.006}}, 0.6);
    Noise(b, rng, 0, 0.03, Const(2500), 1.0, Band::Band, [](double t) { return AttackDecay(t, 0.0003, 0.004); },
          0.8);
    TailFade(b, 0.015);
    return b;
}

// An elf is stunned: a bonk and a crackling crunch.
Stereo Crunch(size_t n, int rate) {
    Stereo b(n, rate);
    Rng rng(44);
    Thud(b, 0, 340, 150, 0.03, 0.05, 0.7);
    Grains(b, rng, 0.0, 0.17, 34, 900, 4500, 0.002, 0.006, [](double u) { return 1.0 - 0.7 * u; }, 0.9);
    Noise(b, rng, 0, 0.2, [](double t) { return 1800 - 3000 * t; }, 0.6, Band::Band,
          [](double t) { return AttackDecay(t, 0.002, 0.05); }, 0.5);
    Muffle(b, 7000);
    TailFade(b, 0.06);
    return b;
}

// A footstep in snow: a soft compressing hush with crunchy crackle.
Stereo SnowStep(size_t n, int rate, uint64_t seed, double brightness) {
    Stereo b(n, rate);
    Rng rng(seed);
    auto shape = [](double t) { return t < 0.03 ? t / 0.03 : std::exp(-(t - 0.03) / 0.07); };
    Noise(b, rng, 0, 0.34, [&](double t) { return brightness * (900 - 1200 * t); }, 0.7, Band::Low, shape, 0.7);
    Grains(b, rng, 0.005, 0.2, 45, 1500 * brightness, 5000 * brightness, 0.0015, 0.004,
           [](double u) { return u < 0.2 ? 0.6 + 2 * u : 1.0 - 0.8 * u; }, 0.55);
    Thud(b, 0.0, 110, 70, 0.02, 0.04, 0.15);
    Muffle(b, 3800 * brightness);
    TailFade(b, 0.08);
    return b;
}

// A dropped item lands: a soft thump in the snow.
Stereo FallingItemLands(size_t n, int rate) {
    Stereo b(n, rate);
    Rng rng(47);
    Thud(b, 0, 130, 80, 0.012, 0.03, 0.9);
    Noise(b, rng, 0, 0.1, Const(500), 0.7, Band::Low, [](double t) { return AttackDecay(t, 0.002, 0.025); }, 1.0);
    Grains(b, rng, 0, 0.05, 10, 1500, 4000, 0.0015, 0.003, [](double u) { return 1 - u; }, 0.4);
    Muffle(b, 3000);
    TailFade(b, 0.03);
    return b;
}

// The first-ride notice: a friendly three-note call.
Stereo CartInfo(size_t n, int rate) {
    Stereo b(n, rate);
    const double notes[3] = {79, 84, 88};  // G5 C6 E6
    for (int k = 0; k < 3; ++k) {
        double t0 = 0.1 * k;
        Tone(b, t0, 0.5, Const(MidiHz(notes[k])), Wave::Sq25,
             [k](double t) { return Adsr(t, k == 2 ? 0.2 : 0.08, 0.003, 0.08, 0.4, 0.06); }, 0.3, 0, 6000);
        Bell(b, t0, notes[k], 0.18, 0.25, -0.2 + 0.2 * k, 1.0, 1.0);
    }
    Reverb(b, 0.5, 0.4, 0.25);
    TailFade(b, 0.2);
    return b;
}

// Jumping out of a cart: a springy upward boing with a whoosh.
Stereo JumpOutOfCart(size_t n, int rate) {
    Stereo b(n, rate);
    Rng rng(49);
    Tone(b, 0, 0.2, [](double t) { return 260 * std::pow(3.0, std::min(1.0, t / 0.14)); }, Wave::Sq25,
         [](double t) { return Adsr(t, 0.12, 0.004, 0.1, 0.6, 0.06); }, 0.4, 0, 4000);
    Noise(b, rng, 0, 0.2, [](double t) { return 600 + 5000 * t / 0.2; }, 0.8, Band::Band,
          [](double t) { return std::sin(kPi * std::min(1.0, t / 0.2)); }, 0.3);
    TailFade(b, 0.04);
    return b;
}

// An elf vanishes: a breathy puff.
Stereo Poof(size_t n, int rate) {
    Stereo b(n, rate);
    Rng rng(50);
    Noise(b, rng, 0, 0.8, [](double t) { return 500 + 2600 * std::exp(-t / 0.12); }, 0.6, Band::Band,
          [](double t) { return AttackDecay(t, 0.015, 0.16); }, 1.0, 0, 0.8);
    Noise(b, rng, 0, 0.8, Const(700), 0.7, Band::Low, [](double t) { return AttackDecay(t, 0.01, 0.1); }, 0.6, 0,
          0.8);
    Grains(b, rng, 0.0, 0.25, 12, 2000, 6000, 0.002, 0.005, [](double u) { return 1 - u; }, 0.2);
    Reverb(b, 0.5, 0.5, 0.25);
    TailFade(b, 0.2);
    return b;
}

// Teleport: a rising, trembling shimmer with sparkles.
Stereo Teleport(size_t n, int rate) {
    Stereo b(n, rate);
    Rng rng(51);
    const double dur = double(n) / rate;
    const double chord[5] = {60, 64, 67, 71, 74};
    for (int k = 0; k < 5; ++k) {
        double base = MidiHz(chord[k]);
        double pan = -0.6 + 0.3 * k;
        Tone(b, 0, dur, [=](double t) { return base * std::pow(2.0, 2.0 * t / dur) * (1 + 0.004 * std::sin(37 * t + k)); },
             k % 2 ? Wave::Tri : Wave::Sine,
             [=](double t) {
                 double trem = 0.6 + 0.4 * std::sin(2 * kPi * (8 * t + 6 * t * t / dur) + k);
                 double env = std::min(1.0, t / 0.35) * std::min(1.0, (dur - t) / 0.5);
                 return trem * std::max(0.0, env);
             },
             0.12, pan);
    }
    for (int s = 0; s < 26; ++s) {
        double u = std::sqrt(rng.uni());  // denser towards the end
        double t = u * (dur - 0.4);
        Bell(b, t, 86 + 24 * u + 4 * rng.uni(), 0.08, 0.12 * (0.5 + u), rng.bi() * 0.7, 1.0, 0.8);
    }
    Reverb(b, 0.7, 0.3, 0.35);
    TailFade(b, 0.25);
    return b;
}

// Letting go of a handle: the handle springs back with a wobbling twang and a clunk.
Stereo HandleDown(size_t n, int rate) {
    Stereo b(n, rate);
    Rng rng(53);
    Modes(b, 0, {{640, 0.4, 0.04}, {1510, 0.3, 0.03}, {2380, 0.2, 0.02}}, 0.5);
    Tone(b, 0.01, 0.42, [](double t) { return (520 * std::exp(-t / 0.18) + 160) * (1 + 0.06 * std::sin(2 * kPi * 24 * t)); },
         Wave::Sq25, [](double t) { return AttackDecay(t, 0.003, 0.12); }, 0.35, 0, 3000);
    Thud(b, 0.3, 150, 90, 0.015, 0.035, 0.5);
    Modes(b, 0.3, {{480, 0.3, 0.03}, {1220, 0.2, 0.02}}, 0.4);
    Noise(b, rng, 0.3, 0.05, Const(1500), 1.0, Band::Band, [](double t) { return AttackDecay(t, 0.0005, 0.008); },
          0.7);
    TailFade(b, 0.05);
    return b;
}

// Taking a handle: a quick rising click-clank.
Stereo HandleUp(size_t n, int rate) {
    Stereo b(n, rate);
    Rng rng(54);
    Modes(b, 0, {{820, 0.4, 0.03}, {1930, 0.3, 0.02}, {2950, 0.2, 0.015}}, 0.5);
    Tone(b, 0, 0.09, [](double t) { return 300 * std::pow(2.0, t / 0.06); }, Wave::Sq25,
         [](double t) { return AttackDecay(t, 0.002, 0.03); }, 0.3, 0, 4000);
    Noise(b, rng, 0, 0.03, Const(3000), 1.0, Band::Band, [](double t) { return AttackDecay(t, 0.0003, 0.005); },
          0.7);
    TailFade(b, 0.03);
    return b;
}

// A delivery: a cheerful "ta-da" with bells and a sleigh-bell shake.
Stereo PackageCollected(size_t n, int rate) {
    Stereo b(n, rate);
    Rng rng(55);
    struct Ev { double t, dur, midi; };
    const Ev evs[4] = {{0.0, 0.08, 79}, {0.09, 0.08, 84}, {0.18, 0.08, 88}, {0.27, 0.45, 91}};
    for (const Ev& e : evs) {
        AddVoice(b, RenderNote(Inst::SquareLead, e.midi, e.dur, 0.9, rate, rng), long(e.t * rate), 0.9, -0.1, false);
        Bell(b, e.t, e.midi + 12, 0.25, 0.15, 0.3);
    }
    for (double m : {60.0, 64.0, 67.0})
        AddVoice(b, RenderNote(Inst::SquareHollow, m, 0.45, 0.5, rate, rng), long(0.27 * rate), 0.6, 0.2, false);
    AddVoice(b, RenderNote(Inst::PluckBass, 48, 0.45, 1.0, rate, rng), long(0.27 * rate), 0.9, 0, false);
    for (double t = 0.27; t < 0.8; t += 0.07)
        AddVoice(b, RenderNote(Inst::Jingle, 0, 0, 1.0 - (t - 0.27), rate, rng), long(t * rate), 1.5, 0.3, false);
    Reverb(b, 0.55, 0.35, 0.3);
    TailFade(b, 0.3);
    return b;
}

// ---------------------------------------------------------------- the table

struct SoundFile {
    const char* file;
    int channels;
    int rate;
    double seconds;
    enum Kind { Effect, SoftEffect, Tune, Jingle } kind;
    std::function<Stereo(size_t, int)> make;
};

const std::vector<SoundFile>& Table() {
    static const std::vector<SoundFile> t = {
        {"DeadSND.ogg", 2, 44100, 2.67, SoundFile::Effect, Dead},
        {"BlipSND.ogg", 2, 44100, 0.23, SoundFile::Effect, Blip},
        {"DingSND.ogg", 1, 44100, 0.05, SoundFile::Effect, Ding},
        {"ItemCollectSND.ogg", 2, 44100, 0.85, SoundFile::Effect, ItemCollect},
        {"FinalItemCollectSND.ogg", 2, 44100, 0.99, SoundFile::Effect, FinalItemCollect},
        {"WallHit.ogg", 2, 44100, 0.19, SoundFile::Effect, WallHit},
        {"Itemplacedinwheelbarrow.ogg", 2, 44100, 0.36, SoundFile::Effect, IntoWheelbarrow},
        {"GameOverSND.ogg", 2, 44100, 3.08, SoundFile::Effect, GameOver},
        {"HitMineCart.ogg", 2, 44100, 0.38, SoundFile::Effect, HitMineCart},
        {"DropPackage.ogg", 2, 44100, 0.18, SoundFile::Effect, DropPackage},
        {"DropAxe.ogg", 2, 44100, 0.08, SoundFile::Effect, DropAxe},
        {"FloorAxeHit.ogg", 2, 44100, 0.05, SoundFile::Effect, FloorAxeHit},
        {"Crunch.ogg", 2, 44100, 0.26, SoundFile::Effect, Crunch},
        {"SnowStep1SND.ogg", 2, 44100, 0.36, SoundFile::SoftEffect,
         [](size_t n, int r) { return SnowStep(n, r, 45, 1.0); }},
        {"SnowStep2SND.ogg", 2, 44100, 0.36, SoundFile::SoftEffect,
         [](size_t n, int r) { return SnowStep(n, r, 46, 0.85); }},
        {"FallingItemLands.ogg", 2, 44100, 0.10, SoundFile::Effect, FallingItemLands},
        {"CartInfoSND.ogg", 2, 44100, 0.57, SoundFile::Effect, CartInfo},
        {"JumpOutOfCart.ogg", 2, 44100, 0.22, SoundFile::Effect, JumpOutOfCart},
        {"Poof.ogg", 2, 48000, 0.82, SoundFile::Effect, Poof},
        {"teleport.ogg", 2, 44100, 1.71, SoundFile::Effect, Teleport},
        {"LevelComplete.ogg", 2, 44100, 24.62, SoundFile::Jingle, LevelCompleteJingle},
        {"HandleDown.ogg", 2, 44100, 0.46, SoundFile::Effect, HandleDown},
        {"HandleUp.ogg", 2, 44100, 0.14, SoundFile::Effect, HandleUp},
        {"PackageCollected.ogg", 2, 44100, 1.09, SoundFile::Effect, PackageCollected},
        {"Music1menu-loop.ogg", 2, 44100, 56.74, SoundFile::Tune, MenuTune},
        {"Music2ingame1-loop.ogg", 2, 44100, 123.85, SoundFile::Tune, IngameTune1},
        {"Music2ingame2-loop.ogg", 2, 44100, 32.42, SoundFile::Tune, IngameTune2},
        {"Music2ingame3-loop.ogg", 2, 44100, 28.04, SoundFile::Tune, IngameTune3},
        {"Music2ingame4-loop.ogg", 2, 44100, 32.62, SoundFile::Tune, IngameTune4},
    };
    return t;
}

// Effects and the level-complete fanfare share one loudness (Loudest400ms, the mix of the
// channels over their loudest 400 ms); the footsteps repeat constantly, so they sit softer.
constexpr double kEffectLoudness = 0.1413;     // -17 dBFS
constexpr double kSoftEffectLoudness = 0.0708;  // -23 dBFS
constexpr double kEffectPeak = 0.8;  // headroom for the codec's overshoot
// How much of each effect's side signal (left minus right) is kept: a narrow image keeps a
// sound equally loud on either speaker and on a mono one.
constexpr double kEffectWidth = 0.5;

void Narrow(Stereo& b, double width) {
    for (size_t i = 0; i < b.size(); ++i) {
        const double m = 0.5 * (b.l[i] + b.r[i]), side = 0.5 * (b.l[i] - b.r[i]) * width;
        b.l[i] = m + side;
        b.r[i] = m - side;
    }
}

// Takes off whatever offset a decaying thud or an uneven envelope leaves (a high-pass far
// below hearing), so an effect ends where it starts, on zero.
void BlockDc(Stereo& b) {
    OnePole l, r;
    for (size_t i = 0; i < b.size(); ++i) {
        b.l[i] = l.hp(b.l[i], 12.0, b.rate);
        b.r[i] = r.hp(b.r[i], 12.0, b.rate);
    }
}

void MakeOne(const std::string& dir, const SoundFile& s) {
    size_t n = SampleCount(s.seconds, s.rate);
    Stereo b = s.make(n, s.rate);
    Check(b.size() == n && b.rate == s.rate, std::string("wrong length synthesised for ") + s.file);
    if (s.kind != SoundFile::Tune) {
        BlockDc(b);
        Narrow(b, kEffectWidth);
    }
    switch (s.kind) {
    case SoundFile::Effect: NormaliseEffect(b, kEffectLoudness, kEffectPeak); break;
    case SoundFile::SoftEffect: NormaliseEffect(b, kSoftEffectLoudness, kEffectPeak); break;
    case SoundFile::Jingle: {  // music: levelled without the limiter
        double g = std::min(kEffectLoudness / Loudest400ms(b), kEffectPeak / Peak(b));
        for (size_t i = 0; i < n; ++i) { b.l[i] *= g; b.r[i] *= g; }
        break;
    }
    case SoundFile::Tune: break;  // the tunes level themselves
    }
    if (s.kind != SoundFile::Tune) EdgeFades(b, 0.0005, 0.002);
    std::vector<float> pcm(n * size_t(s.channels));
    for (size_t i = 0; i < n; ++i) {
        if (s.channels == 1) {
            pcm[i] = float(0.5 * (b.l[i] + b.r[i]));
        } else {
            pcm[2 * i] = float(b.l[i]);
            pcm[2 * i + 1] = float(b.r[i]);
        }
    }
    for (float v : pcm) Check(std::isfinite(v) && std::fabs(v) <= 1.0f, std::string("sound overflows: ") + s.file);
    WriteOgg((std::filesystem::path(dir) / s.file).string(), pcm, s.channels, s.rate);
}

}  // namespace

void GenerateSounds(const std::string& dir) {
    const auto& table = Table();
    // The long tunes go first so the workers finish together.
    std::vector<size_t> order(table.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return table[a].seconds > table[b].seconds; });
    std::atomic<size_t> next{0};
    std::mutex m;
    std::string firstError;
    auto worker = [&]() {
        for (;;) {
            size_t k = next++;
            if (k >= order.size()) return;
            try {
                MakeOne(dir, table[order[k]]);
            } catch (const std::exception& e) {
                std::lock_guard<std::mutex> lock(m);
                if (firstError.empty()) firstError = std::string(table[order[k]].file) + ": " + e.what();
            }
        }
    };
    unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < threads; ++i) pool.emplace_back(worker);
    for (auto& t : pool) t.join();
    if (!firstError.empty()) Fail(firstError);
}

}  // namespace assetgen
