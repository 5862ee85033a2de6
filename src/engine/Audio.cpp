/*
 * Records playback requests by clip name, and routes callers to the installed output or to a
 * silent one created on first use.
 */
#include "engine/Audio.h"

void SilentAudioOutput::PlayMusic(const AudioClip& clip, bool loop) {
  music = clip.name;
  musicLoops = loop;
}

void SilentAudioOutput::StopMusic() { music.clear(); }

void SilentAudioOutput::PlayEffect(const AudioClip& clip) { effects.push_back(clip.name); }

namespace {
SilentAudioOutput& Silent() {
  static SilentAudioOutput silent;
  return silent;
}
AudioOutput*& Installed() {
  static AudioOutput* output = nullptr;
  return output;
}
}  // namespace

// Decided anew on each call, so a reference kept by a caller does not follow a later
// SetAudioOutput.
AudioOutput& CurrentAudioOutput() { return Installed() ? *Installed() : Silent(); }

void SetAudioOutput(AudioOutput* output) { Installed() = output; }
