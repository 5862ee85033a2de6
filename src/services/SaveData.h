#pragma once
// Booleans in the stored settings: 1 for true, 0 for false; any other
// stored number reads as false.

#include <string>

class SaveData {
 public:
  static bool GetBool(const std::string& key, bool defalutValue);
  static void SetBool(const std::string& key, bool value);
};
