/*
 * Sets up pieces that own their cell list and derives turned cells, extents and drawing sizes from
 * it.
 */
#include "puzzle/Piece.h"

#include <algorithm>

Piece::Piece(std::vector<Cell> cells, PieceType type) : blockNumber(0), blocks(), pieceType(type) {
  ownedBlocks_ = std::make_shared<const std::vector<Cell>>(std::move(cells));
  // The span views the shared list, not the parameter, so it stays valid in copies, which hold the
  // same list.
  blocks = *ownedBlocks_;
  blockNumber = static_cast<int>(blocks.size());
}

Cell Piece::RotatedBlockPosition(int index, int dir) const {
  return Rotate(blocks[static_cast<std::size_t>(index)], dir);
}

// The extremes fold from 0: the root (0, 0) is always one of the cells.
int Piece::MaxX() const {
  int v = 0;
  for (Cell c : blocks) v = std::max(v, c.x);
  return v;
}
int Piece::MinX() const {
  int v = 0;
  for (Cell c : blocks) v = std::min(v, c.x);
  return v;
}
int Piece::MaxY() const {
  int v = 0;
  for (Cell c : blocks) v = std::max(v, c.y);
  return v;
}
int Piece::MinY() const {
  int v = 0;
  for (Cell c : blocks) v = std::min(v, c.y);
  return v;
}

// The extra length counts the first cell: Piece3B spans x 0 to 1, so 125 + 125 = 250.
int Piece::Width() const { return (MaxX() - MinX()) * OminoLength + OminoLength; }
int Piece::Height() const { return (MaxY() - MinY()) * OminoLength + OminoLength; }
// For Piece3B this is (1 + 0) * 0.5 * 125 = 62.5.
float Piece::CentralCoordinateX() const { return static_cast<float>(MaxX() + MinX()) * 0.5f * OminoLength; }
float Piece::CentralCoordinateY() const { return static_cast<float>(MaxY() + MinY()) * 0.5f * OminoLength; }
