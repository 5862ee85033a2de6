/*
 * Supplies the colours the generated art is painted with. Board palettes are converted from the
 * playfield's own boards, while character looks are a table kept here. Both lists are built on the
 * first call and then stay fixed, so returned references and pointers remain valid, and later
 * changes to a board do not reach them.
 */
#include "content/art/ArtPalette.h"

#include "playfield/Board.h"
#include "content/art/ArtCanvas.h"
#include "playfield/Colors.h"

namespace {
// The art takes its colours from the boards the field uses.
BoardPalette Make(std::string id, const ::Board& board) {
  // A code that does not parse becomes bright green, which shows up in the art instead of stopping
  // it.
  auto c = [](const std::string& code) { return ArtColor::Parse(code, Color::FromRgb(0x00FF00)); };
  BoardPalette b;
  b.id = std::move(id);
  b.header = c(board.HeaderColor);
  b.background = c(board.BackgroundColor);
  b.shader = c(board.ShaderColor);
  b.blockArea = c(board.BlockAreaColor);
  b.edge = c(board.EdgeColor);
  b.text = c(board.TextColor);
  b.number = c(board.NumberColor);
  b.cell = c(board.CellColor);
  b.progress = c(board.ProgressColor);
  b.mine = Colors::MineColor(board);
  // Keeps the board's order, because painters pick pieces by index, up to 7.
  for (const auto& p : board.PieceColorCodeList) b.pieces.push_back(c(p));
  return b;
}
}  // namespace

namespace ArtPalette {

const std::vector<BoardPalette>& Boards() {
  // The leading :: is needed: inside this namespace, plain Board names the lookup function. The
  // default board must stay first, as that function falls back to the front entry.
  static const std::vector<BoardPalette> boards{
      Make("Default", ::Board::defaultBoard),
      Make("Dune", ::Board::duneBoard),
      Make("Garnet", ::Board::garnetBoard),
      Make("Juniper", ::Board::juniperBoard),
  };
  return boards;
}

const BoardPalette& Board(const std::string& id) {
  for (const auto& b : Boards())
    if (b.id == id) return b;
  return Boards().front();
}

const std::vector<CharacterLook>& Characters() {
  using F = CharacterLook::Feature;
  // Dune, Garnet and Juniper are also board ids, but the two lookups are separate.
  static const std::vector<CharacterLook> looks{
      {"Amber", Color::FromRgb(0xF7A531), Color::FromRgb(0xFFE3A8), F::CatEars},
      {"Basil", Color::FromRgb(0x5DBB63), Color::FromRgb(0xC8F0B4), F::LeafSprout},
      {"Cobalt", Color::FromRgb(0x3470E0), Color::FromRgb(0xBFD6FF), F::Antenna},
      {"Dune", Color::FromRgb(0xD8B48A), Color::FromRgb(0xF6E6CF), F::BunnyEars},
      {"Ember", Color::FromRgb(0xF0542D), Color::FromRgb(0xFFC06A), F::Flame},
      {"Flint", Color::FromRgb(0x7C8896), Color::FromRgb(0xD5DCE4), F::RockSpikes},
      {"Garnet", Color::FromRgb(0xB8284A), Color::FromRgb(0xF7B3C4), F::Gem},
      {"Hazel", Color::FromRgb(0x9C6B45), Color::FromRgb(0xE8C9A8), F::BearEars},
      {"Indigo", Color::FromRgb(0x4C42B0), Color::FromRgb(0xC9C3FF), F::Horns},
      {"Juniper", Color::FromRgb(0x23A297), Color::FromRgb(0xB6EDE6), F::Crest},
      {"Kestrel", Color::FromRgb(0xF2BE2E), Color::FromRgb(0xFFF1C2), F::Feathers},
  };
  return looks;
}

// The pointer refers into the static list, so the caller must not delete it.
const CharacterLook* Character(const std::string& id) {
  for (const auto& c : Characters())
    if (c.id == id) return &c;
  return nullptr;
}

}  // namespace ArtPalette
