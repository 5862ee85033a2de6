/*
 * Draws a medal from back to front: ribbon, shadow, rim, face, shine and numeral. FromPath accepts
 * a single rank digit and Draw picks colours and layout from it. Rank 4 takes its own layout,
 * without ribbon or numeral.
 */
#include "content/art/MedalArt.h"

#include "content/art/ArtCanvas.h"

namespace MedalArt {
namespace {
// The strokes are placed around (64, 76), the disc centre of ranks 1 to 3, and must move with it.
// Other numbers draw nothing.
void Numeral(ArtCanvas& c, int n, Color ink) {
  const float w = 9;
  switch (n) {
    case 1:
      c.Line({66, 60}, {66, 96}, w, ink);
      c.Line({66, 60}, {56, 67}, w - 1, ink);
      break;
    case 2:
      // 380 degrees is 20 past the right, so the arc ends at (64 + 11 cos 20, 70 + 11 sin 20) =
      // (74.3, 73.8), where the diagonal starts.
      c.Arc({64, 70}, 11, 160, 380, w, ink);
      c.Line({74.3f, 73.8f}, {54, 95}, w, ink);
      c.Line({54, 95}, {76, 95}, w, ink);
      break;
    case 3:
      // The upper arc ends at 450, straight down at y = 78, and the lower one begins at 270,
      // straight up at y = 77, so the bowls meet.
      c.Arc({64, 68}, 10, 200, 450, w - 1, ink);
      c.Arc({64, 87}, 10, 270, 520, w - 1, ink);
      break;
  }
}
}  // namespace

std::shared_ptr<Sprite> Draw(int rank, const std::string& path) {
  if (rank < 1 || rank > 4) return nullptr;
  struct Metal {
    unsigned face, rim, shine;
  };
  static const Metal metals[] = {
      {0xF6C744, 0xC8901C, 0xFFF1B0}, {0xCDD6DF, 0x8C9AA8, 0xF4F8FB}, {0xDE9259, 0xA45D2B, 0xF8C9A0},
      {0xDDE4EB, 0xB2BECA, 0xF4F7FA}};
  const Metal& m = metals[rank - 1];
  ArtCanvas c(128, 128);
  Vec2 centre{64, rank == 4 ? 64.0f : 76.0f};
  float r = rank == 4 ? 50 : 42;
  // The ribbon tails reach y = 54 and the disc starts at 34, so the disc painted later hides their
  // ends.
  if (rank != 4) {
    c.Polygon({{34, 2}, {58, 2}, {76, 46}, {54, 54}}, Color::FromRgb(0xE8505B));
    c.Polygon({{94, 2}, {70, 2}, {52, 46}, {74, 54}}, Color::FromRgb(0x3C7DD9));
    c.Polygon({{46, 2}, {52, 2}, {68, 40}, {62, 42}}, ArtColor::WithAlpha(Color::White(), 0.35f));
  }
  c.Shadow([=](Vec2 p) { return ArtCanvas::CircleSdf(p, centre + Vec2{2, 4}, r); },
           {centre.x - r, centre.y - r, centre.x + r + 4, centre.y + r + 6}, 6, ArtColor::WithAlpha(Color::Black(), 0.25f));
  c.Circle(centre, r, Color::FromRgb(m.rim));
  c.Circle(centre, r - 6, Color::FromRgb(m.face));
  c.Arc(centre, r - 12, 200, 250, 5, Color::FromRgb(m.shine));
  if (rank != 4) {
    c.Circle(centre, r - 14, ArtColor::WithAlpha(Color::FromRgb(m.rim), 0.25f));
    Numeral(c, rank, ArtColor::Shade(Color::FromRgb(m.rim), -0.25f));
  }
  return c.ToSprite(path);
}

std::shared_ptr<Sprite> FromPath(const std::string& path) {
  const std::string prefix = "Medal/medal_";
  // Exactly one character may follow the prefix, so "medal_10" gives null.
  if (path.rfind(prefix, 0) != 0 || path.size() != prefix.size() + 1) return nullptr;
  char d = path.back();
  if (d < '1' || d > '4') return nullptr;
  return Draw(d - '0', path);
}

}  // namespace MedalArt
