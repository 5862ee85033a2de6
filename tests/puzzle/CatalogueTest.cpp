/*
 * Checks the catalogue of polyomino pieces and the geometry built on it. The helpers reduce a
 * piece to a sorted list of cells moved to the origin, which makes shapes comparable with plain
 * equality; turning, mirroring and the canonical form all pass through that same step. The
 * catalogue tests use them to prove that no two entries are the same shape turned. The piece tests
 * then cover copying, and since they write answers onto a shared catalogue instance, they clear it
 * before and after use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "puzzle/PieceCatalogue.h"

namespace {

using Shape = std::vector<std::pair<int, int>>;

// Shifts the smallest x and y to 0 and sorts, so position and cell order stop mattering: (0,0),
// (-1,0) becomes (0,0), (1,0). The list must not be empty, because the minima start from its first
// cell.
Shape Normalise(Shape cells) {
  int minX = cells[0].first, minY = cells[0].second;
  for (auto [x, y] : cells) minX = std::min(minX, x), minY = std::min(minY, y);
  for (auto& [x, y] : cells) x -= minX, y -= minY;
  std::sort(cells.begin(), cells.end());
  return cells;
}

Shape Turned(const Piece& piece, int k) {
  Shape cells;
  for (int i = 0; i < piece.blockNumber; ++i) {
    Cell c = piece.RotatedBlockPosition(i, k);
    cells.emplace_back(c.x, c.y);
  }
  return Normalise(cells);
}

// The shape up to turning: the smallest of its four normalised turns.
Shape Canonical(const Piece& piece) {
  // Shapes compare lexicographically, so pieces that are turns of each other pick the same
  // smallest list whichever turn they are stored in.
  Shape best = Turned(piece, 0);
  for (int k = 1; k < 4; ++k) best = std::min(best, Turned(piece, k));
  return best;
}

// Negating x flips the shape, and normalising brings it back to the origin: (0,0), (1,0), (1,1)
// becomes (0,0), (0,1), (1,0).
Shape Mirrored(const Shape& shape) {
  Shape cells;
  for (auto [x, y] : shape) cells.emplace_back(-x, y);
  return Normalise(cells);
}

std::vector<Piece*> AllPieces() {
  std::vector<Piece*> all;
  for (const auto& list : Const::Polyomino) all.insert(all.end(), list.begin(), list.end());
  return all;
}

// Flood fill from the origin over the four neighbour directions. It counts the origin as reached
// without looking it up, so the piece must have a cell there; the calling test checks that first.
bool Connected(const Piece& piece) {
  std::set<std::pair<int, int>> cells;
  for (Cell c : piece.blocks) cells.insert({c.x, c.y});
  std::set<std::pair<int, int>> seen{{0, 0}};
  std::vector<std::pair<int, int>> todo{{0, 0}};
  while (!todo.empty()) {
    auto [x, y] = todo.back();
    todo.pop_back();
    for (int d = 0; d < 4; ++d) {
      std::pair<int, int> n{x + Move::dx[d], y + Move::dy[d]};
      // The insert reports whether the cell is new, so a cell enters the work list once and the
      // loop ends even on shapes with rings.
      if (cells.count(n) && seen.insert(n).second) todo.push_back(n);
    }
  }
  return seen.size() == cells.size();
}

}  // namespace

TEST(Catalogue, ListsHoldEveryShapeOnceInValueOrder) {
  // Index n holds the pieces of n + 2 cells. Mirror images count as separate shapes here, and the
  // sizes add up to 1 + 2 + 7 + 18 + 60 = 88.
  const std::vector<std::size_t> expected{1, 2, 7, 18, 60};
  for (std::size_t n = 0; n < Const::Polyomino.size(); ++n) {
    EXPECT_EQ(Const::Polyomino[n].size(), expected[n]) << "pieces of " << n + 2 << " cells";
    for (const Piece* piece : Const::Polyomino[n]) EXPECT_EQ(piece->blockNumber, static_cast<int>(n + 2));
  }
  // Equal data pointers show that the named lists and the table entries view the same storage, not
  // two copies that could drift apart.
  EXPECT_EQ(Const::Domino.data(), Const::Polyomino[0].data());
  EXPECT_EQ(Const::Hexomino.data(), Const::Polyomino[4].data());

  auto all = AllPieces();
  ASSERT_EQ(all.size(), 88u);
  for (std::size_t v = 0; v < all.size(); ++v) {
    // A type's number is its index in the joined lists, so inserting or reordering pieces changes
    // the numbers; 88 is the first value past the end.
    EXPECT_EQ(static_cast<int>(all[v]->pieceType), static_cast<int>(v));
    EXPECT_EQ(FindCataloguePiece(static_cast<PieceType>(v)), all[v]);
  }
  EXPECT_EQ(&Const::Piece5X, FindCataloguePiece(PieceType::Piece5X));
  EXPECT_EQ(PieceTypeName(PieceType::Piece6_35B), "Piece6_35B");
  EXPECT_FALSE(PieceTypeFromInt(88).has_value());
  EXPECT_FALSE(PieceTypeFromInt(-1).has_value());
}

TEST(Catalogue, EveryShapeIsAConnectedPolyominoRootedAtTheOrigin) {
  for (const Piece* piece : AllPieces()) {
    SCOPED_TRACE(std::string(PieceTypeName(piece->pieceType)));
    ASSERT_EQ(piece->blocks.size(), static_cast<std::size_t>(piece->blockNumber));
    EXPECT_EQ(piece->blocks[0], (Cell{0, 0}));
    std::set<std::pair<int, int>> distinct;
    for (Cell c : piece->blocks) distinct.insert({c.x, c.y});
    EXPECT_EQ(distinct.size(), piece->blocks.size());
    EXPECT_TRUE(Connected(*piece));
  }
}

TEST(Catalogue, ShapesAreDistinctUpToTurningAndMirrorPartnersDiffer) {
  std::map<Shape, std::string> byShape;
  std::map<std::string, Piece*> byName;
  for (Piece* piece : AllPieces()) {
    std::string name(PieceTypeName(piece->pieceType));
    // A failed emplace leaves the earlier entry in place, so the message can name both pieces that
    // share a shape.
    auto [it, fresh] = byShape.emplace(Canonical(*piece), name);
    EXPECT_TRUE(fresh) << name << " turns into " << it->second;
    byName[name] = piece;
  }
  int partners = 0;
  for (auto& [name, piece] : byName) {
    // The two trominoes are both their own mirror images; their letters only
    // tell them apart.
    if (name.back() != 'A' || name == "Piece3A") continue;
    std::string partnerName = name.substr(0, name.size() - 1) + "B";
    ASSERT_TRUE(byName.count(partnerName)) << name;
    Piece* partner = byName[partnerName];
    ++partners;
    // The B type is the mirror image of its A type, which no turn reaches.
    Shape mirror = Mirrored(Turned(*piece, 0));
    // One fixed mirror image is tried against all four turns of the partner, since the B type may
    // be stored in any orientation.
    bool mirrorIsPartner = false;
    for (int k = 0; k < 4; ++k) mirrorIsPartner |= Turned(*partner, k) == mirror;
    EXPECT_TRUE(mirrorIsPartner) << name;
    EXPECT_NE(Canonical(*piece), Canonical(*partner)) << name;
  }
  // Guards against a change of naming that would make the loop skip nearly everything and still
  // pass.
  EXPECT_GT(partners, 20);
}

TEST(Catalogue, RotationsTurnCounterclockwiseInTheDrawingFrame) {
  EXPECT_EQ(Rotate({1, 0}, 1), (Cell{0, 1}));
  EXPECT_EQ(Rotate({2, 3}, 0), (Cell{2, 3}));
  // A quarter turn maps (x, y) to (-y, x), so repeated turns take (2,3) to (-3,2), (-2,-3) and
  // (3,-2).
  EXPECT_EQ(Rotate({2, 3}, 1), (Cell{-3, 2}));
  EXPECT_EQ(Rotate({2, 3}, 2), (Cell{-2, -3}));
  EXPECT_EQ(Rotate({2, 3}, 3), (Cell{3, -2}));
  EXPECT_EQ(Const::Piece5V.RotatedBlockPosition(4, 1), (Cell{0, 2}));
}

TEST(Catalogue, GeometryHelpersSizeAndCentreTheUnturnedPiece) {
  struct Case {
    const Piece& piece;
    int width, height;
    float cx, cy;
  };
  // A cell is 125 units wide and the root cell's centre is the zero point. Piece2 stands two cells
  // high, so its centre lies half a cell, 62.5, above the root.
  const Case cases[] = {
      {Const::Piece2, 125, 250, 0.0f, 62.5f},
      {Const::Piece5V, 375, 375, 125.0f, 125.0f},
      {Const::Piece4T, 375, 250, 0.0f, -62.5f},
      {Const::Piece6_1, 125, 750, 0.0f, 62.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(PieceTypeName(c.piece.pieceType)));
    EXPECT_EQ(c.piece.Width(), c.width);
    EXPECT_EQ(c.piece.Height(), c.height);
    EXPECT_FLOAT_EQ(c.piece.CentralCoordinateX(), c.cx);
    EXPECT_FLOAT_EQ(c.piece.CentralCoordinateY(), c.cy);
  }
}

TEST(Piece, CopyOwnsItsAnswersAndSharesItsCells) {
  Piece& shared = Const::Piece4L;
  shared.ResetAnswers();
  shared.AddAnswer(Answer(1, 2, 3));
  shared.AddAnswer(Answer());
  Piece copy(shared);
  shared.ResetAnswers();
  shared.AddAnswer(Answer(3, 0, 0));
  ASSERT_EQ(copy.Answers.size(), 2u);
  EXPECT_EQ(copy.Answers[0], Answer(1, 2, 3));
  EXPECT_TRUE(copy.Answers[1].IsUnused());
  // The cells are compared by address: a copy duplicates the answers but points at the same cell
  // storage.
  EXPECT_EQ(copy.blocks.data(), shared.blocks.data());
  EXPECT_EQ(copy.pieceType, PieceType::Piece4L);
  shared.ResetAnswers();
}

TEST(Piece, PieceFromACellListKeepsItAliveForItsCopies) {
  // The original is destroyed before the copy's cells are read, so the copy must hold its own
  // share of the list that was passed in.
  auto original = std::make_unique<Piece>(std::vector<Cell>{{0, 0}, {1, 0}, {1, 1}}, PieceType::Piece3B);
  Piece copy(*original);
  original.reset();
  ASSERT_EQ(copy.blockNumber, 3);
  EXPECT_EQ(copy.blocks[2], (Cell{1, 1}));
  EXPECT_EQ(copy.Width(), 250);
}
