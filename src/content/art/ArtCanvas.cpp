/*
 * Paints shapes into a float RGBA buffer and turns it into a sprite. A shape method pairs a signed
 * distance function with a box around the shape and hands both to Fill, which turns distance into
 * coverage for the pixels in that box; Blend then lays the colour over what is there. Later calls
 * therefore cover earlier ones, so callers paint from back to front. Colours stay unmultiplied by
 * alpha from the buffer to the sprite.
 */
#include "content/art/ArtCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
constexpr float kPi = 3.14159265358979f;
float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
}  // namespace

namespace ArtColor {
Color Hex(unsigned rgb, float alpha) { return Color::FromRgb(rgb, alpha); }
Color Parse(const std::string& code, Color fallback) {
  if (code.size() != 7 || code[0] != '#') return fallback;
  char* end = nullptr;
  unsigned long v = std::strtoul(code.c_str() + 1, &end, 16);
  // strtoul stops at the first character it cannot read, so "#12G456" leaves `end` at the G and
  // yields the fallback.
  if (!end || *end != '\0') return fallback;
  return Color::FromRgb(static_cast<unsigned>(v));
}
// Puts the input's alpha back after the mix, so shading does not change opacity. Shade(c, -0.25f)
// goes a quarter of the way to black.
Color Shade(Color c, float t) {
  Color target = t >= 0 ? Color::White() : Color::Black();
  Color r = Color::Lerp(c, target, std::fabs(t));
  r.a = c.a;
  return r;
}
Color WithAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }
}  // namespace ArtColor

// Sizes below 1 become 1, so the buffer is not empty. pixels_ is sized from width_ and height_,
// which must stay declared before it.
ArtCanvas::ArtCanvas(int width, int height)
    : width_(std::max(1, width)), height_(std::max(1, height)), pixels_(static_cast<std::size_t>(width_) * height_, Color::Clear()) {}

// Source-over compositing; the division by outA undoes the alpha weighting. Half-opaque white over
// opaque black gives outA 1 and grey 0.5. The coordinates are not checked here: Fill clips them
// first.
void ArtCanvas::Blend(int x, int y, Color c, float coverage) {
  Color& d = pixels_[static_cast<std::size_t>(y) * width_ + x];
  float a = c.a * coverage;
  if (a <= 0) return;
  float outA = a + d.a * (1 - a);
  if (outA <= 0) return;
  d.r = (c.r * a + d.r * d.a * (1 - a)) / outA;
  d.g = (c.g * a + d.g * d.a * (1 - a)) / outA;
  d.b = (c.b * a + d.b * d.a * (1 - a)) / outA;
  d.a = outA;
}

void ArtCanvas::Fill(const Sdf& sdf, Box b, Color color, float soft) {
  // The floor keeps the division by `soft` below away from zero.
  soft = std::max(soft, 0.5f);
  // One extra pixel around the box leaves room for the anti-aliased edge, and the clip to the
  // canvas keeps Blend in range. A box wholly outside makes the loops run zero times.
  int x0 = std::max(0, static_cast<int>(std::floor(b.x0 - 1))), y0 = std::max(0, static_cast<int>(std::floor(b.y0 - 1)));
  int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(b.x1 + 1)));
  int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(b.y1 + 1)));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      float d = sdf({x + 0.5f, y + 0.5f});
      // Coverage is 0.5 on the outline, 1 at soft/2 inside and 0 at soft/2 outside. A blur thus
      // reaches past the shape, and the box has to include that margin.
      float t = std::clamp(0.5f - d / soft, 0.0f, 1.0f);
      if (soft > 1.5f) t = t * t * (3 - 2 * t);  // smooth falloff for blurs
      if (t > 0) Blend(x, y, color, t);
    }
}

float ArtCanvas::CircleSdf(Vec2 p, Vec2 c, float r) { return (p - c).Length() - r; }

float ArtCanvas::EllipseSdf(Vec2 p, Vec2 c, Vec2 radii) {
  // Distance estimate k0 (k0 - 1) / k1: exact on the outline, close near it.
  Vec2 q = p - c;
  float k0 = Vec2{q.x / radii.x, q.y / radii.y}.Length();
  float k1 = Vec2{q.x / (radii.x * radii.x), q.y / (radii.y * radii.y)}.Length();
  // At the centre both factors vanish, so the depth there is given directly: radii 20 and 10 give
  // -10.
  return k1 > 1e-6f ? k0 * (k0 - 1) / k1 : -std::min(radii.x, radii.y);
}

// Measures from an inner rectangle shrunk by r, then subtracts r to round the corners. For
// (0,0)-(20,10) with r 2, the centre has q = (-8, -3), hence -3 - 2 = -5, its depth below the
// nearest side.
float ArtCanvas::RoundRectSdf(Vec2 p, Vec2 mn, Vec2 mx, float r) {
  Vec2 c = (mn + mx) * 0.5f, half = (mx - mn) * 0.5f;
  r = std::min({r, half.x, half.y});
  Vec2 q{std::fabs(p.x - c.x) - (half.x - r), std::fabs(p.y - c.y) - (half.y - r)};
  Vec2 outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
  return outside.Length() + std::min(std::max(q.x, q.y), 0.0f) - r;
}

float ArtCanvas::SegmentSdf(Vec2 p, Vec2 a, Vec2 b, float hw) {
  Vec2 pa = p - a, ba = b - a;
  // Clamping the projection to the segment produces the round ends. When a equals b, the floor on
  // the divisor avoids 0/0 and the shape becomes a circle.
  float h = std::clamp(Dot(pa, ba) / std::max(Dot(ba, ba), 1e-6f), 0.0f, 1.0f);
  return (pa - ba * h).Length() - hw;
}

float ArtCanvas::ArcSdf(Vec2 p, Vec2 c, float r, float from, float to, float hw) {
  if (to < from) std::swap(from, to);
  Vec2 q = p - c;
  float a = std::atan2(q.y, q.x) * 180 / kPi;
  float mid = (from + to) / 2;
  // Wraps the angle from the arc's middle into -180 to 180. For an arc from 195 to 255 the middle
  // is 225; a point at -135 gives 180 after the +540, then 0, so it counts as inside the sweep.
  float rel = std::fmod(a - mid + 540.0f, 360.0f) - 180;
  if (std::fabs(rel) <= (to - from) / 2) return std::fabs(q.Length() - r) - hw;
  // Beyond the sweep, the nearer end's round cap decides the distance.
  auto end = [&](float deg) {
    float rad = deg * kPi / 180;
    return (p - (c + Vec2{std::cos(rad), std::sin(rad)} * r)).Length() - hw;
  };
  return std::min(end(from), end(to));
}

float ArtCanvas::PolygonSdf(Vec2 p, const std::vector<Vec2>& v) {
  std::size_t n = v.size();
  if (n < 3) return 1e9f;
  float d = Dot(p - v[0], p - v[0]);
  float s = 1;
  // j trails i and starts at the last vertex, so the closing edge is included without repeating
  // the first point.
  for (std::size_t i = 0, j = n - 1; i < n; j = i, ++i) {
    Vec2 e = v[j] - v[i], w = p - v[i];
    Vec2 b = w - e * std::clamp(Dot(w, e) / std::max(Dot(e, e), 1e-9f), 0.0f, 1.0f);
    d = std::min(d, Dot(b, b));
    // Flips the sign for each edge crossed by a horizontal ray from p, so winding does not matter.
    // One end of the height test is inclusive and the other not, which keeps a shared vertex from
    // counting twice.
    bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

std::vector<Vec2> ArtCanvas::StarPoints(Vec2 c, float outer, float inner, int points, float rot) {
  std::vector<Vec2> pts;
  for (int i = 0; i < points * 2; ++i) {
    // The -90 puts the first tip straight up at rotation 0, as y points down. Five points give ten
    // vertices, 36 degrees apart.
    float a = (rot - 90 + i * 180.0f / points) * kPi / 180;
    float r = i % 2 == 0 ? outer : inner;
    pts.push_back(c + Vec2{std::cos(a), std::sin(a)} * r);
  }
  return pts;
}

void ArtCanvas::Circle(Vec2 c, float r, Color color) {
  Fill([=](Vec2 p) { return CircleSdf(p, c, r); }, {c.x - r, c.y - r, c.x + r, c.y + r}, color);
}
void ArtCanvas::Ellipse(Vec2 c, Vec2 rr, Color color) {
  Fill([=](Vec2 p) { return EllipseSdf(p, c, rr); }, {c.x - rr.x, c.y - rr.y, c.x + rr.x, c.y + rr.y}, color);
}
void ArtCanvas::RoundRect(Vec2 mn, Vec2 mx, float radius, Color color) {
  Fill([=](Vec2 p) { return RoundRectSdf(p, mn, mx, radius); }, {mn.x, mn.y, mx.x, mx.y}, color);
}
void ArtCanvas::Line(Vec2 a, Vec2 b, float width, Color color) {
  float h = width / 2;
  Fill([=](Vec2 p) { return SegmentSdf(p, a, b, h); },
       {std::min(a.x, b.x) - h, std::min(a.y, b.y) - h, std::max(a.x, b.x) + h, std::max(a.y, b.y) + h}, color);
}
void ArtCanvas::Arc(Vec2 c, float r, float from, float to, float width, Color color) {
  float h = width / 2, e = r + h;
  Fill([=](Vec2 p) { return ArcSdf(p, c, r, from, to, h); }, {c.x - e, c.y - e, c.x + e, c.y + e}, color);
}
void ArtCanvas::Polygon(const std::vector<Vec2>& pts, Color color) {
  if (pts.size() < 3) return;
  // Starts inside out, so the first point sets all four sides.
  Box b{1e9f, 1e9f, -1e9f, -1e9f};
  for (Vec2 p : pts) b = {std::min(b.x0, p.x), std::min(b.y0, p.y), std::max(b.x1, p.x), std::max(b.y1, p.y)};
  Fill([pts](Vec2 p) { return PolygonSdf(p, pts); }, b, color);
}
void ArtCanvas::Star(Vec2 c, float outer, float inner, int points, float rot, Color color) {
  Polygon(StarPoints(c, outer, inner, points, rot), color);
}

// Does no range check: x and y must lie within the canvas.
Color ArtCanvas::At(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }

std::shared_ptr<Sprite> ArtCanvas::ToSprite(const std::string& path) const {
  auto s = std::make_shared<Sprite>();
  s->path = path;
  s->width = width_;
  s->height = height_;
  s->pixels.resize(pixels_.size());
  // Clamping first keeps a value from spilling into the neighbouring byte. Red takes the top byte
  // and alpha the lowest: (1, 0.5, 0, 1) becomes 0xFF8000FF.
  auto ch = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  for (std::size_t i = 0; i < pixels_.size(); ++i) {
    const Color& c = pixels_[i];
    s->pixels[i] = (ch(c.r) << 24) | (ch(c.g) << 16) | (ch(c.b) << 8) | ch(c.a);
  }
  return s;
}
