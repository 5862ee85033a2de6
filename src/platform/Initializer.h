#pragma once
// Starts the player's record when the scene loads (the user record installs
// its start-up in `userInitialize`; until then nothing happens), then asks
// for the tracking permission.

#include <functional>

#include "engine/Component.h"

class Initializer : public Component {
 public:
  static std::function<void()> userInitialize;
  void Awake() override;
};
