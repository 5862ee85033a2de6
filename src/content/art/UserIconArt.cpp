/*
 * Draws a profile icon from its number: the number picks a disc colour and a pentomino, which is
 * scaled to fit and painted in white over its shadow. FromPath checks the digits before it
 * converts them and calls Draw.
 */
#include "content/art/UserIconArt.h"

#include <algorithm>
#include <cctype>

#include "puzzle/PieceCatalogue.h"
#include "content/art/ArtCanvas.h"
#include "content/art/ArtPalette.h"

namespace UserIconArt {

std::shared_ptr<Sprite> Draw(int index, const std::string& path) {
  if (index < 0) return nullptr;
  const auto& colours = ArtPalette::Boards().front().pieces;
  Color disc = colours[static_cast<std::size_t>(index) % colours.size()];
  // Pentominoes read best as silhouettes; step through them with a stride
  // coprime to both counts so neighbours differ in colour and shape.
  const auto& shapes = Const::Pentomino;
  const Piece* piece = shapes[(static_cast<std::size_t>(index) * 7) % shapes.size()];
  ArtCanvas c(256, 256);
  c.Circle({128, 128}, 124, ArtColor::Shade(disc, -0.2f));
  c.Circle({128, 128}, 114, disc);
  // A crescent of shade at the lower right. The second circle's centre is 30 pixels up and left,
  // so its edge lies 118 - 30 = 88 from the disc centre against 114, a band up to 26 wide.
  c.Fill([](Vec2 p) { return std::max(ArtCanvas::CircleSdf(p, {128, 128}, 114), -ArtCanvas::CircleSdf(p, {110, 104}, 118)); },
         {14, 14, 242, 242}, ArtColor::WithAlpha(Color::Black(), 0.12f));
  int cols = piece->MaxX() - piece->MinX() + 1, rows = piece->MaxY() - piece->MinY() + 1;
  // The longer side always fills 128 pixels. A piece five cells long gets cells of 25.6.
  float cell = 128.0f / std::max(cols, rows);
  float ox = 128 - cols * cell / 2, oy = 128 - rows * cell / 2;
  std::vector<std::pair<Vec2, Vec2>> boxes;
  for (const Cell& k : piece->blocks) {
    // Rows are flipped: the cells with the highest y land in the top row, at `oy`.
    Vec2 mn{ox + (k.x - piece->MinX()) * cell, oy + (piece->MaxY() - k.y) * cell};
    boxes.push_back({mn + Vec2{3, 3}, mn + Vec2{cell - 3, cell - 3}});
  }
  // All cells form one distance, so the shadow does not darken twice where cells are close.
  // Subtracting {2, 5} from the point moves the shadow right and down.
  c.Shadow([&](Vec2 p) {
    float d = 1e9f;
    for (auto& [mn, mx] : boxes) d = std::min(d, ArtCanvas::RoundRectSdf(p - Vec2{2, 5}, mn, mx, cell * 0.2f));
    return d;
  }, {ox, oy, ox + cols * cell + 4, oy + rows * cell + 6}, 7, ArtColor::WithAlpha(Color::Black(), 0.25f));
  for (auto& [mn, mx] : boxes) c.RoundRect(mn, mx, cell * 0.2f, Color::White());
  return c.ToSprite(path);
}

std::shared_ptr<Sprite> FromPath(const std::string& path) {
  const std::string prefix = "UserIcon/icon";
  if (path.rfind(prefix, 0) != 0) return nullptr;
  std::string digits = path.substr(prefix.size());
  // Six digits at most keep std::stoi within int range. Signs and spaces are refused, while
  // leading zeros pass, so "icon007" draws icon 7.
  if (digits.empty() || digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), [](unsigned char ch) { return std::isdigit(ch); }))
    return nullptr;
  return Draw(std::stoi(digits), path);
}

}  // namespace UserIconArt
