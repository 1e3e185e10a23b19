// The tunes: the menu tune, the four in-game tunes and the level-complete jingle.
#pragma once
#include <cstddef>

#include "snd_synth.h"

namespace assetgen::snd {

// Loops of exactly `samples` samples whose end joins their start.
Stereo MenuTune(size_t samples, int rate);
Stereo IngameTune1(size_t samples, int rate);
Stereo IngameTune2(size_t samples, int rate);
Stereo IngameTune3(size_t samples, int rate);
Stereo IngameTune4(size_t samples, int rate);

// A happy fanfare followed by a long twinkling tail that fades out by the end.
Stereo LevelCompleteJingle(size_t samples, int rate);

// Level of the tunes relative to full scale (RMS); the effects sit above it.
constexpr double kTuneRms = 0.085;
constexpr double kTunePeak = 0.6;

}  // namespace assetgen::snd
