#pragma once
// The process-wide seedable uniform generator. The same seed gives the same
// sequence on every platform and compiler: the state is advanced with 32-bit
// integer operations only (xorshift128), and no standard-library
// distribution is involved.

#include <cstdint>

class Random {
 public:
  // Restarts the sequence from `seed`.
  static void InitState(std::int32_t seed);

  // Uniform over a .. b - 1; Range(a, a) is a. With b < a the range is b + 1 .. a.
  static int Range(int a, int b);
  // Uniform over [a, b] (both ends included).
  static float Range(float a, float b);

  // Next raw 32-bit value of the sequence.
  static std::uint32_t NextUInt();

  // The whole generator state, for saving and restoring a sequence.
  struct State {
    std::uint32_t s0, s1, s2, s3;
  };
  static State GetState();
  static void SetState(State state);
};
