#pragma once
// Frame time as game code reads it. The frame loop (`Engine`) writes these
// values once per frame from its clock; everything else only reads them.

#include <cstdint>

class Clock;

class Time {
 public:
  // Scaled seconds of the current frame (0 while timeScale is 0); inside
  // FixedUpdate it is the fixed step.
  static float deltaTime;
  // Real seconds of the current frame, independent of timeScale.
  static float unscaledDeltaTime;
  // Scaled seconds since start.
  static double time;
  // Real seconds since start, as of the start of the current frame.
  static double unscaledTime;
  static double realtimeSinceStartup;
  static std::int64_t frameCount;
  // Multiplies game time; 0 stops scaled waits, tweens and fixed steps.
  static float timeScale;
  // Length of one fixed step.
  static constexpr float fixedDeltaTime = 0.02f;
  // Longest frame taken into account: a stall does not let the game jump.
  static constexpr float maximumDeltaTime = 0.333333f;

  // UTC wall clock of the engine's clock, in milliseconds since 1970.
  static std::int64_t UtcNowMilliseconds();

  static void SetClock(const Clock* clock);
  static const Clock* GetClock();
  static void ResetForTests();
};
