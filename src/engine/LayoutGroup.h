#pragma once
// Layout groups place their node's active children (top-left first):
// GridLayout in cells of cellSize with spacing, filling rows (or a fixed
// number of columns); HorizontalLayout in a row and VerticalLayout in a
// column (top first), each child keeping its size along the line (or
// stretched to equal sizes with childForceExpandWidth/Height). A child with
// a LayoutElement may instead ask for a share of the room left over
// (flexibleWeight) and for the whole cross size (fillCross). With
// fitContent the group's own node takes the size the children need (for
// scroll view contents). The frame loop applies them before drawing;
// ApplyLayout() places at once.

#include "engine/Component.h"
#include "engine/Layout.h"
#include "engine/Math.h"
#include "engine/Text.h"

struct Padding {
  float left = 0, right = 0, top = 0, bottom = 0;
};

class GridLayout : public Component, public ILayoutController {
 public:
  enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };
  Vec2 cellSize{100, 100};
  Vec2 spacing{0, 0};
  Padding padding;
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 1;
  // Centre the block of cells horizontally when it is narrower.
  bool centerHorizontally = false;
  bool fitContent = false;
  void ApplyLayout() override;
  int ColumnCount() const;
};

// How a child of a row or column wants to be sized.
class LayoutElement : public Component {
 public:
  // Share of the line's free room (0: keeps its own size along the line).
  float flexibleWeight = 0;
  // Takes the line's whole inner size across it.
  bool fillCross = false;
  // Left where it is: the group places it nowhere (an overlay).
  bool ignoreLayout = false;
};

class HorizontalLayout : public Component, public ILayoutController {
 public:
  float spacing = 0;
  Padding padding;
  // Vertical placement of children: upper, middle or lower (TextAnchor's row).
  TextAnchor childAlignment = TextAnchor::MiddleLeft;
  bool childForceExpandWidth = false;
  bool childControlHeight = false;
  bool fitContent = false;
  void ApplyLayout() override;
};

class VerticalLayout : public Component, public ILayoutController {
 public:
  float spacing = 0;
  Padding padding;
  // Horizontal placement of children: left, centre or right (TextAnchor's column).
  TextAnchor childAlignment = TextAnchor::UpperCenter;
  bool childForceExpandHeight = false;
  bool childControlWidth = false;
  bool fitContent = false;
  void ApplyLayout() override;
};
