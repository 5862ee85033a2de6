#pragma once
// Board skin art, in each board's own colours: the mine shown in a cell
// ("Skin/Mine/{Board}", 128 x 128), the background pattern laid over the
// screen colour ("Skin/Background/{Board}", 540 x 960, transparent between
// the shapes) and the opponent's cut-in banner ("Skin/Cutin/{Board}",
// 720 x 240).

#include <memory>
#include <string>

#include "engine/Sprite.h"

namespace BoardArt {
std::shared_ptr<Sprite> Mine(const std::string& board, const std::string& path);
std::shared_ptr<Sprite> Background(const std::string& board, const std::string& path);
std::shared_ptr<Sprite> Cutin(const std::string& board, const std::string& path);
// "Skin/{Mine|Background|Cutin}/{Board}"; null for an unknown kind or board.
std::shared_ptr<Sprite> FromPath(const std::string& path);
}  // namespace BoardArt
