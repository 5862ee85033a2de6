#pragma once
// A cell that is not part of the puzzle (and the filler cells around a
// narrow field). It draws nothing and always reads -1.

#include <memory>

#include "playfield/BasePanel.h"

class Node;

class BlankPanel : public BasePanel {
 public:
  void SetPanelNum(int) override { panelNum_ = -1; }

  // The cell template: an empty 125 x 125 rectangle.
  static std::unique_ptr<Node> Build();
};
