#include "content/art/PieceArt.h"

#include <algorithm>
#include <cmath>

#include "puzzle/PieceCatalogue.h"
#include "content/art/ArtCanvas.h"

namespace PieceArt {

namespace {
// Screen directions in the picture's own frame (x right, y down) for a
// picture turned counterclockwise by `turns` quarter turns.
Vec2 ScreenDown(int turns) {
  static const Vec2 down[4] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
  return down[((turns % 4) + 4) % 4];
}
Vec2 ScreenRight(int turns) {
  static const Vec2 right[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  return right[((turns % 4) + 4) % 4];
}
// The cell box without a strip of `depth` on the side facing `toward`.
std::pair<Vec2, Vec2> Shrunk(Vec2 mn, Vec2 mx, Vec2 toward, float depth) {
  if (toward.x > 0) mx.x -= depth;
  if (toward.x < 0) mn.x += depth;
  if (toward.y > 0) mx.y -= depth;
  if (toward.y < 0) mn.y += depth;
  return {mn, mx};
}
// A thin highlight along the side facing `toward`, inset from the corners.
std::pair<Vec2, Vec2> Strip(Vec2 mn, Vec2 mx, Vec2 toward) {
  if (toward.y < 0) return {mn + Vec2{7, 6}, Vec2{mx.x - 7, mn.y + 12}};
  if (toward.y > 0) return {Vec2{mn.x + 7, mx.y - 12}, mx - Vec2{7, 6}};
  if (toward.x < 0) return {mn + Vec2{6, 7}, Vec2{mn.x + 12, mx.y - 7}};
  return {Vec2{mx.x - 12, mn.y + 7}, mx - Vec2{6, 7}};
}
}  // namespace

std::shared_ptr<Sprite> Draw(PieceType type, const std::string& path, int turns) {
  const Piece* piece = FindCataloguePiece(type);
  if (!piece) return nullptr;
  int cols = piece->MaxX() - piece->MinX() + 1, rows = piece->MaxY() - piece->MinY() + 1;
  const float cell = CellPixels;
  int w = static_cast<int>(std::lround(cols * cell * 1.5f)), h = static_cast<int>(std::lround(rows * cell * 1.5f));
  float ox = (w - cols * cell) / 2, oy = (h - rows * cell) / 2;
  std::vector<std::pair<Vec2, Vec2>> boxes;
  for (const Cell& c : piece->blocks) {
    // Cell y grows upward; picture rows grow downward.
    Vec2 mn{ox + (c.x - piece->MinX()) * cell, oy + (piece->MaxY() - c.y) * cell};
    boxes.push_back({mn + Vec2{2.5f, 2.5f}, mn + Vec2{cell - 2.5f, cell - 2.5f}});
  }
  ArtCanvas canvas(w, h);
  const float radius = 9;
  const Vec2 down = ScreenDown(turns);
  const Vec2 shadowOffset = ScreenRight(turns) * 3 + down * 6;
  canvas.Shadow([&](Vec2 p) {
    float d = 1e9f;
    for (auto& [mn, mx] : boxes) d = std::min(d, ArtCanvas::RoundRectSdf(p - shadowOffset, mn, mx, radius));
    return d;
  }, {ox + std::min(0.0f, shadowOffset.x), oy + std::min(0.0f, shadowOffset.y),
      ox + cols * cell + std::max(0.0f, shadowOffset.x), oy + rows * cell + std::max(0.0f, shadowOffset.y)}, 9,
     ArtColor::WithAlpha(Color::Black(), 0.45f));
  for (const auto& box : boxes) {
    const Vec2 mn = box.first, mx = box.second;
    canvas.RoundRect(mn, mx, radius, Color::White());
    // A darker lower lip gives each cell a little depth once tinted, and a
    // highlight runs along its upper edge (lower and upper on screen).
    const auto inner = Shrunk(mn, mx, down, 6);
    const Vec2 innerMin = inner.first, innerMax = inner.second;
    canvas.Fill([=](Vec2 p) {
      return std::max(ArtCanvas::RoundRectSdf(p, mn, mx, radius), -ArtCanvas::RoundRectSdf(p, innerMin, innerMax, radius));
    }, {mn.x, mn.y, mx.x, mx.y}, ArtColor::WithAlpha(Color::Black(), 0.22f));
    auto [lightMin, lightMax] = Strip(mn, mx, down * -1);
    canvas.RoundRect(lightMin, lightMax, 3, ArtColor::WithAlpha(Color::White(), 0.6f));
  }
  return canvas.ToSprite(path);
}

std::shared_ptr<Sprite> FromPath(const std::string& path) {
  const std::string prefix = "Pieces/";
  if (path.rfind(prefix, 0) != 0) return nullptr;
  std::string name = path.substr(prefix.size());
  int turns = 0;
  if (auto at = name.find('@'); at != std::string::npos) {
    const std::string suffix = name.substr(at + 1);
    if (suffix.size() != 1 || suffix[0] < '0' || suffix[0] > '3') return nullptr;
    turns = suffix[0] - '0';
    name.resize(at);
  }
  for (int i = 0; i < PieceTypeCount; ++i) {
    auto t = PieceTypeFromInt(i);
    if (t && PieceTypeName(*t) == name) return Draw(*t, path, turns);
  }
  return nullptr;
}

}  // namespace PieceArt
