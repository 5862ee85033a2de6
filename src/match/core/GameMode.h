#pragma once
// Which kind of play the main screen hosts. One process-wide value; other
// parts ask it instead of passing the mode around. The numeric order
// matters: online matches are below 2, the review modes are 2 and 3.

#include <cstdint>

class GameMode {
 public:
  enum class Mode : std::int32_t {
    RandomMatchMode = 0,
    FriendMatchMode = 1,
    RandomReviewMode = 2,
    FriendReviewMode = 3,
    SoloPlayMode = 4,
    TutorialMode = 5,
    BotMatchMode = 6,
    None = 7,  // declared, never assigned
  };

  static Mode CurrentGameMode;

  static void ChangeGameMode(Mode mode) { CurrentGameMode = mode; }
  static bool IsCurrentGameMode(Mode mode) { return CurrentGameMode == mode; }
  // Random and friend matches only; bot and review modes are played locally.
  static bool IsOnlineMatchMode() { return static_cast<std::int32_t>(CurrentGameMode) < 2; }

  // Tests only: back to the value at process start.
  static void ResetForTests() { CurrentGameMode = Mode::RandomMatchMode; }
};
