#pragma once
// Registers every generated picture in the resource store, drawn when first
// asked for: "Characters/{ID}/basic|glad|sad", "Skin/Mine|Background|Cutin/
// {Board}", "Medal/medal_1".."medal_4", "Pieces/{PieceType}",
// "UserIcon/icon{N}". Call once at start-up.

#include <string>
#include <vector>

namespace GeneratedArt {
void Register();
// Every fixed path the providers answer (user icons: the first twelve).
std::vector<std::string> AllPaths();
}  // namespace GeneratedArt
