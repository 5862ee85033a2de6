#include "content/art/BoardArt.h"

#include <cmath>
#include <cstdint>

#include "content/art/ArtCanvas.h"
#include "content/art/ArtPalette.h"

namespace BoardArt {
namespace {
constexpr float kPi = 3.14159265358979f;

// Needed because ArtPalette::Board answers an unknown id with the default board, which would hide
// a wrong path.
bool Known(const std::string& board) {
  for (const auto& b : ArtPalette::Boards())
    if (b.id == board) return true;
  return false;
}

// A small deterministic sequence so every run draws the same pattern.
struct Lcg {
  std::uint32_t s;
  float Next() {
    // Unsigned arithmetic wraps at 32 bits. The upper 24 bits divided by 2^24 fit a float exactly,
    // so the result is at least 0 and below 1. An added or removed call changes the numbers that
    // follow it.
    s = s * 1664525u + 1013904223u;
    return (s >> 8) / 16777216.0f;
  }
};

// Four cells of a tetromino at `origin` (cell size `cell`), by shape index.
void Tetromino(ArtCanvas& c, Vec2 origin, float cell, int shape, Color color) {
  static const int cells[4][4][2] = {
      {{0, 0}, {1, 0}, {2, 0}, {1, 1}},  // T
      {{0, 0}, {1, 0}, {1, 1}, {2, 1}},  // S
      {{0, 0}, {0, 1}, {1, 1}, {2, 1}},  // L
      {{0, 0}, {1, 0}, {0, 1}, {1, 1}},  // O
  };
  // The mask keeps the index within the four shapes. Entries are x, then y, in cells.
  for (auto& xy : cells[shape & 3]) {
    Vec2 mn = origin + Vec2{xy[0] * cell, xy[1] * cell};
    // The inset of 2 leaves a 4-pixel gap between neighbours: a cell of 30 shows a tile 26 wide.
    c.RoundRect(mn + Vec2{2, 2}, mn + Vec2{cell - 2, cell - 2}, cell * 0.22f, color);
  }
}
}  // namespace

std::shared_ptr<Sprite> Mine(const std::string& board, const std::string& path) {
  if (!Known(board)) return nullptr;
  const BoardPalette& b = ArtPalette::Board(board);
  ArtCanvas c(128, 128);
  Vec2 m{64, 64};
  Color body = b.mine;
  // Needs a board with at least eight piece colours.
  Color cap = b.pieces[7];
  c.Shadow([=](Vec2 p) { return ArtCanvas::CircleSdf(p, m + Vec2{3, 5}, 36); }, {25, 27, 107, 109}, 8,
           ArtColor::WithAlpha(Color::Black(), 0.28f));
  for (int i = 0; i < 8; ++i) {
    // Eight spikes 45 degrees apart, offset by 22.5 so that none points straight up. Their tips
    // reach 50 + 8 = 58 pixels from the centre, inside the 64 available.
    float a = i * kPi / 4 + kPi / 8;
    Vec2 d{std::cos(a), std::sin(a)};
    c.Line(m + d * 20, m + d * 50, 13, body);
    c.Circle(m + d * 50, 8, body);
  }
  c.Circle(m, 36, body);
  // Light from the top left: a rim and a glint in the cell's colour.
  c.Arc(m, 27, 195, 255, 6, ArtColor::WithAlpha(b.cell, 0.55f));
  c.Circle(m + Vec2{-14, -15}, 7, ArtColor::WithAlpha(Color::White(), 0.75f));
  c.Circle(m, 11, cap);
  c.Circle(m + Vec2{-3, -3}, 3.5f, ArtColor::WithAlpha(Color::White(), 0.7f));
  return c.ToSprite(path);
}

std::shared_ptr<Sprite> Background(const std::string& board, const std::string& path) {
  if (!Known(board)) return nullptr;
  const BoardPalette& b = ArtPalette::Board(board);
  const int w = 540, h = 960;
  ArtCanvas c(w, h);
  // Two large soft discs give the screen depth without hiding anything.
  auto disc = [&](Vec2 m, float r, Color color) {
    const float soft = 60;
    c.Fill([=](Vec2 p) { return ArtCanvas::CircleSdf(p, m, r); }, {m.x - r - soft, m.y - r - soft, m.x + r + soft, m.y + r + soft},
           color, soft);
  };
  // The pattern scrolls sideways behind a match: whatever crosses one side
  // edge is drawn again across the other, so that copies side by side join.
  auto wrapped = [w](auto draw, Vec2 at) {
    for (float dx : {-static_cast<float>(w), 0.0f, static_cast<float>(w)}) draw(Vec2{at.x + dx, at.y});
  };
  wrapped([&](Vec2 m) { disc(m, 260, ArtColor::WithAlpha(b.shader, 0.35f)); }, {470, 120});
  wrapped([&](Vec2 m) { disc(m, 300, ArtColor::WithAlpha(b.header, 0.30f)); }, {40, 860});
  // A loose lattice of tetrominoes, alternating the board's two accents.
  Lcg rng{static_cast<std::uint32_t>(board.size() * 977 + board[0])};
  int row = 0;
  for (float y = 30; y < h; y += 150, ++row) {
    // Three shapes a row: the lattice repeats exactly every width.
    const float x0 = (row % 2) * 90.0f - 40;
    for (float x = x0; x < x0 + static_cast<float>(w) - 1; x += 180) {
      float jx = (rng.Next() - 0.5f) * 40, jy = (rng.Next() - 0.5f) * 40;
      int shape = static_cast<int>(rng.Next() * 4);
      Color color = ((row + static_cast<int>(x)) / 90) % 2 ? ArtColor::WithAlpha(b.shader, 0.32f)
                                                           : ArtColor::WithAlpha(b.progress, 0.28f);
      wrapped([&](Vec2 at) { Tetromino(c, at, 30, shape, color); }, {x + jx, y + jy});
    }
  }
  // Fine diagonal lines across the top, echoing the header.
  for (int i = 0; i < 6; ++i) {
    wrapped([&](Vec2 at) { c.Line(at, {at.x + 260, 260}, 6, ArtColor::WithAlpha(b.header, 0.12f)); }, {i * 90.0f, 0});
  }
  return c.ToSprite(path);
}

std::shared_ptr<Sprite> Cutin(const std::string& board, const std::string& path) {
  if (!Known(board)) return nullptr;
  const BoardPalette& b = ArtPalette::Board(board);
  const int w = 720, h = 240;
  ArtCanvas c(w, h);
  // The band leans 60 pixels over its height of 180, so the 20-pixel edge strips below shift by
  // about 7 to follow the slant.
  std::vector<Vec2> band{{60, 30}, {720, 30}, {660, 210}, {0, 210}};
  c.Shadow([&](Vec2 p) { return ArtCanvas::PolygonSdf(p, band) + 0; }, {0, 30, 720, 222}, 10,
           ArtColor::WithAlpha(Color::Black(), 0.25f));
  c.Polygon(band, b.header);
  c.Polygon({{60, 30}, {720, 30}, {713, 50}, {53, 50}}, b.edge);
  c.Polygon({{7, 190}, {667, 190}, {660, 210}, {0, 210}}, b.edge);
  // Speed lines.
  Lcg rng{42u + static_cast<std::uint32_t>(board.size())};
  for (int i = 0; i < 14; ++i) {
    // Keeps the lines between y 62 and 178, clear of the strips that end at 50 and begin at 190.
    float y = 62 + rng.Next() * 116;
    float x0 = 40 + rng.Next() * 300, len = 80 + rng.Next() * 240;
    c.Line({x0, y}, {x0 + len, y}, 3 + rng.Next() * 4, ArtColor::WithAlpha(Color::White(), 0.28f));
  }
  // Cells flying in from the right, in the board's piece colours.
  for (int i = 0; i < 6; ++i) {
    // The remainder scatters the heights: 70, 107, 144, 91, 128, 75. Sizes shrink from 30 to 15
    // towards the right.
    float x = 470 + i * 38.0f, y = 70 + ((i * 37) % 90);
    float s = 30 - i * 3.0f;
    c.RoundRect({x, y}, {x + s, y + s}, s * 0.25f, ArtColor::WithAlpha(b.pieces[i % 8], 0.9f));
  }
  return c.ToSprite(path);
}

std::shared_ptr<Sprite> FromPath(const std::string& path) {
  const std::string mine = "Skin/Mine/", bg = "Skin/Background/", cut = "Skin/Cutin/";
  // rfind from position 0 tests for a prefix. All that follows is the id, so "Skin/Mine/Dune"
  // works, while an added file extension would give null.
  if (path.rfind(mine, 0) == 0) return Mine(path.substr(mine.size()), path);
  if (path.rfind(bg, 0) == 0) return Background(path.substr(bg.size()), path);
  if (path.rfind(cut, 0) == 0) return Cutin(path.substr(cut.size()), path);
  return nullptr;
}

}  // namespace BoardArt
