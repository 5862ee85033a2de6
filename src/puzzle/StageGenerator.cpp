/*
 * Builds a random puzzle by trial and rejection. GenerateStage repeats TryGenerateStage, which
 * draws a region around the grid centre and grows pieces cell by cell through
 * CalculateProbability, SelectBlock and DecideBlock. The grown area is then cut out, matched to
 * catalogue shapes, given mines, numbers and decoys, shuffled and solved; a StageGenerationError
 * from any step drops the attempt. The growth steps share tmpAdjacentBlock, two candidate sets and
 * two bit masks, which BeginAttempt resets and DecideBlock must update together. The order of
 * random draws matters, since a seed's result depends on it.
 */
#include "puzzle/StageGenerator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <deque>
#include <numeric>
#include <random>

#include "engine/Random.h"
#include "puzzle/DevLog.h"
#include "puzzle/Geometry.h"
#include "puzzle/PieceCatalogue.h"

namespace {

constexpr int kGridCells = StageGenerator::STAGE_MAXSIZE * StageGenerator::STAGE_MAXSIZE;

// Region bit boards: bit x * 8 + y for local first index x and second index y.
constexpr std::uint64_t kFirstColumn = 0x0101010101010101ull;  // y == 0
constexpr std::uint64_t kLastColumn = 0x8080808080808080ull;   // y == 7

// Shifting by 1 changes y and would carry y == 7 into y == 0 of the next x, so those bits are
// masked off; shifting by 8 changes x and drops cells off either end. The result can reach past a
// region smaller than 8 x 8, so callers intersect it with the free cells.
constexpr std::uint64_t Neighbours(std::uint64_t m) {
  return ((m << 1) & ~kFirstColumn) | ((m >> 1) & ~kLastColumn) | (m << 8) | (m >> 8);
}

}  // namespace

// ---- small working types ----

void StageGenerator::OrderedCellSet::Clear() {
  cells.clear();
  std::fill(std::begin(member), std::end(member), std::uint8_t{0});
}

// A repeated add keeps the cell's first position, so the order stays that of first insertion.
void StageGenerator::OrderedCellSet::Add(GridCell c) {
  std::uint8_t& m = member[Index(c)];
  if (m) return;
  m = 1;
  cells.push_back(c);
}

// Erasing keeps the order of the remaining cells. Moving the last cell into the gap would be
// quicker but would change which cell a given draw selects.
void StageGenerator::OrderedCellSet::Remove(GridCell c) {
  std::uint8_t& m = member[Index(c)];
  if (!m) return;
  m = 0;
  cells.erase(std::find(cells.begin(), cells.end(), c));
}

// -1 stands for "not set yet", which works because grid coordinates are never negative.
void StageGenerator::Border::Update(GridCell c) {
  if (minX == -1 || c.X < minX) minX = c.X;
  if (maxX == -1 || c.X > maxX) maxX = c.X;
  if (minY == -1 || c.Y < minY) minY = c.Y;
  if (maxY == -1 || c.Y > maxY) maxY = c.Y;
}

// Row-major index, 0 to 224. A stray cell raises StageGenerationError, so during generation it
// costs one attempt instead of reaching outside the arrays.
int StageGenerator::Index(GridCell c) {
  if (!InGrid(c))
    throw StageGenerationError("作業グリッドの外のセル (" + std::to_string(c.X) + ", " + std::to_string(c.Y) +
                               ") を参照しました");
  return c.X * STAGE_MAXSIZE + c.Y;
}

// The X offset is bounded by maxColumn and the Y offset by maxRow. A cell outside the region gives
// 0, so setting or clearing its bit changes nothing. With the region starting at (5, 6), cell (7,
// 9) is bit 2 * 8 + 3 = 19.
std::uint64_t StageGenerator::RegionBit(GridCell c) const {
  int x = c.X - regionX0;
  int y = c.Y - regionY0;
  if (x < 0 || y < 0 || x >= maxColumn || y >= maxRow) return 0;
  return std::uint64_t{1} << (x * 8 + y);
}

// ---- generation ----

void StageGenerator::ValidateParameters(int maxRow_, int maxColumn_, int pieceNumber_, int minBlocks, int maxBlocks,
                                        int maxMines, int dummies) {
  // std::invalid_argument is not a StageGenerationError, so the retry loop does not swallow it.
  auto fail = [](const std::string& message) { throw std::invalid_argument(message); };
  if (maxRow_ < 1 || maxRow_ > MaxRegionSide || maxColumn_ < 1 || maxColumn_ > MaxRegionSide)
    fail("the field sides must be 1 to 8 (got " + std::to_string(maxRow_) + " and " + std::to_string(maxColumn_) + ")");
  // The limits 2 and 6 also protect later code: sizes index Const::Polyomino at size - 2, and
  // ShapeKey packs shapes into a 6 x 6 box.
  if (minBlocks < 2 || maxBlocks > 6 || minBlocks > maxBlocks)
    fail("piece sizes must satisfy 2 <= min <= max <= 6 (got " + std::to_string(minBlocks) + ".." +
         std::to_string(maxBlocks) + ")");
  if (pieceNumber_ < 1) fail("at least one piece is needed");
  // With 0, CreateStageWithMines would have to draw from the empty range Range(1, 1).
  if (maxMines < 1) fail("at least one mine per piece is needed");
  if (dummies < 0) fail("the number of decoys cannot be negative");
  // An 8 x 8 region holds at most 32 two-cell pieces; the bound keeps absurd
  // requests from running 1000 long attempts.
  if (pieceNumber_ > 32 || dummies > 32) fail("at most 32 pieces and 32 decoys");
}

namespace {
std::string Count(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }
}  // namespace

std::string StageGenerator::ImpossibleParameters(int maxRow_, int maxColumn_, int pieceNumber_, int minBlocks,
                                                 int maxBlocks, int dummies) {
  const int cells = maxRow_ * maxColumn_;
  // MaxColumn bounds the rows and MaxRow the columns.
  const std::string field = "a field of at most " + Count(maxColumn_, "row", "rows") + " and " +
                            Count(maxRow_, "column", "columns") + " (" + Count(cells, "cell", "cells") + ")";
  if (cells < minBlocks) return field + " is too small for one piece of " + Count(minBlocks, "cell", "cells");
  // Six pieces of at least 4 cells need 24, so a 4 x 5 field with its 20 cells is refused.
  if (pieceNumber_ * minBlocks > cells)
    return Count(pieceNumber_, "piece", "pieces") + " of at least " + Count(minBlocks, "cell", "cells") + " need " +
           Count(pieceNumber_ * minBlocks, "cell", "cells") + ", more than " + field + " holds";
  // Pieces and decoys are all different shapes of minBlocks..maxBlocks cells.
  int shapes = 0;
  // The index size - 2 is valid only for sizes 2 to 6, hence the need for validated parameters.
  for (int size = minBlocks; size <= maxBlocks; ++size)
    shapes += static_cast<int>(Const::Polyomino[static_cast<std::size_t>(size - 2)].size());
  // TryGenerateStage rejects two pieces of the same type, so needing more pieces than there are
  // shapes can never succeed.
  if (pieceNumber_ + dummies > shapes) {
    const std::string sizes = minBlocks == maxBlocks ? Count(minBlocks, "cell", "cells")
                                                     : std::to_string(minBlocks) + " to " + std::to_string(maxBlocks) + " cells";
    return Count(pieceNumber_, "piece", "pieces") + " and " + Count(dummies, "decoy", "decoys") +
           " must all be different shapes, but there " + (shapes == 1 ? "is only " : "are only ") +
           Count(shapes, "shape", "shapes") + " of " + sizes;
  }
  return {};
}

void StageGenerator::GenerateStage(const PuzzleParameter& p, bool permitSingleAnswer_) {
  GenerateStage(p.MaxRow, p.MaxColumn, p.PieceNumber, p.MinBlocksOfPiece, p.MaxBlocksOfPiece, p.MaxMineNumber,
                p.DummyPieceNumber, permitSingleAnswer_);
}

void StageGenerator::GenerateStage(int maxRow_, int maxColumn_, int pieceNumber_, int minBlocks, int maxBlocks,
                                   int maxMines, int dummies, bool permitSingleAnswer_) {
  // Runs before anything is cleared, so refused parameters leave the previous outputs and
  // statistics untouched.
  ValidateParameters(maxRow_, maxColumn_, pieceNumber_, minBlocks, maxBlocks, maxMines, dummies);
  failureCounts.clear();
  for (int attempt = 1; attempt <= MaxAttempts; ++attempt) {
    try {
      TryGenerateStage(maxRow_, maxColumn_, pieceNumber_, minBlocks, maxBlocks, maxMines, dummies, permitSingleAnswer_);
      attemptCount = attempt;
      return;
    } catch (const StageGenerationError& e) {
      // Failures are counted by their exact text, so a message with variable parts, such as the
      // coordinates from Index, gets a separate entry for each variant.
      ++failureCounts[e.what()];
      PuzzleDevLog::Log(e.what());
    }
  }
  // After total failure the outputs are emptied so that no rejected candidate can be taken for a
  // puzzle. The construction pieces are not cleared and still show the last attempt.
  attemptCount = MaxAttempts;
  stage.reset();
  stageWithMines.reset();
  pieceNames.clear();
  solver.reset();
  const std::string message = "ステージ生成に" + std::to_string(MaxAttempts) + "回失敗しました";
  PuzzleDevLog::Log(message);
  throw StageGenerationError(message);
}

// The upper bound of the integer Range is exclusive, hence the + 1.
int StageGenerator::ChooseBlockNumber(int minBlocks, int maxBlocks) { return random_->Range(minBlocks, maxBlocks + 1); }

// Resets the state used for growing. The region must contain the centre, because the centre is
// made the starting candidate without checking. The sizes and the region's origin have to be
// stored before the loop below, since RegionBit reads them.
void StageGenerator::BeginAttempt(int maxRow_, int maxColumn_, int pieceNumber_, int minBlocks, int maxBlocks,
                                  int dummies, int x0, int y0) {
  maxRow = maxRow_;
  maxColumn = maxColumn_;
  pieceNumber = pieceNumber_;
  minBlocksOfPiece = minBlocks;
  maxBlocksOfPiece = maxBlocks;
  dummyPieceNumber = dummies;
  pieces.clear();
  pieceNames.clear();
  candidateBlockOfAll.Clear();
  candidateBlockOfPiece.Clear();
  std::fill(std::begin(tmpStage), std::end(tmpStage), false);
  std::fill(std::begin(tmpAdjacentBlock), std::end(tmpAdjacentBlock), 0);
  // Starting from the centre alone is exact, as the first cell taken is the centre itself.
  border = {center.X, center.X, center.Y, center.Y};
  pieceBorder = {-1, -1, -1, -1};

  regionX0 = x0;
  regionY0 = y0;
  freeMask = 0;
  pieceCandidateMask = 0;
  for (int x = 0; x < STAGE_MAXSIZE; ++x) {
    for (int y = 0; y < STAGE_MAXSIZE; ++y) {
      bool inside = x >= x0 && x < x0 + maxColumn && y >= y0 && y < y0 + maxRow;
      if (inside) {
        freeMask |= RegionBit({x, y});
      } else {
        // -1 marks a cell that cannot be taken, either because it is outside the region or because
        // DecideBlock has used it.
        tmpAdjacentBlock[x * STAGE_MAXSIZE + y] = -1;
      }
    }
  }
  candidateBlockOfAll.Add(center);
  // Any non-zero weight would do here: the centre is the only candidate, so it is chosen whatever
  // number is drawn.
  tmpAdjacentBlock[Index(center)] = 4;
}

// Forgets only what belongs to the previous piece. Neighbour counts, free cells and the overall
// candidates carry over, so the next piece starts against the area already grown.
void StageGenerator::StartPiece() {
  candidateBlockOfPiece.Clear();
  pieceCandidateMask = 0;
  pieceBorder = {-1, -1, -1, -1};
}

void StageGenerator::TryGenerateStage(int maxRow_, int maxColumn_, int pieceNumber_, int minBlocks, int maxBlocks,
                                      int maxMines, int dummies, bool permitSingleAnswer_) {
  // Repeated here because this method can also be called directly, and it must pass before the old
  // outputs are dropped.
  ValidateParameters(maxRow_, maxColumn_, pieceNumber_, minBlocks, maxBlocks, maxMines, dummies);
  permitSingleAnswer = permitSingleAnswer_;
  stage.reset();
  stageWithMines.reset();
  solver.reset();

  // The region: maxColumn rows (first index) by maxRow columns, holding the centre.
  const int x0 = random_->Range(center.X + 1 - maxColumn_, center.X + 1);
  // For a side of 8 this draws 0 to 7, so the region ends between 7 and 14: it covers the centre
  // at 7 and stays inside the 15 x 15 grid.
  const int y0 = random_->Range(center.Y + 1 - maxRow_, center.Y + 1);
  BeginAttempt(maxRow_, maxColumn_, pieceNumber_, minBlocks, maxBlocks, dummies, x0, y0);

  std::vector<std::pair<GridCell, float>> weighted;
  weighted.reserve(64);
  for (int p = 0; p < pieceNumber; ++p) {
    StartPiece();
    std::vector<GridCell> cells;

    weighted.clear();
    for (GridCell c : candidateBlockOfAll.cells) {
      float w = CalculateProbability(c, p, 0);
      if (w != 0) weighted.emplace_back(c, w);
    }
    if (weighted.empty()) throw StageGenerationError("ピースを作り始めようとしましたが、作ることができませんでした");
    GridCell first = weighted[SelectBlock(weighted, *random_)].first;
    cells.push_back(first);
    DecideBlock(first);

    // Drawn after the first cell has been chosen; moving this line would change what a seed
    // produces.
    const int target = ChooseBlockNumber(minBlocksOfPiece, maxBlocksOfPiece);
    for (int b = 1; b < target; ++b) {
      weighted.clear();
      for (GridCell c : candidateBlockOfPiece.cells) {
        float w = CalculateProbability(c, p, b);
        if (w != 0) weighted.emplace_back(c, w);
      }
      // A piece that cannot grow further is accepted below its target size once it has the
      // minimum. With sizes 3 to 5 and a target of 5, getting stuck at 3 cells is fine, but at 2
      // cells the attempt fails.
      if (weighted.empty()) {
        if (b < minBlocksOfPiece)
          throw StageGenerationError("ピースが規定のサイズになる前にブロックが置けなくなりました");
        break;
      }
      GridCell next = weighted[SelectBlock(weighted, *random_)].first;
      cells.push_back(next);
      DecideBlock(next);
    }
    pieces.push_back(std::move(cells));
  }

  // The order of these steps matters. CutOut creates the table that the mine step reads, and
  // ModifyPieces must shift the cells to table coordinates before mines are placed. DeterminePiece
  // ignores position, so it may run before the shift.
  CutOut();
  for (const auto& cells : pieces) pieceNames.push_back(SharedCataloguePiece(DeterminePiece(cells)));
  ModifyPieces(border.minX, border.minY);
  CreateStageWithMines(maxMines);
  CreateDummyPieces(minBlocksOfPiece, maxBlocksOfPiece, dummyPieceNumber);
  // Must come before SolvePuzzle, which pairs entry i of an answer with entry i of the piece list.
  ShufflePieces();

  // Decoys are drawn without looking at the pieces already present, so equal types are caught
  // here, before the cost of solving.
  for (std::size_t i = 0; i < pieceNames.size(); ++i)
    for (std::size_t j = i + 1; j < pieceNames.size(); ++j)
      if (pieceNames[i]->pieceType == pieceNames[j]->pieceType) throw StageGenerationError("ピースのかぶりがあります");

  SolvePuzzle();

  const std::size_t count = solver->answers.size();
  if (count == 0) throw StageGenerationError("解が見つかりません");  // the construction itself is one; never expected
  // Together with the checks around it, this leaves puzzles with two to four answers, or a single
  // one when permitted.
  if (solver->IsSingleAnswer() && !permitSingleAnswer)
    throw StageGenerationError("解が1個しかないので採用しません");
  if (solver->Are5Answer()) throw StageGenerationError("解が5個以上あるので採用しません");
  if (solver->ExistsSimilarAnswerPair()) throw StageGenerationError("似ている解の組があるので採用しません");
}

float StageGenerator::CalculateProbability(GridCell c, int pieceOrder, int blockOrder) const {
  const int adjacent = tmpAdjacentBlock[Index(c)];
  if (adjacent == -1 || !CanPlaceBlock(c, pieceOrder, blockOrder)) return 0.0f;
  float w = static_cast<float>(adjacent);
  if (c.X < border.minX || c.X > border.maxX || c.Y < border.minY || c.Y > border.maxY) w *= 0.5f;
  // Before a piece's first cell all four bounds are -1, so both extents are 0 and neither halving
  // below applies.
  const int pw = pieceBorder.maxX - pieceBorder.minX;
  const int ph = pieceBorder.maxY - pieceBorder.minY;
  if (pw > ph && (c.X < pieceBorder.minX || c.X > pieceBorder.maxX)) w *= 0.5f;
  if (ph > pw && (c.Y < pieceBorder.minY || c.Y > pieceBorder.maxY)) w *= 0.5f;
  return w;
}

// Weights 4, 1 and 0.5 total 5.5; a draw of 4.2 passes over the running sum 4 and stops at 5,
// giving index 1. The outcome depends on the order of the entries as well as on their weights.
std::size_t StageGenerator::SelectBlock(const std::vector<std::pair<GridCell, float>>& weighted, RandomStream& random) {
  float total = 0.0f;
  for (const auto& entry : weighted) total += entry.second;
  const float r = random.Range(0.0f, total);
  float running = 0.0f;
  for (std::size_t i = 0; i < weighted.size(); ++i) {
    running += weighted[i].second;
    if (running >= r) return i;
  }
  // An empty list also yields 0, so callers must rule it out before using the index.
  return weighted.empty() ? 0 : weighted.size() - 1;
}

// Takes c for the current piece and keeps the duplicate records in step: the candidate sets and
// tmpAdjacentBlock serve the weights, the two masks serve CanPlaceBlock. Updating one without the
// others would make the look-ahead judge a different board from the one being grown.
void StageGenerator::DecideBlock(GridCell c) {
  const int at = Index(c);
  tmpStage[at] = true;
  tmpAdjacentBlock[at] = -1;
  candidateBlockOfAll.Remove(c);
  candidateBlockOfPiece.Remove(c);
  freeMask &= ~RegionBit(c);
  pieceCandidateMask &= ~RegionBit(c);
  border.Update(c);
  pieceBorder.Update(c);
  for (int d = 0; d < 4; ++d) {
    GridCell n{c.X + Move::dx[static_cast<std::size_t>(d)], c.Y + Move::dy[static_cast<std::size_t>(d)]};
    if (!InGrid(n)) continue;
    int& value = tmpAdjacentBlock[Index(n)];
    // Taken cells and cells outside the region stay at -1; counting them up would turn them back
    // into candidates.
    if (value == -1) continue;
    ++value;
    candidateBlockOfAll.Add(n);
    candidateBlockOfPiece.Add(n);
    pieceCandidateMask |= RegionBit(n);
  }
}

namespace {

// Steps 3 to 6 of the look-ahead, shared by both fills.
bool EnoughRoomLeft(int touchingSize, int total, int rest, int minBlocks, int pieceNumber, int pieceOrder,
                    int blockOrder) {
  // Cells the current piece still needs after this one. Leftovers in the groups it touches are
  // used first, and further cells cost whole future pieces, rounded up. With a minimum of 3, a
  // first block and one touching group of 7, need0 is 2, total 2 and rest 1; need becomes 1, total
  // drops to 1, so one more piece still fits.
  const int need0 = minBlocks - (blockOrder + 1);
  if (touchingSize < need0) return false;
  const int need = need0 - rest;
  if (need > 0) total -= (need + minBlocks - 1) / minBlocks;
  return total >= pieceNumber - pieceOrder - 1;
}

}  // namespace

// Splits the free cells without c into connected groups and counts how many minimum-size pieces
// each could hold. It compares cell counts, not shapes: a plus of 5 cells counts as two 2-cell
// pieces though only one fits. A later piece can therefore still get stuck.
bool StageGenerator::CanPlaceBlock(GridCell c, int pieceOrder, int blockOrder) const {
  // The free cells all lie in the region (at most 8 x 8), so each group is
  // grown a whole front at a time on a 64-bit board. Sizes and touch flags are
  // sums, so the order in which groups are found does not matter.
  const std::uint64_t self = RegionBit(c);
  std::uint64_t free = freeMask & ~self;
  const std::uint64_t touching = pieceCandidateMask | Neighbours(self);
  int touchingSize = 0, total = 0, rest = 0;
  while (free) {
    // Isolates the lowest set bit as the seed of the next group.
    std::uint64_t group = free & (0 - free);
    for (;;) {
      std::uint64_t grown = (group | Neighbours(group)) & free;
      if (grown == group) break;
      group = grown;
    }
    // Removing the finished group makes the outer loop end and keeps each cell from being counted
    // twice.
    free &= ~group;
    const int size = std::popcount(group);
    total += size / minBlocksOfPiece;
    // Only groups next to the current piece, with c included, can feed its growth; the others
    // count solely towards later pieces.
    if (group & touching) {
      touchingSize += size;
      rest += size % minBlocksOfPiece;
    }
  }
  return EnoughRoomLeft(touchingSize, total, rest, minBlocksOfPiece, pieceNumber, pieceOrder, blockOrder);
}

// Must agree with CanPlaceBlock for every position, so a change to the counting rule has to be
// made in both. It reads tmpAdjacentBlock and the candidate set instead of the masks, which also
// exposes the two records drifting apart.
bool StageGenerator::CanPlaceBlockByFloodFill(GridCell c, int pieceOrder, int blockOrder) const {
  bool visited[kGridCells];
  for (int i = 0; i < kGridCells; ++i) visited[i] = tmpAdjacentBlock[i] == -1;
  visited[Index(c)] = true;
  int touchingSize = 0, total = 0, rest = 0;
  for (int x = 0; x < STAGE_MAXSIZE; ++x) {
    for (int y = 0; y < STAGE_MAXSIZE; ++y) {
      if (visited[x * STAGE_MAXSIZE + y]) continue;
      std::deque<GridCell> queue{{x, y}};
      visited[x * STAGE_MAXSIZE + y] = true;
      int size = 0;
      bool touches = false;
      while (!queue.empty()) {
        GridCell cell = queue.front();
        queue.pop_front();
        ++size;
        // A distance of exactly 1 means the cell borders c, which is not yet in the candidate
        // set's neighbourhood because c has only been proposed.
        if (candidateBlockOfPiece.Contains(cell) || std::abs(cell.X - c.X) + std::abs(cell.Y - c.Y) == 1)
          touches = true;
        for (int d = 0; d < 4; ++d) {
          GridCell n{cell.X + Move::dx[static_cast<std::size_t>(d)], cell.Y + Move::dy[static_cast<std::size_t>(d)]};
          if (!InGrid(n) || visited[Index(n)]) continue;
          visited[Index(n)] = true;
          queue.push_back(n);
        }
      }
      total += size / minBlocksOfPiece;
      if (touches) {
        touchingSize += size;
        rest += size % minBlocksOfPiece;
      }
    }
  }
  return EnoughRoomLeft(touchingSize, total, rest, minBlocksOfPiece, pieceNumber, pieceOrder, blockOrder);
}

// Copies the bounding box of all taken cells. Cells inside it that no piece took stay false, so
// the table may contain holes and can be smaller than the region.
void StageGenerator::CutOut() {
  const int rows = border.maxX - border.minX + 1;
  const int cols = border.maxY - border.minY + 1;
  stage = std::make_shared<BoolTable>(rows, cols, false);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) (*stage)(i, j) = tmpStage[Index({border.minX + i, border.minY + j})];
}

namespace {

// A shape's key: its cells moved to the origin of a 6 x 6 box, as bits
// x * 6 + y, the smallest over the four turns. Every catalogue shape has its
// own key (each shape is listed once up to turning; mirror images differ).
template <class Cells>
std::uint64_t ShapeKey(const Cells& cells) {
  std::uint64_t best = ~std::uint64_t{0};
  for (int k = 0; k < 4; ++k) {
    int minX = 1 << 20, minY = 1 << 20;
    for (const auto& cell : cells) {
      Cell t = Rotate(cell, k);
      minX = std::min(minX, t.x);
      minY = std::min(minY, t.y);
    }
    // A domino gives bits 0 and 1 (key 3) in one direction and bits 0 and 6 (key 65) in the other,
    // so its final key is 3 however it lies.
    std::uint64_t key = 0;
    for (const auto& cell : cells) {
      Cell t = Rotate(cell, k);
      key |= std::uint64_t{1} << ((t.x - minX) * 6 + (t.y - minY));
    }
    best = std::min(best, key);
  }
  return best;
}

struct KeyedPiece {
  std::uint64_t key;
  Piece* piece;
};

// Built once, on first use, and sorted by key because DeterminePiece searches it by halving.
const std::vector<KeyedPiece>& PiecesByShape() {
  static const std::vector<KeyedPiece> table = [] {
    std::vector<KeyedPiece> t;
    for (const auto& list : Const::Polyomino)
      for (Piece* piece : list) t.push_back({ShapeKey(piece->blocks), piece});
    std::sort(t.begin(), t.end(), [](const KeyedPiece& a, const KeyedPiece& b) { return a.key < b.key; });
    return t;
  }();
  return table;
}

}  // namespace

Piece& StageGenerator::DeterminePiece(std::vector<GridCell> cells) {
  const std::size_t size = cells.size();
  if (size < 2 || size > 6) throw StageGenerationError("不正なピースが作成されています");
  std::vector<Cell> shape;
  for (GridCell c : cells) shape.push_back({c.X, c.Y});
  // Cells far apart (not a polyomino of this size) cannot fit the box.
  int minX = shape[0].x, maxX = shape[0].x, minY = shape[0].y, maxY = shape[0].y;
  for (Cell c : shape) {
    minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
  }
  // A wider spread would make different cells share a bit or shift beyond 64 bits in ShapeKey, so
  // it has to be refused before the key is computed.
  if (maxX - minX >= 6 || maxY - minY >= 6) throw StageGenerationError("不正なピースが作成されています");
  const std::uint64_t key = ShapeKey(shape);
  const auto& table = PiecesByShape();
  auto it = std::lower_bound(table.begin(), table.end(), key,
                             [](const KeyedPiece& entry, std::uint64_t k) { return entry.key < k; });
  // The size check also catches repeated cells: three cells with one duplicated can have the key
  // of a domino, but 2 blocks do not equal 3.
  if (it == table.end() || it->key != key || it->piece->blockNumber != static_cast<int>(size))
    throw StageGenerationError("不正なピースが作成されています");
  return *it->piece;
}

Piece& StageGenerator::DeterminePieceBySearch(std::vector<GridCell> cells) {
  const std::size_t size = cells.size();
  if (size < 2 || size > 6) throw StageGenerationError("不正なピースが作成されています");
  const auto& list = Const::Polyomino[size - 2];
  for (int k = 0; k < 4; ++k) {
    // Turned in place, so the turns tried are 0, 1, 3 and 2 quarter turns.
    for (GridCell& cell : cells) {
      Cell t = rotations[static_cast<std::size_t>(k)].Apply({cell.X, cell.Y});
      cell = {t.x, t.y};
    }
    for (Piece* piece : list) {
      for (GridCell a : cells) {
        // Testing one direction is enough: the list holds pieces of the same size, so distinct
        // cells that all lie in the piece fill it completely.
        bool all = std::all_of(cells.begin(), cells.end(), [&](GridCell cell) {
          Cell offset{cell.X - a.X, cell.Y - a.Y};
          return std::find(piece->blocks.begin(), piece->blocks.end(), offset) != piece->blocks.end();
        });
        if (all) return *piece;
      }
    }
  }
  throw StageGenerationError("不正なピースが作成されています");
}

void StageGenerator::ModifyPieces(int minX, int minY) {
  for (auto& cells : pieces)
    for (GridCell& cell : cells) cell = {cell.X - minX, cell.Y - minY};
}

// Writes -1 outside the shape, 0 on mines and, on a piece's other cells, that piece's mine count.
// The cells must already be in table coordinates.
void StageGenerator::CreateStageWithMines(int maxMines) {
  stageWithMines = std::make_shared<IntTable>(stage->Rows(), stage->Cols(), 0);
  for (int r = 0; r < stage->Rows(); ++r)
    for (int c = 0; c < stage->Cols(); ++c)
      if (!(*stage)(r, c)) (*stageWithMines)(r, c) = -1;
  for (const auto& cells : pieces) {
    const int s = static_cast<int>(cells.size());
    std::vector<int> order(static_cast<std::size_t>(s));
    std::iota(order.begin(), order.end(), 0);
    // Shuffles the cell order by swapping a random entry into each last place, using s - 1 draws.
    for (int n = s; n >= 2; --n) {
      int k = random_->Range(0, n);
      std::swap(order[static_cast<std::size_t>(k)], order[static_cast<std::size_t>(n - 1)]);
    }
    // The exclusive bound keeps the mines at most s - 1, so every piece has at least one numbered
    // cell. For 4 cells and maxMines 2 the draw is 1 or 2; with 2, two cells become 0 and two show
    // 2.
    const int m = random_->Range(1, std::min(s, maxMines + 1));
    for (int i = 0; i < s; ++i) {
      GridCell cell = cells[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
      if (!stageWithMines->Contains(cell.X, cell.Y))
        throw StageGenerationError("ピースのセルが盤面の外にあります");
      (*stageWithMines)(cell.X, cell.Y) = i < m ? 0 : m;
    }
  }
}

// Picks a size first and then a shape of that size, so sizes are equally likely rather than
// shapes.
void StageGenerator::CreateDummyPieces(int minBlocks, int maxBlocks, int count) {
  for (int i = 0; i < count; ++i) {
    const int size = random_->Range(minBlocks, maxBlocks + 1);
    const auto& list = Const::Polyomino[static_cast<std::size_t>(size - 2)];
    const int index = random_->Range(0, static_cast<int>(list.size()));
    pieceNames.push_back(SharedCataloguePiece(*list[static_cast<std::size_t>(index)]));
  }
}

void StageGenerator::ShufflePieces() {
  // Fresh 128-bit ids, deliberately outside the seeded sequence: the order of
  // the list is not part of what a seed reproduces. The system's source only
  // seeds a generator per thread, as reading it for every id costs more than
  // the rest of a stage's making.
  thread_local std::mt19937_64 ids{[] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }()};
  using Id = std::array<std::uint64_t, 2>;
  std::vector<std::pair<Id, PiecePtr>> keyed;
  keyed.reserve(pieceNames.size());
  for (auto& piece : pieceNames) keyed.emplace_back(Id{ids(), ids()}, std::move(piece));
  // Sorting by random ids puts the pieces in random order; only the ids are compared.
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) pieceNames[i] = std::move(keyed[i].second);
}

// Solves with the decoys included and stores the result in the pieces. Answer entry i belongs to
// pieceNames[i], so the list must not be reordered between solving and storing.
void StageGenerator::SolvePuzzle() {
  solver = std::make_unique<StageSolver>(pieceNames, stageWithMines);
  solver->SolvePuzzle();
  for (std::size_t i = 0; i < pieceNames.size(); ++i) {
    // The pieces are shared catalogue objects, so answers from an earlier generation must be
    // cleared first. This also replaces the answers seen by any earlier puzzle still holding the
    // same piece.
    pieceNames[i]->ResetAnswers();
    for (const SolverAnswer& answer : solver->answers)
      pieceNames[i]->AddAnswer(Answer(answer[i].direction, answer[i].x, answer[i].y));
  }
}

// The puzzle shares the tables and pieces with this generator, so a later generation can change
// its pieces' answers; copy them if they must last.
PuzzleDataPtr StageGenerator::MakePuzzleData() const {
  return std::make_shared<PuzzleData>(stage, stageWithMines, pieceNames);
}
