#pragma once
// Piece shapes ("Pieces/{PieceType}"): the shape's cells as white rounded
// squares with a soft shadow, tinted by the image colour when drawn. The
// picture is 1.5 times the shape's bounds, cells centred, so it lines up
// with a piece image sized Width() * 1.5 by Height() * 1.5.

#include <memory>
#include <string>

#include "engine/Sprite.h"
#include "puzzle/PieceType.h"

namespace PieceArt {
constexpr int CellPixels = 48;
std::shared_ptr<Sprite> Draw(PieceType type, const std::string& path);
std::shared_ptr<Sprite> FromPath(const std::string& path);
}  // namespace PieceArt
