#include "content/art/PieceArt.h"

#include <algorithm>
#include <cmath>

#include "puzzle/PieceCatalogue.h"
#include "content/art/ArtCanvas.h"

namespace PieceArt {

std::shared_ptr<Sprite> Draw(PieceType type, const std::string& path) {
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
  Vec2 shadowOffset{3, 6};
  canvas.Shadow([&](Vec2 p) {
    float d = 1e9f;
    for (auto& [mn, mx] : boxes) d = std::min(d, ArtCanvas::RoundRectSdf(p - shadowOffset, mn, mx, radius));
    return d;
  }, {ox, oy, ox + cols * cell + shadowOffset.x, oy + rows * cell + shadowOffset.y}, 9,
     ArtColor::WithAlpha(Color::Black(), 0.45f));
  for (auto& [mn, mx] : boxes) {
    canvas.RoundRect(mn, mx, radius, Color::White());
    // A darker lower lip gives each cell a little depth once tinted.
    canvas.Fill([=](Vec2 p) {
      return std::max(ArtCanvas::RoundRectSdf(p, mn, mx, radius), -ArtCanvas::RoundRectSdf(p, mn, mx - Vec2{0, 6}, radius));
    }, {mn.x, mn.y, mx.x, mx.y}, ArtColor::WithAlpha(Color::Black(), 0.22f));
    canvas.RoundRect(mn + Vec2{7, 6}, Vec2{mx.x - 7, mn.y + 12}, 3, ArtColor::WithAlpha(Color::White(), 0.6f));
  }
  return canvas.ToSprite(path);
}

std::shared_ptr<Sprite> FromPath(const std::string& path) {
  const std::string prefix = "Pieces/";
  if (path.rfind(prefix, 0) != 0) return nullptr;
  std::string name = path.substr(prefix.size());
  for (int i = 0; i < PieceTypeCount; ++i) {
    auto t = PieceTypeFromInt(i);
    if (t && PieceTypeName(*t) == name) return Draw(*t, path);
  }
  return nullptr;
}

}  // namespace PieceArt
