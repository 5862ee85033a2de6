#pragma once
// Sound through SDL_mixer: music on a reserved channel (looping when asked),
// effects on the other channels, overlapping; more channels are added when
// all are busy. Clips are converted to the device's format on first play
// and kept with the clip.
//
//   auto audio = SdlAudioOutput::Open();        // null: no audio device
//   if (audio) SetAudioOutput(audio.get());

#include <memory>

#include "engine/Audio.h"

class SdlAudioOutput : public AudioOutput {
 public:
  static std::unique_ptr<SdlAudioOutput> Open();
  ~SdlAudioOutput() override;

  void PlayMusic(const AudioClip& clip, bool loop) override;
  void StopMusic() override;
  void PlayEffect(const AudioClip& clip) override;
  void SetMusicVolume(float volume) override;
  void SetEffectVolume(float volume) override;

 private:
  SdlAudioOutput() = default;
  struct Chunk;
  Chunk* ChunkFor(const AudioClip& clip);

  int channels_ = 16;
  int effectVolume_ = 128;
  int frequency_ = 44100;
  unsigned short format_ = 0;
  int deviceChannels_ = 2;
};
