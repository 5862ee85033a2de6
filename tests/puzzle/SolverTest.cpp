#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "engine/Random.h"
#include "puzzle/PieceCatalogue.h"
#include "puzzle/PuzzleRule.h"
#include "puzzle/StageGenerator.h"
#include "puzzle/StageSolver.h"
#include "puzzle/StageSolverPaths.h"
#include "puzzle/TutorialPuzzles.h"
#include "support/RandomPuzzles.h"

namespace {

// The search written out literally on a work map, cell by cell: the
// reference for the order in which answers must come out.
class ReferenceSolver {
 public:
  explicit ReferenceSolver(const StageSolver& solver) : solver_(solver), table_(*solver.stageWithMines) {}

  std::vector<SolverAnswer> Solve() {
    IntTable map = table_;
    std::vector<bool> used(solver_.pieceNames.size(), false);
    SolverAnswer current;
    for (const auto& p : solver_.pieceNames) current.push_back({p, 0, -1, -1});
    int tr = 0, tc = 0;
    bool found = false;
    for (int r = 0; r < map.Rows() && !found; ++r)
      for (int c = 0; c < map.Cols() && !found; ++c)
        if (map(r, c) >= 0) tr = r, tc = c, found = true;
    Step(map, used, current, tr, tc);
    return answers_;
  }

 private:
  void Step(IntTable& map, std::vector<bool>& used, SolverAnswer& current, int tr, int tc) {
    if (StageSolver::IsMapFilled(map)) {
      for (const auto& stored : answers_)
        if (solver_.CountDifferentPieces(current, stored) == 0) return;
      answers_.push_back(current);
      return;
    }
    if (solver_.pieceNames.empty()) return;
    for (std::size_t i = 0; i < solver_.pieceNames.size(); ++i) {
      if (used[i]) continue;
      const Piece& piece = *solver_.pieceNames[i];
      for (int j = 0; j < piece.blockNumber; ++j) {
        for (int k = 0; k < 4; ++k) {
          Cell anchor = piece.RotatedBlockPosition(j, k);
          int rr = tr - anchor.x, rc = tc - anchor.y;
          bool ok = true;
          int mines = 0, number = 0;
          for (int m = 0; m < piece.blockNumber && ok; ++m) {
            Cell d = piece.RotatedBlockPosition(m, k);
            int r = rr + d.x, c = rc + d.y;
            if (!map.Contains(r, c) || map(r, c) < 0) {
              ok = false;
            } else if (map(r, c) == 0) {
              ++mines;
            } else if (number == 0) {
              number = map(r, c);
            } else if (number != map(r, c)) {
              ok = false;
            }
          }
          if (ok && number != 0 && mines == number) {
            for (Cell c : CoveredCells(piece, k, rr, rc)) map(c.x, c.y) = -1;
            used[i] = true;
            current[i] = {solver_.pieceNames[i], k, rr, rc};
            int nr = tr, nc = tc;
            bool next = false;
            for (int r = tr; r < map.Rows() && !next; ++r)
              for (int c = (r == tr ? tc : 0); c < map.Cols() && !next; ++c)
                if (map(r, c) >= 0) nr = r, nc = c, next = true;
            Step(map, used, current, nr, nc);
            for (Cell c : CoveredCells(piece, k, rr, rc)) map(c.x, c.y) = table_(c.x, c.y);
            used[i] = false;
            current[i] = {solver_.pieceNames[i], 0, -1, -1};
          }
          if (answers_.size() == 5) return;
        }
      }
    }
  }

  const StageSolver& solver_;
  const IntTable& table_;
  std::vector<SolverAnswer> answers_;
};

// Every distinct tiling (as a set of piece regions), without any cut-off.
std::size_t CountAllTilings(const StageSolver& solver) {
  const IntTable& t = *solver.stageWithMines;
  std::vector<std::vector<std::vector<std::pair<int, int>>>> options(solver.pieceNames.size());
  for (std::size_t i = 0; i < solver.pieceNames.size(); ++i) {
    std::set<std::vector<std::pair<int, int>>> seen;
    for (int r = -6; r < t.Rows() + 6; ++r)
      for (int c = -6; c < t.Cols() + 6; ++c)
        for (int k = 0; k < 4; ++k) {
          if (!IsLegalPlacement(t, *solver.pieceNames[i], k, r, c)) continue;
          std::vector<std::pair<int, int>> cells;
          for (Cell x : CoveredCells(*solver.pieceNames[i], k, r, c)) cells.emplace_back(x.x, x.y);
          std::sort(cells.begin(), cells.end());
          if (seen.insert(cells).second) options[i].push_back(cells);
        }
  }
  std::set<std::pair<int, int>> free;
  for (int r = 0; r < t.Rows(); ++r)
    for (int c = 0; c < t.Cols(); ++c)
      if (t(r, c) >= 0) free.insert({r, c});
  std::size_t count = 0;
  std::function<void(std::size_t, std::set<std::pair<int, int>>&)> go = [&](std::size_t i, auto& left) {
    if (left.empty()) {
      ++count;
      return;
    }
    if (i == options.size()) return;
    go(i + 1, left);  // piece i left out
    for (const auto& cells : options[i]) {
      if (!std::all_of(cells.begin(), cells.end(), [&](auto& x) { return left.count(x); })) continue;
      for (auto& x : cells) left.erase(x);
      go(i + 1, left);
      for (auto& x : cells) left.insert(x);
    }
  };
  go(0, free);
  return count;
}

void ExpectSameAnswers(const std::vector<SolverAnswer>& got, const std::vector<SolverAnswer>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t a = 0; a < got.size(); ++a) {
    ASSERT_EQ(got[a].size(), want[a].size());
    for (std::size_t i = 0; i < got[a].size(); ++i) {
      EXPECT_EQ(got[a][i].piece, want[a][i].piece);
      EXPECT_EQ(got[a][i].direction, want[a][i].direction) << "answer " << a << " piece " << i;
      EXPECT_EQ(got[a][i].x, want[a][i].x) << "answer " << a << " piece " << i;
      EXPECT_EQ(got[a][i].y, want[a][i].y) << "answer " << a << " piece " << i;
    }
  }
}

StageSolver RandomPuzzle(std::mt19937& rng, int side) {
  RandomPuzzleShape shape;
  shape.side = side;
  return MakeRandomPuzzle(rng, shape);
}

StageSolver TutorialSolver(int index) {
  auto puzzle = MakeTutorialPuzzles()[static_cast<std::size_t>(index)];
  StageSolver solver(puzzle->PiecePackage, puzzle->BombDistributionTable);
  solver.SolvePuzzle();
  return solver;
}

// The table cut down to the rows and columns holding playable cells, as the
// generator cuts its shape out: fields of every width and height up to 8.
StageSolver Trimmed(const StageSolver& s) {
  const IntTable& t = *s.stageWithMines;
  int r0 = t.Rows(), r1 = -1, c0 = t.Cols(), c1 = -1;
  for (int r = 0; r < t.Rows(); ++r)
    for (int c = 0; c < t.Cols(); ++c)
      if (t(r, c) >= 0) r0 = std::min(r0, r), r1 = std::max(r1, r), c0 = std::min(c0, c), c1 = std::max(c1, c);
  if (r1 < 0) return s;
  IntTable cut(r1 - r0 + 1, c1 - c0 + 1);
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) cut(r - r0, c - c0) = t(r, c);
  return StageSolver(s.pieceNames, std::make_shared<IntTable>(cut));
}

// Same answers in the same order as the literal search, and the count (so
// Are5Answer) the full enumeration gives.
void ExpectLiteral(StageSolver solver) {
  solver.SolvePuzzle();
  ExpectSameAnswers(solver.answers, ReferenceSolver(solver).Solve());
  std::size_t all = CountAllTilings(solver);
  EXPECT_EQ(solver.answers.size(), std::min<std::size_t>(all, 5));
  EXPECT_EQ(solver.Are5Answer(), all >= 5);
}

}  // namespace

TEST(StageSolver, AnswersComeOutInTheOrderOfTheLiteralSearch) {
  std::mt19937 rng(20261222);
  int withCutOff = 0, withSeveral = 0;
  for (int n = 0; n < 300; ++n) {
    StageSolver solver = RandomPuzzle(rng, n % 2 ? 5 : 6);
    solver.SolvePuzzle();
    SCOPED_TRACE("puzzle " + std::to_string(n));
    ExpectSameAnswers(solver.answers, ReferenceSolver(solver).Solve());
    std::size_t all = CountAllTilings(solver);
    EXPECT_EQ(solver.answers.size(), std::min<std::size_t>(all, 5));
    EXPECT_EQ(solver.Are5Answer(), all >= 5);
    withCutOff += all > 5;
    withSeveral += all >= 2 && all < 5;
  }
  // The sample must exercise the cut-off and the multi-answer paths.
  EXPECT_GT(withCutOff, 0);
  EXPECT_GT(withSeveral, 10);
}

TEST(StageSolver, EveryAnswerCoversThePlayableCellsUnderTheRule) {
  std::mt19937 rng(7);
  for (int n = 0; n < 100; ++n) {
    StageSolver solver = RandomPuzzle(rng, 6);
    solver.SolvePuzzle();
    for (const auto& answer : solver.answers) {
      ASSERT_EQ(answer.size(), solver.pieceNames.size());
      for (const auto& e : answer)
        if (e.x != -1) {
          EXPECT_TRUE(IsLegalPlacement(*solver.stageWithMines, *e.piece, e.direction, e.x, e.y));
        }
      IntTable map = solver.MakeAnswerMap(answer);
      for (int r = 0; r < map.Rows(); ++r)
        for (int c = 0; c < map.Cols(); ++c)
          EXPECT_EQ(map(r, c) >= 0, (*solver.stageWithMines)(r, c) >= 0);
    }
  }
}

TEST(StageSolver, TutorialPuzzles) {
  struct Case {
    int index;
    std::size_t answers;
  };
  // Puzzle 1 is the symmetric Piece5X: reachable through many (cell, turn)
  // pairs, counted once.
  for (Case c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{3, 1}, Case{4, 1}}) {
    StageSolver solver = TutorialSolver(c.index);
    SCOPED_TRACE("tutorial " + std::to_string(c.index + 1));
    EXPECT_EQ(solver.answers.size(), c.answers);
    EXPECT_EQ(CountAllTilings(solver), c.answers);
  }
  // Puzzle 3: Piece6_27 would cover two mines under numbers showing 1; the
  // two three-cell pieces solve it.
  StageSolver third = TutorialSolver(2);
  for (const auto& answer : third.answers) {
    EXPECT_EQ(answer[0].x, -1);
    EXPECT_EQ(answer[0].direction, 0);
    EXPECT_NE(answer[1].x, -1);
    EXPECT_NE(answer[2].x, -1);
  }
  EXPECT_FALSE(third.ExistsSimilarAnswerPair() && third.CountDifferentPieces(third.answers[0], third.answers[1]) > 2);
}

TEST(StageSolver, NumberRuleDecidesEachPlacement) {
  // One row of the table and Piece3A unturned (cells [r, c - 1], [r, c], [r, c + 1])
  // rooted on the middle cell.
  struct Case {
    std::vector<int> row;
    bool legal;
  };
  const Case cases[] = {
      {{2, 0, 0}, true},     // one number 2, two mines
      {{0, 2, 0}, true},
      {{2, 0, 1}, false},    // numbers 2 and 1
      {{1, 0, 1}, true},     // two cells showing 1, one mine
      {{0, 0, 0}, false},    // mines only
      {{1, 1, 1}, false},    // numbers only
      {{1, 0, -1}, false},   // over a gap
      {{2, 0, 2}, false},    // 2 shown, one mine
  };
  for (const auto& c : cases) {
    IntTable t(1, 3);
    for (int i = 0; i < 3; ++i) t(0, i) = c.row[static_cast<std::size_t>(i)];
    EXPECT_EQ(IsLegalPlacement(t, Const::Piece3A, 0, 0, 1), c.legal) << c.row[0] << c.row[1] << c.row[2];
  }
  IntTable t(1, 3, 1);
  EXPECT_FALSE(IsLegalPlacement(t, Const::Piece3A, 0, 0, 2)) << "leaves the table";
}

TEST(StageSolver, DecoysStayUnusedAndEmptyFieldsHaveTheEmptyAnswer) {
  // 1 x 2: a domino with one mine; Piece4O cannot fit.
  IntTable t(1, 2);
  t(0, 0) = 1;
  t(0, 1) = 0;
  StageSolver solver({SharedCataloguePiece(PieceType::Piece4O), SharedCataloguePiece(PieceType::Piece2)},
                     std::make_shared<IntTable>(t));
  solver.SolvePuzzle();
  ASSERT_EQ(solver.answers.size(), 1u);
  EXPECT_EQ(solver.answers[0][0].x, -1);
  EXPECT_EQ(solver.answers[0][0].y, -1);
  EXPECT_EQ(solver.answers[0][1].x, 0);
  EXPECT_TRUE(solver.IsSingleAnswer());

  StageSolver empty({SharedCataloguePiece(PieceType::Piece2)}, std::make_shared<IntTable>(2, 2, -1));
  empty.SolvePuzzle();
  ASSERT_EQ(empty.answers.size(), 1u);
  EXPECT_EQ(empty.answers[0][0].x, -1);

  StageSolver noPieces({}, std::make_shared<IntTable>(t));
  noPieces.SolvePuzzle();
  EXPECT_TRUE(noPieces.answers.empty());
}

TEST(StageSolver, CountDifferentPiecesComparesRegions) {
  // A 2 x 2 field tiled by two dominoes, horizontally or vertically.
  StageSolver solver({SharedCataloguePiece(PieceType::Piece2), SharedCataloguePiece(PieceType::Piece2)},
                     std::make_shared<IntTable>(2, 2, 1));
  PiecePtr d = solver.pieceNames[0];
  SolverAnswer rows{{d, 0, 0, 0}, {d, 0, 1, 0}};     // unturned: [r, c] and [r, c + 1]
  SolverAnswer swapped{{d, 0, 1, 0}, {d, 0, 0, 0}};  // same regions, numbers exchanged
  SolverAnswer columns{{d, 3, 0, 0}, {d, 3, 0, 1}};  // turned 3: [r, c] and [r + 1, c]
  IntTable rowMap = solver.MakeAnswerMap(rows);
  EXPECT_EQ(rowMap(0, 0), 0);
  EXPECT_EQ(rowMap(0, 1), 0);
  EXPECT_EQ(rowMap(1, 0), 1);
  IntTable colMap = solver.MakeAnswerMap(columns);
  EXPECT_EQ(colMap(0, 0), 0);
  EXPECT_EQ(colMap(1, 0), 0);
  EXPECT_EQ(solver.CountDifferentPieces(rows, rows), 0);
  EXPECT_TRUE(solver.IsEquivalentAnswer(rows, swapped));
  EXPECT_EQ(solver.CountDifferentPieces(rows, columns), 2);
  solver.answers = {rows, columns};
  EXPECT_TRUE(solver.ExistsSimilarAnswerPair());
  solver.answers = {rows};
  EXPECT_FALSE(solver.ExistsSimilarAnswerPair());

  EXPECT_TRUE(StageSolver::IsMapFilled(IntTable(2, 3, -1)));
  EXPECT_FALSE(StageSolver::IsMapFilled(rowMap));
}

TEST(StageSolver, LiteralOrderOnEveryKindOfField) {
  struct Case {
    const char* name;
    RandomPuzzleShape shape;
    int puzzles;
  };
  // 8 x 8 fields use one word per field (rows and columns up to the word's
  // edges); the 9 x 9 ones take the general search.
  const Case cases[] = {
      {"8x8, 7 pieces of 3-6, 2 mines, 1 decoy", {8, 7, 3, 6, 2, 1}, 60},
      {"8x8, 7 pieces of 3-6, 1 mine, 1 decoy", {8, 7, 3, 6, 1, 1}, 60},
      {"8x8, 8 small pieces, 3 decoys", {8, 8, 2, 4, 2, 3}, 60},
      {"7x7, 6 pieces of 2-6, 3 mines", {7, 6, 2, 6, 3, 2}, 60},
      {"9x9, 7 pieces of 3-6, 2 mines", {9, 7, 3, 6, 2, 1}, 30},
  };
  std::mt19937 rng(20261223);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int n = 0; n < c.puzzles; ++n) {
      SCOPED_TRACE("puzzle " + std::to_string(n));
      StageSolver whole = MakeRandomPuzzle(rng, c.shape);
      ExpectLiteral(whole);
      ExpectLiteral(Trimmed(whole));
    }
  }
}

TEST(StageSolver, LiteralOrderWithARepeatedShape) {
  // The same shape twice: the literal search counts a tiling whose two
  // copies exchange their regions as one answer.
  std::mt19937 rng(99);
  int usingRepeated = 0;
  for (int n = 0; n < 80; ++n) {
    StageSolver s = Trimmed(MakeRandomPuzzle(rng, {6, 5, 2, 4, 2, 0}));
    PieceList pieces = s.pieceNames;
    const PiecePtr repeated = pieces[static_cast<std::size_t>(n) % pieces.size()];
    pieces.insert(pieces.begin() + static_cast<long>(static_cast<std::size_t>(n) % (pieces.size() + 1)), repeated);
    StageSolver twice(pieces, s.stageWithMines);
    SCOPED_TRACE("puzzle " + std::to_string(n));
    twice.SolvePuzzle();
    ExpectSameAnswers(twice.answers, ReferenceSolver(twice).Solve());
    for (const auto& a : twice.answers)
      usingRepeated += std::any_of(a.begin(), a.end(), [&](const PlacedPiece& e) { return e.x != -1 && e.piece == repeated; });
  }
  EXPECT_GT(usingRepeated, 10);
}

TEST(StageSolver, LiteralOrderOnGeneratorCandidates) {
  // Every candidate the generator hands the solver, accepted or not, with
  // the match and the solo parameters.
  struct Case {
    PuzzleParameter p;
    bool permitSingle;
  };
  const Case cases[] = {{PuzzleParameter(8, 8, 5, 3, 5, 2, 0), true},
                        {PuzzleParameter(8, 8, 4, 5, 6, 2, 1), true},
                        {PuzzleParameter(8, 8, 7, 3, 6, 1, 1), false}};
  int solved = 0;
  for (const Case& c : cases) {
    Random::InitState(4242);
    StageGenerator g;
    for (int attempt = 0; attempt < 150; ++attempt) {
      try {
        g.TryGenerateStage(c.p.MaxRow, c.p.MaxColumn, c.p.PieceNumber, c.p.MinBlocksOfPiece, c.p.MaxBlocksOfPiece,
                           c.p.MaxMineNumber, c.p.DummyPieceNumber, c.permitSingle);
      } catch (const StageGenerationError&) {
      }
      if (!g.solver) continue;
      ++solved;
      SCOPED_TRACE("candidate " + std::to_string(solved));
      ExpectSameAnswers(g.solver->answers, ReferenceSolver(*g.solver).Solve());
    }
  }
  EXPECT_GT(solved, 30);
}

TEST(StageSolver, LiteralOrderHoweverTheTableIsRead) {
  // Full-width rows are read several cells at a time and narrowed, narrower
  // ones cell by cell; short searches check the rule placement by placement
  // and long ones (every number 1, as in the solo stages, many small
  // pieces) switch to masks part-way (some solves of the last case). Odd
  // values must keep their meaning however they are narrowed: any negative
  // value is a gap, any value above 5 a number no piece meets.
  struct Case {
    const char* name;
    RandomPuzzleShape shape;
    int puzzles;
  };
  const Case cases[] = {
      {"8x8, 7 pieces of 3-6, every number 1, 1 decoy", {8, 7, 3, 6, 1, 1}, 25},
      {"8x8, 7 pieces of 2-4, every number 1, 2 decoys", {8, 7, 2, 4, 1, 2}, 25},
      {"8x8, 6 pieces of 3-6, 3 mines", {8, 6, 3, 6, 3, 1}, 40},
      {"8x8, 9 pieces of 2-4, every number 1, 3 decoys", {8, 9, 2, 4, 1, 3}, 10},
  };
  const int odd[] = {-2, -255, -65537, 6, 257, 65537, 1 << 30};
  std::mt19937 rng(20261224);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int n = 0; n < c.puzzles; ++n) {
      SCOPED_TRACE("puzzle " + std::to_string(n));
      StageSolver whole = MakeRandomPuzzle(rng, c.shape);
      ExpectLiteral(whole);
      ExpectLiteral(Trimmed(whole));
      // Gaps written as other negative values, then one playable cell made
      // a number above 5 (no answer any more).
      IntTable t = *whole.stageWithMines;
      std::vector<std::pair<int, int>> playable;
      for (int r = 0; r < t.Rows(); ++r)
        for (int col = 0; col < t.Cols(); ++col) {
          if (t(r, col) < 0) t(r, col) = odd[static_cast<std::size_t>(r + col) % 3];
          else playable.emplace_back(r, col);
        }
      StageSolver gaps(whole.pieceNames, std::make_shared<IntTable>(t));
      gaps.SolvePuzzle();
      ExpectSameAnswers(gaps.answers, ReferenceSolver(whole).Solve());
      if (playable.empty()) continue;
      auto [r, col] = playable[static_cast<std::size_t>(n) % playable.size()];
      t(r, col) = odd[3 + static_cast<std::size_t>(n) % 4];
      StageSolver big(whole.pieceNames, std::make_shared<IntTable>(t));
      big.SolvePuzzle();
      EXPECT_TRUE(big.answers.empty());
      EXPECT_TRUE(ReferenceSolver(big).Solve().empty());
    }
  }
}

TEST(StageSolver, LiteralOrderWithSixteenAndSeventeenPieces) {
  // Up to 16 pieces take the one-word search, more the general one.
  std::mt19937 rng(1717);
  for (int n = 0; n < 30; ++n) {
    SCOPED_TRACE("puzzle " + std::to_string(n));
    StageSolver s = MakeRandomPuzzle(rng, {8, 12, 2, 3, 1, 0});
    PieceList pieces = s.pieceNames;
    for (const auto& list : Const::Polyomino) {
      for (Piece* p : list) {
        if (pieces.size() >= static_cast<std::size_t>(16 + n % 2)) break;
        if (std::none_of(pieces.begin(), pieces.end(), [&](const PiecePtr& q) { return q->pieceType == p->pieceType; }))
          pieces.push_back(SharedCataloguePiece(*p));
      }
    }
    ASSERT_EQ(pieces.size(), static_cast<std::size_t>(16 + n % 2));
    std::shuffle(pieces.begin(), pieces.end(), rng);
    StageSolver many(pieces, s.stageWithMines);
    many.SolvePuzzle();
    ExpectSameAnswers(many.answers, ReferenceSolver(many).Solve());
  }
}

TEST(StageSolver, EveryInternalSearchGivesTheLiteralAnswers) {
  // SolvePuzzle runs one search per processor (the small-field one built for
  // the baseline or for AVX2 machines, else the general one); each must give
  // the literal answers on its own, wherever it runs. Short and long
  // searches, narrow fields, a repeated shape, 16 pieces.
  struct Case {
    const char* name;
    RandomPuzzleShape shape;
    int puzzles;
  };
  const Case cases[] = {
      {"8x8, 6 pieces of 3-6, 2 mines, 1 decoy", {8, 6, 3, 6, 2, 1}, 40},
      {"8x8, 7 pieces of 3-6, every number 1, 1 decoy", {8, 7, 3, 6, 1, 1}, 20},
      {"7x7, 6 pieces of 2-6, 3 mines", {7, 6, 2, 6, 3, 2}, 30},
      {"8x8, 12 pieces of 2-3, 1 mine", {8, 12, 2, 3, 1, 4}, 15},
      // Long searches: about one in four switches to masks part-way.
      {"8x8, 9 pieces of 2-4, every number 1, 3 decoys", {8, 9, 2, 4, 1, 3}, 20},
  };
  const StageSolverPath paths[] = {StageSolverPath::Best, StageSolverPath::Baseline, StageSolverPath::Wide,
                                   StageSolverPath::General};
  EXPECT_TRUE(StageSolverPathAvailable(StageSolverPath::Baseline));
  EXPECT_TRUE(StageSolverPathAvailable(StageSolverPath::General));
  std::mt19937 rng(20261225);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int n = 0; n < c.puzzles; ++n) {
      SCOPED_TRACE("puzzle " + std::to_string(n));
      StageSolver whole = MakeRandomPuzzle(rng, c.shape);
      PieceList pieces = whole.pieceNames;
      if (n % 3 == 0 && !pieces.empty()) pieces.push_back(pieces[static_cast<std::size_t>(n) % pieces.size()]);
      // Now and then gaps of other negative values (still gaps) and a
      // number above 5 (which no piece meets).
      auto plain = std::make_shared<IntTable>(*whole.stageWithMines);
      auto odd = std::make_shared<IntTable>(*plain);
      if (n % 4 == 1) {
        for (int r = 0; r < plain->Rows(); ++r)
          for (int col = 0; col < plain->Cols(); ++col) {
            if ((*plain)(r, col) == 2) (*plain)(r, col) = (*odd)(r, col) = 6 + n;
            if ((*odd)(r, col) < 0) (*odd)(r, col) = -7;
          }
      }
      const std::pair<StageSolver, StageSolver> variants[] = {
          {StageSolver(pieces, odd), StageSolver(pieces, plain)},
          {Trimmed(StageSolver(pieces, odd)), Trimmed(StageSolver(pieces, plain))}};
      for (auto [s, reference] : variants) {
        const std::vector<SolverAnswer> literal = ReferenceSolver(reference).Solve();
        for (StageSolverPath path : paths) {
          if (!StageSolverPathAvailable(path)) continue;
          SCOPED_TRACE("path " + std::to_string(static_cast<int>(path)));
          s.answers.assign(2, SolverAnswer{});  // stale answers must go
          SolveWithPath(s, path);
          ExpectSameAnswers(s.answers, literal);
        }
      }
    }
  }
}
