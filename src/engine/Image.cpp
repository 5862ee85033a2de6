/*
 * Turns an image's settings into at most one draw command, fitted to its node's rectangle.
 */
#include "engine/Image.h"

#include <algorithm>

#include "engine/Node.h"

void Image::SetNativeSize() {
  if (sprite && GetNode()) GetNode()->SetSize({static_cast<float>(sprite->width), static_cast<float>(sprite->height)});
}

void Image::AppendDraw(const DrawCommand& base, std::vector<DrawCommand>& out) const {
  DrawCommand cmd = base;
  cmd.kind = DrawCommand::Kind::Image;
  cmd.rect = GetNode()->GetRect();
  // A 200 x 100 sprite in a 300 x 100 rectangle has aspect 2 against 3, so it is drawn 200 wide
  // with 50 free on each side. Sprites with a zero side skip this, which avoids dividing by zero.
  if (preserveAspect && sprite && sprite->width > 0 && sprite->height > 0) {
    float aspect = static_cast<float>(sprite->width) / sprite->height;
    Rect r = cmd.rect;
    if (r.width / std::max(r.height, 1e-6f) > aspect) {
      float w = r.height * aspect;
      cmd.rect = {r.x + (r.width - w) / 2, r.y, w, r.height};
    } else {
      float h = r.width / aspect;
      cmd.rect = {r.x, r.y + (r.height - h) / 2, r.width, h};
    }
  }
  cmd.color = color * base.color;
  // A bare pointer: the sprite must outlive the command.
  cmd.sprite = sprite.get();
  cmd.sliced = type == ImageType::Sliced;
  cmd.filled = type == ImageType::Filled;
  cmd.fillMethod = fillMethod;
  cmd.fillAmount = std::clamp(fillAmount, 0.0f, 1.0f);
  cmd.fillOrigin = fillOrigin;
  cmd.fillClockwise = fillClockwise;
  if (cmd.filled && cmd.fillAmount <= 0) return;
  out.push_back(std::move(cmd));
}
