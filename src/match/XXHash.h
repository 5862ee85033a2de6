#pragma once

#include <cstdint>

// xxHash32 of one 32-bit input (the season term) with the stage number as
// seed: the seed of a solo stage, the same on every device.
struct XXHash {
  static std::int32_t GetHash(std::int32_t term, std::int32_t level);
};
