#pragma once
// Sound clips by name. The audio backend registers the clips it made (the
// SDL one synthesises every clip name the game uses); AudioManager takes its
// music and effect lists from here when the scene does not give them.

#include <string>
#include <vector>

#include "engine/Audio.h"

class AudioClipRegistry {
 public:
  // Adds or replaces the clip of that name.
  static void Register(AudioClip clip);
  static const AudioClip* Find(const std::string& name);
  // The registered clips among `names`, in that order (missing ones skipped).
  static std::vector<AudioClip> Clips(const std::vector<std::string>& names);
  // Registers a clip without samples for every name not yet known (headless
  // runs: the silent output only records names).
  static void RegisterPlaceholders(const std::vector<std::string>& names);
  static void ResetForTests();
};
