#pragma once
// Every sound the game plays, made by code: the effects (short blips,
// chimes, fanfares) and the five music loops ("Title", "Main_Random",
// "Main_ChallengeMode", "Tutorial", "Main_SuddenDeath"). Register() makes
// them known to the resource store by clip name, synthesised when first
// loaded; the audio manager finds them there.

#include <memory>
#include <string>
#include <vector>

#include "engine/Sprite.h"

namespace GeneratedSounds {
void Register();
// Starts making the clip `name` on a worker thread now; loading it waits
// for that work instead of doing it then. For the music the first screen
// plays, so that it is made while the window and the scene are.
void MakeSoon(const std::string& name);
std::vector<std::string> EffectNames();
std::vector<std::string> MusicNames();
// The clip of that name, freshly synthesised; null for an unknown name.
std::shared_ptr<AudioClip> Make(const std::string& name);
}  // namespace GeneratedSounds
