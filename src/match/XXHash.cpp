/*
 * Mixes term and level into one 32-bit value by multiplying, rotating and xor-shifting; it keeps
 * no state, so equal inputs give equal seeds.
 */
#include "match/XXHash.h"

#include <bit>

std::int32_t XXHash::GetHash(std::int32_t term, std::int32_t level) {
  // Unsigned 32-bit arithmetic throughout, so every step wraps.
  std::uint32_t h = static_cast<std::uint32_t>(term) * 0xC2B2AE3Du + static_cast<std::uint32_t>(level) + 0x165667B5u;
  h = std::rotl(h, 17) * 0x27D4EB2Fu;
  h ^= h >> 15;
  h *= 0x85EBCA77u;
  h ^= h >> 13;
  h *= 0xC2B2AE3Du;
  h ^= h >> 16;
  return static_cast<std::int32_t>(h);
}
