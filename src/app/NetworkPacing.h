#pragma once
// A headless run moves a virtual clock as fast as it can, while the network
// answers in real time: without this, `brickfield --headless --seconds 3`
// would end before a loopback service had answered. While a transfer is in
// flight each frame lasts at least its real length, so the run's game time
// is what the network sees. Put on the scene only for headless runs over
// the real transport (tests with a fake transport run at full speed).

#include <chrono>
#include <functional>

#include "engine/Component.h"

class NetworkPacing : public Component {
 public:
  double framesPerSecond = 60;
  // Anything else that runs on real time (a live relay connection); frames
  // are paced while it holds.
  static std::function<bool()> keepRealTime;
  void LateUpdate() override;

 private:
  std::chrono::steady_clock::time_point lastFrame_{};
};
