#include "services/Level.h"

int Level::CalculateRequiredEXPForNextLevel(int currentLevel) {
  // Past level 350 every term adds 0, so the sum is fixed from there on.
  int n = currentLevel < 0 ? 0 : (currentLevel > 351 ? 351 : currentLevel);
  int sum = 0;
  for (int i = 0; i < n; ++i) {
    int band = i / 50;
    sum += band >= 31 ? 0 : 70 >> band;
  }
  return sum;
}

float Level::CumulativeEXPInLevel(float cumulativeEXP, int level) {
  double below = 0;
  for (int l = 1; l < level; ++l) below += CalculateRequiredEXPForNextLevel(l);
  return static_cast<float>(cumulativeEXP - below);
}

int Level::LevelOfExp(long long cumulativeEXP) {
  int level = 1;
  long long rest = cumulativeEXP;
  for (;;) {
    int need = CalculateRequiredEXPForNextLevel(level);
    // From level 350 on every level costs the same: jump instead of looping.
    if (level >= 351 && need > 0) {
      long long steps = rest / need;
      if (steps > 2000000000LL - level) steps = 2000000000LL - level;
      return level + static_cast<int>(steps);
    }
    if (need <= 0 || rest < need) return level;
    rest -= need;
    ++level;
  }
}
