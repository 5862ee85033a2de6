/*
 * Defines the built-in piece shapes and finds them by type. Constant cell lists feed one global
 * Piece each, and those pieces are grouped by cell count into lists that FindCataloguePiece
 * searches. SharedCataloguePiece wraps a found piece as a PiecePtr without taking ownership. The
 * pieces are mutable and shared, so answers stored through one pointer are seen by every other
 * holder.
 */
#include "puzzle/PieceCatalogue.h"

namespace {

// In each list the root comes first and the other cells are offsets from it. The lists need static
// storage because the catalogue pieces keep only a span onto them.
constexpr Cell kPiece2[] = {{0, 0}, {0, 1}};
constexpr Cell kPiece3A[] = {{0, 0}, {0, 1}, {0, -1}};
// A quarter turn maps (x, y) to (-y, x), so here (0, 1) becomes (-1, 0) and (1, 0) becomes (0, 1).
constexpr Cell kPiece3B[] = {{0, 0}, {0, 1}, {1, 0}};
constexpr Cell kPiece4I[] = {{0, 0}, {0, 1}, {0, 2}, {0, -1}};
// J and L differ only in the sign of x in the last cell. The four turns contain no reflection, so
// a shape that cannot be turned into its mirror image needs a second entry.
constexpr Cell kPiece4J[] = {{0, 0}, {0, 1}, {0, -1}, {-1, -1}};
constexpr Cell kPiece4L[] = {{0, 0}, {0, 1}, {0, -1}, {1, -1}};
// The root is a corner, so a turn keeps the square but moves it: one quarter turn covers x -1 to 0
// instead of 0 to 1. The same table cells can therefore be reached from several roots.
constexpr Cell kPiece4O[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
constexpr Cell kPiece4S[] = {{0, 0}, {0, 1}, {1, 0}, {1, -1}};
// The mirror image of kPiece4S with y negated: (0, 1) becomes (0, -1) and (1, -1) becomes (1, 1).
constexpr Cell kPiece4Z[] = {{0, 0}, {0, -1}, {1, 0}, {1, 1}};
constexpr Cell kPiece4T[] = {{0, 0}, {0, -1}, {-1, 0}, {1, 0}};
// From here on, the A and B lists of a pair are mirror images with x negated: (-1, 1) and (1, 0)
// here become (1, 1) and (-1, 0) in kPiece5FB. A change to one has to be mirrored in the other.
constexpr Cell kPiece5FA[] = {{0, 0}, {0, 1}, {-1, 1}, {1, 0}, {0, -1}};
constexpr Cell kPiece5FB[] = {{0, 0}, {0, 1}, {1, 1}, {-1, 0}, {0, -1}};
constexpr Cell kPiece5LA[] = {{0, 0}, {0, 1}, {0, 2}, {0, -1}, {1, -1}};
constexpr Cell kPiece5LB[] = {{0, 0}, {0, 1}, {0, 2}, {0, -1}, {-1, -1}};
constexpr Cell kPiece5NA[] = {{0, 0}, {0, 1}, {0, 2}, {-1, 0}, {-1, -1}};
constexpr Cell kPiece5NB[] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, -1}};
constexpr Cell kPiece5PA[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, -1}};
constexpr Cell kPiece5PB[] = {{0, 0}, {0, 1}, {-1, 1}, {-1, 0}, {0, -1}};
constexpr Cell kPiece5YA[] = {{0, 0}, {0, 1}, {-1, 0}, {0, -1}, {0, -2}};
constexpr Cell kPiece5YB[] = {{0, 0}, {0, 1}, {1, 0}, {0, -1}, {0, -2}};
constexpr Cell kPiece5ZA[] = {{0, 0}, {0, 1}, {-1, 1}, {0, -1}, {1, -1}};
constexpr Cell kPiece5ZB[] = {{0, 0}, {0, 1}, {1, 1}, {0, -1}, {-1, -1}};
constexpr Cell kPiece5T[] = {{0, 0}, {0, 1}, {1, 1}, {-1, 1}, {0, -1}};
constexpr Cell kPiece5U[] = {{0, 0}, {1, 0}, {1, 1}, {-1, 0}, {-1, 1}};
constexpr Cell kPiece5V[] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {2, 0}};
constexpr Cell kPiece5W[] = {{0, 0}, {-1, 0}, {-1, 1}, {0, -1}, {1, -1}};
constexpr Cell kPiece5I[] = {{0, 0}, {0, 1}, {0, 2}, {0, -1}, {0, -2}};
// The root is the centre, so all four turns cover the same cells and ExactCoverText lists a
// placement once per root.
constexpr Cell kPiece5X[] = {{0, 0}, {0, 1}, {1, 0}, {-1, 0}, {0, -1}};
// The cell (0, 3) is as far from the root as any offset in these lists gets along one axis, well
// within the margin of six that ExactCoverText searches around the table.
constexpr Cell kPiece6_1[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, -1}, {0, -2}};
constexpr Cell kPiece6_2A[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, -1}, {1, -1}};
constexpr Cell kPiece6_2B[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, -1}, {-1, -1}};
constexpr Cell kPiece6_3A[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, -1}, {1, 0}};
constexpr Cell kPiece6_3B[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, -1}, {-1, 0}};
constexpr Cell kPiece6_4[] = {{0, 0}, {0, 1}, {0, 2}, {0, -1}, {0, -2}, {1, 0}};
constexpr Cell kPiece6_5A[] = {{0, 0}, {0, 1}, {0, 2}, {0, -1}, {1, 0}, {1, -1}};
constexpr Cell kPiece6_5B[] = {{0, 0}, {0, 1}, {0, 2}, {0, -1}, {-1, 0}, {-1, -1}};
constexpr Cell kPiece6_6A[] = {{0, 0}, {0, 1}, {0, 2}, {0, -1}, {1, 1}, {1, -1}};
constexpr Cell kPiece6_6B[] = {{0, 0}, {0, 1}, {0, 2}, {0, -1}, {-1, 1}, {-1, -1}};
constexpr Cell kPiece6_7[] = {{0, 0}, {0, 1}, {0, 2}, {0, -1}, {1, 2}, {1, -1}};
constexpr Cell kPiece6_8A[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {2, 0}};
constexpr Cell kPiece6_8B[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {-1, 0}, {-2, 0}};
constexpr Cell kPiece6_9[] = {{0, 0}, {0, 1}, {0, 2}, {0, -1}, {1, 0}, {1, 1}};
constexpr Cell kPiece6_10A[] = {{0, 0}, {0, 1}, {0, 2}, {0, -1}, {1, 0}, {2, 0}};
constexpr Cell kPiece6_10B[] = {{0, 0}, {0, 1}, {0, 2}, {0, -1}, {-1, 0}, {-2, 0}};
constexpr Cell kPiece6_11[] = {{0, 0}, {0, 1}, {0, 2}, {0, -1}, {-1, -1}, {1, -1}};
constexpr Cell kPiece6_12A[] = {{0, 0}, {0, 1}, {0, 2}, {0, -1}, {1, 0}, {-1, -1}};
constexpr Cell kPiece6_12B[] = {{0, 0}, {0, 1}, {0, 2}, {0, -1}, {-1, 0}, {1, -1}};
constexpr Cell kPiece6_13A[] = {{0, 0}, {0, 1}, {0, 2}, {0, -1}, {1, 1}, {-1, -1}};
constexpr Cell kPiece6_13B[] = {{0, 0}, {0, 1}, {0, 2}, {0, -1}, {-1, 1}, {1, -1}};
constexpr Cell kPiece6_14A[] = {{0, 0}, {0, 1}, {0, 2}, {0, -1}, {1, 2}, {-1, -1}};
constexpr Cell kPiece6_14B[] = {{0, 0}, {0, 1}, {0, 2}, {0, -1}, {-1, 2}, {1, -1}};
constexpr Cell kPiece6_15A[] = {{0, 0}, {0, 1}, {0, 2}, {0, -1}, {1, 1}, {-1, 0}};
constexpr Cell kPiece6_15B[] = {{0, 0}, {0, 1}, {0, 2}, {0, -1}, {-1, 1}, {1, 0}};
constexpr Cell kPiece6_16[] = {{0, 0}, {0, 1}, {0, 2}, {0, -1}, {1, 0}, {-1, 0}};
constexpr Cell kPiece6_17A[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, -1}};
constexpr Cell kPiece6_17B[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {-1, 0}, {-1, -1}};
constexpr Cell kPiece6_18A[] = {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {0, -1}, {-1, 0}};
constexpr Cell kPiece6_18B[] = {{0, 0}, {1, 0}, {0, -1}, {-1, 0}, {-1, 1}, {-1, 2}};
constexpr Cell kPiece6_19A[] = {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {0, -1}, {1, -1}};
constexpr Cell kPiece6_19B[] = {{0, 0}, {0, 1}, {-1, 1}, {-1, 2}, {0, -1}, {-1, -1}};
constexpr Cell kPiece6_20A[] = {{0, 0}, {0, 1}, {0, 2}, {-1, 0}, {-1, -1}, {-1, -2}};
constexpr Cell kPiece6_20B[] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, -1}, {1, -2}};
constexpr Cell kPiece6_21A[] = {{0, 0}, {0, 1}, {0, 2}, {-1, 1}, {-1, 0}, {-1, -1}};
constexpr Cell kPiece6_21B[] = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 0}, {1, -1}};
constexpr Cell kPiece6_22A[] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {-1, 0}, {-1, -1}};
constexpr Cell kPiece6_22B[] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, -1}, {-1, 0}};
constexpr Cell kPiece6_23A[] = {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {0, -1}, {-1, 0}};
constexpr Cell kPiece6_23B[] = {{0, 0}, {0, 1}, {-1, 1}, {-1, 2}, {0, -1}, {1, 0}};
constexpr Cell kPiece6_24A[] = {{0, 0}, {1, 0}, {1, 1}, {-1, 0}, {-1, -1}, {-1, -2}};
constexpr Cell kPiece6_24B[] = {{0, 0}, {1, 0}, {1, -1}, {1, -2}, {-1, 0}, {-1, 1}};
constexpr Cell kPiece6_25A[] = {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {0, -1}, {-1, -1}};
constexpr Cell kPiece6_25B[] = {{0, 0}, {-1, 0}, {-1, 1}, {-1, 2}, {0, -1}, {1, -1}};
constexpr Cell kPiece6_26[] = {{0, 0}, {0, 1}, {0, -1}, {1, 0}, {1, 1}, {1, -1}};
// Needs no second entry: reflecting (x, y) to (-y, -x) maps the shape onto itself, for example (1,
// 1) to (-1, -1), so its mirror image is just a turn of it.
constexpr Cell kPiece6_27[] = {{0, 0}, {0, -1}, {1, 1}, {1, 0}, {1, -1}, {-1, -1}};
constexpr Cell kPiece6_28A[] = {{0, 0}, {0, 1}, {-1, 1}, {0, -1}, {-1, -1}, {-2, -1}};
constexpr Cell kPiece6_28B[] = {{0, 0}, {0, 1}, {1, 1}, {0, -1}, {1, -1}, {2, -1}};
constexpr Cell kPiece6_29A[] = {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {0, -1}, {-1, -1}};
constexpr Cell kPiece6_29B[] = {{0, 0}, {0, 1}, {-1, 1}, {-1, 2}, {0, -1}, {1, -1}};
constexpr Cell kPiece6_30A[] = {{0, 0}, {0, 1}, {0, -1}, {1, -1}, {-1, 0}, {-1, -1}};
constexpr Cell kPiece6_30B[] = {{0, 0}, {0, 1}, {0, -1}, {1, 0}, {1, -1}, {-1, -1}};
constexpr Cell kPiece6_31[] = {{0, 0}, {0, 1}, {0, -1}, {1, 0}, {1, -1}, {-1, 0}};
constexpr Cell kPiece6_32A[] = {{0, 0}, {0, 1}, {0, -1}, {1, 0}, {1, -1}, {-1, 1}};
constexpr Cell kPiece6_32B[] = {{0, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 0}, {-1, -1}};
constexpr Cell kPiece6_33[] = {{0, 0}, {0, 1}, {1, 0}, {1, -1}, {-1, 0}, {-1, -1}};
constexpr Cell kPiece6_34A[] = {{0, 0}, {1, 0}, {1, 1}, {1, -1}, {-1, 0}, {-1, -1}};
constexpr Cell kPiece6_34B[] = {{0, 0}, {1, 0}, {1, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
constexpr Cell kPiece6_35A[] = {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {-1, -1}, {-1, 0}};
constexpr Cell kPiece6_35B[] = {{0, 0}, {0, 1}, {-1, 1}, {-1, 2}, {1, -1}, {1, 0}};

}  // namespace

namespace Const {

// Pastes the k prefix onto the name, so each entry of BF_PIECE_TYPES needs a cell list and a
// PieceType enumerator spelled the same way; a missing one stops the build. constinit likewise
// rejects a piece that would need code at start-up, while leaving the object itself writable.
#define BF_PIECE_DEFINE(name) constinit Piece name{k##name, PieceType::name};
BF_PIECE_TYPES(BF_PIECE_DEFINE)
#undef BF_PIECE_DEFINE

namespace {
// These arrays are written by hand, apart from the macro above: a piece left out still exists but
// FindCataloguePiece cannot find it.
constinit std::array<Piece*, 1> kDomino{&Piece2};
constinit std::array<Piece*, 2> kTromino{&Piece3A, &Piece3B};
constinit std::array<Piece*, 7> kTetromino{&Piece4I, &Piece4J, &Piece4L, &Piece4O, &Piece4S, &Piece4Z, &Piece4T};
// The written size must match the number of entries. Too many fail to compile, but too few leave
// null pointers at the end, which the search would dereference.
constinit std::array<Piece*, 18> kPentomino{
    &Piece5FA, &Piece5FB, &Piece5LA, &Piece5LB, &Piece5NA, &Piece5NB, &Piece5PA, &Piece5PB, &Piece5YA,
    &Piece5YB, &Piece5ZA, &Piece5ZB, &Piece5T,  &Piece5U,  &Piece5V,  &Piece5W,  &Piece5I,  &Piece5X};
// With 1, 2, 7, 18 and 60 entries the arrays match the known counts of polyominoes of two to six
// cells when mirror images are counted separately, 88 in all.
constinit std::array<Piece*, 60> kHexomino{
    &Piece6_1,   &Piece6_2A,  &Piece6_2B,  &Piece6_3A,  &Piece6_3B,  &Piece6_4,   &Piece6_5A,  &Piece6_5B,
    &Piece6_6A,  &Piece6_6B,  &Piece6_7,   &Piece6_8A,  &Piece6_8B,  &Piece6_9,   &Piece6_10A, &Piece6_10B,
    &Piece6_11,  &Piece6_12A, &Piece6_12B, &Piece6_13A, &Piece6_13B, &Piece6_14A, &Piece6_14B, &Piece6_15A,
    &Piece6_15B, &Piece6_16,  &Piece6_17A, &Piece6_17B, &Piece6_18A, &Piece6_18B, &Piece6_19A, &Piece6_19B,
    &Piece6_20A, &Piece6_20B, &Piece6_21A, &Piece6_21B, &Piece6_22A, &Piece6_22B, &Piece6_23A, &Piece6_23B,
    &Piece6_24A, &Piece6_24B, &Piece6_25A, &Piece6_25B, &Piece6_26,  &Piece6_27,  &Piece6_28A, &Piece6_28B,
    &Piece6_29A, &Piece6_29B, &Piece6_30A, &Piece6_30B, &Piece6_31,  &Piece6_32A, &Piece6_32B, &Piece6_33,
    &Piece6_34A, &Piece6_34B, &Piece6_35A, &Piece6_35B};
}  // namespace

constinit const CatalogueList Domino{kDomino};
constinit const CatalogueList Tromino{kTromino};
constinit const CatalogueList Tetromino{kTetromino};
constinit const CatalogueList Pentomino{kPentomino};
constinit const CatalogueList Hexomino{kHexomino};
// Uses the same arrays as the named lists, ordered by size: index n holds the pieces of n + 2
// cells, so index 4 holds the hexominoes.
constinit const std::array<CatalogueList, 5> Polyomino{
    CatalogueList{kDomino}, CatalogueList{kTromino}, CatalogueList{kTetromino}, CatalogueList{kPentomino},
    CatalogueList{kHexomino}};

}  // namespace Const

// Searches the lists from the smallest pieces up and returns the catalogue's own object, not a
// copy, so the caller must not delete it and any change shows everywhere. Gives null when no list
// holds the type.
Piece* FindCataloguePiece(PieceType type) {
  for (const auto& list : Const::Polyomino) {
    for (Piece* piece : list) {
      if (piece->pieceType == type) return piece;
    }
  }
  return nullptr;
}

// The pointer keeps nothing alive and its use count stays 0. That suits catalogue pieces, which
// last as long as the program; a piece with a shorter life would leave the pointer dangling. Code
// that needs its own answers has to copy the Piece, not the pointer.
PiecePtr SharedCataloguePiece(Piece& cataloguePiece) {
  // Aliasing constructor with an empty owner: no control block, no deleter.
  return PiecePtr(PiecePtr(), &cataloguePiece);
}

// A type that is not in the catalogue gives an empty pointer, so test the result before use.
PiecePtr SharedCataloguePiece(PieceType type) {
  Piece* piece = FindCataloguePiece(type);
  return piece ? SharedCataloguePiece(*piece) : nullptr;
}
