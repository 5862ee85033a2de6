#include "engine/Random.h"

RandomStream& Random::Shared() {
  // Seeded with 0 until somebody seeds it.
  static RandomStream stream(0);
  return stream;
}

void RandomStream::InitState(std::int32_t seed) {
  std::uint32_t x = static_cast<std::uint32_t>(seed);
  state.s0 = x;
  state.s1 = x = x * 1812433253u + 1u;
  state.s2 = x = x * 1812433253u + 1u;
  state.s3 = x * 1812433253u + 1u;
}

std::uint32_t RandomStream::NextUInt() {
  State& s = state;
  std::uint32_t t = s.s0 ^ (s.s0 << 11);
  s.s0 = s.s1;
  s.s1 = s.s2;
  s.s2 = s.s3;
  s.s3 = s.s3 ^ (s.s3 >> 19) ^ t ^ (t >> 8);
  return s.s3;
}

// Uniform over 0 .. bound - 1 without modulo bias (Lemire's method).
std::uint32_t RandomStream::Below(std::uint32_t bound) {
  std::uint64_t m = std::uint64_t{NextUInt()} * bound;
  auto low = static_cast<std::uint32_t>(m);
  if (low < bound) {
    std::uint32_t threshold = (0u - bound) % bound;
    while (low < threshold) {
      m = std::uint64_t{NextUInt()} * bound;
      low = static_cast<std::uint32_t>(m);
    }
  }
  return static_cast<std::uint32_t>(m >> 32);
}

int RandomStream::Range(int a, int b) {
  if (a == b) return a;
  if (b < a) {
    // Mirror of the forward case: b + 1 .. a.
    auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(a) - b);
    return static_cast<int>(static_cast<std::int64_t>(a) - Below(span));
  }
  auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(b) - a);
  return static_cast<int>(static_cast<std::int64_t>(a) + Below(span));
}

float RandomStream::Range(float a, float b) {
  // 24 random bits scaled onto [0, 1] with both ends reachable; the float
  // operations are exact IEEE steps, identical everywhere.
  std::uint32_t bits = NextUInt() >> 8;
  float unit = static_cast<float>(bits) / 16777215.0f;
  return a + (b - a) * unit;
}
