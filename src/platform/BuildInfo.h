#pragma once
// The build number, from the settings asset "BuildInfo": on the desktop a
// file BuildInfo.json ({"buildNumber": "..."}) next to the program or in the
// data folder; empty when missing or unreadable.

#include <string>

class BuildInfo {
 public:
  std::string buildNumber;
  static const BuildInfo& Instance();
  static const std::string& BuildNumber() { return Instance().buildNumber; }
  // Tests: read from this file instead (empty: the default places).
  static void SetPathForTests(const std::string& path);
};
