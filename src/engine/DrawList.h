#pragma once
// What the frame loop hands the backend to draw: a flat list of commands in
// back-to-front order. The engine resolves the tree (transforms, alpha
// groups, clipping, text wrapping and alignment); a backend only draws
// transformed rectangles (optionally textured, optionally filled partly)
// and single lines of text.

#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"

struct Sprite;
class Node;

enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

struct DrawCommand {
  enum class Kind { Image, TextLine };
  Kind kind = Kind::Image;
  // Local coordinates of `rect` to canvas coordinates (y up, centre origin).
  Matrix2D transform;
  // Image: the image rectangle. TextLine: the line's box (width = measured
  // line width, height = line height); the baseline is left to the backend.
  Rect rect;
  // Final colour, alpha groups already multiplied in.
  Color color;
  const Sprite* sprite = nullptr;  // null: plain rectangle
  bool sliced = false;             // nine-slice using the sprite's borders
  bool filled = false;             // only the part given by fill* is drawn
  FillMethod fillMethod = FillMethod::Horizontal;
  float fillAmount = 1;
  // Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top; Radial360:
  // 0 bottom, 1 right, 2 top, 3 left.
  int fillOrigin = 0;
  bool fillClockwise = true;
  std::string text;  // TextLine only, UTF-8
  float fontSize = 0;
  bool hasClip = false;
  Rect clip;  // canvas coordinates
  const Node* node = nullptr;
};

struct DrawList {
  Vec2 canvasSize;
  Color clearColor{0, 0, 0, 1};
  std::vector<DrawCommand> commands;
};

// Whether a draw list would draw anything different from the one seen last:
// the same commands with the same values and the same live sprites (a sprite
// freed and another made at its address is a change). A backend that keeps
// its last picture on screen draws only when this says so.
class DrawListChangeTracker {
 public:
  // True when `list` differs from the last list given (or none was given
  // since Reset()); `list` becomes the last one.
  bool Changed(const DrawList& list);
  // The next Changed() is true whatever it is given.
  void Reset() { valid_ = false; }

 private:
  DrawList last_;
  std::vector<std::weak_ptr<void>> sprites_;
  bool valid_ = false;
};

bool SameDrawCommand(const DrawCommand& a, const DrawCommand& b);
