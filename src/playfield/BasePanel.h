#pragma once
// A cell of the field. It carries the cell's number as in the puzzle's mine
// distribution: -1 not playable, 0 mine, n >= 1 a number.

#include "engine/Component.h"

class BasePanel : public Component {
 public:
  int PanelNum() const { return panelNum_; }
  virtual void SetPanelNum(int value) { panelNum_ = value; }

 protected:
  int panelNum_ = -1;
};
