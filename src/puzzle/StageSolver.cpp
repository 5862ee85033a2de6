#include "puzzle/StageSolver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "puzzle/DevLog.h"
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
        if (table_(r, c) >= 0) playable_.Set(r * cols_ + c);
    placements_.resize(static_cast<std::size_t>(rows_ * cols_));
    computed_.assign(static_cast<std::size_t>(rows_ * cols_), false);
    used_.assign(static_cast<std::size_t>(pieceCount_), false);
    current_.assign(static_cast<std::size_t>(pieceCount_), Placement<W>{{}, 0, -1, -1});
    regions_.assign(static_cast<std::size_t>(pieceCount_), Mask<W>{});
  }

  void Run() {
    int target = Mask<W>{}.FirstFreeIn(playable_);
    Step(Mask<W>{}, target < 0 ? 0 : target);
  }

 private:
  // The legal placements of every piece whose some cell lands on `target`,
  // in (piece, cell, rotation) order, without repeats of the same cells.
  const std::vector<std::vector<Placement<W>>>& PlacementsAt(int target) {
    auto& perPiece = placements_[static_cast<std::size_t>(target)];
    if (computed_[static_cast<std::size_t>(target)]) return perPiece;
    computed_[static_cast<std::size_t>(target)] = true;
    perPiece.resize(static_cast<std::size_t>(pieceCount_));
    const int tr = target / cols_;
    const int tc = target % cols_;
    for (int i = 0; i < pieceCount_; ++i) {
      const Piece& piece = *solver_.pieceNames[static_cast<std::size_t>(i)];
      auto& list = perPiece[static_cast<std::size_t>(i)];
      for (int j = 0; j < piece.blockNumber; ++j) {
        for (int k = 0; k < 4; ++k) {
          Cell anchor = piece.RotatedBlockPosition(j, k);
          int rootRow = tr - anchor.x;
          int rootCol = tc - anchor.y;
          Placement<W> p{{}, k, rootRow, rootCol};
          if (!Legal(piece, k, rootRow, rootCol, p.cells)) continue;
          bool repeat = std::any_of(list.begin(), list.end(), [&](const Placement<W>& q) { return q.cells == p.cells; });
          if (!repeat) list.push_back(p);
        }
      }
    }
    return perPiece;
  }

  bool Legal(const Piece& piece, int k, int rootRow, int rootCol, Mask<W>& cells) const {
    if (!IsLegalPlacement(table_, piece, k, rootRow, rootCol)) return false;
    for (Cell c : CoveredCells(piece, k, rootRow, rootCol)) cells.Set(c.x * cols_ + c.y);
    return true;
  }

  void Step(const Mask<W>& covered, int target) {
    if (covered == playable_) {
      Record();
      return;
    }
    if (pieceCount_ == 0) return;
    const auto& perPiece = PlacementsAt(target);
    for (int i = 0; i < pieceCount_; ++i) {
      if (used_[static_cast<std::size_t>(i)]) continue;
      for (const Placement<W>& p : perPiece[static_cast<std::size_t>(i)]) {
        if (p.cells.Intersects(covered)) continue;
        Mask<W> next = covered | p.cells;
        used_[static_cast<std::size_t>(i)] = true;
        current_[static_cast<std::size_t>(i)] = p;
        regions_[static_cast<std::size_t>(i)] = p.cells;
        int nextTarget = next.FirstFreeIn(playable_);
        Step(next, nextTarget < 0 ? target : nextTarget);
        used_[static_cast<std::size_t>(i)] = false;
        current_[static_cast<std::size_t>(i)] = Placement<W>{{}, 0, -1, -1};
        regions_[static_cast<std::size_t>(i)] = Mask<W>{};
        if (answers_.size() >= StageSolver::MaxAnswers) return;
      }
    }
  }

  // Stores the current tiling unless a stored answer has the same regions
  // (reached again through another placement of a symmetric piece).
  void Record() {
    std::vector<Mask<W>> regions;
    for (int i = 0; i < pieceCount_; ++i)
      if (used_[static_cast<std::size_t>(i)]) regions.push_back(regions_[static_cast<std::size_t>(i)]);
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
  Mask<W> playable_;
  std::vector<std::vector<std::vector<Placement<W>>>> placements_;
  std::vector<bool> computed_;
  std::vector<bool> used_;
  std::vector<Placement<W>> current_;
  std::vector<Mask<W>> regions_;
  std::vector<std::vector<Mask<W>>> found_;
};

}  // namespace

StageSolver::StageSolver(PieceList pieceNames_, std::shared_ptr<const IntTable> stageWithMines_)
    : pieceNames(std::move(pieceNames_)), stageWithMines(std::move(stageWithMines_)) {
  if (!stageWithMines) stageWithMines = std::make_shared<const IntTable>();
}

void StageSolver::SolvePuzzle() {
  answers.clear();
  const int cells = stageWithMines->Rows() * stageWithMines->Cols();
  if (cells <= 64) {
    Search<1>(*this, answers).Run();
  } else if (cells <= MaxCells) {
    Search<4>(*this, answers).Run();
  } else {
    PuzzleDevLog::Log("StageSolver: table larger than 256 cells is not solved");
  }
}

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
