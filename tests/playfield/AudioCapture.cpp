/*
 * Sends the engine's audio to one silent output that lives until exit; installing empties its
 * effect list, removing keeps it.
 */
#include "AudioCapture.h"

#include "engine/Audio.h"

namespace {
SilentAudioOutput& Output() {
  static SilentAudioOutput output;
  return output;
}
}  // namespace

void InstallAudioCapture() {
  Output().effects.clear();
  SetAudioOutput(&Output());
}
void RemoveAudioCapture() { SetAudioOutput(nullptr); }
std::vector<std::string>& CapturedEffects() { return Output().effects; }
