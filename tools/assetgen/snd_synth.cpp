/*
 * Turns note text into rendered stereo audio and levels it: note names and chord symbols are
 * parsed into steps, each note is synthesised by an instrument voice built from shared oscillator,
 * envelope and filter primitives, and the voices are mixed into a buffer. Render walks every track
 * of a Piece, calls RenderNote per note with a per-track Rng seeded from the piece seed and track
 * index, and adds the result with AddVoice, wrapping tails to the start in loop mode. Finished
 * buffers then pass through the comb/allpass reverb, the fades or NormaliseEffect, which repeats
 * gain, burst taming and soft limiting until the loudest 400 ms lands on target.
 */
#include "snd_synth.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "assetgen.h"

namespace assetgen::snd {

// Pitch class from the letter, plus one per '#' and minus one per 'b', then an integer octave that
// must use up the rest of the name; "A4" gives 12*5+9 = 69, "C4" gives 60, "Bb3" gives 12*4+10 =
// 58. A lowercase first letter is upper-cased, and "C-1" parses to 0.
int NoteNumber(const std::string& name) {
    static const int kBase[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    Check(name.size() >= 2, "bad note name: " + name);
    char c = char(std::toupper(static_cast<unsigned char>(name[0])));
    Check(c >= 'A' && c <= 'G', "bad note name: " + name);
    int pc = kBase[c - 'A'];
    size_t i = 1;
    while (i < name.size() && (name[i] == '#' || name[i] == 'b')) {
        pc += name[i] == '#' ? 1 : -1;
        ++i;
    }
    // At least one character must remain for the octave, so "C#" alone is rejected.
    Check(i < name.size(), "bad note name: " + name);
    int octave = 0;
    try {
        size_t used = 0;
        octave = std::stoi(name.substr(i), &used);
        Check(i + used == name.size(), "bad note name: " + name);
    } catch (const std::logic_error&) {
        Fail("bad note name: " + name);
    }
    return 12 * (octave + 1) + pc;
}

// Correction for the jump at a phase wrap, where t is the phase in [0,1) and dt the phase step per
// sample: within one step after the wrap it climbs from -1 to 0, within one step before it climbs
// from 0 to 1, elsewhere 0. With dt 0.01 and t 0.005, t becomes 0.5 and the result is -0.25.
double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Linear attack over a, then an exponential fall toward s with time constant d rather than a timed
// decay stage. Release freezes the level reached at the gate and ramps it linearly to zero over
// rel, so a gate of 0.002 s with a 0.004 s attack releases from 0.5.
double Adsr(double t, double gate, double a, double d, double s, double rel) {
    auto held = [&](double u) {
        if (u < 0) return 0.0;
        if (u < a) return u / a;
        return s + (1.0 - s) * std::exp(-(u - a) / d);
    };
    if (t < gate) return held(t);
    double v = held(gate);
    double u = t - gate;
    return u >= rel ? 0.0 : v * (1.0 - u / rel);
}

// Trapezoidal state-variable filter whose integrator states ic1 and ic2 carry over between calls,
// so one Svf must be ticked once per sample at a fixed rate. The cutoff is clamped below 0.45 of
// the rate so tan stays finite, and one call leaves low-, band- and high-pass outputs of the same
// input sample.
void Svf::tick(double x, double fc, double q, int rate) {
    fc = std::clamp(fc, 10.0, 0.45 * rate);
    double g = std::tan(kPi * fc / rate);
    double k = 1.0 / q;
    double a1 = 1.0 / (1.0 + g * (g + k));
    double a2 = g * a1;
    double a3 = g * a2;
    double v3 = x - ic2;
    double v1 = a1 * ic1 + a2 * v3;
    double v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2.0 * v1 - ic1;
    ic2 = 2.0 * v2 - ic2;
    lp = v2;
    bp = v1;
    hp = x - k * v1 - v2;
}

namespace {

// Feedback comb whose feedback path runs through a one-pole low-pass held in store; the buffer
// length is the delay in samples and must be non-zero before tick.
struct Comb {
    std::vector<double> buf;
    size_t idx = 0;
    double store = 0;
    double tick(double in, double fb, double damp) {
        double out = buf[idx];
        store = out * (1.0 - damp) + store * damp;
        buf[idx] = in + store * fb;
        if (++idx == buf.size()) idx = 0;
        return out;
    }
};
// Allpass stage with its feedback fixed at 0.5; it returns the delayed sample minus the input.
struct Allpass {
    std::vector<double> buf;
    size_t idx = 0;
    double tick(double in) {
        double b = buf[idx];
        double out = b - in;
        buf[idx] = in + b * 0.5;
        if (++idx == buf.size()) idx = 0;
        return out;
    }
};

// The reverberated part of a signal, same length as the input.
Stereo Wet(const Stereo& in, double size, double damp) {
    static const int kComb[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static const int kAll[4] = {556, 441, 341, 225};
    // The delay lengths are counted at 44100 Hz and scaled to the buffer's rate.
    double scale = in.rate / 44100.0;
    Comb cl[8], cr[8];
    Allpass al[4], ar[4];
    for (int i = 0; i < 8; ++i) {
        cl[i].buf.assign(size_t(kComb[i] * scale), 0.0);
        // Each right-channel delay is 23 samples longer than its left partner, so the two sides
        // decay differently from the same input.
        cr[i].buf.assign(size_t((kComb[i] + 23) * scale), 0.0);
    }
    for (int i = 0; i < 4; ++i) {
        al[i].buf.assign(size_t(kAll[i] * scale), 0.0);
        ar[i].buf.assign(size_t((kAll[i] + 23) * scale), 0.0);
    }
    // Feedback runs from 0.7 to 0.98 as size goes from 0 to 1; size 0.5 gives 0.84. Damping is
    // held to at most 0.4.
    double fb = 0.7 + 0.28 * std::clamp(size, 0.0, 1.0);
    double dm = 0.4 * std::clamp(damp, 0.0, 1.0);
    Stereo out(in.size(), in.rate);
    for (size_t n = 0; n < in.size(); ++n) {
        // Both channels feed the same scaled mono sum; the channels differ only through their
        // delay lengths.
        double x = (in.l[n] + in.r[n]) * 0.015;
        double ol = 0, orr = 0;
        for (int i = 0; i < 8; ++i) {
            ol += cl[i].tick(x, fb, dm);
            orr += cr[i].tick(x, fb, dm);
        }
        for (int i = 0; i < 4; ++i) {
            ol = al[i].tick(ol);
            orr = ar[i].tick(orr);
        }
        out.l[n] = ol * 3.0;
        out.r[n] = orr * 3.0;
    }
    return out;
}

}  // namespace

// The wet tail is cut at the buffer's end, since Wet returns exactly the input's length.
void Reverb(Stereo& buf, double size, double damp, double wet) {
    Stereo w = Wet(buf, size, damp);
    for (size_t n = 0; n < buf.size(); ++n) {
        buf.l[n] += wet * w.l[n];
        buf.r[n] += wet * w.r[n];
    }
}

// Reverberates two copies of the loop laid end to end and keeps the wet signal of the second copy,
// so the loop's opening already holds the tail of its own ending and the seam does not jump. With
// 1000 samples, sample i gets the wet value at 1000 + i.
void ReverbLoop(Stereo& buf, double size, double damp, double wet) {
    size_t n = buf.size();
    Stereo twice(2 * n, buf.rate);
    for (size_t i = 0; i < 2 * n; ++i) {
        twice.l[i] = buf.l[i % n];
        twice.r[i] = buf.r[i % n];
    }
    Stereo w = Wet(twice, size, damp);
    for (size_t i = 0; i < n; ++i) {
        buf.l[i] += wet * w.l[n + i];
        buf.r[i] += wet * w.r[n + i];
    }
}

void AddVoice(Stereo& out, const std::vector<double>& voice, long start, double gain, double pan,
              bool wrap) {
    double gl = gain * std::min(1.0, 1.0 - pan);
    double gr = gain * std::min(1.0, 1.0 + pan);
    long n = long(out.size());
    if (n == 0) return;
    for (size_t i = 0; i < voice.size(); ++i) {
        long k = start + long(i);
        // In wrap mode every index is folded into the buffer, so a tail past the end lands at the
        // start and a negative start comes in from the end; a voice longer than the buffer wraps
        // over itself.
        if (wrap) {
            k %= n;
            if (k < 0) k += n;
        } else if (k < 0 || k >= n) {
            continue;
        }
        out.l[size_t(k)] += gl * voice[i];
        out.r[size_t(k)] += gr * voice[i];
    }
}

double Peak(const Stereo& b) {
    double p = 0;
    // Largest absolute sample across both channels.
    for (size_t i = 0; i < b.size(); ++i) p = std::max({p, std::fabs(b.l[i]), std::fabs(b.r[i])});
    return p;
}

double Rms(const Stereo& b) {
    if (b.size() == 0) return 0;
    double s = 0;
    // Mean over samples of the two channels' squared values averaged, so an empty buffer returns 0
    // before any division.
    for (size_t i = 0; i < b.size(); ++i) s += 0.5 * (b.l[i] * b.l[i] + b.r[i] * b.r[i]);
    return std::sqrt(s / double(b.size()));
}

double LoudestWindow(const Stereo& b, double seconds) {
    const size_t n = b.size();
    if (n == 0) return 0;
    const size_t w = std::max<size_t>(1, std::min(n, size_t(b.rate * seconds)));
    auto power = [&](size_t i) {
        const double m = 0.5 * (b.l[i] + b.r[i]);
        return m * m;
    };
    double sum = 0, best = 0;
    for (size_t i = 0; i < n; ++i) {
        sum += power(i);
        if (i >= w) sum -= power(i - w);
        if (i + 1 >= w) best = std::max(best, sum / double(w));
    }
    // The running sum can drift slightly below zero from rounding, hence the clamp before the
    // root.
    return std::sqrt(std::max(best, 0.0));
}

double Loudest400ms(const Stereo& b) { return LoudestWindow(b, 0.4); }

namespace {

// Linear below 70 % of the ceiling, then a tanh knee that never passes the ceiling.
void SoftLimit(Stereo& b, double peak) {
    // With peak 0.6 the knee is 0.42 and room 0.18, so an input of 0.6 comes out as 0.42 + 0.18 *
    // tanh(1), about 0.557.
    const double knee = 0.7 * peak, room = peak - knee;
    auto lim = [&](double x) {
        double a = std::fabs(x);
        if (a <= knee) return x;
        double y = knee + room * std::tanh((a - knee) / room);
        return x < 0 ? -y : y;
    };
    for (size_t i = 0; i < b.size(); ++i) {
        b.l[i] = lim(b.l[i]);
        b.r[i] = lim(b.r[i]);
    }
}

// Turns down every 50 ms whose level passes `cap`, with a gain that glides (forwards and
// backwards, so it leads the burst as much as it trails it) and never turns anything up.
void TameBursts(Stereo& b, double cap) {
    const size_t n = b.size(), half = size_t(b.rate * 0.025);
    // Prefix sums of mid power let each sample's window mean be read in constant time.
    std::vector<double> sum(n + 1, 0.0);
    for (size_t i = 0; i < n; ++i) {
        const double m = 0.5 * (b.l[i] + b.r[i]);
        sum[i + 1] = sum[i] + m * m;
    }
    std::vector<double> g(n, 1.0);
    for (size_t i = 0; i < n; ++i) {
        // The window reaches half a window each side and is cut short at the buffer's ends; a
        // window RMS of twice the cap gives a target gain of 0.5.
        const size_t i0 = i > half ? i - half : 0, i1 = std::min(n, i + half);
        const double rms = std::sqrt(std::max(0.0, (sum[i1] - sum[i0]) / double(std::max<size_t>(1, i1 - i0))));
        if (rms > cap) g[i] = cap / rms;
    }
    // One-pole coefficient for a 30 Hz glide, about 0.0043 at 44100 Hz.
    const double a = 1.0 - std::exp(-2.0 * kPi * 30.0 / b.rate);
    for (int pass = 0; pass < 2; ++pass) {
        double z = 1.0;
        for (size_t k = 0; k < n; ++k) {
            const size_t i = pass == 0 ? k : n - 1 - k;
            // Taking the minimum makes the gain drop at once to any lower target but recover only
            // at the glide rate; the second pass runs backwards so the dip also begins before the
            // burst.
            z = std::min(g[i], z + a * (g[i] - z));
            g[i] = z;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        b.l[i] *= g[i];
        b.r[i] *= g[i];
    }
}

}  // namespace

// 10^(5/20) is about 1.778.
constexpr double kBurstOverLoudness = 1.778;  // +5 dB

void NormaliseEffect(Stereo& b, double loudness, double peak) {
    const double loud = Loudest400ms(b);
    Check(loud > 1e-9, "a synthesised sound came out silent");
    // Sharp transients (clanks, crunches) would hold the level down, so their loudest 50 ms
    // are held to 5 dB over the loudness and the peaks rounded off by a soft limiter; as that
    // takes a little loudness away, the gain is found again after it until the sound lands on
    // its loudness.
    const Stereo dry = b;
    // Each round rebuilds from the dry copy, so taming and limiting never stack across rounds, and
    // the gain is scaled by the ratio of target to measured loudness. For example a loudest window
    // of 0.2 against a target of 0.1 starts at gain 0.5; if limiting leaves 0.095, the gain is
    // multiplied by 0.1/0.095.
    double g = loudness / loud;
    for (int round = 0; round < 12; ++round) {
        for (size_t i = 0; i < b.size(); ++i) {
            b.l[i] = dry.l[i] * g;
            b.r[i] = dry.r[i] * g;
        }
        TameBursts(b, loudness * kBurstOverLoudness);
        SoftLimit(b, peak);
        const double now = Loudest400ms(b);
        // A natural-log difference below 1e-4 is under 0.001 dB; after 12 rounds the final check
        // allows 0.2 dB.
        if (std::fabs(std::log(now / loudness)) < 1e-4) break;
        g *= loudness / now;
    }
    Check(std::fabs(20 * std::log10(Loudest400ms(b) / loudness)) < 0.2,
          "an effect cannot reach its loudness under the peak ceiling");
}

// Linear fades where the first sample and the last are multiplied by 0; at 44100 Hz a 0.01 s fade
// covers 441 samples. A zero-length fade skips its loop, and overlapping fades multiply.
void EdgeFades(Stereo& b, double inSeconds, double outSeconds) {
    size_t n = b.size();
    size_t fi = std::min(n, size_t(inSeconds * b.rate));
    size_t fo = std::min(n, size_t(outSeconds * b.rate));
    for (size_t i = 0; i < fi; ++i) {
        double g = double(i) / double(fi);
        b.l[i] *= g;
        b.r[i] *= g;
    }
    for (size_t i = 0; i < fo; ++i) {
        double g = double(i) / double(fo);
        b.l[n - 1 - i] *= g;
        b.r[n - 1 - i] *= g;
    }
}

// Slope 1 near zero, with output bounded by plus or minus 1/drive; drive must not be zero.
void SoftClip(Stereo& b, double drive) {
    for (size_t i = 0; i < b.size(); ++i) {
        b.l[i] = std::tanh(drive * b.l[i]) / drive;
        b.r[i] = std::tanh(drive * b.r[i]) / drive;
    }
}

// ---------------------------------------------------------------- instruments

namespace {

// A pitched voice with an optional delayed vibrato, shaped by env(t).
template <class Wave, class EnvF>
std::vector<double> Pitched(double hz, double seconds, int rate, double vibDepth, Wave wave, EnvF env,
                            double lowpass) {
    size_t n = size_t(seconds * rate);
    std::vector<double> v(n);
    double ph = 0;
    OnePole lp;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / rate;
        double vib = 0;
        // Vibrato begins 0.16 s in, ramps to full depth over 0.2 s and swings at 5.5 Hz; depth is
        // in semitones, so 0.22 moves the pitch by a factor of 2^(0.22/12), about 1.013.
        if (vibDepth > 0 && t > 0.16) {
            double ramp = std::min(1.0, (t - 0.16) / 0.2);
            vib = vibDepth * ramp * std::sin(2 * kPi * 5.5 * (t - 0.16));
        }
        double f = hz * std::pow(2.0, vib / 12.0);
        double dt = f / rate;
        double s = wave(ph, dt) * env(t);
        // A lowpass of 0 bypasses the one-pole filter.
        v[i] = lowpass > 0 ? lp.lp(s, lowpass, rate) : s;
        ph += dt;
        if (ph >= 1.0) ph -= 1.0;
    }
    return v;
}

// shape receives the time and one rng.bi() draw per sample in sample order, which lets the
// callers' lambdas keep filter and phase state between calls.
std::vector<double> Noise(double seconds, int rate, Rng& rng, const std::function<double(double, double)>& shape) {
    size_t n = size_t(seconds * rate);
    std::vector<double> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = shape(double(i) / rate, rng.bi());
    return v;
}

}  // namespace

namespace {

// The pulse and triangle leads and the triangle bass: a pitched wave under an envelope.
std::vector<double> PulseOrTriangle(Inst inst, double hz, double gate, double vel, int rate) {
    // Each case renders gate plus its release so the tail fits; the square voices differ in the
    // third Square argument, their envelopes and their low-pass cutoffs.
    switch (inst) {
    case Inst::SquareLead: {
        double rel = 0.05;
        auto env = [&](double t) { return vel * 0.5 * Adsr(t, gate, 0.004, 0.12, 0.62, rel); };
        return Pitched(hz, gate + rel, rate, 0.22,
                       [](double p, double dt) { return Square(p, dt, 0.25); }, env, 7000);
    }
    case Inst::SquareHollow: {
        double rel = 0.08;
        auto env = [&](double t) { return vel * 0.4 * Adsr(t, gate, 0.008, 0.2, 0.5, rel); };
        return Pitched(hz, gate + rel, rate, 0.0,
                       [](double p, double dt) { return Square(p, dt, 0.5); }, env, 3200);
    }
    case Inst::SquareThin: {
        // The thin square ignores long gates: it sounds for at most 0.25 s plus a 30 ms closing
        // fade, so a 0.5 s gate renders 0.28 s.
        double len = std::min(gate, 0.25) + 0.03;
        auto env = [&](double t) {
            double e = AttackDecay(t, 0.002, 0.09);
            if (t > len - 0.03) e *= std::max(0.0, (len - t) / 0.03);
            return vel * 0.35 * e;
        };
        return Pitched(hz, len, rate, 0.0,
                       [](double p, double dt) { return Square(p, dt, 0.125); }, env, 6000);
    }
    case Inst::TriLead: {
        double rel = 0.06;
        auto env = [&](double t) { return vel * 0.8 * Adsr(t, gate, 0.005, 0.1, 0.8, rel); };
        return Pitched(hz, gate + rel, rate, 0.18, [](double p, double) { return Tri(p); }, env, 0);
    }
    default: {  // Inst::TriBass
        double rel = 0.03;
        auto env = [&](double t) { return vel * 0.9 * Adsr(t, gate, 0.003, 0.15, 0.7, rel); };
        return Pitched(hz, gate + rel, rate, 0.0, [](double p, double) { return Tri(p); }, env, 0);
    }
    }
}

// A square through a closing low-pass plus a triangle sub.
std::vector<double> PluckBass(double hz, double gate, double vel, int rate) {
    double rel = 0.04;
    size_t n = size_t((gate + rel) * rate);
    std::vector<double> v(n);
    double ph = 0;
    Svf f;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / rate;
        double dt = hz / rate;
        double sq = Square(ph, dt, 0.5);
        // The cutoff starts at 2760 Hz and falls toward 160 Hz with a 50 ms time constant; the
        // triangle sub shares the square's phase.
        f.tick(sq, 160 + 2600 * std::exp(-t / 0.05), 1.3, rate);
        double env = AttackDecay(t, 0.002, 0.4);
        if (t > gate) env *= std::max(0.0, 1.0 - (t - gate) / rel);
        v[i] = vel * env * (0.45 * f.lp + 0.4 * Tri(ph));
        ph += dt;
        if (ph >= 1.0) ph -= 1.0;
    }
    return v;
}

// The FM glockenspiel (bell) or its softer sister (celesta).
std::vector<double> FmBell(bool bell, double hz, double vel, int rate) {
    // Bells and celestas ignore the gate and ring for a fixed 2.4 s or 1.6 s.
    double seconds = bell ? 2.4 : 1.6;
    double tau = bell ? 0.7 : 0.45;
    double ratio = bell ? 3.5 : 1.0;
    double index0 = bell ? 2.2 : 1.2;
    size_t n = size_t(seconds * rate);
    std::vector<double> v(n);
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / rate;
        // The modulation index decays with a 120 ms time constant, faster than the amplitude, so
        // brightness fades first; a 3.5 ratio puts the modulator of a 440 Hz bell at 1540 Hz, away
        // from the harmonic series.
        double idx = index0 * std::exp(-t / 0.12);
        double m = idx * std::sin(2 * kPi * ratio * hz * t);
        double s = std::sin(2 * kPi * hz * t + m) * std::exp(-t / tau);
        s += 0.2 * std::sin(2 * kPi * 2.0 * hz * t) * std::exp(-t / (tau * 0.35));
        double att = std::min(1.0, t / 0.0015);
        // The last 200 samples fade to zero so the fixed cut does not click.
        double fade = i + 200 > n ? double(n - i) / 200.0 : 1.0;
        v[i] = vel * 0.45 * s * att * fade;
    }
    return v;
}

// A sine whose pitch falls fast: the bass drum.
std::vector<double> Kick(double vel, int rate) {
    size_t n = size_t(0.35 * rate);
    std::vector<double> v(n);
    double ph = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / rate;
        // Pitch sweeps from 168 Hz at the start toward 48 Hz with a 25 ms time constant;
        // integrating the phase keeps the sweep continuous.
        double f = 48 + 120 * std::exp(-t / 0.025);
        ph += f / rate;
        double fade = i + 100 > n ? double(n - i) / 100.0 : 1.0;
        v[i] = vel * 0.9 * std::sin(2 * kPi * ph) * AttackDecay(t, 0.001, 0.12) * fade;
    }
    return v;
}

// Band-passed noise with a short tone under it.
std::vector<double> Snare(double vel, int rate, Rng& rng) {
    Svf f;
    double ph = 0;
    // The lambda holds the filter and tone phase by reference, so each advances once per sample as
    // Noise calls it.
    return Noise(0.25, rate, rng, [&](double t, double x) {
        f.tick(x, 2200, 0.7, rate);
        ph += 190.0 / rate;
        double tone = 0.5 * std::sin(2 * kPi * ph) * ExpDecay(t, 0.04);
        double e = AttackDecay(t, 0.001, 0.07) * std::max(0.0, 1.0 - t / 0.25);
        return vel * 0.6 * (f.bp * 1.4 * e + tone);
    });
}

// High-passed noise, short (closed) or ringing (open).
std::vector<double> HiHat(bool open, double vel, int rate, Rng& rng) {
    double len = open ? 0.4 : 0.1;
    double tau = open ? 0.11 : 0.022;
    Svf f;
    // len and tau are copied into the lambda while the filter is shared by reference.
    return Noise(len, rate, rng, [&, len, tau](double t, double x) {
        f.tick(x, 7500, 0.8, rate);
        return vel * 0.3 * f.hp * AttackDecay(t, 0.0008, tau) * std::max(0.0, 1.0 - t / len);
    });
}

// A very short click of resonant noise.
std::vector<double> Tick(double vel, int rate, Rng& rng) {
    Svf f;
    return Noise(0.05, rate, rng, [&](double t, double x) {
        f.tick(x, 3800, 2.0, rate);
        double e = AttackDecay(t, 0.0005, 0.01) * std::max(0.0, 1.0 - t / 0.05);
        return vel * 0.9 * (f.bp + 0.3 * std::sin(2 * kPi * 1700 * t)) * e;
    });
}

// A shaken sleigh bell: a cluster of high inharmonic partials struck three times.
std::vector<double> Jingle(double vel, int rate, Rng& rng) {
    // Partial frequencies and phases, plus the second and third hit times, are drawn before the
    // noise, so each hit's sound depends on the rng state.
    double fr[6], phs[6];
    for (int k = 0; k < 6; ++k) {
        fr[k] = 4200 + 4600 * rng.uni();
        phs[k] = rng.uni();
    }
    double hits[3] = {0.0, 0.006 + 0.004 * rng.uni(), 0.016 + 0.006 * rng.uni()};
    Svf f;
    return Noise(0.22, rate, rng, [&](double t, double x) {
        double e = 0;
        for (int h = 0; h < 3; ++h) e += (h == 0 ? 1.0 : 0.6) * AttackDecay(t - hits[h], 0.0008, 0.035);
        double s = 0;
        for (int k = 0; k < 6; ++k) s += std::sin(2 * kPi * (fr[k] * t + phs[k]));
        f.tick(x, 8000, 0.7, rate);
        return vel * 0.12 * e * (s / 3.0 + f.hp) * std::max(0.0, 1.0 - t / 0.22);
    });
}

}  // namespace

// midi may be fractional; the drum voices ignore the pitch, and only the noise-based voices draw
// from rng.
std::vector<double> RenderNote(Inst inst, double midi, double gate, double vel, int rate, Rng& rng) {
    double hz = MidiHz(midi);
    switch (inst) {
    case Inst::SquareLead:
    case Inst::SquareHollow:
    case Inst::SquareThin:
    case Inst::TriLead:
    case Inst::TriBass: return PulseOrTriangle(inst, hz, gate, vel, rate);
    case Inst::PluckBass: return PluckBass(hz, gate, vel, rate);
    case Inst::Bell: return FmBell(true, hz, vel, rate);
    case Inst::Celesta: return FmBell(false, hz, vel, rate);
    case Inst::Kick: return Kick(vel, rate);
    case Inst::Snare: return Snare(vel, rate, rng);
    case Inst::HatClosed: return HiHat(false, vel, rate, rng);
    case Inst::HatOpen: return HiHat(true, vel, rate, rng);
    case Inst::Tick: return Tick(vel, rate, rng);
    case Inst::Jingle: return Jingle(vel, rate, rng);
    }
    // Reached only for a value outside the listed instruments, giving an empty voice.
    return {};
}

// ---------------------------------------------------------------- sequencer

namespace {

std::vector<std::string> Tokens(const std::string& text) {
    std::string spaced;
    for (char c : text) {
        // Bar lines are padded with spaces so "C4|D4" still yields "|" as a token of its own.
        if (c == '|') spaced += " | ";
        else spaced += c;
    }
    std::istringstream in(spaced);
    std::vector<std::string> out;
    std::string tok;
    while (in >> tok) out.push_back(tok);
    return out;
}

void BarCheck(double& barPos, double barSteps, const std::string& text) {
    // A barSteps of zero or less turns checking off, but the bar position is still reset.
    if (barSteps > 0)
        Check(std::fabs(barPos - barSteps) < 1e-6,
              "a bar of " + std::to_string(barPos) + " sixteenths where " + std::to_string(barSteps) +
                  " were due in: " + text.substr(0, 80));
    barPos = 0;
}

}  // namespace

// Tokens are notes joined by '+', an optional ":len" in sixteenths and a trailing '!' (velocity up
// to 1.25 times, capped at 1) or '?' (0.6 times); "r" is a rest. The length carries on to later
// tokens until changed, starting at 4, and pos is shared so successive calls continue. "C4:2 E4 |
// G4:4!" with barSteps 4 puts C4 at 0 and E4 at 2, passes the bar check, then G4 at 4 with four
// steps.
void Melody(Track& t, double& pos, const std::string& text, int transpose, double barSteps, double vel) {
    double len = 4;
    double barPos = 0;
    bool sawBar = false;
    for (const std::string& tok0 : Tokens(text)) {
        if (tok0 == "|") {
            BarCheck(barPos, barSteps, text);
            sawBar = true;
            continue;
        }
        std::string tok = tok0;
        double v = vel;
        // The accent suffix is stripped before the length is read, so it must come after ":len".
        if (!tok.empty() && tok.back() == '!') { v = std::min(1.0, vel * 1.25); tok.pop_back(); }
        else if (!tok.empty() && tok.back() == '?') { v = vel * 0.6; tok.pop_back(); }
        std::string notes = tok;
        size_t colon = tok.find(':');
        if (colon != std::string::npos) {
            notes = tok.substr(0, colon);
            try {
                len = std::stod(tok.substr(colon + 1));
            } catch (const std::logic_error&) {
                Fail("bad length in note token " + tok0);
            }
            Check(len > 0, "bad length in note token " + tok0);
        }
        if (notes != "r") {
            size_t start = 0;
            // An empty part, as in "C4+", reaches NoteNumber and is rejected.
            while (start <= notes.size()) {
                size_t plus = notes.find('+', start);
                std::string one = notes.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
                t.notes.push_back({pos, len, double(NoteNumber(one) + transpose), v});
                if (plus == std::string::npos) break;
                start = plus + 1;
            }
        }
        pos += len;
        barPos += len;
    }
    // A trailing partial bar is checked only when the text used bar lines.
    if (sawBar && barPos > 0) BarCheck(barPos, barSteps, text);
}

// Tokens are "Name:len"; the root keeps one or two characters, gets octave 3 and is folded into
// 48..59, and the quality picks the intervals. "F#m7:16" gives root 54 with tones 0, 3, 7, 10;
// "Cb" gives 47, raised to 59.
std::vector<Chord> Chords(const std::string& text, double barSteps) {
    std::vector<Chord> out;
    double pos = 0, barPos = 0;
    for (const std::string& tok : Tokens(text)) {
        if (tok == "|") {
            BarCheck(barPos, barSteps, text);
            continue;
        }
        size_t colon = tok.find(':');
        Check(colon != std::string::npos && colon > 0, "bad chord token " + tok);
        std::string name = tok.substr(0, colon);
        double len = std::stod(tok.substr(colon + 1));
        size_t q = 1;
        if (name.size() > 1 && (name[1] == '#' || name[1] == 'b')) q = 2;
        int root = NoteNumber(name.substr(0, q) + "3");
        while (root >= 60) root -= 12;
        while (root < 48) root += 12;
        std::string qual = name.substr(q);
        std::vector<int> tones;
        if (qual.empty()) tones = {0, 4, 7};
        else if (qual == "m") tones = {0, 3, 7};
        else if (qual == "7") tones = {0, 4, 7, 10};
        else if (qual == "m7") tones = {0, 3, 7, 10};
        else if (qual == "maj7") tones = {0, 4, 7, 11};
        else if (qual == "dim") tones = {0, 3, 6};
        else if (qual == "sus4") tones = {0, 5, 7};
        else Fail("bad chord quality in " + tok);
        out.push_back({pos, len, root, tones});
        pos += len;
        barPos += len;
    }
    // Unlike Melody, the last bar is checked even with no bar lines.
    if (barPos > 0) BarCheck(barPos, barSteps, text);
    return out;
}

namespace {

Stereo Render(const Piece& p, bool wrap) {
    Check(p.samples > 0 && p.totalSteps > 0, "empty piece");
    Stereo out(p.samples, p.rate);
    // Samples per sixteenth step: 1411200 samples over 256 steps gives 5512.5, so a note at step
    // 10 starts at sample 55125.
    double perStep = double(p.samples) / p.totalSteps;
    for (size_t ti = 0; ti < p.tracks.size(); ++ti) {
        const Track& t = p.tracks[ti];
        // Each track gets its own Rng seeded from the piece seed and track index, so one track's
        // draws do not shift another's.
        Rng rng(p.seed * 1000 + ti);
        for (const Note& n : t.notes) {
            double step = n.step;
            if (wrap) step = std::fmod(step, p.totalSteps);  // an echo may start past the end
            Check(step >= -1e-9 && step < p.totalSteps + 1e-9, "a note lies outside its piece");
            long start = long(std::llround(step * perStep));
            // Gate in seconds is the note length scaled by the track's gate fraction and converted
            // from steps.
            double gate = n.len * t.gateFrac * perStep / p.rate;
            std::vector<double> v = RenderNote(t.inst, n.midi, gate, n.vel, p.rate, rng);
            AddVoice(out, v, start, t.gain, t.pan, wrap);
        }
    }
    return out;
}

}  // namespace

// Loop rendering folds note starts and tails into the buffer; one-shot rendering drops whatever
// falls outside it.
Stereo RenderLoop(const Piece& p) { return Render(p, true); }
Stereo RenderOnce(const Piece& p) { return Render(p, false); }

}  // namespace assetgen::snd
