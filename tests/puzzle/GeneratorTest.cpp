/*
 * Tests the stage generator from its finished puzzles down to single steps. One group generates
 * whole puzzles from fixed seeds and checks each against the rules, compares repeated runs, and
 * provokes the known failures. The other drives an attempt by hand, in the order BeginAttempt,
 * StartPiece, DecideBlock, and checks the candidates, weights and fast lookups against slower
 * reference versions. Generation draws from a shared random generator unless a stream is passed
 * in, so tests seed it first to stay repeatable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "engine/Random.h"
#include "puzzle/PieceCatalogue.h"
#include "puzzle/PuzzleCheck.h"
#include "puzzle/PuzzleRule.h"
#include "puzzle/RandomMatchPuzzleData.h"
#include "puzzle/StageGenerator.h"

namespace {

// One parameter set, with a name for failure messages and whether a puzzle with a single answer is
// acceptable; otherwise it needs two to four.
struct Case {
  const char* name;
  PuzzleParameter parameter;
  bool permitSingleAnswer;
};

// The match sets, solo rows (one mine, up to 7 pieces) and small odd sets
// (two-cell pieces, narrow fields).
const Case kCases[] = {
    {"forest3", {8, 8, 3, 3, 5, 2, 0}, true},   {"forest4decoy", {8, 8, 4, 3, 5, 2, 1}, true},
    {"forest5", {8, 8, 5, 3, 5, 2, 0}, true},   {"bigger4decoy", {8, 8, 4, 5, 6, 2, 1}, true},
    {"bigger5", {8, 8, 5, 5, 6, 2, 0}, true},   {"solo3", {8, 8, 3, 3, 6, 1, 0}, false},
    {"solo5decoys", {8, 8, 5, 3, 6, 1, 2}, false}, {"solo7", {8, 8, 7, 3, 6, 1, 1}, false},
    {"small", {8, 8, 3, 2, 4, 2, 1}, true},     {"narrow", {3, 7, 3, 2, 4, 2, 0}, false},
};

// Compares piece lists without regard to order, while a type occurring twice would still count
// twice.
std::multiset<int> TypesOf(const PieceList& pieces) {
  std::multiset<int> types;
  for (const auto& p : pieces) types.insert(static_cast<int>(p->pieceType));
  return types;
}

// Everything an accepted puzzle must satisfy; "" when it does.
std::string Violation(const StageGenerator& g, const PuzzleParameter& p, bool permitSingle) {
  const BoolTable& stage = *g.stage;
  const IntTable& mines = *g.stageWithMines;
  if (stage.Rows() != mines.Rows() || stage.Cols() != mines.Cols()) return "tables differ in size";
  // The first table index is a cell's X, so the row count is bounded by MaxColumn and the column
  // count by MaxRow. With MaxRow 3 and MaxColumn 2 a table has at most 2 rows and 3 columns.
  if (stage.Rows() > p.MaxColumn || stage.Cols() > p.MaxRow) return "table larger than the region";
  for (int r = 0; r < stage.Rows(); ++r)
    for (int c = 0; c < stage.Cols(); ++c)
      if (stage(r, c) != (mines(r, c) >= 0)) return "tables disagree on a playable cell";

  // The construction: a covering of every playable cell, each piece with
  // 1..min(s-1, maxMines) mines and that number on all its other cells.
  IntTable cover(stage.Rows(), stage.Cols(), -1);
  const auto& construction = g.ConstructionPieces();
  if (static_cast<int>(construction.size()) != p.PieceNumber) return "wrong number of construction pieces";
  for (std::size_t i = 0; i < construction.size(); ++i) {
    const auto& cells = construction[i];
    const int s = static_cast<int>(cells.size());
    if (s < p.MinBlocksOfPiece || s > p.MaxBlocksOfPiece) return "construction piece of size " + std::to_string(s);
    int mineCount = 0;
    std::set<int> numbers;
    for (GridCell cell : cells) {
      // Contains is tested first, so the cover table is not read outside its bounds. A value of -1
      // there means no piece has claimed the cell yet.
      if (!mines.Contains(cell.X, cell.Y) || cover(cell.X, cell.Y) != -1) return "construction cells overlap or leave";
      cover(cell.X, cell.Y) = static_cast<int>(i);
      int v = mines(cell.X, cell.Y);
      if (v == 0) ++mineCount;
      else numbers.insert(v);
    }
    // At least one cell must stay free to show the number: a piece of two cells gets one mine even
    // when two are allowed.
    if (mineCount < 1 || mineCount > std::min(s - 1, p.MaxMineNumber)) return "piece with " + std::to_string(mineCount) + " mines";
    // The set must hold exactly the mine count, so one differing number, or a gap marked -1 among
    // the cells, is enough to fail.
    if (numbers != std::set<int>{mineCount}) return "numbers do not show the piece's mine count";
  }
  // The loop above shows that the pieces do not overlap; this one shows that they leave no
  // playable cell uncovered.
  for (int r = 0; r < stage.Rows(); ++r)
    for (int c = 0; c < stage.Cols(); ++c)
      if (stage(r, c) && cover(r, c) == -1) return "playable cell outside the construction";

  // The piece list: construction shapes and decoys, no type twice.
  if (static_cast<int>(g.pieceNames.size()) != p.PieceNumber + p.DummyPieceNumber) return "wrong list length";
  std::set<int> types;
  for (const auto& piece : g.pieceNames) {
    if (!types.insert(static_cast<int>(piece->pieceType)).second) return "duplicate piece type";
    if (piece->blockNumber < p.MinBlocksOfPiece || piece->blockNumber > p.MaxBlocksOfPiece) return "piece size";
    // Compares addresses, not just types: the list must point at the shared catalogue pieces,
    // since that is where the answers are stored.
    if (FindCataloguePiece(piece->pieceType) != piece.get()) return "not the catalogue instance";
  }

  // The answers: legal, complete, 2..4 (1 when permitted), no similar pair.
  auto puzzle = g.MakePuzzleData();
  PuzzleCheckResult check = CheckPuzzle(*puzzle);
  if (!check.Ok()) return check.problems.front();
  const int n = check.answerCount;
  if (n < (permitSingle ? 1 : 2) || n > 4) return std::to_string(n) + " answers";
  const auto& answers = g.solver->answers;
  // Two answers count as similar when fewer than three pieces differ. Both orders of a pair are
  // tried, so the check does not depend on the count being symmetric.
  for (std::size_t i = 0; i < answers.size(); ++i)
    for (std::size_t j = 0; j < answers.size(); ++j)
      if (i != j && g.solver->CountDifferentPieces(answers[i], answers[j]) < 3) return "similar answer pair";
  return "";
}

}  // namespace

TEST(StageGenerator, EveryAcceptedPuzzleKeepsTheRulesOnManySeeds) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::set<int> answerCounts;
    for (int seed = 0; seed < 40; ++seed) {
      // Spreads the forty seeds far apart: 1, 7920, 15839 and so on up to 308842.
      Random::InitState(seed * 7919 + 1);
      StageGenerator g;
      g.GenerateStage(c.parameter, c.permitSingleAnswer);
      ASSERT_EQ(Violation(g, c.parameter, c.permitSingleAnswer), "") << "seed " << seed;
      // A piece holds one entry per answer, with an unused marker where it takes no part, so the
      // first piece's list length is the number of answers.
      answerCounts.insert(static_cast<int>(g.pieceNames[0]->Answers.size()));
    }
    if (!c.permitSingleAnswer) {
      EXPECT_FALSE(answerCounts.count(1));
    }
  }
}

TEST(StageGenerator, SameSeedGivesTheSameTablesAndTheSameSetOfPieces) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (int seed : {3, 1234567, -99}) {
      StageGenerator a, b;
      Random::InitState(seed);
      a.GenerateStage(c.parameter, c.permitSingleAnswer);
      // Types and answer count are saved before the second run, because both generators point at
      // the same catalogue pieces and the second run rewrites the answers on them.
      auto typesA = TypesOf(a.pieceNames);
      auto answersA = a.pieceNames[0]->Answers.size();
      Random::InitState(seed);
      b.GenerateStage(c.parameter, c.permitSingleAnswer);
      EXPECT_EQ(*a.stage, *b.stage);
      EXPECT_EQ(*a.stageWithMines, *b.stageWithMines);
      EXPECT_EQ(typesA, TypesOf(b.pieceNames));
      EXPECT_EQ(answersA, b.pieceNames[0]->Answers.size());
      // An equal number of attempts shows that the rejected tries matched as well, not only the
      // final puzzle.
      EXPECT_EQ(a.attemptCount, b.attemptCount);
    }
  }
  // And another seed gives another puzzle.
  StageGenerator a, b;
  Random::InitState(1);
  a.GenerateStage(kCases[2].parameter, true);
  Random::InitState(2);
  b.GenerateStage(kCases[2].parameter, true);
  // Either the tables or the pieces may coincide by chance; only both together would mean that the
  // seed had no effect.
  EXPECT_FALSE(*a.stageWithMines == *b.stageWithMines && TypesOf(a.pieceNames) == TypesOf(b.pieceNames));
}

TEST(StageGenerator, TwoCellPiecesGetOneMineAndThreeCellPiecesOneOrTwo) {
  // Collects the mine counts seen on pieces of three cells. Both 1 and 2 must turn up over the
  // sixty seeds, so a generator that settled on one of them would fail.
  std::set<int> threeCellMines;
  for (int seed = 0; seed < 60; ++seed) {
    Random::InitState(seed);
    StageGenerator g;
    g.GenerateStage(8, 8, 3, 2, 3, 2, 0, true);
    for (const auto& cells : g.ConstructionPieces()) {
      int m = 0;
      for (GridCell cell : cells) m += (*g.stageWithMines)(cell.X, cell.Y) == 0;
      if (cells.size() == 2) {
        EXPECT_EQ(m, 1);
      } else {
        threeCellMines.insert(m);
      }
    }
  }
  EXPECT_EQ(threeCellMines, (std::set<int>{1, 2}));
}

TEST(StageGenerator, RejectedAttemptsEndInTheFailureAfterAThousand) {
  // A 1 x 1 region cannot hold a piece of two cells: the look-ahead refuses its first cell.
  StageGenerator g;
  try {
    g.GenerateStage(1, 1, 1, 2, 2, 1, 0, true);
    FAIL() << "no error";
  } catch (const StageGenerationError& e) {
    EXPECT_STREQ(e.what(), "ステージ生成に1000回失敗しました");
  }
  // The limit is exact, and all thousand attempts are booked under one text, so each of them
  // stopped at the same step.
  EXPECT_EQ(g.attemptCount, 1000);
  EXPECT_EQ(g.failureCounts.at("ピースを作り始めようとしましたが、作ることができませんでした"), 1000);
  // A failed generation leaves no table behind, so the null stage tells failure from success.
  EXPECT_FALSE(g.stage);

  // Four pieces of two or three cells: only three types exist, always a duplicate.
  StageGenerator d;
  EXPECT_THROW(d.GenerateStage(8, 8, 4, 2, 3, 1, 0, true), StageGenerationError);
  // An exact thousand means that no attempt failed for an earlier reason; each one finished its
  // four pieces and was then refused for a duplicate.
  EXPECT_EQ(d.failureCounts.at("ピースのかぶりがあります"), 1000);

  // A piece that must reach three cells in a 1 x 2 region stops short.
  StageGenerator s;
  EXPECT_THROW(s.GenerateStage(2, 1, 1, 3, 3, 1, 0, true), StageGenerationError);
  // Which rejection applies is left open here; the test only asks that some reason is recorded.
  EXPECT_FALSE(s.failureCounts.empty());

  // Parameters no puzzle can come from are refused before any attempt.
  for (PuzzleParameter p : {PuzzleParameter{9, 8, 3, 3, 5, 2, 0}, PuzzleParameter{8, 0, 3, 3, 5, 2, 0},
                            PuzzleParameter{8, 8, 0, 3, 5, 2, 0}, PuzzleParameter{8, 8, 3, 1, 5, 2, 0},
                            PuzzleParameter{8, 8, 3, 5, 3, 2, 0}, PuzzleParameter{8, 8, 3, 3, 7, 2, 0},
                            PuzzleParameter{8, 8, 3, 3, 5, 0, 0}, PuzzleParameter{8, 8, 3, 3, 5, 2, -1}})
    EXPECT_THROW(StageGenerator().GenerateStage(p, true), std::invalid_argument);
}

TEST(StageGenerator, ImpossibleParametersAreNamed) {
  // Every set the game uses can succeed.
  std::vector<PuzzleParameter> used;
  for (const PuzzlePackage* package : {&RandomMatchPuzzleData::goodQuestionForest, &RandomMatchPuzzleData::biggerIsBetter})
    for (const PuzzleParameter& p : package->MainAndSuddenDeathParameters()) used.push_back(p);
  // Three to seven pieces with zero to two decoys make 15 solo sets.
  for (int pieces = 3; pieces <= 7; ++pieces)
    for (int decoys = 0; decoys <= 2; ++decoys) used.emplace_back(8, 8, pieces, 3, 6, 1, decoys);  // solo stages
  for (const PuzzleParameter& p : used) {
    EXPECT_EQ(StageGenerator::ImpossibleParameters(p.MaxRow, p.MaxColumn, p.PieceNumber, p.MinBlocksOfPiece,
                                                   p.MaxBlocksOfPiece, p.DummyPieceNumber),
              "")
        << p.PieceNumber << " " << p.MinBlocksOfPiece << ".." << p.MaxBlocksOfPiece;
  }
  struct Case {
    // maxRow limits how many columns a field has and maxColumn how many rows, which is why the
    // case with 3 and 2 reads as 2 rows and 3 columns.
    int maxRow, maxColumn, pieces, minBlocks, maxBlocks, decoys;
    const char* text;
  };
  // The cases cover the three reasons: one piece larger than the field, all pieces together larger
  // (2 * 4 = 8 cells against 6), and too few different shapes. They also pin the singular and
  // plural wording.
  const Case cases[] = {
      {1, 1, 1, 2, 2, 0, "a field of at most 1 row and 1 column (1 cell) is too small for one piece of 2 cells"},
      {3, 2, 2, 4, 6, 0, "2 pieces of at least 4 cells need 8 cells, more than a field of at most 2 rows and 3 columns (6 cells) holds"},
      {8, 8, 4, 2, 3, 0, "4 pieces and 0 decoys must all be different shapes, but there are only 3 shapes of 2 to 3 cells"},
      {8, 8, 1, 2, 2, 1, "1 piece and 1 decoy must all be different shapes, but there is only 1 shape of 2 cells"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StageGenerator::ImpossibleParameters(c.maxRow, c.maxColumn, c.pieces, c.minBlocks, c.maxBlocks, c.decoys),
              c.text);
}

TEST(StageGenerator, FailureTextsNameEachRejection) {
  // Over many attempts of a demanding set, the judgement's texts all occur.
  Random::InitState(77);
  std::map<std::string, int> seen;
  for (int i = 0; i < 40; ++i) {
    StageGenerator g;
    g.GenerateStage(8, 8, 5, 3, 5, 2, 1, false);
    // Successful runs keep the counts of the attempts rejected on the way, so summing them over
    // forty puzzles shows which rejections really occur.
    for (const auto& [text, n] : g.failureCounts) seen[text] += n;
  }
  for (const char* text : {"解が1個しかないので採用しません", "似ている解の組があるので採用しません", "ピースのかぶりがあります"})
    EXPECT_GT(seen[text], 0) << text;
  // Works the other way round: a rejection text missing from this list fails the test, so a new or
  // reworded reason must be added here.
  for (const auto& [text, n] : seen) {
    static const std::set<std::string> known{"ピースを作り始めようとしましたが、作ることができませんでした",
                                             "ピースが規定のサイズになる前にブロックが置けなくなりました",
                                             "不正なピースが作成されています", "ピースのかぶりがあります",
                                             "解が1個しかないので採用しません", "解が5個以上あるので採用しません",
                                             "似ている解の組があるので採用しません"};
    EXPECT_TRUE(known.count(text)) << text;
  }
}

TEST(StageGenerator, TheFirstPieceStartsOnTheCentreWithWeightFour) {
  StageGenerator g;
  g.BeginAttempt(8, 8, 3, 3, 5, 0, 7, 7);  // region 7..14 x 7..14: reaches grid index 14 both ways
  g.StartPiece();
  ASSERT_EQ(g.CandidateBlockOfAll(), (std::vector<GridCell>{StageGenerator::center}));
  EXPECT_EQ(g.CalculateProbability(StageGenerator::center, 0, 0), 4.0f);
  // -1 marks a cell that cannot be taken, here one outside the region. Cells inside get their
  // number of occupied neighbours, so the far corner gives 0 and the cell beside the centre gives
  // 1.
  EXPECT_EQ(g.AdjacentBlock({6, 7}), -1);
  EXPECT_EQ(g.AdjacentBlock({14, 14}), 0);
  g.DecideBlock(StageGenerator::center);
  // Right, up, left, down: (8,7), (7,8), (6,7), (7,6); the last two lie outside the region.
  EXPECT_EQ(g.CandidateBlockOfPiece(), (std::vector<GridCell>{{8, 7}, {7, 8}}));
  EXPECT_EQ(g.AdjacentBlock({8, 7}), 1);
  // Growing to the edge of the work grid never reaches outside it.
  for (int y = 8; y <= 14; ++y) g.DecideBlock({7, y});
  // The cell lies inside the region but has just been filled, and filled cells give -1 as well.
  EXPECT_EQ(g.AdjacentBlock({7, 14}), -1);
}

// Plays random partial layouts and asks both versions of the look-ahead about every open cell. The
// engine's raw output is fixed by the C++ standard and only reduced with a remainder, so the same
// layouts arise on every platform.
TEST(StageGenerator, BitParallelLookAheadAgreesWithTheFloodFill) {
  std::mt19937 rng(5);
  int compared = 0, refused = 0;
  for (int round = 0; round < 300; ++round) {
    const int rows = 1 + static_cast<int>(rng() % 8), cols = 1 + static_cast<int>(rng() % 8);
    // Keeps column 7, where the centre lies, inside the region: with 3 columns x0 is 5, 6 or 7, so
    // the region ends at 7, 8 or 9. The next line does the same for rows.
    const int x0 = 8 - cols + static_cast<int>(rng() % static_cast<unsigned>(cols));
    const int y0 = 8 - rows + static_cast<int>(rng() % static_cast<unsigned>(rows));
    const int minBlocks = 2 + static_cast<int>(rng() % 4);
    const int pieces = 1 + static_cast<int>(rng() % 8);
    StageGenerator g;
    g.BeginAttempt(rows, cols, pieces, minBlocks, 6, 0, x0, y0);
    g.StartPiece();
    g.DecideBlock(StageGenerator::center);
    const int placed = static_cast<int>(rng() % 30);
    for (int k = 0; k < placed; ++k) {
      // Starts a new piece about one time in four, so the layouts contain pieces cut short at
      // different sizes.
      if (rng() % 4 == 0) g.StartPiece();
      // Grows the current piece while it has open neighbours and otherwise falls back to the cells
      // open to the whole field; when neither exists, the layout is full.
      const auto& from = g.CandidateBlockOfPiece().empty() ? g.CandidateBlockOfAll() : g.CandidateBlockOfPiece();
      if (from.empty()) break;
      g.DecideBlock(from[rng() % from.size()]);
    }
    for (int x = 0; x < 15; ++x)
      for (int y = 0; y < 15; ++y) {
        if (g.AdjacentBlock({x, y}) == -1) continue;
        // Piece and block indexes run over all values, not just those matching the layout, so the
        // two versions are also compared in states a real attempt would not reach.
        for (int p = 0; p < pieces; ++p)
          for (int b = 0; b < 6; ++b) {
            bool fast = g.CanPlaceBlock({x, y}, p, b);
            ASSERT_EQ(fast, g.CanPlaceBlockByFloodFill({x, y}, p, b)) << round << " " << x << "," << y;
            ++compared;
            refused += !fast;
          }
      }
  }
  // The counters keep the test from passing on an empty run or on layouts where the look-ahead
  // hardly ever refuses.
  EXPECT_GT(compared, 10000);
  EXPECT_GT(refused, 1000);  // both answers were exercised
}

TEST(StageGenerator, ShapeLookupFindsWhatTheLiteralSearchFinds) {
  std::mt19937 rng(9);
  for (const auto& list : Const::Polyomino) {
    for (Piece* piece : list) {
      for (int k = 0; k < 4; ++k) {
        std::vector<GridCell> cells;
        for (int m = 0; m < piece->blockNumber; ++m) {
          Cell c = piece->RotatedBlockPosition(m, k);
          // Six connected cells reach at most five from the root, so adding 7 keeps every
          // coordinate between 2 and 12, clear of negative values.
          cells.push_back({c.x + 7, c.y + 7});
        }
        // The generator collects cells in growth order, so neither search may rely on the root
        // coming first.
        std::shuffle(cells.begin(), cells.end(), rng);
        // Compares addresses: every turn must lead back to the one catalogue piece, whichever way
        // the cells lie.
        EXPECT_EQ(&StageGenerator::DeterminePiece(cells), piece) << PieceTypeName(piece->pieceType) << " " << k;
        EXPECT_EQ(&StageGenerator::DeterminePieceBySearch(cells), piece);
      }
    }
  }
  // Not a polyomino of the catalogue: apart, too many cells, too few.
  for (const std::vector<GridCell>& bad : {std::vector<GridCell>{{0, 0}, {0, 2}, {0, 3}},
                                           std::vector<GridCell>{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}},
                                           std::vector<GridCell>{{0, 0}}, std::vector<GridCell>{{0, 0}, {9, 0}}}) {
    EXPECT_THROW(StageGenerator::DeterminePiece(bad), StageGenerationError);
    EXPECT_THROW(StageGenerator::DeterminePieceBySearch(bad), StageGenerationError);
  }
}

TEST(StageGenerator, SelectBlockMapsTheDrawOntoInsertionOrder) {
  // Only a cell with weight reaches; zero weights in front are skipped.
  std::vector<std::pair<GridCell, float>> list{{{1, 1}, 0.0f}, {{2, 2}, 1.0f}};
  for (int seed = 0; seed < 20; ++seed) {
    Random::InitState(seed);
    // The result is an index into the list, not a cell. A draw at the very bottom of the range
    // must still pass over the first entry, because its weight is zero.
    EXPECT_EQ(StageGenerator::SelectBlock(list), 1u);
  }
  // Two equal weights: both are chosen, about half the time each.
  std::vector<std::pair<GridCell, float>> two{{{1, 1}, 2.0f}, {{2, 2}, 2.0f}};
  Random::InitState(11);
  int first = 0;
  for (int i = 0; i < 2000; ++i) first += StageGenerator::SelectBlock(two) == 0;
  // For 2000 fair draws the standard deviation is about 22, so a margin of 150 lets chance through
  // but catches a skewed choice.
  EXPECT_NEAR(first, 1000, 150);
}

TEST(StageGenerator, AGeneratorOnAStreamOfItsOwnMakesTheSamePuzzleAndLeavesTheSharedGeneratorAlone) {
  const PuzzleParameter p = RandomMatchPuzzleData::puzzlePackageList[0]->MainAndSuddenDeathParameters()[0];
  Random::InitState(2024);
  StageGenerator shared;
  shared.GenerateStage(p, true);
  const auto expected = shared.MakePuzzleData()->BombDistributionTable->Cells();
  // The shared generator gets a different seed, so a private one that still drew from it would
  // give another puzzle or move its state.
  Random::InitState(99);
  const Random::State before = Random::GetState();
  RandomStream stream(2024);
  StageGenerator own(stream);
  own.GenerateStage(p, true);
  EXPECT_EQ(own.MakePuzzleData()->BombDistributionTable->Cells(), expected);
  const Random::State after = Random::GetState();
  // Compares two words of the state before and after; a draw from the shared generator during the
  // private run would be expected to change them.
  EXPECT_TRUE(after.s0 == before.s0 && after.s3 == before.s3);
}
