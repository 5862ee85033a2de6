/*
 * Looks up an effect's clip and plays it; only NullAudioClipException is caught here, so other
 * exceptions reach the caller.
 */
#include "shell/SoundEffect.h"

#include "engine/Debug.h"
#include "shell/AudioManager.h"
#include "shell/NullAudioClipException.h"

void PlaySoundEffect(Const::SE effect) {
  try {
    AudioManager::PlayOneShot(Const::SEdictionary.at(effect));
  } catch (const NullAudioClipException& e) {
    Debug::LogError(e.what());
  }
}
