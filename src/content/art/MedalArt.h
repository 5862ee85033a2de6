#pragma once
// Rank medals, 128 x 128: "Medal/medal_1" gold, "_2" silver, "_3" bronze
// (ribbon, disc and the rank numeral) and "_4", a plain disc that the rank
// text is written over.

#include <memory>
#include <string>

#include "engine/Sprite.h"

namespace MedalArt {
// rank 1..4; null otherwise.
std::shared_ptr<Sprite> Draw(int rank, const std::string& path);
std::shared_ptr<Sprite> FromPath(const std::string& path);
}  // namespace MedalArt
