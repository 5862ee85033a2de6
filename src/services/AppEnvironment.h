#pragma once
// The app's environment: fixed when the app is built (the start-up code sets
// it once from AppManager); it picks the service addresses and prefixes
// stored-settings keys. The enumeration itself is the platform's, so that
// the start-up code sees one type on both sides.

#include <string>

#include "platform/Const.h"

class AppEnvironment {
 public:
  static Const::Environment Current();
  static void Set(Const::Environment environment);
  static void ResetForTests();
};
