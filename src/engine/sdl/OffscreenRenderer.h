#pragma once
// Renders draw lists into memory with SDL's software renderer: no window and
// no display needed, so headless runs and tests can make pictures too.
//
//   RenderToPng(shareRoot, 1200, 630, "/tmp/share.png");  // any subtree
//
// The subtree's rectangle (its bounding box on the canvas) is stretched over
// the picture; what lies outside it is cut off.

#include <string>

#include "engine/DrawList.h"
#include "engine/sdl/PngFile.h"

class Node;

class OffscreenRenderer {
 public:
  // Draws `list` with the canvas area `area` mapped onto width x height
  // pixels over a `background` fill (transparent by default).
  static bool Render(const DrawList& list, const Rect& area, int width, int height, RgbaPicture& out,
                     Color background = Color::Clear());
  // The draw list of `node`'s subtree (the running engine's), mapped from the
  // node's canvas bounding box.
  static bool RenderNode(const Node* node, int width, int height, RgbaPicture& out);
  // The node's bounding box in canvas units.
  static Rect CanvasBounds(const Node* node);
};

// The engine call for pictures of the scene (share pictures, screenshots of
// headless runs): renders `node` (null: the whole canvas) to a PNG of
// width x height. False, with a logged error, when it cannot.
bool RenderToPng(const Node* node, int width, int height, const std::string& path);
