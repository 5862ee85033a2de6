/*
 * Plays the clip mapped to an effect; a NullAudioClipException is logged instead of reaching the
 * caller.
 */
#include "ui/SoundEffect.h"

#include "engine/Debug.h"
#include "ui/AudioManager.h"
#include "ui/NullAudioClipException.h"

void PlaySoundEffect(Const::SE effect) {
  try {
    AudioManager::PlayOneShot(Const::SEdictionary.at(effect));
  } catch (const NullAudioClipException& e) {
    Debug::LogError(e.what());
  }
}
