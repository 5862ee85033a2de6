/*
 * Keeps device facts as static values with defaults; detection replaces the language and platform,
 * while screen size and version stay as they were set.
 */
#include "engine/DeviceInfo.h"

#include <cstdlib>

SystemLanguage DeviceInfo::systemLanguage = SystemLanguage::English;
int DeviceInfo::screenWidth = 1080;
int DeviceInfo::screenHeight = 1920;
std::string DeviceInfo::platform = "Linux";
std::string DeviceInfo::appVersion = "0.1.0";

SystemLanguage DeviceInfo::LanguageFromLocale(const std::string& locale) {
  // rfind at position 0 is a prefix test: "ja_JP.UTF-8" gives Japanese, "fr_FR" gives Other.
  if (locale.rfind("ja", 0) == 0) return SystemLanguage::Japanese;
  if (locale.rfind("en", 0) == 0 || locale == "C" || locale == "POSIX" || locale.empty()) return SystemLanguage::English;
  return SystemLanguage::Other;
}

void DeviceInfo::DetectFromEnvironment() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    // The first non-empty variable decides, so LC_ALL=C with LANG=ja_JP gives English. With none
    // set, the language keeps its earlier value.
    if (v && *v) {
      systemLanguage = LanguageFromLocale(v);
      break;
    }
  }
#if defined(_WIN32)
  platform = "Windows";
#elif defined(__APPLE__)
  platform = "macOS";
#else
  platform = "Linux";
#endif
}

void DeviceInfo::ResetForTests() {
  systemLanguage = SystemLanguage::English;
  screenWidth = 1080;
  screenHeight = 1920;
  platform = "Linux";
  appVersion = "0.1.0";
}
