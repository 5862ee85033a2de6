#pragma once
// Arranges a node's active children in rows of `columns` cells of
// `cellSize`, in child order from the top left. With `centerRows` each row
// is centred horizontally in the node (stock areas); otherwise rows start
// at the node's left side (the field).

#include "engine/Component.h"
#include "engine/Layout.h"
#include "engine/Math.h"

class GridLayout : public Component, public ILayoutController {
 public:
  int columns = 8;
  Vec2 cellSize{125, 125};
  Vec2 spacing{0, 0};
  bool centerRows = false;

  void ApplyLayout() override;
  // Local position of the centre of cell `index` when `count` cells are laid out.
  Vec2 CellCenter(int index, int count) const;
};
