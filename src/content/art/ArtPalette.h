#pragma once
// Colours the generated art follows: the four board skins (the same codes
// the playfield's boards use) and one colour pair per character.

#include <string>
#include <vector>

#include "engine/Math.h"

struct BoardPalette {
  std::string id;  // "Default", "Dune", "Garnet", "Juniper"
  Color header, background, shader, blockArea, edge, text, number, cell, progress;
  Color mine;  // the mine's body: stands out from the cell (Colors::MineColor)
  std::vector<Color> pieces;  // 8 entries
};

struct CharacterLook {
  std::string id;  // "Amber" ... "Kestrel"
  Color body;
  Color accent;
  // What sets the silhouette apart (ears, sprout, antenna...).
  enum class Feature { CatEars, LeafSprout, Antenna, BunnyEars, Flame, RockSpikes, Gem, BearEars, Horns, Crest, Feathers };
  Feature feature;
};

namespace ArtPalette {
const std::vector<BoardPalette>& Boards();
// The board of that id; the default board for an unknown one.
const BoardPalette& Board(const std::string& id);
const std::vector<CharacterLook>& Characters();
// Null for an unknown id.
const CharacterLook* Character(const std::string& id);
}  // namespace ArtPalette
