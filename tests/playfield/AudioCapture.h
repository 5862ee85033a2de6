#pragma once
// Records the sound effects played while installed.

#include <string>
#include <vector>

void InstallAudioCapture();
void RemoveAudioCapture();
std::vector<std::string>& CapturedEffects();
