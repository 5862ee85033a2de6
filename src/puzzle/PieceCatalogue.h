#pragma once
// The fixed catalogue: one shared Piece per shape and the lists by size.
// Everything here is constant-initialised, so it exists before any code runs
// and lives until the process ends. The instances' Answers are working
// storage that generation and package reception rewrite.

#include <array>
#include <span>

#include "puzzle/Piece.h"

namespace Const {

#define BF_PIECE_DECLARE(name) extern constinit Piece name;
BF_PIECE_TYPES(BF_PIECE_DECLARE)
#undef BF_PIECE_DECLARE

using CatalogueList = std::span<Piece* const>;

extern const CatalogueList Domino;
extern const CatalogueList Tromino;
extern const CatalogueList Tetromino;
extern const CatalogueList Pentomino;
extern const CatalogueList Hexomino;
// Polyomino[n - 2] lists the pieces of n cells.
extern const std::array<CatalogueList, 5> Polyomino;

}  // namespace Const

// The shared catalogue instance of `type`, found by walking Const::Polyomino;
// null when no shape has that type.
Piece* FindCataloguePiece(PieceType type);

// A handle on a catalogue instance for puzzle lists. It owns nothing: the
// instance lives as long as the process.
PiecePtr SharedCataloguePiece(Piece& cataloguePiece);
PiecePtr SharedCataloguePiece(PieceType type);
