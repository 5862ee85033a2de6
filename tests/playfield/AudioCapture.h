#pragma once
// Records the sound effects played while installed. Kept in its own file:
// the audio header's clip type clashes with the sprite header's.

#include <string>
#include <vector>

void InstallAudioCapture();
void RemoveAudioCapture();
std::vector<std::string>& CapturedEffects();
