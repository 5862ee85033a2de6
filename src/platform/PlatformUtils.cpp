/*
 * Counts and logs vibration requests on the desktop and leaves the other phone hooks empty.
 */
#include "platform/PlatformUtils.h"

#include <string>

#include "platform/Dev.h"

namespace {
int g_vibrations = 0;
}

void AndroidUtil::Vibrate(long long milliseconds) {
  ++g_vibrations;
  Dev::Log("vibrate " + std::to_string(milliseconds) + " ms (no vibrator on this device)");
}

int AndroidUtil::VibrationRequests() { return g_vibrations; }
void AndroidUtil::ResetForTests() { g_vibrations = 0; }

void IOSUtil::PlaySystemSound(int) {}
void IOSUtil::SetStatusBarEnabled(bool) {}

void AttManager::RequestAtt(std::function<void(Status)>) {}

Vibrate::SupportsVibration Vibrate::supports = Vibrate::SupportsVibration::None;

void Vibrate::Play() {
  // None means not asked yet: CheckSupport then sets Android, so even the first Play is counted,
  // while NotSupport and IOS do nothing here.
  if (supports == SupportsVibration::None) CheckSupport();
  if (supports == SupportsVibration::Android) AndroidUtil::Vibrate(5);
}
