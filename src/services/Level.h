#pragma once
// The level curve: leaving level L takes R(L) = sum over i < L of
// floor(70 / 2^floor(i / 50)) EXP (70 more per level up to 50, then 35, 17,
// 8, 4, 2, 1, and 6850 from level 350 on).

class Level {
 public:
  static int CalculateRequiredEXPForNextLevel(int currentLevel);
  // EXP gained inside `level`: cumulativeEXP minus R(1) + ... + R(level - 1).
  static float CumulativeEXPInLevel(float cumulativeEXP, int level);
  // The level reached with a cumulative EXP (level 1 at 0).
  static int LevelOfExp(long long cumulativeEXP);
};
