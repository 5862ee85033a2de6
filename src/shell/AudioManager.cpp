/*
 * Looks up clips by name and hands them to the current audio output, with music and effects kept
 * in separate lists. Effects are loaded together on wake, while a music clip is loaded on its
 * first request and then reused. The volume level is read from the stored settings when first
 * needed and turned into a factor for the output. Playing by name throws when no clip is found,
 * and having no manager instance counts as not found.
 */
#include "shell/AudioManager.h"

#include <algorithm>
#include <iterator>

#include "engine/Resources.h"
#include "engine/StoredSettings.h"
#include "shell/Const.h"
#include "shell/NullAudioClipException.h"

std::shared_ptr<const AudioClip> AudioManager::clip;
int AudioManager::volume = -1;

namespace {
std::string g_currentBgm;

std::vector<std::string> EffectNames() {
  std::vector<std::string> names;
  for (const auto& [value, name] : Const::SEdictionary) names.push_back(name);
  return names;
}

std::shared_ptr<const AudioClip> FindIn(const std::vector<std::shared_ptr<const AudioClip>>& list,
                                        const std::string& name) {
  for (const auto& c : list)
    if (c && c->name == name) return c;
  return nullptr;
}

std::vector<std::shared_ptr<const AudioClip>> Load(const std::vector<std::string>& names) {
  std::vector<std::shared_ptr<const AudioClip>> out;
  // Names without a clip are left out, so the result can be shorter than `names` and positions in
  // the two lists need not match.
  for (const auto& n : names)
    if (auto c = Resources::LoadClip(n)) out.push_back(c);
  return out;
}
}  // namespace

// Music loops are long to make, so each is made when it first plays: start-up makes only the short effects.
void AudioManager::Awake() {
  if (!CheckInstance()) return;
  // A list filled before waking is kept as it is.
  if (seList.empty()) seList = Load(EffectNames());
}

std::shared_ptr<const AudioClip> AudioManager::FindBGM(const std::string& clipName) {
  if (auto found = FindIn(bgmList, clipName)) return found;
  // Only names in Const::BGMNames reach the resource store, so an effect's name passed as music
  // counts as unknown even if a clip exists for it.
  if (std::find(Const::BGMNames.begin(), Const::BGMNames.end(), clipName) == Const::BGMNames.end()) return nullptr;
  auto loaded = Resources::LoadClip(clipName);
  if (loaded) bgmList.push_back(loaded);
  return loaded;
}

void AudioManager::PlayBGM(const std::string& clipName) {
  AudioManager* self = Instance();
  auto found = self ? self->FindBGM(clipName) : nullptr;
  if (!found) {
    // The output is stopped before the throw, so a failed request leaves silence instead of the
    // previous track.
    g_currentBgm.clear();
    CurrentAudioOutput().StopMusic();
    throw NullAudioClipException(clipName);
  }
  clip = found;
  g_currentBgm = found->name;
  CurrentAudioOutput().PlayMusic(*found, self->bgmLoop);
}

// Stops the output only; the name given by CurrentBGM() stays set.
void AudioManager::StopBGM() { CurrentAudioOutput().StopMusic(); }

void AudioManager::PlayOneShot(const std::string& clipName) {
  AudioManager* self = Instance();
  auto found = self ? FindIn(self->seList, clipName) : nullptr;
  if (!found) throw NullAudioClipException(clipName);
  clip = found;
  CurrentAudioOutput().PlayEffect(*found);
}

void AudioManager::PlayOneShot(std::shared_ptr<const AudioClip> audioClip) {
  if (!audioClip) throw NullAudioClipException();
  clip = audioClip;
  CurrentAudioOutput().PlayEffect(*audioClip);
}

int AudioManager::Volume() { return volume == -1 ? Init() : volume; }

void AudioManager::Volume(int value) {
  if (volume == -1) Init();
  volume = value;
}

// Does not write `volume`: while that is -1, each Volume() call comes back here, until the setter
// or UpdateVolume() puts a level in it.
int AudioManager::Init() {
  if (StoredSettings::HasKey(VolumeKey)) {
    int level = StoredSettings::GetInt(VolumeKey, 3);
    SetVolume(level);
    return level;
  }
  StoredSettings::SetInt(VolumeKey, 3);
  SetVolume(3);
  return 3;
}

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

int AudioManager::UpdateVolume() {
  // Volume() brings in the stored level when none has been read, so the cycle continues from it.
  // From 3 the sum is 4, which wraps to 0 and factor 0; the next call gives 1 and factor 0.1.
  int level = Volume() + 1;
  if (level > 3) level = 0;
  volume = level;
  StoredSettings::SetInt(VolumeKey, level);
  SetVolume(level);
  return level;
}

std::vector<std::string> AudioManager::AllClipNames() {
  std::vector<std::string> names = EffectNames();
  names.insert(names.end(), Const::BGMNames.begin(), Const::BGMNames.end());
  return names;
}

void AudioManager::RegisterSilentClips() {
  for (const auto& name : AllClipNames()) {
    // Names that already have a clip keep it. Awake() skips names without one, so effects
    // registered after it has run do not appear in its list.
    if (Resources::LoadClip(name)) continue;
    auto silent = std::make_shared<AudioClip>();
    silent->name = name;
    Resources::AddClip(name, silent);
  }
}

const std::string& AudioManager::CurrentBGM() { return g_currentBgm; }

void AudioManager::ResetForTests() {
  SingletonComponent<AudioManager>::ResetForTests();
  clip.reset();
  volume = -1;
  g_currentBgm.clear();
}
