#pragma once
// The nicknames bots go by: a hundred made up for this game.

#include <array>
#include <string_view>

class BotNames {
 public:
  static const std::array<std::string_view, 100> names;
  // One of the names, uniformly at random (process-wide generator).
  static std::string_view GetRandomName();
};
