#include "puzzle/StageSolver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <utility>

#include "puzzle/DevLog.h"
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


// ---- fields of at most 8 x 8 cells ----
//
// The whole field is one 64-bit word, cell [r, c] at bit r * 8 + c. At the
// target (the first free cell in reading order) every earlier cell is taken,
// so of a piece's (cell, turn) pairs only those whose cell is the turned
// piece's first cell in reading order can fit there: one per distinct turn.
// Their other cells lie after the anchor, at bit offsets 8 * dx + dy >= 0, so
// the placement on target bit t covers `shape << t`. Where each turn is
// legal (inside the table, on playable cells, numbers matching mines) is
// worked out for all targets at once with shifted masks.

struct Orientation {
  std::uint64_t shape = 0;    // cells as bit offsets from the anchor
  std::uint64_t columns = 0;  // targets whose column keeps every cell inside the word's rows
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
      int minDy = 0, maxDy = 0;
      bool first = true;
      for (int m = 0; m < piece.blockNumber; ++m) {
        Cell d = piece.RotatedBlockPosition(m, k);
        const int dx = d.x - anchor.x, dy = d.y - anchor.y;
        if (dx < 0 || (dx == 0 && dy < 0)) first = false;
        minDy = std::min(minDy, dy);
        maxDy = std::max(maxDy, dy);
        const int offset = dx * 8 + dy;
        o.offsets[static_cast<std::size_t>(m)] = static_cast<std::int8_t>(offset);
        if (first) o.shape |= std::uint64_t{1} << offset;
      }
      if (!first) continue;
      bool seen = false;
      for (int e = 0; e < out.count; ++e) seen = seen || out.list[static_cast<std::size_t>(e)].shape == o.shape;
      if (seen) continue;
      std::uint64_t row = 0;
      for (int c = -minDy; c <= 7 - maxDy; ++c) row |= std::uint64_t{1} << c;
      for (int r = 0; r < 8; ++r) o.columns |= row << (8 * r);
      out.list[static_cast<std::size_t>(out.count++)] = o;
    }
  }
  return out;
}

// Null for a piece that is not a catalogue shape of at most six cells.
const Orientations* CatalogueOrientations(const Piece& piece) {
  static const std::array<Orientations, PieceTypeCount> catalogue = [] {
    std::array<Orientations, PieceTypeCount> all;
    for (int v = 0; v < PieceTypeCount; ++v)
      all[static_cast<std::size_t>(v)] = OrientationsOf(*FindCataloguePiece(static_cast<PieceType>(v)));
    return all;
  }();
  auto type = static_cast<std::size_t>(piece.pieceType);
  const Piece* shared = type < catalogue.size() ? FindCataloguePiece(piece.pieceType) : nullptr;
  if (shared && shared->blocks.data() == piece.blocks.data() && piece.blockNumber <= 6) return &catalogue[type];
  return nullptr;
}

class SmallSearch {
 public:
  static constexpr int MaxPieces = 64;

  // False when the puzzle does not fit this search (the general one runs).
  static bool Fits(const StageSolver& solver) {
    const IntTable& t = *solver.stageWithMines;
    if (t.Rows() > 8 || t.Cols() > 8 || solver.pieceNames.size() > MaxPieces) return false;
    return std::all_of(solver.pieceNames.begin(), solver.pieceNames.end(),
                       [](const PiecePtr& p) { return p && CatalogueOrientations(*p); });
  }

  SmallSearch(const StageSolver& solver, std::vector<SolverAnswer>& answers)
      : solver_(solver), answers_(answers), pieceCount_(static_cast<int>(solver.pieceNames.size())) {
    const IntTable& t = *solver.stageWithMines;
    std::uint64_t mines = 0;
    std::array<std::uint64_t, 6> shows{};  // [v]: cells showing v (1..5)
    for (int r = 0; r < t.Rows(); ++r)
      for (int c = 0; c < t.Cols(); ++c) {
        const int v = t(r, c);
        if (v < 0) continue;
        const std::uint64_t bit = std::uint64_t{1} << (r * 8 + c);
        playable_ |= bit;
        ++freeCells_;
        if (v == 0) mines |= bit;
        else if (v <= 5) shows[static_cast<std::size_t>(v)] |= bit;
      }
    std::uint64_t coverable = 0;
    for (int i = 0; i < pieceCount_; ++i) {
      const Orientations& os = *CatalogueOrientations(*solver.pieceNames[static_cast<std::size_t>(i)]);
      PieceState& ps = pieces_[static_cast<std::size_t>(i)];
      ps.orientations = &os;
      ps.size = os.list[0].size;
      unusedCells_ += ps.size;
      for (int a = 0; a < os.count; ++a) {
        const Orientation& o = os.list[static_cast<std::size_t>(a)];
        std::uint64_t legal = Legal(o, mines, shows);
        ps.legal[static_cast<std::size_t>(a)] = legal;
        ps.any |= legal;
        for (int m = 0; m < o.size && legal; ++m) coverable |= legal << o.offsets[static_cast<std::size_t>(m)];
      }
    }
    // A playable cell that no placement of any piece covers: no answer at all.
    dead_ = (playable_ & ~coverable) != 0;
  }

  void Run() {
    if (!dead_ || playable_ == 0) Step(0, freeCells_);
  }

 private:
  struct PieceState {
    const Orientations* orientations = nullptr;
    std::array<std::uint64_t, 4> legal{};  // targets where each turn obeys the rule
    std::uint64_t any = 0;
    int size = 0;
  };

  // Targets where the turn lies inside the table on playable cells, every
  // numbered cell under it shows the same v and it covers exactly v mines.
  static std::uint64_t Legal(const Orientation& o, std::uint64_t mines, const std::array<std::uint64_t, 6>& shows) {
    std::uint64_t legal = 0;
    std::uint64_t c0 = 0, c1 = 0, c2 = 0;  // mines under the piece, bit-sliced per target
    bool counted = false;
    // v mines need v + 1 cells at least (one number among them).
    for (int v = 1; v < o.size && v <= 5; ++v) {
      const std::uint64_t allowed = mines | shows[static_cast<std::size_t>(v)];
      if (!shows[static_cast<std::size_t>(v)]) continue;
      std::uint64_t at = o.columns;
      for (int m = 0; m < o.size && at; ++m) at &= allowed >> o.offsets[static_cast<std::size_t>(m)];
      if (!at) continue;
      if (!counted) {
        counted = true;
        for (int m = 0; m < o.size; ++m) {
          const std::uint64_t x = mines >> o.offsets[static_cast<std::size_t>(m)];
          const std::uint64_t carry0 = c0 & x;
          c0 ^= x;
          const std::uint64_t carry1 = c1 & carry0;
          c1 ^= carry0;
          c2 |= carry1;
        }
      }
      const std::uint64_t equal = ((v & 1) ? c0 : ~c0) & ((v & 2) ? c1 : ~c1) & ((v & 4) ? c2 : ~c2);
      legal |= at & equal;
    }
    return legal;
  }

  void Step(std::uint64_t covered, int freeCells) {
    if (covered == playable_) {
      Record();
      return;
    }
    // Too few cells left in the unused pieces (or no pieces): no tiling below.
    if (unusedCells_ < freeCells) return;
    const int target = std::countr_zero(playable_ & ~covered);
    const std::uint64_t targetBit = std::uint64_t{1} << target;
    for (int i = 0; i < pieceCount_; ++i) {
      PieceState& ps = pieces_[static_cast<std::size_t>(i)];
      if ((used_ >> i) & 1 || !(ps.any & targetBit)) continue;
      for (int a = 0; a < ps.orientations->count; ++a) {
        if (!(ps.legal[static_cast<std::size_t>(a)] & targetBit)) continue;
        const std::uint64_t cells = ps.orientations->list[static_cast<std::size_t>(a)].shape << target;
        if (cells & covered) continue;
        used_ |= std::uint64_t{1} << i;
        placed_[static_cast<std::size_t>(i)] = {static_cast<std::int8_t>(a), static_cast<std::int8_t>(target)};
        unusedCells_ -= ps.size;
        Step(covered | cells, freeCells - ps.size);
        unusedCells_ += ps.size;
        used_ &= ~(std::uint64_t{1} << i);
        if (answers_.size() >= StageSolver::MaxAnswers) return;
      }
    }
  }

  std::uint64_t Cells(int i) const {
    const Placed& p = placed_[static_cast<std::size_t>(i)];
    return pieces_[static_cast<std::size_t>(i)].orientations->list[static_cast<std::size_t>(p.orientation)].shape
           << p.target;
  }

  // Stores the current tiling unless a stored answer has the same regions
  // (two pieces of one shape exchanged).
  void Record() {
    Regions regions;
    for (int i = 0; i < pieceCount_; ++i)
      if ((used_ >> i) & 1) regions.cells[static_cast<std::size_t>(regions.count++)] = Cells(i);
    std::sort(regions.cells.begin(), regions.cells.begin() + regions.count);
    for (int f = 0; f < foundCount_; ++f)
      if (found_[static_cast<std::size_t>(f)] == regions) return;
    found_[static_cast<std::size_t>(foundCount_++)] = regions;
    SolverAnswer answer;
    answer.reserve(static_cast<std::size_t>(pieceCount_));
    for (int i = 0; i < pieceCount_; ++i) {
      const PiecePtr& piece = solver_.pieceNames[static_cast<std::size_t>(i)];
      if (!((used_ >> i) & 1)) {
        answer.push_back({piece, 0, -1, -1});
        continue;
      }
      const Placed& p = placed_[static_cast<std::size_t>(i)];
      const Orientation& o = pieces_[static_cast<std::size_t>(i)].orientations->list[static_cast<std::size_t>(p.orientation)];
      answer.push_back({piece, o.direction, (p.target >> 3) + o.rootRow, (p.target & 7) + o.rootCol});
    }
    answers_.push_back(std::move(answer));
  }

  struct Placed {
    std::int8_t orientation = 0;
    std::int8_t target = 0;
  };
  struct Regions {
    std::array<std::uint64_t, MaxPieces> cells{};
    int count = 0;
    bool operator==(const Regions& o) const {
      return count == o.count && std::equal(cells.begin(), cells.begin() + count, o.cells.begin());
    }
  };

  const StageSolver& solver_;
  std::vector<SolverAnswer>& answers_;
  int pieceCount_ = 0;
  int freeCells_ = 0;
  int unusedCells_ = 0;
  bool dead_ = false;
  std::uint64_t playable_ = 0;
  std::uint64_t used_ = 0;
  std::array<PieceState, MaxPieces> pieces_{};
  std::array<Placed, MaxPieces> placed_{};
  std::array<Regions, StageSolver::MaxAnswers> found_{};
  int foundCount_ = 0;
};

}  // namespace

StageSolver::StageSolver(PieceList pieceNames_, std::shared_ptr<const IntTable> stageWithMines_)
    : pieceNames(std::move(pieceNames_)), stageWithMines(std::move(stageWithMines_)) {
  if (!stageWithMines) stageWithMines = std::make_shared<const IntTable>();
}

void StageSolver::SolvePuzzle() {
  answers.clear();
  const int cells = stageWithMines->Rows() * stageWithMines->Cols();
  if (SmallSearch::Fits(*this)) {
    SmallSearch(*this, answers).Run();
  } else if (cells <= 64) {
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
