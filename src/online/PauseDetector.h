#pragma once
// Watches the app leaving for the background during a match. Online, an
// absence of 10 s or more on the relay's clock disconnects (the controller
// then shows "Disconnected" and the opponent settles the open puzzle). In a
// bot match, 10 s or more on the device clock, or a clock turned back, ends
// the match with "ERROR" / "Disconnected".

#include <cstdint>
#include <functional>
#include <optional>

#include "engine/Component.h"

class BotMatchGameManager;

class PauseDetector : public Component {
 public:
  static constexpr float ms_timeLimit = 10000.0f;

  std::optional<std::int32_t> pauseStartingTime;
  std::optional<std::int64_t> pauseStartingDateTime;

  // The bot controller on the same screen (stopped after a long absence)
  // and where the "Disconnected" message leaves to.
  BotMatchGameManager* botMatch = nullptr;
  std::function<void()> goToTitle;

  void StartPause();
  void FinishPause();

  void OnApplicationPause(bool paused) override;
  void OnApplicationFocus(bool hasFocus) override;
};
