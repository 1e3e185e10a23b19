// The in-game tunes, started at a quarter of full volume and taken in turn, and the sound
// facade: the game's sound-system objects over the platform's channels, created once at
// start-up, whose start prints the audio driver list.  The facade is kept apart from the
// sound effects (PlaySfx, globals.cpp) because only start-up touches it.
#include <cstdio>

#include "startup/startup.h"

TSoundSystem* SoundSystem = nullptr;

Channel StartTune(TSound* tune) {
    const Channel channel = CueSound(tune);
    SetChannelVolume(channel, 0.25f);
    ResumeChannel(channel);
    return channel;
}

void StartIngameTune() {
    TSound* tune = Music2ingame1;
    switch (CurrentTuneNumber) {
        case 2: tune = Music2ingame2; break;
        case 3: tune = Music2ingame3; break;
        case 4: tune = Music2ingame4; break;
        default: break;
    }
    gametunevar = StartTune(tune);
}

void StopIngameTune() {
    StopChannel(gametunevar);  // a stale or empty channel does nothing
    CurrentTuneNumber += 1;
    if (CurrentTuneNumber > 4) CurrentTuneNumber = 1;
}

int TSoundSample::setmode(int) { return 0; }

TSoundChannel::~TSoundChannel() { StopChannel(channel); }
int TSoundChannel::setPaused(int paused) {
    if (paused) PauseChannel(channel);
    else ResumeChannel(channel);
    return 0;
}
int TSoundChannel::stop() {
    StopChannel(channel);
    channel = 0;
    return 0;
}

TSoundSystem* TSoundSystem::Create() { return new TSoundSystem(); }
int TSoundSystem::init(int) { return 0; }
TSoundSample* TSoundSystem::CreateSoundURL(const std::string& name, int mode) {
    auto* s = new TSoundSample();
    s->sound = LoadSound(name, Instr(Lower(name), "loop") > 0 ? 1 : mode);
    return s;
}
TSoundChannel* TSoundSystem::Play_Sound(int, TSoundSample* sample) {
    auto* ch = new TSoundChannel();
    ch->channel = AllocChannel();
    if (sample && sample->sound) PlaySound(sample->sound, ch->channel);
    return ch;
}

void incl_soundwrapper() {
    static bool done = false;
    if (done) return;
    done = true;
    EnableOpenALAudio();
    // The preferred driver only exists on another operating system, so none is selected here
    // and the audio layer takes its default at the first sound operation.
    const std::string preferred = "FreeAudio DirectSound";
    for (const std::string& name : AudioDrivers()) {
        std::fputs(name.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        if (name == preferred) SetAudioDriver(name);
    }
}
