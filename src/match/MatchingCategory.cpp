/*
 * Looks a level up in a fixed table of bands and turns the band into its text.
 */
#include "match/MatchingCategory.h"

const std::vector<MatchingCategory::Category>& MatchingCategory::categories() {
  // Each row is maximum, minimum, name. The bands join without gaps (8 then 9, 15 then 16), so
  // levels 0 to 99999 have exactly one band.
  static const std::vector<Category> list{
      {8, 0, CategoryName::debutant},        {15, 9, CategoryName::beginner},
      {25, 16, CategoryName::intermediate},  {40, 26, CategoryName::advanced},
      {99999, 41, CategoryName::proficient},
  };
  return list;
}

const MatchingCategory::Category& MatchingCategory::GetCategory(int level) {
  for (const auto& c : categories())
    if (c.Contains(level)) return c;
  // Negative levels end here too, not only those above 99999.
  return categories().back();
}

std::string MatchingCategory::GetCategoryName(int level) { return NameOf(GetCategory(level).Name); }

std::string MatchingCategory::NameOf(CategoryName name) {
  switch (name) {
    case CategoryName::debutant:
      return "debutant";
    case CategoryName::beginner:
      return "beginner";
    case CategoryName::intermediate:
      return "intermediate";
    case CategoryName::advanced:
      return "advanced";
    case CategoryName::proficient:
      return "proficient";
  }
  return "proficient";
}
