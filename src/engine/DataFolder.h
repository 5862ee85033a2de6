#pragma once
// The user's data folder: $XDG_DATA_HOME/brickfield, else
// ~/.local/share/brickfield; overridable (command line, tests). Created on
// first use.

#include <string>

class DataFolder {
 public:
  static std::string Path();
  static void SetPath(const std::string& path);
  // Creates the folder (and parents); false with a logged error if it fails.
  static bool Ensure();
  static void ResetForTests();
};
