#pragma once
// What the game asks of the device: system language (Japanese or not),
// screen size in pixels, platform name and app version. A settable record:
// the client fills it at start-up, tests set what they need.

#include <string>

enum class SystemLanguage { Japanese, English, Other };

class DeviceInfo {
 public:
  static SystemLanguage systemLanguage;
  static int screenWidth;
  static int screenHeight;
  static std::string platform;    // "Linux", "Windows", "macOS", "Android", "iOS"
  static std::string appVersion;  // "1.0.0"

  static bool IsJapanese() { return systemLanguage == SystemLanguage::Japanese; }
  // From a locale string such as "ja_JP.UTF-8" (LANG / LC_ALL style).
  static SystemLanguage LanguageFromLocale(const std::string& locale);
  // Language from LC_ALL, LC_MESSAGES or LANG; platform from the build.
  static void DetectFromEnvironment();
  static void ResetForTests();
};
