// The solver as it was before the search learnt to skip placements that
// cannot start at the target and to cut dead branches: kept only for the
// benchmarks' before-and-after figures.
#include "PreviousStageSolver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <deque>
#include <utility>

#include "puzzle/PieceCatalogue.h"
#include "puzzle/PuzzleRule.h"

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

}  // namespace

std::vector<SolverAnswer> PreviousSolve(const StageSolver& solver) {
  std::vector<SolverAnswer> answers;
  const int cells = solver.stageWithMines->Rows() * solver.stageWithMines->Cols();
  if (cells <= 64) {
    Search<1>(solver, answers).Run();
  } else if (cells <= StageSolver::MaxCells) {
    Search<4>(solver, answers).Run();
  }
  return answers;
}
