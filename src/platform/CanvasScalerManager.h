#pragma once
// Canvas scaling: the layout is designed for 1080 x 1920; the canvas keeps
// that reference and is widened or heightened to the screen's shape by
// matchWidthOrHeight (0 = fit the width, 1 = fit the height). On a tablet
// shape the weight becomes 0.8 and the content area loses its side insets.

#include "engine/Component.h"
#include "engine/Math.h"

class CanvasScaler : public Component {
 public:
  Vec2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0;
  // The canvas size for a screen of `screen` pixels.
  Vec2 CanvasSizeFor(Vec2 screen) const;
  // Sets the running engine's canvas size from the screen size.
  void Apply();
  void Start() override { Apply(); }
};

class CanvasScalerManager : public Component {
 public:
  CanvasScaler* canvasScaler = nullptr;
  Node* mainWrapper = nullptr;
  // After every object has been created and has started: the first frame's
  // LateUpdate, so that the view manager's Start (which sets the margins,
  // 100 at the sides on this shape) cannot undo the side insets, whatever
  // order the scene starts its objects in.
  void LateUpdate() override;
  // The tablet adjustment itself; true when the screen is tablet-shaped.
  bool Apply();

 private:
  bool applied_ = false;
};
