/*
 * Holds the fixed colour tables for boards and characters and looks them up by id. Both tables are
 * built on first use and live until the program ends, so the references and pointers handed out
 * stay valid. An unknown id gives the first board, but no character.
 */
#include "ui/art/ArtPalette.h"

#include "ui/art/ArtCanvas.h"

namespace {
// The position of a code decides its use: codes[0] is the header and codes[8] the progress colour,
// #A5E8D1 for Default. Nine codes are required, since the indexing is unchecked; pieces may have
// any length and keep their order.
BoardPalette Make(std::string id, std::vector<std::string> codes, std::vector<std::string> pieces) {
  auto c = [](const std::string& code) { return ArtColor::Parse(code, Color::FromRgb(0x00FF00)); };
  BoardPalette b;
  b.id = std::move(id);
  b.header = c(codes[0]);
  b.background = c(codes[1]);
  b.shader = c(codes[2]);
  b.blockArea = c(codes[3]);
  b.edge = c(codes[4]);
  b.text = c(codes[5]);
  b.number = c(codes[6]);
  b.cell = c(codes[7]);
  b.progress = c(codes[8]);
  for (auto& p : pieces) b.pieces.push_back(c(p));
  return b;
}
}  // namespace

namespace ArtPalette {

// The first entry doubles as the fallback of Board, so its place matters.
const std::vector<BoardPalette>& Boards() {
  static const std::vector<BoardPalette> boards{
      Make("Default", {"#06C3B4", "#09E0B5", "#0E9B9A", "#CAF2E7", "#002D47", "#323232", "#002D47", "#CAF2E7", "#A5E8D1"},
           {"#FF7C00", "#A2DB00", "#00BE86", "#16BCF0", "#853EF7", "#DD3FEA", "#F52F83", "#E81940"}),
      Make("Dune", {"#24C4D6", "#05416B", "#0D5F75", "#24C4D6", "#0086C9", "#323232", "#002E49", "#C5F7F9", "#24C4D6"},
           {"#8026EA", "#6A28E8", "#5624ED", "#3C49EF", "#3C62EF", "#3E8EED", "#3FB6EA", "#42D4E8"}),
      Make("Garnet", {"#EDC8A6", "#F7EAD5", "#EDDCC5", "#DDB08C", "#380E04", "#323232", "#380E04", "#EDC8A6", "#EDC8A6"},
           {"#00A37D", "#A0A000", "#C1AE02", "#E29E05", "#E57403", "#DD5100", "#BA251E", "#9B1212"}),
      Make("Juniper", {"#BC0D33", "#60131D", "#665658", "#3A0C16", "#EA113F", "#FFD7D7", "#040000", "#EF9E9E", "#BC0D33"},
           {"#ED8406", "#EA6003", "#E53F05", "#EA063D", "#E51A8E", "#D316D3", "#AC1BE2", "#851BE2"}),
  };
  return boards;
}

// Ids match exactly, including case: "Dune" finds the second entry, while "dune" falls through to
// Default.
const BoardPalette& Board(const std::string& id) {
  for (const auto& b : Boards())
    if (b.id == id) return b;
  return Boards().front();
}

const std::vector<CharacterLook>& Characters() {
  using F = CharacterLook::Feature;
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

// Returns null for an unknown id, so callers have to check. The pointer refers to the shared table
// and must not be deleted.
const CharacterLook* Character(const std::string& id) {
  for (const auto& c : Characters())
    if (c.id == id) return &c;
  return nullptr;
}

}  // namespace ArtPalette
