#pragma once

#include <memory>
#include <span>
#include <vector>

#include "puzzle/Answer.h"
#include "puzzle/Geometry.h"
#include "puzzle/PieceType.h"

// A shape with the answer positions of that piece in the current puzzle.
// The catalogue holds one shared instance per shape; puzzles that must outlive
// the next generation keep copies, which share the cell list and own their
// answers.
class Piece {
 public:
  // For cell lists with static storage (the catalogue); usable in constant
  // initialisation so the catalogue exists before any other code runs.
  constexpr Piece(std::span<const Cell> cells, PieceType type) noexcept
      : blockNumber(static_cast<int>(cells.size())), blocks(cells), pieceType(type) {}
  // For any other cell list; the piece and its copies keep the list alive.
  Piece(std::vector<Cell> cells, PieceType type);

  Piece(const Piece&) = default;
  Piece& operator=(const Piece&) = default;

  int blockNumber;
  std::span<const Cell> blocks;  // cell 0 is the root (0, 0); never changed
  PieceType pieceType;
  std::vector<Answer> Answers;  // entry j: placement in the puzzle's answer j

  void ResetAnswers() { Answers.clear(); }
  void AddAnswer(Answer answer) { Answers.push_back(answer); }

  // Cell `index` turned by rotation `dir` (0..3).
  Cell RotatedBlockPosition(int index, int dir) const;

  int MaxX() const;
  int MinX() const;
  int MaxY() const;
  int MinY() const;
  // Size of the unturned piece in drawing units.
  int Width() const;
  int Height() const;
  // Centre of the bounding box relative to the root cell's centre.
  float CentralCoordinateX() const;
  float CentralCoordinateY() const;

 private:
  std::shared_ptr<const std::vector<Cell>> ownedBlocks_;
};

using PiecePtr = std::shared_ptr<Piece>;
using PieceList = std::vector<PiecePtr>;
