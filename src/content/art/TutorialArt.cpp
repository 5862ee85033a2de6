#include "content/art/TutorialArt.h"

#include <cmath>

#include "content/art/ArtCanvas.h"
#include "content/art/ArtPalette.h"

namespace TutorialArt {

namespace {

// A digit as seven segments, `h` pixels tall, centred on `c`.
void Digit(ArtCanvas& canvas, Vec2 c, float h, int digit, Color color) {
  // Segments a..g: top, upper right, lower right, bottom, lower left, upper left, middle.
  static const unsigned char kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  const float w = h * 0.5f, t = h * 0.14f;
  const Vec2 tl{c.x - w / 2, c.y - h / 2}, tr{c.x + w / 2, c.y - h / 2}, ml{c.x - w / 2, c.y}, mr{c.x + w / 2, c.y},
      bl{c.x - w / 2, c.y + h / 2}, br{c.x + w / 2, c.y + h / 2};
  const std::pair<Vec2, Vec2> segment[7] = {{tl, tr}, {tr, mr}, {mr, br}, {bl, br}, {ml, bl}, {tl, ml}, {ml, mr}};
  const unsigned char on = kSegments[digit % 10];
  if (digit == 1) {
    // A one as it is written (a stroke with its flag and foot), not a bare bar.
    canvas.Line({c.x, c.y - h / 2}, {c.x, c.y + h / 2}, t, color);
    canvas.Line({c.x, c.y - h / 2}, {c.x - w * 0.55f, c.y - h * 0.28f}, t, color);
    canvas.Line({c.x - w * 0.45f, c.y + h / 2}, {c.x + w * 0.45f, c.y + h / 2}, t, color);
    return;
  }
  for (int i = 0; i < 7; ++i)
    if (on & (1u << i)) canvas.Line(segment[i].first, segment[i].second, t, color);
}

void Mine(ArtCanvas& canvas, Vec2 c, float r, Color body) {
  for (int i = 0; i < 4; ++i) {
    const float a = i * 3.14159265f / 4;
    const Vec2 d{std::cos(a) * r * 1.35f, std::sin(a) * r * 1.35f};
    canvas.Line(c - d, c + d, r * 0.35f, body);
  }
  canvas.Circle(c, r, body);
  canvas.Circle(c + Vec2{-r * 0.35f, -r * 0.35f}, r * 0.22f, ArtColor::WithAlpha(Color::White(), 0.75f));
}

}  // namespace

std::shared_ptr<Sprite> RulePicture(const std::string& path) {
  const BoardPalette& b = ArtPalette::Board("Default");
  const int w = 760, h = 420;
  ArtCanvas c(w, h);
  const float cell = 130, gap = 8;
  // Each example: two cells in a row with what they show (a digit, or 0 for
  // a mine), the piece over both, and the verdict below.
  auto example = [&](float left, int first, int second, bool right) {
    const float top = 60;
    const int shows[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
      const Vec2 min{left + i * (cell + gap), top};
      c.RoundRect(min, min + Vec2{cell, cell}, 14, b.cell);
      const Vec2 mid = min + Vec2{cell / 2, cell / 2};
      if (shows[i] > 0) {
        Digit(c, mid, 64, shows[i], b.number);
      } else {
        Mine(c, mid, 26, b.mine);
      }
    }
    // The piece: a translucent domino with a firm rim, over both cells.
    const Vec2 pmin{left - 10, top - 10}, pmax{left + 2 * cell + gap + 10, top + cell + 10};
    c.Fill([=](Vec2 p) { return std::abs(ArtCanvas::RoundRectSdf(p, pmin, pmax, 22)) - 5; },
           {pmin.x - 8, pmin.y - 8, pmax.x + 8, pmax.y + 8}, b.pieces[right ? 2 : 0]);
    c.RoundRect(pmin, pmax, 22, ArtColor::WithAlpha(b.pieces[right ? 2 : 0], 0.30f));
    // The verdict.
    const Vec2 v{left + cell + gap / 2, top + cell + 110};
    if (right) {
      c.Circle(v, 52, ArtColor::Hex(0x2E9E5B));
      c.Circle(v, 36, Color::White());
      c.Circle(v, 30, ArtColor::Hex(0x2E9E5B));
      c.Circle(v, 20, Color::White());
    } else {
      const Color red = ArtColor::Hex(0xD64545);
      c.Line(v + Vec2{-40, -40}, v + Vec2{40, 40}, 18, red);
      c.Line(v + Vec2{-40, 40}, v + Vec2{40, -40}, 18, red);
    }
  };
  example(40, 1, 0, true);
  example(w - 40 - 2 * cell - gap, 1, 1, false);
  return c.ToSprite(path);
}

std::shared_ptr<Sprite> FromPath(const std::string& path) {
  if (path == "Tutorial/Rule/JP" || path == "Tutorial/Rule/EN") return RulePicture(path);
  return nullptr;
}

}  // namespace TutorialArt
