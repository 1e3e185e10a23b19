// A small deterministic synthesiser for the generated sounds: oscillators, envelopes, filters,
// a reverb, a note sequencer whose notes may wrap around the end of a loop, and loudness
// helpers.  Everything works on double precision stereo buffers at a given sample rate.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace assetgen::snd {

constexpr double kPi = 3.14159265358979323846;

// Number of samples of a sound of the given length: the length rounded to the nearest sample.
inline size_t SampleCount(double seconds, int rate) { return size_t(std::llround(seconds * rate)); }

inline double MidiHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// Note names such as "C4", "F#3", "Bb5" to MIDI numbers (C4 = 60); throws on anything else.
int NoteNumber(const std::string& name);

// Fixed-seed generator (xorshift64*), so every run makes the same noise.
struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x1234567ull) { if (!s) s = 1; }
    uint64_t next() {
        s ^= s >> 12; s ^= s << 25; s ^= s >> 27;
        return s * 2685821657736338717ull;
    }
    double uni() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }  // 0..1
    double bi() { return uni() * 2.0 - 1.0; }                                  // -1..1
};

struct Stereo {
    int rate = 44100;
    std::vector<double> l, r;
    Stereo() = default;
    Stereo(size_t n, int rate_) : rate(rate_), l(n, 0.0), r(n, 0.0) {}
    size_t size() const { return l.size(); }
    double seconds() const { return double(size()) / rate; }
};

// ---- oscillators (phase in 0..1, dt = frequency / rate) ----
double PolyBlep(double t, double dt);
// A pulse of the given duty, band-limited and centred on zero: a pulse swinging between +1 and
// -1 has the mean 2 duty - 1, which is taken off so no voice carries an offset.
inline double Square(double ph, double dt, double duty) {
    double v = (ph < duty ? 1.0 : -1.0) - (2.0 * duty - 1.0);
    v += PolyBlep(ph, dt);
    double p2 = ph - duty; if (p2 < 0) p2 += 1.0;
    v -= PolyBlep(p2, dt);
    return v;
}
inline double Saw(double ph, double dt) { return 2.0 * ph - 1.0 - PolyBlep(ph, dt); }
inline double Tri(double ph) { return ph < 0.5 ? 4.0 * ph - 1.0 : 3.0 - 4.0 * ph; }
inline double Sine(double ph) { return std::sin(2.0 * kPi * ph); }

// ---- envelopes (t in seconds) ----
inline double ExpDecay(double t, double tau) { return t < 0 ? 0.0 : std::exp(-t / tau); }
// Linear attack then exponential decay.
inline double AttackDecay(double t, double attack, double tau) {
    if (t < 0) return 0.0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / tau);
}
// Attack, decay to sustain while held, then a linear release of `rel` seconds after `gate`.
double Adsr(double t, double gate, double a, double d, double s, double rel);

// ---- filters ----
// State-variable filter (trapezoidal), usable with a cutoff that moves every sample.
struct Svf {
    double ic1 = 0, ic2 = 0;
    double lp = 0, bp = 0, hp = 0;
    void tick(double x, double fc, double q, int rate);
};
struct OnePole {  // one-pole low-pass; hp() gives the matching high-pass
    double z = 0;
    double lp(double x, double fc, int rate) {
        double a = 1.0 - std::exp(-2.0 * kPi * fc / rate);
        z += a * (x - z);
        return z;
    }
    double hp(double x, double fc, int rate) { return x - lp(x, fc, rate); }
};

// Stereo room reverb (parallel combs into series all-passes).  `size` 0..1 sets the decay,
// `damp` 0..1 the darkening of the tail.  Adds `wet` of the reverberated signal to buf.
void Reverb(Stereo& buf, double size, double damp, double wet);
// The same for a loop: the reverb runs over two passes and keeps the second, so the tail of
// the end rings on into the start and the loop joins without a seam.
void ReverbLoop(Stereo& buf, double size, double damp, double wet);

// ---- mixing ----
// Adds a mono voice at `start` (in samples); with `wrap` true indices run modulo the length.
void AddVoice(Stereo& out, const std::vector<double>& voice, long start, double gain, double pan,
              bool wrap);

// ---- loudness ----
double Peak(const Stereo& b);
double Rms(const Stereo& b);
// How loud a sound is where it is loudest, as a listener on one speaker hears it: the largest
// RMS of the channels' mix over 400 ms windows (over the whole sound when it is shorter).
double Loudest400ms(const Stereo& b);
// The same over windows of the given length.
double LoudestWindow(const Stereo& b, double seconds);
// Scales to the given loudness (Loudest400ms), holding the loudest 50 ms to 5 dB over it and
// rounding off peaks above 70 % of `peak` with a soft limiter that never passes it.
void NormaliseEffect(Stereo& b, double loudness, double peak);
// Short fades at both ends, so a cut-off effect never clicks.
void EdgeFades(Stereo& b, double inSeconds, double outSeconds);
// Gentle saturation for the mix bus (memoryless, so loops stay seamless).
void SoftClip(Stereo& b, double drive);

// ---- instruments: each returns a mono voice of a note ----
// `gate` is how long the note is held (seconds); the voice may ring on past it.
enum class Inst {
    SquareLead,    // 25% square with vibrato
    SquareHollow,  // 50% square, softer, for harmony
    SquareThin,    // 12.5% square stabs
    TriLead,       // triangle with vibrato
    PluckBass,     // square through a closing low-pass plus a triangle sub
    TriBass,       // short triangle bass
    Bell,          // FM glockenspiel
    Celesta,       // softer bell
    Kick, Snare, HatClosed, HatOpen, Tick, Jingle,
};
std::vector<double> RenderNote(Inst inst, double midi, double gate, double velocity, int rate,
                               Rng& rng);

// ---- the sequencer ----
struct Note {
    double step;   // start, in sixteenth notes
    double len;    // held length, in sixteenth notes
    double midi;
    double vel;
};
struct Track {
    Inst inst;
    double gain = 1.0;
    double pan = 0.0;      // -1 left .. 1 right
    double gateFrac = 1.0; // fraction of the written length that the note is held (staccato < 1)
    std::vector<Note> notes;
};

// Appends notes written as space separated tokens: "E4:4" (note and length in sixteenths),
// "E4" (the previous length), "r:4" rest, "C4+E4+G4:8" chord, "E4:4!" accent, "E4:4?" soft,
// and "|" a bar line, at which the written lengths since the last bar must add up to
// `barSteps` (a check against mistyped bars).  `pos` advances by the written lengths.
void Melody(Track& t, double& pos, const std::string& text, int transpose, double barSteps,
            double vel = 0.8);

// Chord symbols for harmony and bass lines: "Em:16", "G:8", "D7:8", "Bdim:4"; "|" bar lines
// are checked like those of Melody.
struct Chord {
    double step, len;
    int root;                  // MIDI number of the root in octave 3 region (48..59)
    std::vector<int> tones;    // intervals above the root
};
std::vector<Chord> Chords(const std::string& text, double barSteps);

// A whole piece: tracks over `totalSteps` sixteenths filling exactly `samples` samples.
struct Piece {
    int rate = 44100;
    size_t samples = 0;
    double totalSteps = 0;
    std::vector<Track> tracks;
    uint64_t seed = 1;
};
// Renders the piece as a seamless loop (notes ringing past the end wrap to the start).
Stereo RenderLoop(const Piece& p);
// Renders the piece once; notes ringing past the end are cut.
Stereo RenderOnce(const Piece& p);

}  // namespace assetgen::snd
