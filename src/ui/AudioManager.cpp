/*
 * Looks up music and effects by name in two lists and sends them to the current audio output.
 * Awake fills the lists, so it has to run before a clip can be played by name. The volume is a
 * level from 0 to 3, stored in the settings and turned into a factor for both music and effects.
 */
#include "ui/AudioManager.h"

#include <iterator>

#include "ui/AudioClipRegistry.h"
#include "ui/Const.h"
#include "ui/NullAudioClipException.h"
#include "ui/UiSettings.h"

AudioClip AudioManager::clip;
// -1 means no level has been set in this run, and Volume() then goes to the stored setting.
int AudioManager::volume = -1;

namespace {
std::string g_currentBgm;

std::vector<std::string> EffectNames() {
  std::vector<std::string> names;
  for (const auto& [value, name] : Const::SEdictionary) names.push_back(name);
  return names;
}

const AudioClip* FindIn(const std::vector<AudioClip>& list, const std::string& name) {
  for (const auto& c : list)
    if (c.name == name) return &c;
  return nullptr;
}
}  // namespace

void AudioManager::Awake() {
  if (!CheckInstance()) return;
  // Lists given by the scene win. Otherwise the clips are copied here, so those registered later
  // are not picked up.
  if (bgmList.empty()) bgmList = AudioClipRegistry::Clips(Const::BGMNames);
  if (seList.empty()) seList = AudioClipRegistry::Clips(EffectNames());
}

void AudioManager::PlayBGM(const std::string& clipName) {
  AudioManager* self = Instance();
  // Without a manager each name counts as not found and ends in the exception.
  const AudioClip* found = self ? FindIn(self->bgmList, clipName) : nullptr;
  if (!found) {
    // An unknown name also ends the music now playing, so a caller that catches the exception is
    // left with silence and an empty CurrentBGM.
    g_currentBgm.clear();
    CurrentAudioOutput().StopMusic();
    throw NullAudioClipException(clipName);
  }
  clip = *found;
  g_currentBgm = found->name;
  CurrentAudioOutput().PlayMusic(*found, self->bgmLoop);
}

// The remembered name stays, so CurrentBGM still gives the last track.
void AudioManager::StopBGM() { CurrentAudioOutput().StopMusic(); }

void AudioManager::PlayOneShot(const std::string& clipName) {
  AudioManager* self = Instance();
  const AudioClip* found = self ? FindIn(self->seList, clipName) : nullptr;
  if (!found) throw NullAudioClipException(clipName);
  clip = *found;
  CurrentAudioOutput().PlayEffect(*found);
}

// Plays a clip the caller holds, which need not be in seList.
void AudioManager::PlayOneShot(const AudioClip* audioClip) {
  if (!audioClip) throw NullAudioClipException();
  clip = *audioClip;
  CurrentAudioOutput().PlayEffect(*audioClip);
}

int AudioManager::Volume() { return volume == -1 ? Init() : volume; }

void AudioManager::Volume(int value) {
  if (volume == -1) Init();
  volume = value;
}

int AudioManager::Init() {
  if (UiSettings::HasKey(VolumeKey)) {
    int level = UiSettings::GetInt(VolumeKey, 3);
    SetVolume(level);
    return level;
  }
  // On a first run the loudest level is stored, so later reads find a value.
  UiSettings::SetInt(VolumeKey, 3);
  SetVolume(3);
  return 3;
}

// Level 0 and values outside 1 to 3 are silent.
float AudioManager::VolumeFactor(int level) {
  switch (level) {
    case 1: return 0.1f;
    case 2: return 0.4f;
    case 3: return 1.0f;
    default: return 0.0f;
  }
}

void AudioManager::SetVolume(int level) {
  float factor = VolumeFactor(level);
  CurrentAudioOutput().SetMusicVolume(factor);
  CurrentAudioOutput().SetEffectVolume(factor);
}

// Steps up and wraps round: from 2 to 3 (factor 1.0), then 3 + 1 = 4 becomes 0 (silent), then 1
// (factor 0.1). Each step is saved and applied at once.
int AudioManager::UpdateVolume() {
  int level = Volume() + 1;
  if (level > 3) level = 0;
  volume = level;
  UiSettings::SetInt(VolumeKey, level);
  SetVolume(level);
  return level;
}

const std::string& AudioManager::CurrentBGM() { return g_currentBgm; }

// The level saved in the settings is not cleared here.
void AudioManager::ResetForTests() {
  SingletonComponent<AudioManager>::ResetForTests();
  clip = AudioClip{};
  volume = -1;
  g_currentBgm.clear();
}
