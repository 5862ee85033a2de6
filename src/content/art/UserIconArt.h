#pragma once
// Profile icons ("UserIcon/icon{N}", N = 0, 1, 2, ...): a coloured disc with
// a white piece silhouette; every N has its own colour and shape pairing.
// 256 x 256.

#include <memory>
#include <string>

#include "engine/Sprite.h"

namespace UserIconArt {
std::shared_ptr<Sprite> Draw(int index, const std::string& path);
std::shared_ptr<Sprite> FromPath(const std::string& path);
}  // namespace UserIconArt
