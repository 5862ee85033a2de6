#pragma once
// The stored-settings operations the shell needs (integers by key). They
// forward to the engine's stored settings when those are linked in; until
// then an in-memory store stands in, so that the shell works and tests run.

#include <functional>
#include <string>

class UiSettings {
 public:
  static bool HasKey(const std::string& key);
  static int GetInt(const std::string& key, int defaultValue = 0);
  static void SetInt(const std::string& key, int value);

  struct Store {
    std::function<bool(const std::string&)> hasKey;
    std::function<int(const std::string&, int)> getInt;
    std::function<void(const std::string&, int)> setInt;
  };
  // Points the shell at a persistent store; an empty store restores memory.
  static void SetStore(Store store);
  static void ResetForTests();
};
