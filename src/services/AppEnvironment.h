#pragma once
// The app's environment: fixed when the app is built (the start-up code sets
// it once); it picks the service addresses and prefixes stored-settings keys.

#include <string>

namespace Const {
enum class Environment { Develop = 0, Staging = 1, Production = 2 };
// "Develop", "Staging" or "Production".
std::string EnvironmentName(Environment environment);
}  // namespace Const

class AppEnvironment {
 public:
  static Const::Environment Current();
  static void Set(Const::Environment environment);
  static void ResetForTests();
};
