#pragma once
// A small vector painter for generated art: shapes given by signed distance
// (negative inside), anti-aliased by their distance to the edge, composited
// over a transparent RGBA buffer. Coordinates are pixels, y down.
//
//   ArtCanvas c(256, 256);
//   c.Circle({128, 128}, 90, ArtColor::Hex(0xF5A623));
//   c.Shadow([&](Vec2 p) { return sdf... }, bounds, 10, {0, 0, 0, 0.3f});
//   std::shared_ptr<Sprite> s = c.ToSprite("Characters/Amber/basic");

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Sprite.h"

namespace ArtColor {
Color Hex(unsigned rgb, float alpha = 1);
// "#RRGGBB"; `fallback` when it does not parse.
Color Parse(const std::string& code, Color fallback);
// Towards white (t > 0) or black (t < 0) by |t|.
Color Shade(Color c, float t);
Color WithAlpha(Color c, float a);
}  // namespace ArtColor

class ArtCanvas {
 public:
  using Sdf = std::function<float(Vec2)>;
  struct Box {
    float x0, y0, x1, y1;
  };

  ArtCanvas(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Fills where `sdf` < 0 inside `bounds`, with an edge `soft` pixels wide
  // (1 = crisp anti-aliasing; larger = blurred, for shadows and glows).
  void Fill(const Sdf& sdf, Box bounds, Color color, float soft = 1);
  void Shadow(const Sdf& sdf, Box bounds, float blur, Color color) { Fill(sdf, Grow(bounds, blur), color, blur); }

  void Circle(Vec2 c, float r, Color color);
  void Ellipse(Vec2 c, Vec2 radii, Color color);
  void RoundRect(Vec2 min, Vec2 max, float radius, Color color);
  // A thick line with round ends.
  void Line(Vec2 a, Vec2 b, float width, Color color);
  // A thick arc with round ends, angles in degrees (0 = right, 90 = down).
  void Arc(Vec2 c, float r, float fromDeg, float toDeg, float width, Color color);
  void Polygon(const std::vector<Vec2>& points, Color color);
  void Star(Vec2 c, float outer, float inner, int points, float rotationDeg, Color color);

  // Signed distances of the shapes above, for shadows and combinations.
  static float CircleSdf(Vec2 p, Vec2 c, float r);
  static float EllipseSdf(Vec2 p, Vec2 c, Vec2 radii);
  static float RoundRectSdf(Vec2 p, Vec2 min, Vec2 max, float radius);
  static float SegmentSdf(Vec2 p, Vec2 a, Vec2 b, float halfWidth);
  static float ArcSdf(Vec2 p, Vec2 c, float r, float fromDeg, float toDeg, float halfWidth);
  static float PolygonSdf(Vec2 p, const std::vector<Vec2>& points);
  static std::vector<Vec2> StarPoints(Vec2 c, float outer, float inner, int points, float rotationDeg);
  static Box Grow(Box b, float by) { return {b.x0 - by, b.y0 - by, b.x1 + by, b.y1 + by}; }

  Color At(int x, int y) const;
  std::shared_ptr<Sprite> ToSprite(const std::string& path) const;

 private:
  void Blend(int x, int y, Color c, float coverage);
  int width_, height_;
  std::vector<Color> pixels_;
};
