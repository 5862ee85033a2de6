#pragma once

#include <span>
#include <vector>

// Piece numbers (indexes into the current puzzle's piece list) now lying on
// each player's field.
struct UsedBlocks {
  static std::vector<int> MyUsedBlocksList;        // in the order they were put down
  static std::vector<int> OpponentUsedBlocksList;  // as last reported

  static void Initialize();
  static void AddUsedBlock(int block);
  static void RemoveUsedBlock(int block);
  static void UpdateOpponentUsedBlockList(std::span<const int> array);
};
