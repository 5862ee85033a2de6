#pragma once
// The experience a finished match earns, read from the progress record and
// the current puzzle package. The result screen shows the parts one by one.

class EXP {
 public:
  static constexpr int basicEXP = 100;
  static constexpr int exp_per_Piece = 5;
  static constexpr int winningEXP = 150;
  static constexpr int walk_offWinEXP = 80;
  static constexpr int noMistakeEXP = 50;

  // basic + puzzle + winning + walk-off + no-mistake.
  static int CalculateTotalEXP();
  // 5 per piece (decoys included) of every cleared main puzzle, and of the
  // sudden-death puzzle when the player cleared it.
  static int CalculatePuzzleEXP();
  // More correct answers, or the sudden death cleared.
  static int CalculateWinningEXP();
  // Ahead while the last main puzzle still lacks a result: decided early.
  static int CalculateWalkOffWinEXP();
  // No main puzzle missed (unplayed ones are no mistakes), even in a loss.
  static int CalculateNoMistakeEXP();
};
