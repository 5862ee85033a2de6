#pragma once
// Base of everything drawn (Image, Text): a colour and whether it is a
// raycast target (takes touches). A graphic covers its node's rectangle.

#include <vector>

#include "engine/Component.h"
#include "engine/DrawList.h"
#include "engine/Math.h"

class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;

  Color GetColor() const { return color; }
  void SetColor(Color c) { color = c; }
  float GetAlpha() const { return color.a; }
  void SetAlpha(float a) { color.a = a; }

  // Appends this graphic's draw commands; `base` carries transform, alpha
  // multiplier (in color.a), clip and node.
  virtual void AppendDraw(const DrawCommand& base, std::vector<DrawCommand>& out) const = 0;
};

// Multiplies the alpha of everything below it and controls touches:
// blocksRaycasts false lets touches pass through every graphic below it;
// interactable false disables buttons, toggles and fields below it.
// ignoreParentGroups stops the effect of groups further up.
class AlphaGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;
  float GetAlpha() const { return alpha; }
  void SetAlpha(float a) { alpha = a; }
};

// Clips drawing and touches of everything below it to its node's rectangle
// (axis-aligned in canvas space).
class RectMask : public Component {};

// Gives a subtree its own drawing order: subtrees with a higher sortingOrder
// draw above (and take touches before) everything with a lower one. Nodes
// without a layer have order 0.
class DrawLayer : public Component {
 public:
  bool overrideSorting = true;
  int sortingOrder = 0;
};

// Graphics in drawing order with their inherited state, back to front.
struct GraphicEntry {
  const Graphic* graphic = nullptr;
  float alpha = 1;
  bool raycastBlocked = false;  // a group with blocksRaycasts false above
  bool hasClip = false;
  Rect clip;
  int layer = 0;
};
std::vector<GraphicEntry> CollectGraphics(const Node* root);

// Whether selectables under `node` may be used (alpha groups' interactable).
bool GroupsAllowInteraction(const Node* node);
