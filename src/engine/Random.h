#pragma once
// The process-wide seedable uniform generator. The same seed gives the same
// sequence on every platform and compiler: the state is advanced with 32-bit
// integer operations only (xorshift128), and no standard-library
// distribution is involved.
//
// A RandomStream is the same generator as a value: code whose draws must not
// move the process-wide sequence (a practice puzzle made beside a match)
// draws from one of its own.

#include <cstdint>

class RandomStream {
 public:
  struct State {
    std::uint32_t s0, s1, s2, s3;
  };

  explicit RandomStream(std::int32_t seed = 0) { InitState(seed); }

  // Restarts the sequence from `seed`.
  void InitState(std::int32_t seed);
  // Uniform over a .. b - 1; Range(a, a) is a. With b < a the range is b + 1 .. a.
  int Range(int a, int b);
  // Uniform over [a, b] (both ends included).
  float Range(float a, float b);
  // Next raw 32-bit value of the sequence.
  std::uint32_t NextUInt();

  State state{};

 private:
  std::uint32_t Below(std::uint32_t bound);
};

class Random {
 public:
  using State = RandomStream::State;

  // The process-wide stream the static calls draw from.
  static RandomStream& Shared();

  static void InitState(std::int32_t seed) { Shared().InitState(seed); }
  static int Range(int a, int b) { return Shared().Range(a, b); }
  static float Range(float a, float b) { return Shared().Range(a, b); }
  static std::uint32_t NextUInt() { return Shared().NextUInt(); }

  // The whole generator state, for saving and restoring a sequence.
  static State GetState() { return Shared().state; }
  static void SetState(State state) { Shared().state = state; }
};
