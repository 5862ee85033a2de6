#pragma once
// A coloured rectangle, optionally showing a sprite, optionally only partly
// filled (timers, gauges).

#include <memory>

#include "engine/Graphic.h"
#include "engine/Sprite.h"

enum class ImageType { Simple, Sliced, Filled };

class Image : public Graphic {
 public:
  std::shared_ptr<const Sprite> sprite;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  float fillAmount = 1;
  int fillOrigin = 0;
  bool fillClockwise = true;
  // Keep the sprite's aspect ratio inside the rectangle.
  bool preserveAspect = false;

  void SetSprite(std::shared_ptr<const Sprite> s) { sprite = std::move(s); }
  // Sets the node's size to the sprite's pixel size.
  void SetNativeSize();

  void AppendDraw(const DrawCommand& base, std::vector<DrawCommand>& out) const override;
};
