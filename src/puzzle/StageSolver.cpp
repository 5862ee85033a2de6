#include "puzzle/StageSolver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// A second build of the small-field search for newer processors needs the
// GCC target pragma (and is pointless when the baseline has AVX2 already).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__AVX2__)
#define BF_SOLVER_WIDE_SEARCH 1
#else
#define BF_SOLVER_WIDE_SEARCH 0
#endif
#if BF_SOLVER_WIDE_SEARCH
#include <immintrin.h>
#endif

#include "puzzle/DevLog.h"
#include "puzzle/PieceCatalogue.h"
#include "puzzle/PuzzleRule.h"
#include "puzzle/StageSolverPaths.h"

namespace {

// A fixed-width bit set of W 64-bit words: one bit per table cell, row-major.
template <int W>
struct Mask {
  std::array<std::uint64_t, W> w{};

  void Set(int bit) { w[static_cast<std::size_t>(bit >> 6)] |= std::uint64_t{1} << (bit & 63); }
  bool Intersects(const Mask& o) const {
    for (int i = 0; i < W; ++i)
      if (w[i] & o.w[i]) return true;
    return false;
  }
  Mask operator|(const Mask& o) const {
    Mask r;
    for (int i = 0; i < W; ++i) r.w[i] = w[i] | o.w[i];
    return r;
  }
  // First bit set in `free & ~this`, or -1.
  int FirstFreeIn(const Mask& playable) const {
    for (int i = 0; i < W; ++i) {
      std::uint64_t f = playable.w[i] & ~w[i];
      if (f) return i * 64 + std::countr_zero(f);
    }
    return -1;
  }
  friend bool operator==(const Mask&, const Mask&) = default;
  friend bool operator<(const Mask& a, const Mask& b) { return a.w < b.w; }
};

template <int W>
struct Placement {
  Mask<W> cells;
  int direction;
  int rootRow;
  int rootCol;
};

// One way of turning a piece and choosing which of its cells lands on the
// target: the offsets of its cells from the target. Turns and cells that
// give the same offsets as an earlier pair are dropped.
struct Anchoring {
  int direction;
  Cell root;                  // root cell relative to the target
  std::array<Cell, 6> cells;  // every cell relative to the target, in order
};

std::vector<Anchoring> DistinctAnchorings(const Piece& piece) {
  std::vector<Anchoring> out;
  std::vector<std::vector<std::pair<int, int>>> seen;
  for (int j = 0; j < piece.blockNumber; ++j) {
    for (int k = 0; k < 4; ++k) {
      Cell anchor = piece.RotatedBlockPosition(j, k);
      Anchoring a{k, {-anchor.x, -anchor.y}, {}};
      std::vector<std::pair<int, int>> key;
      for (int m = 0; m < piece.blockNumber && m < 6; ++m) {
        Cell d = piece.RotatedBlockPosition(m, k);
        a.cells[static_cast<std::size_t>(m)] = {d.x - anchor.x, d.y - anchor.y};
        key.emplace_back(d.x - anchor.x, d.y - anchor.y);
      }
      std::sort(key.begin(), key.end());
      if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
      seen.push_back(std::move(key));
      out.push_back(a);
    }
  }
  return out;
}

// Catalogue shapes never change, so their anchorings are worked out once.
// Null for a piece whose cells are not a catalogue list.
const std::vector<Anchoring>* CatalogueAnchorings(const Piece& piece) {
  static const std::array<std::vector<Anchoring>, PieceTypeCount> catalogue = [] {
    std::array<std::vector<Anchoring>, PieceTypeCount> all;
    for (int v = 0; v < PieceTypeCount; ++v)
      all[static_cast<std::size_t>(v)] = DistinctAnchorings(*FindCataloguePiece(static_cast<PieceType>(v)));
    return all;
  }();
  auto type = static_cast<std::size_t>(piece.pieceType);
  const Piece* shared = type < catalogue.size() ? FindCataloguePiece(piece.pieceType) : nullptr;
  if (shared && shared->blocks.data() == piece.blocks.data()) return &catalogue[type];
  return nullptr;
}

template <int W>
class Search {
 public:
  Search(const StageSolver& solver, std::vector<SolverAnswer>& answers)
      : solver_(solver), table_(*solver.stageWithMines), answers_(answers) {
    rows_ = table_.Rows();
    cols_ = table_.Cols();
    pieceCount_ = static_cast<int>(solver.pieceNames.size());
    for (int r = 0; r < rows_; ++r)
      for (int c = 0; c < cols_; ++c)
        if (table_(r, c) >= 0) {
          playable_.Set(r * cols_ + c);
          ++playableCount_;
        }
    const auto cells = static_cast<std::size_t>(rows_ * cols_);
    const auto pieces = static_cast<std::size_t>(pieceCount_);
    ranges_.resize(cells * pieces);
    pool_.reserve(256);
    computed_.assign(cells, false);
    used_.assign(pieces, false);
    current_.assign(pieces, Placement<W>{{}, 0, -1, -1});
    anchorings_.reserve(pieces);
    for (const auto& piece : solver.pieceNames) {
      const std::vector<Anchoring>* known = CatalogueAnchorings(*piece);
      if (!known) known = &owned_.emplace_back(DistinctAnchorings(*piece));
      anchorings_.push_back(known);
      unusedCells_ += piece->blockNumber;
    }
  }

  void Run() {
    int target = Mask<W>{}.FirstFreeIn(playable_);
    Step(Mask<W>{}, playableCount_, target < 0 ? 0 : target);
  }

 private:
  // The legal placements of piece i with some cell on `target`, in (cell,
  // turn) order.
  std::pair<std::uint32_t, std::uint32_t> PlacementsAt(int target, int i) const {
    return ranges_[static_cast<std::size_t>(target * pieceCount_ + i)];
  }

  void Prepare(int target) {
    if (computed_[static_cast<std::size_t>(target)]) return;
    computed_[static_cast<std::size_t>(target)] = true;
    const int tr = target / cols_;
    const int tc = target % cols_;
    for (int i = 0; i < pieceCount_; ++i) {
      const int size = solver_.pieceNames[static_cast<std::size_t>(i)]->blockNumber;
      auto begin = static_cast<std::uint32_t>(pool_.size());
      for (const Anchoring& a : *anchorings_[static_cast<std::size_t>(i)]) {
        Placement<W> p{{}, a.direction, tr + a.root.x, tc + a.root.y};
        if (Legal(a, size, tr, tc, p.cells)) pool_.push_back(p);
      }
      ranges_[static_cast<std::size_t>(target * pieceCount_ + i)] = {begin, static_cast<std::uint32_t>(pool_.size())};
    }
  }

  // Inside the table, on playable cells, and every numbered cell under the
  // piece shows the number of mines under it (at least one of each).
  bool Legal(const Anchoring& a, int size, int tr, int tc, Mask<W>& cells) const {
    NumberRule rule;
    for (int m = 0; m < size; ++m) {
      int r = tr + a.cells[static_cast<std::size_t>(m)].x;
      int c = tc + a.cells[static_cast<std::size_t>(m)].y;
      if (r < 0 || c < 0 || r >= rows_ || c >= cols_ || !rule.Add(table_(r, c))) return false;
      cells.Set(r * cols_ + c);
    }
    return rule.Holds();
  }

  void Step(const Mask<W>& covered, int freeCells, int target) {
    if (covered == playable_) {
      Record();
      return;
    }
    if (pieceCount_ == 0) return;
    // Too few cells left in the unused pieces: no tiling below this point.
    if (unusedCells_ < freeCells) return;
    Prepare(target);
    for (int i = 0; i < pieceCount_; ++i) {
      if (used_[static_cast<std::size_t>(i)]) continue;
      const int size = solver_.pieceNames[static_cast<std::size_t>(i)]->blockNumber;
      auto [begin, end] = PlacementsAt(target, i);
      for (auto at = begin; at < end; ++at) {
        // Copied: the pool grows (and may move) while deeper steps prepare.
        const Placement<W> p = pool_[at];
        if (p.cells.Intersects(covered)) continue;
        Mask<W> next = covered | p.cells;
        used_[static_cast<std::size_t>(i)] = true;
        current_[static_cast<std::size_t>(i)] = p;
        unusedCells_ -= size;
        int nextTarget = next.FirstFreeIn(playable_);
        Step(next, freeCells - size, nextTarget < 0 ? target : nextTarget);
        unusedCells_ += size;
        used_[static_cast<std::size_t>(i)] = false;
        current_[static_cast<std::size_t>(i)] = Placement<W>{{}, 0, -1, -1};
        if (answers_.size() >= StageSolver::MaxAnswers) return;
      }
    }
  }

  // Stores the current tiling unless a stored answer has the same regions
  // (reached again through another placement of a symmetric piece).
  void Record() {
    std::vector<Mask<W>> regions;
    for (int i = 0; i < pieceCount_; ++i)
      if (used_[static_cast<std::size_t>(i)]) regions.push_back(current_[static_cast<std::size_t>(i)].cells);
    std::sort(regions.begin(), regions.end());
    if (std::find(found_.begin(), found_.end(), regions) != found_.end()) return;
    found_.push_back(std::move(regions));
    SolverAnswer answer;
    answer.reserve(static_cast<std::size_t>(pieceCount_));
    for (int i = 0; i < pieceCount_; ++i) {
      const auto& p = current_[static_cast<std::size_t>(i)];
      answer.push_back({solver_.pieceNames[static_cast<std::size_t>(i)], p.direction, p.rootRow, p.rootCol});
    }
    answers_.push_back(std::move(answer));
  }

  const StageSolver& solver_;
  const IntTable& table_;
  std::vector<SolverAnswer>& answers_;
  int rows_ = 0;
  int cols_ = 0;
  int pieceCount_ = 0;
  int playableCount_ = 0;
  int unusedCells_ = 0;
  Mask<W> playable_;
  std::vector<const std::vector<Anchoring>*> anchorings_;
  std::deque<std::vector<Anchoring>> owned_;  // anchorings of non-catalogue pieces
  std::vector<Placement<W>> pool_;  // every prepared placement
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges_;  // [target * pieces + piece] -> pool range
  std::vector<bool> computed_;
  std::vector<bool> used_;
  std::vector<Placement<W>> current_;
  std::vector<std::vector<Mask<W>>> found_;
};


// ---- fields of at most 8 x 8 cells ----
//
// The whole field is one 64-bit word, cell [r, c] at bit r * 8 + c. At the
// target (the first free cell in reading order) every earlier cell is taken,
// so of a piece's (cell, turn) pairs only those whose cell is the turned
// piece's first cell in reading order can fit there: one per distinct turn.
// Their other cells lie after the anchor, at bit offsets 8 * dx + dy >= 0, so
// the placement on target bit t covers `shape << t`.
//
// Most searches visit a handful of nodes and meet a few dozen placements that
// fit the free cells: for those the number rule is checked one placement at a
// time, where it fits. A search that meets many more works out where each
// turn is legal for all targets at once with shifted masks and reads that.

struct Orientation {
  std::uint64_t shape = 0;   // cells as bit offsets from the anchor
  std::uint64_t inside = 0;  // targets where every cell stays inside the 8 x 8 word (no row wrap)
  std::array<std::int8_t, 6> offsets{};
  std::int8_t size = 0;
  std::int8_t direction = 0;
  std::int8_t rootRow = 0;  // root relative to the anchor
  std::int8_t rootCol = 0;
};

struct Orientations {
  std::array<Orientation, 4> list{};
  int count = 0;
};

// The turns of a piece anchored on their first cell in reading order, in the
// order in which the literal search meets them ((cell, turn) order), turns
// that give the cells of an earlier one dropped.
Orientations OrientationsOf(const Piece& piece) {
  Orientations out;
  for (int j = 0; j < piece.blockNumber; ++j) {
    for (int k = 0; k < 4; ++k) {
      Cell anchor = piece.RotatedBlockPosition(j, k);
      Orientation o;
      o.size = static_cast<std::int8_t>(piece.blockNumber);
      o.direction = static_cast<std::int8_t>(k);
      o.rootRow = static_cast<std::int8_t>(-anchor.x);
      o.rootCol = static_cast<std::int8_t>(-anchor.y);
      int minDy = 0, maxDy = 0, maxDx = 0;
      bool first = true;
      for (int m = 0; m < piece.blockNumber; ++m) {
        Cell d = piece.RotatedBlockPosition(m, k);
        const int dx = d.x - anchor.x, dy = d.y - anchor.y;
        if (dx < 0 || (dx == 0 && dy < 0)) first = false;
        minDy = std::min(minDy, dy);
        maxDy = std::max(maxDy, dy);
        maxDx = std::max(maxDx, dx);
        const int offset = dx * 8 + dy;
        o.offsets[static_cast<std::size_t>(m)] = static_cast<std::int8_t>(offset);
        if (first) o.shape |= std::uint64_t{1} << offset;
      }
      if (!first) continue;
      bool seen = false;
      for (int e = 0; e < out.count; ++e) seen = seen || out.list[static_cast<std::size_t>(e)].shape == o.shape;
      if (seen) continue;
      for (int r = 0; r + maxDx < 8; ++r)
        for (int c = -minDy; c + maxDy < 8; ++c) o.inside |= std::uint64_t{1} << (r * 8 + c);
      out.list[static_cast<std::size_t>(out.count++)] = o;
    }
  }
  return out;
}

// A shape's four turns, as the search copies them in: each turn's cells
// and the targets where it stays inside the word (none for turns the shape
// does not have, which therefore never fit).
struct alignas(64) Turns {
  std::array<std::uint64_t, 4> shape{};
  std::array<std::uint64_t, 4> inside{};
};

// Every catalogue shape's turns, worked out once. A piece is a catalogue
// shape when its cells are the catalogue's own list.
struct CatalogueTurns {
  std::array<const Cell*, PieceTypeCount> blocks{};
  std::array<std::uint8_t, PieceTypeCount> count{};  // turns
  std::array<Turns, PieceTypeCount> turns{};
  std::array<Orientations, PieceTypeCount> orientations{};

  // The catalogue type of a shape of at most six cells, or -1.
  int TypeOf(const Piece* piece) const {
    if (!piece) return -1;
    const auto type = static_cast<std::size_t>(piece->pieceType);
    return type < PieceTypeCount && blocks[type] == piece->blocks.data() && piece->blockNumber <= 6
               ? static_cast<int>(type)
               : -1;
  }
};

// Out of line: the solver inlines only the check that it was built.
[[gnu::noinline]] CatalogueTurns BuildCatalogueTurns() {
  CatalogueTurns all;
  for (int v = 0; v < PieceTypeCount; ++v) {
    const auto t = static_cast<std::size_t>(v);
    const Piece& shared = *FindCataloguePiece(static_cast<PieceType>(v));
    all.blocks[t] = shared.blocks.data();
    all.orientations[t] = OrientationsOf(shared);
    all.count[t] = static_cast<std::uint8_t>(all.orientations[t].count);
    for (int a = 0; a < all.orientations[t].count; ++a) {
      const Orientation& o = all.orientations[t].list[static_cast<std::size_t>(a)];
      all.turns[t].shape[static_cast<std::size_t>(a)] = o.shape;
      all.turns[t].inside[static_cast<std::size_t>(a)] = o.inside;
    }
  }
  return all;
}

inline const CatalogueTurns& TheCatalogueTurns() {
  static const CatalogueTurns catalogue = BuildCatalogueTurns();
  return catalogue;
}

// The search of fields of at most 8 x 8 cells, compiled for the baseline
// instruction set and, where the compiler can, once more for processors
// with AVX2, BMI1/2 and POPCNT (picked at run time): a single popcnt or
// one 256-bit test of four turns replaces several instructions at every
// node of a search that is short anyway.
namespace baseline {
#define BF_SMALL_SEARCH_WIDE 0
#include "puzzle/StageSolverSmallSearch.inc"
#undef BF_SMALL_SEARCH_WIDE
}  // namespace baseline

#if BF_SOLVER_WIDE_SEARCH
#pragma GCC push_options
#pragma GCC target("popcnt,bmi,bmi2,avx,avx2")
namespace wide {
#define BF_SMALL_SEARCH_WIDE 1
#include "puzzle/StageSolverSmallSearch.inc"
#undef BF_SMALL_SEARCH_WIDE
}  // namespace wide
#pragma GCC pop_options
#endif

bool WideSearchUsable() {
#if BF_SOLVER_WIDE_SEARCH
  static const bool usable = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("popcnt");
  }();
  return usable;
#else
  return false;
#endif
}

// False when the puzzle does not fit the small search.
template <typename SmallSearch>
bool SolveSmall(const StageSolver& solver, std::vector<SolverAnswer>& answers) {
  SmallSearch search(solver, answers);
  if (!search.Fits()) return false;
  search.Run();
  return true;
}

void Solve(const StageSolver& solver, std::vector<SolverAnswer>& answers, StageSolverPath path) {
  answers.clear();
  const int cells = solver.stageWithMines->Rows() * solver.stageWithMines->Cols();
  bool done = false;
#if BF_SOLVER_WIDE_SEARCH
  if (path == StageSolverPath::Wide || (path == StageSolverPath::Best && WideSearchUsable()))
    done = SolveSmall<wide::SmallSearch>(solver, answers);
  else
#endif
    if (path != StageSolverPath::General)
    done = SolveSmall<baseline::SmallSearch>(solver, answers);
  if (done) return;
  if (cells <= 64) {
    Search<1>(solver, answers).Run();
  } else if (cells <= StageSolver::MaxCells) {
    Search<4>(solver, answers).Run();
  } else {
    PuzzleDevLog::Log("StageSolver: table larger than 256 cells is not solved");
  }
}

}  // namespace

bool StageSolverPathAvailable(StageSolverPath path) { return path != StageSolverPath::Wide || WideSearchUsable(); }

void SolveWithPath(StageSolver& solver, StageSolverPath path) {
  if (!StageSolverPathAvailable(path)) path = StageSolverPath::Best;
  Solve(solver, solver.answers, path);
}

StageSolver::StageSolver(PieceList pieceNames_, std::shared_ptr<const IntTable> stageWithMines_)
    : pieceNames(std::move(pieceNames_)), stageWithMines(std::move(stageWithMines_)) {
  if (!stageWithMines) stageWithMines = std::make_shared<const IntTable>();
}

void StageSolver::SolvePuzzle() { Solve(*this, answers, StageSolverPath::Best); }

bool StageSolver::ExistsSimilarAnswerPair() const {
  for (std::size_t i = 0; i < answers.size(); ++i)
    for (std::size_t j = i + 1; j < answers.size(); ++j)
      if (CountDifferentPieces(answers[i], answers[j]) < 3) return true;
  return false;
}

IntTable StageSolver::MakeAnswerMap(const SolverAnswer& answer) const {
  IntTable map = *stageWithMines;
  for (std::size_t i = 0; i < answer.size(); ++i) {
    const PlacedPiece& entry = answer[i];
    if (entry.x == -1 || !entry.piece) continue;
    for (int m = 0; m < entry.piece->blockNumber; ++m) {
      Cell d = entry.piece->RotatedBlockPosition(m, entry.direction);
      int r = entry.x + d.x;
      int c = entry.y + d.y;
      // An entry that does not fit the table is not part of this puzzle's
      // answer; skip its stray cells instead of writing outside the map.
      if (map.Contains(r, c)) map(r, c) = static_cast<int>(i);
    }
  }
  return map;
}

int StageSolver::CountDifferentPieces(const SolverAnswer& answerA, const SolverAnswer& answerB) const {
  IntTable mapA = MakeAnswerMap(answerA);
  IntTable mapB = MakeAnswerMap(answerB);
  std::set<std::pair<int, int>> pairs;  // (value in B, value in A)
  for (int r = 0; r < mapA.Rows(); ++r) {
    for (int c = 0; c < mapA.Cols(); ++c) {
      int a = mapA(r, c);
      int b = mapB(r, c);
      if (a != -1 && b != -1) {
        pairs.insert({b, a});
      } else if (a != b) {
        PuzzleDevLog::Log("形の違う2つのパズルの解が入力されています");
      }
    }
  }
  std::map<int, std::set<int>> aOfB;
  std::map<int, std::set<int>> bOfA;
  for (auto [b, a] : pairs) {
    aOfB[b].insert(a);
    bOfA[a].insert(b);
  }
  int count = 0;
  std::set<int> handled;
  for (auto [b, a] : pairs) {
    if (!handled.insert(b).second) continue;
    if (aOfB[b].size() > 1 || bOfA[a].size() > 1) ++count;
  }
  return count;
}

bool StageSolver::IsMapFilled(const IntTable& map) {
  return std::all_of(map.Cells().begin(), map.Cells().end(), [](int v) { return v == -1; });
}
