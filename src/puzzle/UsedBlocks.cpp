/*
 * Keeps two shared lists of piece numbers: the own list changes one piece at a time and holds no
 * duplicates, the opponent's is replaced whole.
 */
#include "puzzle/UsedBlocks.h"

#include <algorithm>

std::vector<int> UsedBlocks::MyUsedBlocksList;
std::vector<int> UsedBlocks::OpponentUsedBlocksList;

void UsedBlocks::Initialize() {
  MyUsedBlocksList.clear();
  OpponentUsedBlocksList.clear();
}

void UsedBlocks::AddUsedBlock(int block) {
  if (block == -1) return;
  if (std::find(MyUsedBlocksList.begin(), MyUsedBlocksList.end(), block) != MyUsedBlocksList.end()) return;
  MyUsedBlocksList.push_back(block);
}

void UsedBlocks::RemoveUsedBlock(int block) {
  auto it = std::find(MyUsedBlocksList.begin(), MyUsedBlocksList.end(), block);
  // Later entries move down one place, so the order survives; an unlisted number changes nothing.
  if (it != MyUsedBlocksList.end()) MyUsedBlocksList.erase(it);
}

void UsedBlocks::UpdateOpponentUsedBlockList(std::span<const int> array) {
  OpponentUsedBlocksList.assign(array.begin(), array.end());
}
