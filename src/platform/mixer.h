// The software mixer behind the audio calls, reachable without a sound card: the device's
// callback, the headless clock and tests all drive it through these functions.
// mixer.cpp holds it; the output's start and end are audio.cpp's, and the device they open
// and close audio_device.cpp's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace plat {

constexpr int kMixRate = 44100;   // every decoded sound is converted to this once, at load
constexpr int kMixChannels = 2;   // interleaved stereo, signed 16-bit

enum class AudioOutput { NotStarted, Device, Virtual, Silent };
AudioOutput CurrentAudioOutput();
// Starts the output now (normally the first sound load does it).
void StartAudioOutput();
// Tests: pretend the output could not start, so that sounds and channels do nothing.
void ForceSilentAudioOutput();

// Mixes every playing channel into out (frames * 2 samples), moving the channels on.
void MixAudio(int16_t* out, int frames);
// Moves the channels on by frames without producing output.
void AdvanceAudio(int64_t frames);

// A loaded sound, for inspection.  SoundSamples is the whole sound decoded (a streamed sound
// is decoded from its file on the first call, and kept from then on).
int SoundFrames(const TSound* sound);
const std::vector<int16_t>& SoundSamples(const TSound* sound);
bool SoundStreamed(const TSound* sound);  // left compressed and decoded while it plays
bool SoundLoops(const TSound* sound);
std::string SoundName(const TSound* sound);
float ChannelVolume(Channel channel);  // -1 when the channel is stale or empty

}  // namespace plat
