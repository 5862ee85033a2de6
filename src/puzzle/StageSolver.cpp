#include "puzzle/StageSolver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// What the search reads at every node, one cache line per shape: each
// turn's cells and the targets where it stays inside the word.
struct alignas(64) Turns {
  std::array<std::uint64_t, 4> shape{};
  std::array<std::uint64_t, 4> inside{};
};

struct CatalogueShape {
  const Turns* turns;
  const Orientations* orientations;
  int count;  // turns
  int size;   // cells
};

// Null turns for a piece that is not a catalogue shape of at most six cells.
CatalogueShape CatalogueShapeOf(const Piece& piece) {
  struct Catalogue {
    std::array<const Cell*, PieceTypeCount> blocks{};
    std::array<std::uint8_t, PieceTypeCount> count{};
    std::array<Turns, PieceTypeCount> turns{};
    std::array<Orientations, PieceTypeCount> orientations{};
  };
  static const Catalogue catalogue = [] {
    Catalogue all;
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
  }();
  auto type = static_cast<std::size_t>(piece.pieceType);
  if (type >= PieceTypeCount || catalogue.blocks[type] != piece.blocks.data() || piece.blockNumber > 6)
    return {nullptr, nullptr, 0, 0};
  return {&catalogue.turns[type], &catalogue.orientations[type], catalogue.count[type], piece.blockNumber};
}

// Bit a set for each of the four turns whose bit `target` is set in at[a]
// and whose cells, shape[a] << target, miss `blocked`. Turns a piece does
// not have are all zero and never fit.
inline unsigned FittingTurns(const std::uint64_t* shape, const std::uint64_t* at, int target,
                             std::uint64_t blocked) {
#if defined(__SSE2__)
  // Two turns per register, every turn shifted by the same count.
  const __m128i count = _mm_cvtsi32_si128(target);
  const __m128i one = _mm_set1_epi64x(1);
  const __m128i block = _mm_set1_epi64x(static_cast<long long>(blocked));
  const auto pair = [&](int a) {
    const __m128i cells = _mm_sll_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(shape + a)), count);
    const __m128i here = _mm_srl_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + a)), count);
    const __m128i bad = _mm_or_si128(_mm_and_si128(cells, block), _mm_andnot_si128(here, one));
    const __m128i zero = _mm_cmpeq_epi32(bad, _mm_setzero_si128());
    // A 64-bit lane is zero when both of its halves are.
    const __m128i both = _mm_and_si128(zero, _mm_shuffle_epi32(zero, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<unsigned>(_mm_movemask_pd(_mm_castsi128_pd(both)));
  };
  return pair(0) | pair(2) << 2;
#else
  unsigned bits = 0;
  for (int a = 0; a < 4; ++a)
    bits |= static_cast<unsigned>(((at[a] >> target) & 1) & !((shape[a] << target) & blocked)) << a;
  return bits;
#endif
}

// Set bits of a word of few bits (a placement's mines).
inline int CountBits(std::uint64_t x) {
#if defined(__POPCNT__)
  return std::popcount(x);
#else
  // Without the instruction std::popcount is a library call.
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((x * 0x0101010101010101ull) >> 56);
#endif
}

class SmallSearch {
 public:
  // Four bits per piece in one word while choosing placements.
  static constexpr int MaxPieces = 16;

  SmallSearch(const StageSolver& solver, std::vector<SolverAnswer>& answers)
      : solver_(solver), answers_(answers), pieceCount_(static_cast<int>(solver.pieceNames.size())) {
    const IntTable& t = *solver.stageWithMines;
    if (t.Rows() > 8 || t.Cols() > 8 || pieceCount_ > MaxPieces) return;
    std::array<std::uint64_t, 2> types{};  // catalogue types seen (88 bits)
    int orientations = 0;
    for (int i = 0; i < pieceCount_; ++i) {
      const PiecePtr& piece = solver.pieceNames[static_cast<std::size_t>(i)];
      const CatalogueShape shape = piece ? CatalogueShapeOf(*piece) : CatalogueShape{nullptr, nullptr, 0, 0};
      if (!shape.turns) return;
      PieceState& ps = pieces_[static_cast<std::size_t>(i)];
      ps.turns = shape.turns;
      ps.orientations = shape.orientations;
      ps.count = shape.count;
      ps.size = shape.size;
      orientations += shape.count;
      dominoes_ |= std::uint64_t{ps.size == 2} << i;
      unusedCells_ += ps.size;
      const auto type = static_cast<unsigned>(piece->pieceType);
      const std::uint64_t bit = std::uint64_t{1} << (type & 63);
      if (types[type >> 6] & bit) repeatedShape_ = true;
      types[type >> 6] |= bit;
    }
    fits_ = true;
    allPieces_ = (std::uint64_t{1} << pieceCount_) - 1;
    // Checking the rule for one placement costs a fraction of working out
    // one turn's legal targets; a search that has checked four placements
    // per turn is likely to go on for long.
    checksLeft_ = 4 * orientations;
    ReadTable(t);
  }

  // False when the puzzle does not fit this search (the general one runs).
  bool Fits() const { return fits_; }

  void Run() { Step(0, freeCells_); }

 private:
  struct PieceState {
    const Turns* turns;
    const Orientations* orientations;
    std::array<std::uint64_t, 4> legal;  // once worked out: targets where each turn obeys the rule
    std::uint64_t any;                   // and where some turn does
    int count;                           // turns
    int size;                            // cells
    int orientation;                     // while placed: the turn used and its target
    int target;
  };

  // Cell values as bytes on the word's layout (gaps and cells outside the
  // table negative, numbers above 5 larger than 5) and one mask per value.
  // Without vector registers (or for an empty table) cell by cell.
  void ReadTable(const IntTable& t) {
    const int rows = t.Rows(), cols = t.Cols();
    const int* cells = t.Cells().data();
#if defined(__SSE2__)
    if (rows > 0 && cols > 0) {
      // Two rows at a time, narrowed with saturation (which keeps each
      // value's class) to 16 bytes, compared 16 cells at once. A row is read
      // as eight values, the cells after it included; those are then made
      // gaps. Near the table's end a row is first copied out, so nothing is
      // read past it.
      const __m128i outside = _mm_set1_epi16(-1);
      const __m128i beyond = _mm_cmpgt_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7),
                                            _mm_set1_epi8(static_cast<char>(cols - 1)));
      const int end = rows * cols;
      for (int q = 0; q < 4; ++q) {
        const auto row = [&](int r) {
          if (r >= rows) return outside;
          const int* at = cells + r * cols;
          std::array<int, 8> copy;
          if (r * cols + 8 > end) {
            copy.fill(-1);
            std::copy(at, at + cols, copy.begin());
            at = copy.data();
          }
          return _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 4)));
        };
        const __m128i bytes = _mm_or_si128(_mm_packs_epi16(row(2 * q), row(2 * q + 1)), beyond);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(value_.data() + 16 * q), bytes);
        const int shift = 16 * q;
        const auto bits = [shift](__m128i m) {
          return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(m))} << shift;
        };
        playable_ |= bits(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(-1)));
        for (int v = 0; v <= 5; ++v)
          shows_[static_cast<std::size_t>(v)] |= bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(v))));
      }
    } else
#endif
    {
      // Branch-free: shows_[value & 7] collects the cells of each value
      // (6 the numbers above 5, 7 the gaps).
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
          const int v = *cells++;
          const auto b = static_cast<std::int8_t>(v < 0 ? -1 : v > 6 ? 6 : v);
          const int shift = r * 8 + c;
          value_[static_cast<std::size_t>(shift)] = b;
          shows_[static_cast<std::size_t>(b & 7)] |= std::uint64_t{1} << shift;
        }
      playable_ = shows_[0] | shows_[1] | shows_[2] | shows_[3] | shows_[4] | shows_[5] | shows_[6];
    }
    mines_ = shows_[0];
    numbers_ = shows_[1] | shows_[2] | shows_[3] | shows_[4] | shows_[5];
    unusable_ = playable_ & ~(mines_ | numbers_);
    freeCells_ = CountBits(playable_);
  }

  // The number rule for a placement already known to lie on free cells:
  // every numbered cell under it shows the same v and it covers v mines.
  // Without branches (the value read when nothing is numbered is not used).
  bool NumbersHold(std::uint64_t cells) const {
    const std::uint64_t numbered = cells & numbers_;
    const int v = value_[static_cast<std::size_t>(std::countr_zero(numbered) & 63)] & 7;
    return (numbered != 0) & !(numbered & ~shows_[static_cast<std::size_t>(v)]) & !(cells & unusable_) &
           (CountBits(cells & mines_) == v);
  }

  // Kept out of the search's recursion, which stays small.
  [[gnu::noinline]] void WorkOutMasks() {
    masks_ = true;
    for (int v = 1; v <= 5; ++v) values_ |= static_cast<std::uint32_t>(shows_[static_cast<std::size_t>(v)] != 0) << v;
    for (int i = 0; i < pieceCount_; ++i) {
      PieceState& ps = pieces_[static_cast<std::size_t>(i)];
      ps.any = 0;
      ps.legal = {};
      for (int a = 0; a < ps.count; ++a) {
        ps.legal[static_cast<std::size_t>(a)] = Legal(ps.orientations->list[static_cast<std::size_t>(a)]);
        ps.any |= ps.legal[static_cast<std::size_t>(a)];
      }
    }
  }

  // Targets where the turn lies inside the table on playable cells, every
  // numbered cell under it shows the same v and it covers exactly v mines.
  std::uint64_t Legal(const Orientation& o) const {
    switch (o.size) {
      case 2: return Legal<2>(o);
      case 3: return Legal<3>(o);
      case 4: return Legal<4>(o);
      case 5: return Legal<5>(o);
      default: return Legal<6>(o);
    }
  }

  template <int Size>
  std::uint64_t Legal(const Orientation& o) const {
    // v mines need v + 1 cells at least (one number among them).
    std::uint32_t values = values_ & ((1u << Size) - 2u);
    if (!values) return 0;
    std::uint64_t c0 = 0, c1 = 0, c2 = 0;  // mines under the piece, bit-sliced per target
    for (int m = 0; m < Size; ++m) {
      const std::uint64_t x = mines_ >> o.offsets[static_cast<std::size_t>(m)];
      const std::uint64_t carry0 = c0 & x;
      c0 ^= x;
      const std::uint64_t carry1 = c1 & carry0;
      c1 ^= carry0;
      c2 |= carry1;
    }
    std::uint64_t legal = 0;
    for (; values; values &= values - 1) {
      const int v = std::countr_zero(values);
      const std::uint64_t allowed = mines_ | shows_[static_cast<std::size_t>(v)];
      std::uint64_t at = o.inside;
      for (int m = 0; m < Size; ++m) at &= allowed >> o.offsets[static_cast<std::size_t>(m)];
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
    const std::uint64_t free = playable_ & ~covered;
    // A free cell with no free neighbour cannot be covered (every piece has
    // two cells or more): no tiling below either.
    constexpr std::uint64_t notFirstColumn = 0xFEFEFEFEFEFEFEFEull, notLastColumn = 0x7F7F7F7F7F7F7F7Full;
    const std::uint64_t neighbours =
        ((free << 1) & notFirstColumn) | ((free >> 1) & notLastColumn) | (free << 8) | (free >> 8);
    if (free & ~neighbours) return;
    // Without an unused domino, two free cells that only touch each other
    // cannot be covered either.
    if (!(dominoes_ & ~used_)) {
      const std::uint64_t left = (free << 1) & notFirstColumn, right = (free >> 1) & notLastColumn;
      const std::uint64_t up = free << 8, down = free >> 8;
      const std::uint64_t twoOrMore =
          (left & (right | up | down)) | (right & (up | down)) | (up & down);
      const std::uint64_t one = free & ~twoOrMore;  // exactly one free neighbour
      if ((one & (one >> 1) & notLastColumn & right) | (one & (one >> 8) & down)) return;
    }
    const int target = std::countr_zero(free);
    if (masks_)
      PlaceWithMasks(covered, freeCells, target);
    else
      Place(covered, freeCells, free, target);
  }

  // The unused pieces in list order, each turn that fits the free cells at
  // the target and obeys the rule, placed in turn. Which turns fit is worked
  // out for every piece first without branches (four bits per piece, in list
  // and turn order), then the rule for those, before placing any.
  void Place(std::uint64_t covered, int freeCells, std::uint64_t free, int target) {
    std::uint64_t fits = 0;
    for (std::uint64_t todo = allPieces_ & ~used_; todo; todo &= todo - 1) {
      const int i = std::countr_zero(todo);
      const Turns& turns = *pieces_[static_cast<std::size_t>(i)].turns;
      fits |= std::uint64_t{FittingTurns(turns.shape.data(), turns.inside.data(), target, ~free)} << (4 * i);
    }
    // A long search: from here on the rule is read from masks.
    const int count = CountBits(fits);
    if (checksLeft_ < count) {
      WorkOutMasks();
      PlaceWithMasks(covered, freeCells, target);
      return;
    }
    checksLeft_ -= count;
    std::uint64_t legal = 0;
    for (std::uint64_t f = fits; f; f &= f - 1) {
      const int b = std::countr_zero(f);
      const std::uint64_t cells = pieces_[static_cast<std::size_t>(b >> 2)].turns->shape[static_cast<std::size_t>(b & 3)]
                                  << target;
      legal |= std::uint64_t{NumbersHold(cells)} << b;
    }
    for (; legal; legal &= legal - 1) {
      const int i = std::countr_zero(legal) >> 2, a = std::countr_zero(legal) & 3;
      const std::uint64_t cells = pieces_[static_cast<std::size_t>(i)].turns->shape[static_cast<std::size_t>(a)] << target;
      if (Descend(covered | cells, freeCells, i, a, target)) return;
    }
  }

  // The same once the legal targets of every turn are known.
  void PlaceWithMasks(std::uint64_t covered, int freeCells, int target) {
    std::uint64_t fits = 0;
    for (std::uint64_t todo = PiecesAt(target) & ~used_; todo; todo &= todo - 1) {
      const int i = std::countr_zero(todo);
      const PieceState& ps = pieces_[static_cast<std::size_t>(i)];
      fits |= std::uint64_t{FittingTurns(ps.turns->shape.data(), ps.legal.data(), target, covered)} << (4 * i);
    }
    for (; fits; fits &= fits - 1) {
      const int i = std::countr_zero(fits) >> 2, a = std::countr_zero(fits) & 3;
      const std::uint64_t cells = pieces_[static_cast<std::size_t>(i)].turns->shape[static_cast<std::size_t>(a)] << target;
      if (Descend(covered | cells, freeCells, i, a, target)) return;
    }
  }

  // The pieces with a legal turn anchored on the target, worked out on the
  // first visit.
  std::uint64_t PiecesAt(int target) {
    if (!((known_ >> target) & 1)) {
      known_ |= std::uint64_t{1} << target;
      std::uint64_t pieces = 0;
      for (int i = 0; i < pieceCount_; ++i)
        pieces |= ((pieces_[static_cast<std::size_t>(i)].any >> target) & 1) << i;
      piecesAt_[static_cast<std::size_t>(target)] = pieces;
    }
    return piecesAt_[static_cast<std::size_t>(target)];
  }

  // Places turn a of piece i at the target and searches on; true when the
  // search is over (five answers).
  bool Descend(std::uint64_t covered, int freeCells, int i, int a, int target) {
    PieceState& ps = pieces_[static_cast<std::size_t>(i)];
    used_ |= std::uint64_t{1} << i;
    ps.orientation = a;
    ps.target = target;
    unusedCells_ -= ps.size;
    Step(covered, freeCells - ps.size);
    unusedCells_ += ps.size;
    used_ &= ~(std::uint64_t{1} << i);
    return answers_.size() >= StageSolver::MaxAnswers;
  }

  static std::uint64_t Cells(const PieceState& p) {
    return p.turns->shape[static_cast<std::size_t>(p.orientation)] << p.target;
  }

  void Record() {
    if (repeatedShape_ && Seen()) return;
    if (answers_.empty()) answers_.reserve(StageSolver::MaxAnswers);
    // Built in place: entries start as (piece, 0, -1, -1), unused pieces keep that.
    SolverAnswer& answer = answers_.emplace_back(static_cast<std::size_t>(pieceCount_));
    for (int i = 0; i < pieceCount_; ++i) {
      PlacedPiece& entry = answer[static_cast<std::size_t>(i)];
      entry.piece = solver_.pieceNames[static_cast<std::size_t>(i)];
      if (!((used_ >> i) & 1)) continue;
      const PieceState& p = pieces_[static_cast<std::size_t>(i)];
      const Orientation& o = p.orientations->list[static_cast<std::size_t>(p.orientation)];
      entry.direction = o.direction;
      entry.x = (p.target >> 3) + o.rootRow;
      entry.y = (p.target & 7) + o.rootCol;
    }
  }

  // With every shape once in the list, each tiling is reached by one path
  // only. Two pieces of one shape can exchange their regions, which the
  // literal search counts as the same answer: the regions of each answer
  // are kept, sorted, to recognise that. True when the current tiling's
  // regions are already stored (else they are stored now).
  bool Seen() {
    const std::size_t start = found_.size();
    for (int i = 0; i < pieceCount_; ++i)
      if ((used_ >> i) & 1) found_.push_back(Cells(pieces_[static_cast<std::size_t>(i)]));
    const std::size_t count = found_.size() - start;
    std::sort(found_.begin() + static_cast<long>(start), found_.end());
    for (std::size_t f = 0; f < start; f += foundSizes_[f]) {
      if (foundSizes_[f] == count && std::equal(found_.begin() + static_cast<long>(f),
                                                found_.begin() + static_cast<long>(f + count),
                                                found_.begin() + static_cast<long>(start))) {
        found_.resize(start);
        return true;
      }
    }
    foundSizes_.resize(found_.size(), count);
    return false;
  }

  const StageSolver& solver_;
  std::vector<SolverAnswer>& answers_;
  int pieceCount_ = 0;
  int freeCells_ = 0;
  int unusedCells_ = 0;
  int checksLeft_ = 0;  // placements still checked one by one before the masks are worked out
  bool fits_ = false;
  bool masks_ = false;
  bool repeatedShape_ = false;
  std::uint64_t playable_ = 0;
  std::uint64_t mines_ = 0;
  std::uint64_t numbers_ = 0;              // cells showing 1..5
  std::uint64_t unusable_ = 0;             // cells showing more than 5, which no placement may cover
  std::array<std::uint64_t, 8> shows_{};   // [v]: cells showing v (1..5); [0] mines
  std::array<std::int8_t, 64> value_;      // cell values, read at numbered cells only
  std::uint32_t values_ = 0;               // bit v: some cell shows v (set with the masks)
  std::uint64_t used_ = 0;
  std::uint64_t allPieces_ = 0;
  std::uint64_t dominoes_ = 0;  // pieces of two cells
  std::array<PieceState, MaxPieces> pieces_;  // the first pieceCount_ are set
  std::uint64_t known_ = 0;                   // targets whose piecesAt_ entry is set (with the masks)
  std::array<std::uint64_t, 64> piecesAt_;    // [target]: pieces with a legal turn anchored there
  // The sorted regions of every answer stored, one after the other;
  // foundSizes_[f] is the region count of the answer that starts at f.
  std::vector<std::uint64_t> found_;
  std::vector<std::size_t> foundSizes_;
};

}  // namespace

StageSolver::StageSolver(PieceList pieceNames_, std::shared_ptr<const IntTable> stageWithMines_)
    : pieceNames(std::move(pieceNames_)), stageWithMines(std::move(stageWithMines_)) {
  if (!stageWithMines) stageWithMines = std::make_shared<const IntTable>();
}

void StageSolver::SolvePuzzle() {
  answers.clear();
  const int cells = stageWithMines->Rows() * stageWithMines->Cols();
  if (SmallSearch search(*this, answers); search.Fits()) {
    search.Run();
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
