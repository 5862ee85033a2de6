#pragma once
// Sound as the game sees it: clips by name, one music channel and any number
// of overlapping effects. A platform backend (SDL_mixer) or the silent
// output plays them; the game's AudioManager decides what and how loud.

#include <memory>
#include <string>
#include <vector>

#include "engine/Sprite.h"

// Clips are the engine's AudioClip (engine/Sprite.h): a name, samples and
// the output's cached upload.

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Starts `clip` on the music channel, replacing what plays there.
  virtual void PlayMusic(const AudioClip& clip, bool loop) = 0;
  virtual void StopMusic() = 0;
  // Plays `clip` once, over whatever else plays.
  virtual void PlayEffect(const AudioClip& clip) = 0;
  // Volumes in [0, 1].
  virtual void SetMusicVolume(float volume) = 0;
  virtual void SetEffectVolume(float volume) = 0;
};

// Plays nothing; remembers what it was asked, for headless runs and tests.
class SilentAudioOutput : public AudioOutput {
 public:
  void PlayMusic(const AudioClip& clip, bool loop) override;
  void StopMusic() override;
  void PlayEffect(const AudioClip& clip) override;
  void SetMusicVolume(float volume) override { musicVolume = volume; }
  void SetEffectVolume(float volume) override { effectVolume = volume; }

  std::string music;  // empty when stopped
  bool musicLoops = false;
  std::vector<std::string> effects;  // every effect played, in order
  float musicVolume = 1;
  float effectVolume = 1;
};

// The process-wide output; a SilentAudioOutput until a backend installs one.
AudioOutput& CurrentAudioOutput();
// Installs `output` (not owned; null restores the silent one).
void SetAudioOutput(AudioOutput* output);
