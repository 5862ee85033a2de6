#pragma once
// The playfield's screen definition: a node holding the StageManager with
// its field, both stock areas and the development answer button. Screens
// (the main screen, the practice screen) place it inside themselves.
//
//   Playfield                  StageManager
//     Field                    8 x 125 wide cell grid
//     BlockStockAreas          the local pieces' slots
//     OpponentBlockStockArea   the opponent's slots (when asked for)
//     DebugButton              development answer display

#include <memory>

#include "engine/Math.h"

class Node;

struct PlayfieldLayout {
  // Centre of the field's 1000 x 1000 rectangle; x must stay 0 (odd column
  // counts move the field by half a cell).
  Vec2 fieldCenter{0, 150};
  Vec2 stockCenter{0, -620};
  Vec2 stockSize{1040, 420};
  Vec2 slotSize{200, 200};
  int stockColumns = 5;
  bool withOpponentStock = true;
  Vec2 opponentStockCenter{0, 760};
  Vec2 opponentStockSize{1040, 110};
  Vec2 opponentSlotSize{100, 100};
  int opponentStockColumns = 10;
  bool withDebugButton = true;
  Vec2 debugButtonCenter{440, 690};
  Vec2 debugButtonSize{160, 80};
};

std::unique_ptr<Node> BuildPlayfield(const PlayfieldLayout& layout = {});
