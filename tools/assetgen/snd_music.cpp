// The game's tunes, written as carol melodies in the public domain arranged for a small
// chiptune band: square and triangle leads, plucked bass, bells and light percussion.
// Every tune is a whole number of bars whose tempo makes it exactly the tabled length, and is
// rendered as a loop, so the notes still ringing at the end sound over the start.
#include "snd_music.h"

#include <algorithm>
#include <cctype>

#include "assetgen.h"

namespace assetgen::snd {

namespace {

// Groups a Piece with its bar length in steps, so that tunes can place material by bar index. The
// constructor makes the piece exactly `bars` bars long; for example, 16 steps times 32 bars gives
// 512 steps.
struct Song {
    Piece p;
    double bar;
    Song(size_t samples, int rate, double barSteps, int bars, uint64_t seed) : bar(barSteps) {
        p.rate = rate;
        p.samples = samples;
        p.totalSteps = barSteps * bars;
        p.seed = seed;
        // Callers keep the Track& that track() returns while they add more tracks. Reserving 64
        // entries means push_back never reallocates, so those references stay valid.
        p.tracks.reserve(64);
    }
    Track& track(Inst inst, double gain, double pan, double gate = 1.0) {
        // This check keeps the track count within the reserved capacity. A 65th push_back could
        // reallocate and leave every Track& handed out so far dangling.
        Check(p.tracks.size() < 64, "too many tracks");
        p.tracks.push_back(Track{inst, gain, pan, gate, {}});
        return p.tracks.back();
    }
    // Start step of a bar. With 16-step bars, at(16) is 256.
    double at(int barIndex) const { return bar * barIndex; }
};

// Linear search for the chord whose [step, step + len) span holds the step, allowing a 1e-9 slack
// for rounding. A step past every chord falls back to the last chord. The caller must not pass an
// empty list.
const Chord& ChordAt(const std::vector<Chord>& chords, double step) {
    for (const Chord& c : chords)
        if (step >= c.step - 1e-9 && step < c.step + c.len - 1e-9) return c;
    return chords.back();
}

// Notes from a step pattern that repeats over `steps` sixteenths from `offset`.  Each
// character is one sixteenth: a letter starts a note that lasts over the following '.', and
// '-' is silence.  Letters name chord tones of the chord sounding at that step: R root,
// T third, F fifth, S seventh (the octave in a triad), O octave, L the fifth below the root,
// A a half step under the next chord's root, C the whole chord.  Lower case plays softer.
// For drum tracks any letter is just a hit ('X' accented, 'o' soft).
void Pattern(Track& t, const std::vector<Chord>& chords, double offset, double steps, const std::string& pat,
             int shift, double vel) {
    // An empty pattern would make the modulo below divide by zero, so it is rejected first.
    size_t m = pat.size();
    Check(m > 0, "empty pattern");
    // The pattern repeats over `steps` steps, counted from 0 here. The same relative s is used for
    // the chord lookup, so the chord list is read as if it starts at `offset`.
    for (size_t s = 0; s < size_t(steps); ++s) {
        char c = pat[s % m];
        if (c == '.' || c == '-' || c == ' ') continue;
        // The note's length is one step plus each following '.', read with wrap-around but never
        // past `steps`. For "R.-." at s = 0 this gives len 2. An 'A' on the last step of "…-A"
        // gets len 1, because the next step wraps to 'R'.
        size_t len = 1;
        while (s + len < size_t(steps) && pat[(s + len) % m] == '.') ++len;
        bool soft = std::islower(static_cast<unsigned char>(c)) != 0;
        char u = char(std::toupper(static_cast<unsigned char>(c)));
        // A lowercase letter scales the velocity by 0.6, and 'X' scales it by 1.2. The push below
        // caps the result at 1.0, so 'X' at vel 0.9 gives 1.0 rather than 1.08.
        double v = vel * (soft ? 0.6 : 1.0) * (c == 'X' ? 1.2 : 1.0);
        std::vector<int> notes;
        // Hits passes no chords, so every drum letter becomes one fixed note 60 plus the shift.
        if (chords.empty()) {
            notes.push_back(60);
        } else {
            // Because `s` is local, a pattern longer than the chord list keeps taking the last
            // chord, through ChordAt's fallback.
            const Chord& ch = ChordAt(chords, double(s));
            int r = ch.root;
            switch (u) {
            case 'R': notes = {r}; break;
            case 'T': notes = {r + ch.tones[1]}; break;
            case 'F': notes = {r + ch.tones[2]}; break;
            // A triad has no fourth tone, so 'S' falls back to 12, the octave.
            case 'S': notes = {r + (ch.tones.size() > 3 ? ch.tones[3] : 12)}; break;
            case 'O': notes = {r + 12}; break;
            // With tones {0, 4, 7}, 'L' plays r + 7 − 12 = r − 5.
            case 'L': notes = {r + ch.tones[2] - 12}; break;
            // `ch` is a reference into `chords`, so comparing its address with back() detects the
            // last chord. The note one half step under the next root leads into the chord change.
            case 'A': {
                // After the last chord the progression starts again.
                const Chord& next = &ch == &chords.back() ? chords.front() : ChordAt(chords, ch.step + ch.len);
                int target = next.root;
                notes = {target - 1};
                break;
            }
            case 'C':
                for (int iv : ch.tones) notes.push_back(r + iv);
                break;
            default: notes = {r}; break;  // drum hits
            }
        }
        // Every note gets the absolute step offset + s, the held length, the pitch plus the shift,
        // and the velocity capped at 1.
        for (int n : notes) t.notes.push_back({offset + double(s), double(len), double(n + shift), std::min(1.0, v)});
    }
}

// Drum patterns: every letter gives the same note, so only the timing, the accent and the softness
// matter.
void Hits(Track& t, double offset, double steps, const std::string& pat, double vel) {
    Pattern(t, {}, offset, steps, pat, 0, vel);
}

// A bass that walks chord tones, leaning into each change by a half step.
void WalkingBass(Track& t, const std::vector<Chord>& chords, double offset, double beat) {
    // Unlike Pattern, this places notes at offset + each chord's own step, one note per beat.
    for (size_t i = 0; i < chords.size(); ++i) {
        const Chord& c = chords[i];
        // Beats per chord are rounded. With beat 4, a 16-step chord gets 4 beats, an 8-step chord
        // gets 2, and a 4-step chord gets 1.
        int beats = int(std::llround(c.len / beat));
        // The last chord looks ahead to the first one, so the bass leads back into the start when
        // the tune loops.
        const Chord& next = chords[(i + 1) % chords.size()];
        for (int j = 0; j < beats; ++j) {
            int n;
            // Only chords of two or more beats get an approach note. A one-beat chord plays just
            // its root.
            if (j == beats - 1 && beats >= 2) {
                // The approach is normally one half step under the next root. When that note
                // equals this chord's fifth, which was already heard, it goes one half step above
                // instead.
                n = next.root - 1 == c.root + c.tones[2] ? next.root + 1 : next.root - 1;
            } else if (j % 2 == 0) {
                // On even beats the bass plays the root, raised an octave on beat 2. A 4-beat
                // chord therefore walks root, fifth, octave, approach.
                n = c.root + (j == 2 ? 12 : 0);
            } else {
                n = c.root + c.tones[2];
            }
            // The whole line sits an octave lower. The first beat of each chord is played louder,
            // at 0.9 against 0.7.
            t.notes.push_back({offset + c.step + j * beat, beat, double(n - 12), j == 0 ? 0.9 : 0.7});
        }
    }
}

// Levels a finished tune: light room, gentle bus saturation, then the tune level.
Stereo Finish(Stereo b) {
    // The room is added before the level is measured, so the normalisation takes the reverb's
    // energy into account.
    ReverbLoop(b, 0.55, 0.4, 0.16);
    double rms = Rms(b);
    // Guards the division below against a silent render.
    Check(rms > 1e-6, "a tune came out silent");
    // The gain brings the RMS to kTuneRms. The soft clip then acts on that normalised level, and a
    // final scale keeps the peak at or under kTunePeak.
    double g = kTuneRms / rms;
    for (size_t i = 0; i < b.size(); ++i) { b.l[i] *= g; b.r[i] *= g; }
    SoftClip(b, 1.2);
    double peak = Peak(b);
    if (peak > kTunePeak) {
        for (size_t i = 0; i < b.size(); ++i) { b.l[i] *= kTunePeak / peak; b.r[i] *= kTunePeak / peak; }
    }
    return b;
}

// ---------------------------------------------------------------- the menu: Jingle Bells

const char* kJingleVerse =
    "D4:4 B4 A4 G4 | D4:12 D4:2 D4:2 | D4:4 B4 A4 G4 | E4:16 | E4:4 C5 B4 A4 | F#4:16 | D5:4 D5 C5 A4 | B4:16 |"
    "D4:4 B4 A4 G4 | D4:12 D4:4 | D4:4 B4 A4 G4 | E4:12 E4:4 | E4:4 C5 B4 A4 | D5:4 D5 D5 D5 | E5:4 D5 C5 A4 |"
    " G4:8 D5:8 |";
// One chord per bar, 16 steps each, matching the 16 bars of kJingleVerse. The final bar splits 8/8
// to turn back toward G.
const char* kJingleVerseChords =
    "G:16 | G:16 | G:16 | C:16 | Am:16 | D:16 | D7:16 | G:16 |"
    "G:16 | G:16 | G:16 | C:16 | Am:16 | D:16 | D7:16 | G:8 D7:8 |";
const char* kJingleChorus =
    "B4:4 B4 B4:8 | B4:4 B4 B4:8 | B4:4 D5 G4:6 A4:2 | B4:16 | C5:4 C5 C5:6 C5:2 | C5:4 B4 B4 B4:2 B4:2 |"
    " B4:4 A4 A4 B4 | A4:8 D5:8 | B4:4 B4 B4:8 | B4:4 B4 B4:8 | B4:4 D5 G4:6 A4:2 | B4:16 |"
    " C5:4 C5 C5 C5 | C5:4 B4 B4 B4:2 B4:2 | D5:4 D5 C5 A4 | G4:16 |";
const char* kJingleChorusChords =
    "G:16 | G:16 | G:16 | G:16 | C:16 | G:16 | A7:16 | D7:16 |"
    "G:16 | G:16 | G:16 | G:16 | C:16 | G:16 | D7:16 | G:16 |";

}  // namespace

Stereo MenuTune(size_t samples, int rate) {
    // There are 32 bars of 16 steps: the verse in bars 0–15, then the chorus in bars 16–31, which
    // together fill 512 steps.
    Song s(samples, rate, 16, 32, 101);
    auto verse = Chords(kJingleVerseChords, 16);
    auto chorus = Chords(kJingleChorusChords, 16);
    // The chorus starts at step 256, and each section is 256 steps long.
    const double v0 = s.at(0), c0 = s.at(16), len = s.at(16);

    Track& lead = s.track(Inst::SquareLead, 0.55, -0.12, 0.85);
    double pos = v0;
    Melody(lead, pos, kJingleVerse, 12, 16, 0.8);
    // `pos` is not reset between the two calls, so the chorus is placed from wherever Melody
    // leaves it after the verse.
    Melody(lead, pos, kJingleChorus, 12, 16, 0.9);

    Track& bells = s.track(Inst::Bell, 0.22, 0.35);
    pos = c0;
    // Bells double the chorus only, 24 semitones above the melody's written pitch, that is, 12
    // above the lead.
    Melody(bells, pos, kJingleChorus, 24, 16, 0.7);
    Track& cel = s.track(Inst::Celesta, 0.16, 0.4);
    Pattern(cel, verse, v0, len, "R-T-F-O-F-T-R-T-", 24, 0.6);

    Track& bass = s.track(Inst::PluckBass, 0.9, 0.0, 0.8);
    // The bass reads the verse chords over the verse and the chorus chords over the chorus. Each
    // final 'A' leads into the next bar's chord.
    Pattern(bass, verse, v0, len, "R.-.L.-.R.-.L.-A", -12, 0.9);
    Pattern(bass, chorus, c0, len, "R.-RL.-.R.-RL.-A", -12, 0.95);

    Track& stabs = s.track(Inst::SquareThin, 0.45, 0.25);
    Pattern(stabs, verse, v0, len, "----C.------C.--", 12, 0.6);
    Pattern(stabs, chorus, c0, len, "----C.--c.--C.-c", 12, 0.65);

    Track& kick = s.track(Inst::Kick, 0.6, 0);
    // Kick and hats run over 2 × len, the whole tune.
    Hits(kick, v0, 2 * len, "X-------x-------", 0.9);
    Track& snare = s.track(Inst::Snare, 0.35, 0.05);
    Hits(snare, v0, len, "----x-------x---", 0.7);
    // The chorus snare stops one bar early, so the fill below can take its last 16 steps.
    Hits(snare, c0, len - 16, "----x-------x---", 0.8);
    Hits(snare, c0 + len - 16, 16, "----x-------x-xx", 0.8);  // a fill into the verse
    Track& hat = s.track(Inst::HatClosed, 0.5, -0.25);
    Hits(hat, v0, 2 * len, "x-o-x-o-x-o-x-o-", 0.7);
    Track& jingle = s.track(Inst::Jingle, 0.6, 0.3);
    Hits(jingle, c0, len, "x-oox-oox-oox-oo", 0.8);
    Track& crash = s.track(Inst::HatOpen, 0.4, 0.2);
    // A pattern of 128 steps gives one crash at c0 and one at c0 + 128, that is, every 8 bars of
    // the chorus.
    Hits(crash, c0, len, std::string("x") + std::string(127, '-'), 0.8);

    return Finish(RenderLoop(s.p));
}

// ---------------------------------------------------------------- in-game 1: God Rest Ye Merry Gentlemen

namespace {

const char* kGodRest =
    "E4:4 B4 B4 A4 | G4:4 F#4 E4 D4 | E4:4 F#4 G4 A4 | B4:12 E4:4 |"
    "E4:4 B4 B4 A4 | G4:4 F#4 E4 D4 | E4:4 F#4 G4 A4 | B4:12 B4:4 |"
    "C5:4 A4 B4 C5 | D5:4 E5 B4 A4 | G4:4 E4 F#4 G4 | A4:8 G4:4 A4:4 |"
    "B4:8 C5:4 B4:4 | B4:4 A4 G4 F#4 | E4:8 G4:4 F#4:2 E4:2 | A4:8 G4:4 A4:4 |"
    "B4:4 C5 D5 E5 | B4:4 A4 G4 F#4 | E4:12 r:4 | r:8 B3:2 C4:2 C#4:2 D#4:2 |";
const char* kGodRestChords =
    "Em:16 | Em:8 D:8 | Em:8 D:8 | B:16 | Em:16 | Em:8 D:8 | Em:8 D:8 | B:16 |"
    "Am:16 | G:8 Em:8 | C:8 D:8 | D7:16 | G:16 | Em:8 B7:8 | Em:16 | Am:8 D:8 |"
    "G:8 C:8 | Em:8 B7:8 | Em:16 | Em:8 B7:8 |";

}  // namespace

Stereo IngameTune1(size_t samples, int rate) {
    // A sneaking intro, then the carol three times, each time with more of the band.
    Song s(samples, rate, 16, 64, 102);
    // The intro is 4 bars, steps 0–63, ahead of the three 20-bar passes.
    auto intro = Chords("Em:16 | Em:16 | Em:8 D:8 | B7:16 |", 16);
    auto theme = Chords(kGodRestChords, 16);
    // The passes start at steps 64, 384 and 704. Each is 320 steps long, so the last one ends
    // exactly at 1024, the 64 bars of 16.
    const double a0 = s.at(4), b0 = s.at(24), c0 = s.at(44), len = s.at(20);

    Track& bass = s.track(Inst::PluckBass, 0.95, 0.0, 0.55);
    // The intro bass walks the intro chords from step 0, and the first pass walks the carol's
    // chords.
    WalkingBass(bass, intro, 0, 4);
    WalkingBass(bass, theme, a0, 4);
    // The later passes use patterns 24 semitones down instead of the walking line.
    Pattern(bass, theme, b0, len, "R.-rF.-fR.-rF.-A", -24, 0.9);
    Pattern(bass, theme, c0, len, "R.-OR.-OF.-OR.A.", -24, 0.95);

    Track& tickT = s.track(Inst::Tick, 0.5, 0.3);
    // s.at(4) = 64 keeps the tick, hat and celesta to the intro.
    Hits(tickT, 0, s.at(4), "--x---x---x---x-", 0.5);
    Hits(tickT, a0, len, "--x---x---x-x-x-", 0.55);
    Track& hatIntro = s.track(Inst::HatClosed, 0.35, -0.3);
    Hits(hatIntro, 0, s.at(4), "o-x-o-x-o-x-o-xo", 0.55);
    Track& celIntro = s.track(Inst::Celesta, 0.16, 0.4);
    Pattern(celIntro, intro, 0, s.at(4), "R--T--F-O--F--T-", 24, 0.55);
    Track& introLead = s.track(Inst::SquareThin, 0.6, -0.2, 0.8);
    double pos = 0;
    // Three bars of rest, then a rising pickup in the intro's last bar that leads into the first
    // pass. The carol's own last bar ends with the same figure, which leads into each next pass.
    Melody(introLead, pos, "r:16 | r:16 | r:16 | r:8 B4:2 C5:2 C#5:2 D#5:2 |", 0, 16, 0.7);

    // First pass: a tiptoeing staccato lead over the walking bass.
    Track& leadA = s.track(Inst::SquareLead, 0.5, -0.1, 0.42);
    pos = a0;
    Melody(leadA, pos, kGodRest, 12, 16, 0.85);
    Track& kickA = s.track(Inst::Kick, 0.45, 0);
    Hits(kickA, a0, len, "x-------x-------", 0.7);
    Track& hatA = s.track(Inst::HatClosed, 0.4, -0.3);
    Hits(hatA, a0, len, "o-x-o-x-o-x-o-x-", 0.6);

    // Second pass: the tune on the triangle, bells doubling it, an arpeggio underneath.
    Track& leadB = s.track(Inst::TriLead, 0.6, -0.05, 0.8);
    pos = b0;
    Melody(leadB, pos, kGodRest, 12, 16, 0.9);
    Track& bellB = s.track(Inst::Bell, 0.16, 0.4);
    pos = b0;
    Melody(bellB, pos, kGodRest, 24, 16, 0.6);
    Track& arpB = s.track(Inst::SquareThin, 0.35, 0.3);
    Pattern(arpB, theme, b0, len, "R-F-O-F-T-F-O-F-", 12, 0.55);

    // Third pass: the full band with sleigh bells.
    Track& leadC = s.track(Inst::SquareLead, 0.55, -0.15, 0.7);
    pos = c0;
    Melody(leadC, pos, kGodRest, 12, 16, 0.9);
    Track& echoC = s.track(Inst::SquareHollow, 0.3, 0.35, 0.6);
    // Two steps are one eighth of a bar of sixteenths.
    pos = c0 + 2;  // an echo one eighth behind, an octave down
    // A shift of 0 against the lead's 12 puts the echo an octave lower.
    Melody(echoC, pos, kGodRest, 0, 0, 0.6);
    Track& stabC = s.track(Inst::SquareThin, 0.35, 0.25);
    Pattern(stabC, theme, c0, len, "--C---C---C---C-", 12, 0.55);

    Track& kick = s.track(Inst::Kick, 0.6, 0);
    // From b0 over 2 × len, the main drums cover passes two and three.
    Hits(kick, b0, 2 * len, "X-------x-----x-", 0.8);
    Track& snare = s.track(Inst::Snare, 0.35, 0.05);
    Hits(snare, b0, 2 * len, "----x-------x---", 0.7);
    Track& hat = s.track(Inst::HatClosed, 0.45, -0.3);
    Hits(hat, b0, 2 * len, "x-o-x-o-x-o-x-oo", 0.65);
    Track& jingle = s.track(Inst::Jingle, 0.5, 0.35);
    Hits(jingle, c0, len, "x-o-x-o-x-o-x-o-", 0.75);
    Track& open = s.track(Inst::HatOpen, 0.35, 0.2);
    // A 64-step pattern gives one open hat every 4 bars of the third pass.
    Hits(open, c0, len, std::string("x") + std::string(63, '-'), 0.7);

    return Finish(RenderLoop(s.p));
}

// ---------------------------------------------------------------- in-game 2: Good King Wenceslas, in a minor mode

namespace {

const char* kWenceslas =
    "G4:4 G4 G4 A4 | G4:4 G4 D4:8 | Eb4:4 D4 Eb4 F4 | G4:8 G4:8 |"
    "G4:4 G4 G4 A4 | G4:4 G4 D4:8 | Eb4:4 D4 Eb4 F4 | G4:8 G4:8 |"
    "D5:4 C5 Bb4 A4 | Bb4:4 A4 G4:8 | Eb4:4 D4 Eb4 F4 | G4:8 G4:8 |"
    "D4:4 D4 Eb4 F4 | G4:4 G4 A4:8 | D5:4 C5 Bb4 A4 | G4:4 C5:4 G4:8 |";
const char* kWenceslasChords =
    "Gm:16 | Gm:8 D:8 | Cm:8 Bb:8 | Gm:16 | Gm:16 | Gm:8 D:8 | Cm:8 Bb:8 | Gm:16 |"
    "Gm:8 D:8 | Gm:16 | Cm:8 Bb:8 | Gm:8 D7:8 | Bb:8 Cm:4 F:4 | Eb:8 D:8 | Gm:8 D:8 | Gm:4 Cm:4 Gm:4 D7:4 |";

}  // namespace

Stereo IngameTune2(size_t samples, int rate) {
    // The tune is 16 bars of 16 steps, 256 steps in all. `half` is step 128.
    Song s(samples, rate, 16, 16, 103);
    auto ch = Chords(kWenceslasChords, 16);
    const double all = s.at(16), half = s.at(8);

    Track& lead = s.track(Inst::SquareLead, 0.5, -0.1, 0.45);
    double pos = 0;
    Melody(lead, pos, kWenceslas, 12, 16, 0.85);
    Track& bell = s.track(Inst::Bell, 0.15, 0.4);
    pos = 0;
    Melody(bell, pos, kWenceslas, 24, 16, 0.55);
    // Bells double the melody only in the second half. Their notes before step 128 are erased
    // after Melody has placed them.
    bell.notes.erase(std::remove_if(bell.notes.begin(), bell.notes.end(), [&](const Note& n) { return n.step < half; }),
                     bell.notes.end());

    Track& bass = s.track(Inst::PluckBass, 0.95, 0, 0.5);
    WalkingBass(bass, ch, 0, 4);
    Track& stabs = s.track(Inst::SquareThin, 0.38, 0.3);
    Pattern(stabs, ch, 0, all, "--c---c---c---c-", 12, 0.6);
    Track& tri = s.track(Inst::TriLead, 0.3, 0.15, 0.9);
    // The '.' holds make a pad: the third for 8 steps, then the fifth for 8.
    Pattern(tri, ch, half, half, "T.......F.......", 12, 0.5);

    Track& kick = s.track(Inst::Kick, 0.5, 0);
    Hits(kick, 0, all, "x-------x-------", 0.75);
    Track& tick = s.track(Inst::Tick, 0.45, 0.3);
    Hits(tick, 0, all, "--x---x---x---xx", 0.5);
    Track& hat = s.track(Inst::HatClosed, 0.35, -0.3);
    Hits(hat, 0, all, "xoxoxoxoxoxoxoxo", 0.55);
    Track& snare = s.track(Inst::Snare, 0.3, 0.05);
    // The snare plays only in the second half, once per bar on step 12.
    Hits(snare, half, half, "------------x---", 0.6);

    return Finish(RenderLoop(s.p));
}

// ---------------------------------------------------------------- in-game 3: We Wish You a Merry Christmas, minor waltz

namespace {

const char* kWeWish =
    "E4:4 E4:2 F#4:2 E4:2 D#4:2 | C4:4 C4 C4 | F#4:4 F#4:2 G4:2 F#4:2 E4:2 | D#4:4 B3:4 B3:4 |"
    "G4:4 G4:2 A4:2 G4:2 F#4:2 | E4:4 C4:4 B3:2 B3:2 | C4:4 F#4:4 D#4:4 | E4:8 B3:4 |"
    "E4:4 E4 E4 | D#4:8 D#4:4 | E4:4 D#4 C4 | B3:8 F#4:4 |"
    "G4:4 F#4 E4 | B4:4 B3:4 B3:2 B3:2 | C4:4 F#4:4 D#4:4 | E4:8 B3:4 |";
const char* kWeWishChords =
    "Em:12 | Am:12 | B7:12 | B:12 | C:12 | Am:8 B7:4 | Am:4 B7:8 | Em:12 |"
    "Em:12 | B:12 | Em:4 B:4 Am:4 | B:12 | Em:12 | Em:12 | Am:4 B7:8 | Em:12 |";

}  // namespace

Stereo IngameTune3(size_t samples, int rate) {
    // The carol, then its first half again with bells, as a sly waltz.
    Song s(samples, rate, 12, 24, 104);
    // 3/4 time: 12 steps per bar, 24 bars, 288 steps.
    auto ch = Chords(kWeWishChords, 12);
    auto firstHalf = Chords(
        "Em:12 | Am:12 | B7:12 | B:12 | C:12 | Am:8 B7:4 | Am:4 B7:8 | Em:8 B7:4 |", 12);
    // The reprise starts at bar 16, step 192. The full carol takes 192 steps and the half-length
    // reprise takes 96, so together they end at 288.
    const double t0 = 0, r0 = s.at(16), full = s.at(16), half = s.at(8);
    std::string firstHalfTune(kWeWish);
    // Cuts the melody before the first bar of its second half, leaving the first 8 bars. If the
    // marker were absent, find would return npos and the whole string would be kept.
    firstHalfTune = firstHalfTune.substr(0, firstHalfTune.find("E4:4 E4 E4"));

    Track& lead = s.track(Inst::SquareLead, 0.5, -0.1, 0.5);
    double pos = t0;
    Melody(lead, pos, kWeWish, 12, 12, 0.85);
    Track& lead2 = s.track(Inst::TriLead, 0.6, -0.1, 0.85);
    pos = r0;
    Melody(lead2, pos, firstHalfTune, 12, 12, 0.9);
    Track& bell = s.track(Inst::Bell, 0.17, 0.4);
    pos = r0;
    Melody(bell, pos, firstHalfTune, 24, 12, 0.6);

    Track& bass = s.track(Inst::PluckBass, 0.95, 0, 0.7);
    Pattern(bass, ch, t0, full, "R.-.--L.-.--", -12, 0.9);
    // The reprise's chord list ends on B7 instead of Em, and the final 'A' wraps to the first
    // chord. Both lead back into the loop's start.
    Pattern(bass, firstHalf, r0, half, "R.-.--L.-.-A", -12, 0.9);
    Track& stabs = s.track(Inst::SquareThin, 0.4, 0.3);
    Pattern(stabs, ch, t0, full, "----C.--C.--", 12, 0.6);
    Pattern(stabs, firstHalf, r0, half, "----C.--C.-c", 12, 0.6);

    Track& kick = s.track(Inst::Kick, 0.5, 0);
    Hits(kick, 0, s.at(24), "x-----------", 0.8);
    Track& tick = s.track(Inst::Tick, 0.45, 0.3);
    Hits(tick, 0, s.at(24), "----x---x---", 0.5);
    Track& hat = s.track(Inst::HatClosed, 0.35, -0.3);
    Hits(hat, 0, s.at(24), "x-o-x-o-x-oo", 0.55);
    Track& jingle = s.track(Inst::Jingle, 0.45, 0.35);
    Hits(jingle, r0, half, "x---o---o---", 0.7);

    return Finish(RenderLoop(s.p));
}

// ---------------------------------------------------------------- in-game 4: Greensleeves as a quick jig

namespace {

const char* kGreensleeves =
    "C5:4 D5:2 E5:3 F5:1 E5:2 | D5:4 B4:2 G4:3 A4:1 B4:2 | C5:4 A4:2 A4:3 G#4:1 A4:2 | B4:4 G#4:2 E4:4 A4:2 |"
    "C5:4 D5:2 E5:3 F5:1 E5:2 | D5:4 B4:2 G4:3 A4:1 B4:2 | C5:3 B4:1 A4:2 G#4:3 F#4:1 G#4:2 | A4:10 r:2 |"
    "G5:6 G5:3 F#5:1 E5:2 | D5:4 B4:2 G4:3 A4:1 B4:2 | C5:4 A4:2 A4:3 G#4:1 A4:2 | B4:4 G#4:2 E4:6 |"
    "G5:6 G5:3 F#5:1 E5:2 | D5:4 B4:2 G4:3 A4:1 B4:2 | C5:3 B4:1 A4:2 G#4:3 F#4:1 G#4:2 | A4:10 A4:2 |";
const char* kGreensleevesChords =
    "Am:12 | G:12 | Am:12 | E:12 | Am:12 | G:12 | Am:6 E:6 | Am:12 |"
    "C:12 | G:12 | Am:12 | E:12 | C:12 | G:12 | Am:6 E:6 | Am:12 |";

}  // namespace

Stereo IngameTune4(size_t samples, int rate) {
    // There are 32 bars of 12 steps: the theme once, from step 0, then again from step 192 with
    // more voices.
    Song s(samples, rate, 12, 32, 105);
    auto ch = Chords(kGreensleevesChords, 12);
    const double a0 = 0, b0 = s.at(16), len = s.at(16);

    Track& leadA = s.track(Inst::SquareLead, 0.5, -0.1, 0.5);
    double pos = a0;
    Melody(leadA, pos, kGreensleeves, 12, 12, 0.85);
    Track& leadB = s.track(Inst::TriLead, 0.55, -0.1, 0.8);
    pos = b0;
    Melody(leadB, pos, kGreensleeves, 12, 12, 0.9);
    Track& thin = s.track(Inst::SquareThin, 0.3, 0.3, 0.5);
    pos = b0;
    Melody(thin, pos, kGreensleeves, 24, 12, 0.6);
    Track& bell = s.track(Inst::Bell, 0.14, 0.45);
    // The bell plays one root per bar, two octaves up.
    Pattern(bell, ch, b0, len, "R-----------", 24, 0.6);

    Track& bass = s.track(Inst::PluckBass, 0.95, 0, 0.6);
    Pattern(bass, ch, a0, len, "R.-.-.L.-.-.", -12, 0.9);
    // The second pass adds soft pickup notes, 'r' and 'a', to the first pass's bass.
    Pattern(bass, ch, b0, len, "R.-.-rL.-.-a", -12, 0.9);
    Track& stabs = s.track(Inst::SquareThin, 0.35, 0.25);
    Pattern(stabs, ch, a0, 2 * len, "--c-c---c-c-", 12, 0.55);

    Track& kick = s.track(Inst::Kick, 0.5, 0);
    // Each 12-step bar is felt as two groups of 6, so the kick falls on steps 0 and 6.
    Hits(kick, 0, 2 * len, "x-----x-----", 0.8);
    Track& tick = s.track(Inst::Tick, 0.45, 0.3);
    Hits(tick, 0, len, "--x-x---x-x-", 0.5);
    Track& snare = s.track(Inst::Snare, 0.3, 0.05);
    Hits(snare, b0, len, "------x-----", 0.6);
    Track& hat = s.track(Inst::HatClosed, 0.35, -0.3);
    Hits(hat, 0, 2 * len, "x-o-o-x-o-o-", 0.55);
    Track& jingle = s.track(Inst::Jingle, 0.4, 0.35);
    Hits(jingle, b0, len, "x-----o-----", 0.7);

    return Finish(RenderLoop(s.p));
}

// ---------------------------------------------------------------- the level-complete jingle

Stereo LevelCompleteJingle(size_t samples, int rate) {
    // Four bars of fanfare at 150 beats a minute, then bells twinkling over a held chord that
    // fade away over the rest of the length.
    const double secPerStep = 60.0 / 150.0 / 4.0;
    // The fanfare is 4 bars of 16 steps. At 0.1 s per step (60/150/4), it lasts 6.4 s.
    const double fanfareSteps = 64;
    // The total length follows the sample count. For example, 10 s gives 100 steps, so it need not
    // be a whole number of bars, and the Piece is built directly instead of through Song.
    const double totalSteps = double(samples) / rate / secPerStep;
    Piece p;
    p.rate = rate;
    p.samples = samples;
    p.totalSteps = totalSteps;
    p.seed = 106;
    p.tracks.reserve(16);
    // The lambda does no count check. Twelve tracks are added, within the 16 reserved, so the
    // returned references stay valid.
    auto add = [&](Inst i, double g, double pan, double gate) -> Track& {
        p.tracks.push_back(Track{i, g, pan, gate, {}});
        return p.tracks.back();
    };
    const char* fanfare =
        "C5:2 E5:2 G5:2 C6:6 G5:2 C6:2 | A5:4 F5:4 D6:6 C6:2 | B5:2 G5:2 A5:2 B5:2 C6:2 D6:2 E6:4 | C6:16 |";
    auto ch = Chords("C:16 | F:16 | G7:16 | C:16 |", 16);

    Track& lead = add(Inst::SquareLead, 0.6, -0.1, 0.9);
    double pos = 0;
    Melody(lead, pos, fanfare, 0, 16, 0.9);
    Track& low = add(Inst::SquareHollow, 0.35, 0.3, 0.9);
    pos = 0;
    Melody(low, pos, fanfare, -12, 16, 0.6);
    Track& bass = add(Inst::PluckBass, 0.9, 0, 0.8);
    // The patterned bass covers the first three bars. The 'A' on step 15 of each bar leads into
    // the next bar's chord.
    Pattern(bass, ch, 0, 48, "R.-RL.-LR.-RL.-A", -12, 0.9);
    // The final bar holds the last chord's root for 16 steps, at the same −12 shift the pattern
    // uses.
    bass.notes.push_back({48, 16, double(ch.back().root - 12), 1.0});
    Track& stabs = add(Inst::SquareThin, 0.4, 0.25, 1.0);
    Pattern(stabs, ch, 0, 48, "C.--C.--C.--C.C.", 12, 0.6);
    Track& kick = add(Inst::Kick, 0.6, 0, 1);
    // 49 steps rather than 48 add one accented 'X' on step 48, where the crash lands.
    Hits(kick, 0, 49, "X---x---X---x---", 0.8);
    Track& snare = add(Inst::Snare, 0.4, 0.05, 1);
    Hits(snare, 0, 48, "----x-------x---", 0.7);
    // A snare roll over steps 40–47 leads into the final bar.
    Hits(snare, 40, 8, "x-xxxxxx", 0.5);
    Track& jingle = add(Inst::Jingle, 0.6, 0.35, 1);
    Hits(jingle, 0, 64, "x-oox-oox-oox-oo", 0.8);
    Track& crash = add(Inst::HatOpen, 0.5, 0.2, 1);
    Hits(crash, 48, 1, "X", 1.0);

    // The tail: a soft held chord and twinkling bells, each quieter than the last.
    Track& pad = add(Inst::TriLead, 0.4, 0.0, 1.0);
    // Four tones held from the last fanfare bar, 150 steps long, reach well into the tail.
    for (int m : {60, 64, 67, 72}) pad.notes.push_back({fanfareSteps - 16, 150, double(m), 0.55});
    Track& ring = add(Inst::Bell, 0.45, -0.2, 1.0);
    for (int m : {84, 88, 91, 96}) ring.notes.push_back({fanfareSteps - 16, 16, double(m), 0.8});
    Track& tw = add(Inst::Bell, 0.55, 0.4, 1.0);
    Track& tw2 = add(Inst::Celesta, 0.6, -0.4, 1.0);
    Rng rng(77);
    const int tones[6] = {84, 88, 91, 96, 100, 103};
    // Twinkles fall every 2 steps from the end of the fanfare until 12 steps before the end.
    for (double st = fanfareSteps; st < totalSteps - 12; st += 2) {
        // u runs from 0 at the start of the tail toward 1 at its end.
        double u = (st - fanfareSteps) / (totalSteps - fanfareSteps);
        // Velocity falls from 0.9 to about 0.12 (0.9·e⁻²) across the tail.
        double v = 0.9 * std::exp(-2.0 * u);
        // The chance of skipping a slot rises from 0.35 to nearly 0.65, so the bells thin out as
        // they fade.
        if (rng.uni() < 0.35 + 0.3 * u) continue;  // thinning out
        Track& t = rng.uni() < 0.5 ? tw : tw2;
        // `% 6` keeps the index within `tones`, even if the product reaches 6.
        t.notes.push_back({st, 2, double(tones[size_t(rng.uni() * 6) % 6]), v});
    }

    // Rendered once, not as a loop, so no notes wrap around from the end. Unlike the tunes, the
    // result does not go through Finish.
    Stereo b = RenderOnce(p);
    // The reverb comes before the fade, so its tail is faded too.
    Reverb(b, 0.85, 0.3, 0.35);
    // Fade the whole tail away so it is all but silent at the very end.
    const double tailStart = fanfareSteps * secPerStep;
    const double len = double(samples) / rate;
    for (size_t i = 0; i < samples; ++i) {
        double t = double(i) / rate;
        // Samples up to the end of the fanfare, 6.4 s, are left untouched.
        if (t <= tailStart) continue;
        double u = (t - tailStart) / (len - tailStart);
        // The gain curve (1 − u)^1.5 is 1 at the start of the tail, about 0.35 halfway, and near 0
        // at the last sample.
        double g = std::pow(1.0 - u, 1.5);
        b.l[i] *= g;
        b.r[i] *= g;
    }
    return b;
}

}  // namespace assetgen::snd
