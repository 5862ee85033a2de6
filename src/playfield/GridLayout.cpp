/*
 * Places a node's visible children on a grid, computing each centre from its index, the node's
 * rectangle and the total count.
 */
#include "playfield/GridLayout.h"

#include <algorithm>
#include <vector>

#include "engine/Node.h"

Vec2 GridLayout::CellCenter(int index, int count) const {
  int cols = std::max(1, columns);
  int row = index / cols, col = index % cols;
  Rect r = GetNode()->GetRect();
  float x0 = r.x;
  if (centerRows) {
    // A short last row is centred by its own width: 7 cells of 200 in 5 columns leave 2, so that
    // row is 400 wide.
    int inRow = std::min(cols, count - row * cols);
    float rowWidth = inRow * cellSize.x + (inRow - 1) * spacing.x;
    x0 = r.x + (r.width - rowWidth) / 2;
  }
  return {x0 + col * (cellSize.x + spacing.x) + cellSize.x / 2,
          r.yMax() - row * (cellSize.y + spacing.y) - cellSize.y / 2};
}

void GridLayout::ApplyLayout() {
  std::vector<Node*> items;
  // Skipped children take no index, so the rest close up without gaps.
  for (auto& child : GetNode()->Children())
    if (child->ActiveSelf() && !child->IsDestroyPending()) items.push_back(child.get());
  int count = static_cast<int>(items.size());
  for (int i = 0; i < count; ++i) {
    Node* n = items[static_cast<std::size_t>(i)];
    n->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    n->SetSizeDelta(cellSize);
    n->SetLocalPosition(CellCenter(i, count));
  }
}
