#pragma once
// Music (one track at a time) and overlapping sound effects by clip name, at
// one of four volume levels the player cycles with the sound button. The
// level is stored under "Production-AudioVolume" whatever the environment,
// so every build shares it. Clips come from the resource store by name;
// sound goes to the engine's audio output.

#include <memory>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/SingletonComponent.h"

class AudioManager : public SingletonComponent<AudioManager> {
 public:
  static constexpr const char* VolumeKey = "Production-AudioVolume";

  // Whether the music player loops its clip.
  bool bgmLoop = true;
  // Clips found by name: the effects are filled from the resource store on
  // wake when empty, each music the first time it plays.
  std::vector<std::shared_ptr<const AudioClip>> bgmList;
  std::vector<std::shared_ptr<const AudioClip>> seList;

  // The clip found by the last play call.
  static std::shared_ptr<const AudioClip> clip;
  // The current level 0 to 3; -1 until first set (see Volume()).
  static int volume;

  void Awake() override;

  // Plays the named music from its start (also when it already plays).
  // Throws NullAudioClipException (and clears the music) when it is unknown.
  static void PlayBGM(const std::string& clipName);
  static void StopBGM();
  // Plays an effect once, over others. Throws NullAudioClipException when
  // the name is unknown.
  static void PlayOneShot(const std::string& clipName);
  static void PlayOneShot(std::shared_ptr<const AudioClip> audioClip);

  // The level: while `volume` is -1 this reads (and applies) the stored one.
  static int Volume();
  // Sets `volume` (reading the stored level first when not yet read); it is
  // applied and stored by UpdateVolume only.
  static void Volume(int value);
  // Applies the stored level, storing 3 when there is none; returns it.
  static int Init();
  // Sets both players to the level's factor: 0, 0.1, 0.4, 1 (others: 0).
  static void SetVolume(int level);
  static float VolumeFactor(int level);
  // Next level (3 wraps to 0): kept, stored and applied; returns it.
  static int UpdateVolume();

  // Every clip name the game plays: the effects, then the music.
  static std::vector<std::string> AllClipNames();
  // Adds a clip without samples for each of those names the resource store
  // does not know (headless runs: the silent output only records names).
  static void RegisterSilentClips();

  // The music clip now set, empty when none.
  static const std::string& CurrentBGM();
  static void ResetForTests();

 private:
  // A known music name's clip, made and kept on first use; null when unknown.
  std::shared_ptr<const AudioClip> FindBGM(const std::string& clipName);
};
