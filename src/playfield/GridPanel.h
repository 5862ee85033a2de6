#pragma once
// A playable cell: its number or a mine, the cell's colour, and the strips
// that outline the playable area where the cell borders a gap or the field's
// border (thicker on top).

#include <memory>

#include "playfield/BasePanel.h"
#include "playfield/BoardID.h"

class Image;
class Node;
class Text;

class GridPanel : public BasePanel {
 public:
  static constexpr float upperEdgeThickness = 20;
  static constexpr float edgeThickness = 5;
  static constexpr float blockEdgeLength = 125;

  // Parts of the template (set by Build).
  Text* panelNumLabel = nullptr;
  Image* mineImage = nullptr;
  Image* cellImage = nullptr;
  Image* upperEdge = nullptr;
  Image* lowerEdge = nullptr;
  Image* rightEdge = nullptr;
  Image* leftEdge = nullptr;

  // Shows the number (nothing for v <= 0) or, for v <= 0, the mine of the
  // current user's board.
  void SetPanelNum(int value) override;

  // Each strip is shown when its side borders a gap or the field's border.
  // The top and bottom strips reach 5 units past a side unless the diagonal
  // cell on that side is playable.
  void SetActiveUppderEdge(bool isActive, bool isUpperRightGridExist, bool isUpperLeftGridExist);
  void SetActiveLowerEdge(bool isActive, bool isLowerRightGridExist, bool isLowerLeftGridExist);
  void SetActiveRightEdge(bool isActive);
  void SetActiveLeftEdge(bool isActive);

  // Number, edges and cell coloured from the board (default board's codes
  // as fallback).
  void SetColor(int boardID);

  // The cell template.
  static std::unique_ptr<Node> Build();
};
