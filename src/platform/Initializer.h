#pragma once
// Starts the player's record once the scene's managers exist (the start-up
// code installs the record's start-up in `userInitialize`; without it
// nothing happens), then asks for the tracking permission. It runs at Start
// rather than Awake: by then every manager of the scene has woken, so the
// request runner and the dialog layer that the start-up uses are ready
// whatever the managers' order in the scene.

#include <functional>

#include "engine/Component.h"

class Initializer : public Component {
 public:
  static std::function<void()> userInitialize;
  void Start() override;
};
