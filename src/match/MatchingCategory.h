#pragma once
// The level bands of random matching: a random room carries its band's name,
// and a bot's shown level is drawn from the player's band.

#include <cstdint>
#include <string>
#include <vector>

class MatchingCategory {
 public:
  static constexpr const char* MatchingKey = "matchingKey";

  enum class CategoryName : std::int32_t { debutant = 0, beginner = 1, intermediate = 2, advanced = 3, proficient = 4 };

  struct Category {
    int maxLevel = 0;
    int minLevel = 0;
    CategoryName Name = CategoryName::debutant;
    bool Contains(int level) const { return minLevel <= level && level <= maxLevel; }
  };

  // debutant 0-8, beginner 9-15, intermediate 16-25, advanced 26-40,
  // proficient 41-99999, in this order.
  static const std::vector<Category>& categories();
  // The first band containing the level; proficient when none does.
  static const Category& GetCategory(int level);
  static std::string GetCategoryName(int level);
  static std::string NameOf(CategoryName name);
};
