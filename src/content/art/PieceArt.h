#pragma once
// Piece shapes ("Pieces/{PieceType}"): the shape's cells as white rounded
// squares with a soft shadow, tinted by the image colour when drawn. The
// picture is 1.5 times the shape's bounds, cells centred, so it lines up
// with a piece image sized Width() * 1.5 by Height() * 1.5.
//
// A piece turned by a quarter turns shows "Pieces/{PieceType}@{turns}": the
// same shape, its light and shadow drawn turned back, so that on screen the
// light always comes from above and the shadow falls down and to the right.

#include <memory>
#include <string>

#include "engine/Sprite.h"
#include "puzzle/PieceType.h"

namespace PieceArt {
constexpr int CellPixels = 48;
// `turns`: the quarter turns (counterclockwise) the piece is shown at.
std::shared_ptr<Sprite> Draw(PieceType type, const std::string& path, int turns = 0);
std::shared_ptr<Sprite> FromPath(const std::string& path);
}  // namespace PieceArt
