#pragma once
// Grows a connected shape of pieces cell by cell on a 15 x 15 work grid, cuts
// it out as a puzzle, adds mines, numbers and decoys, and lets the solver
// judge it. A candidate that breaks a rule is thrown away and the attempt is
// repeated, up to 1000 times.
//
// Every draw comes from the process-wide Random in a fixed order, so the same
// seed gives the same tables and the same set of pieces; only the final order
// of the piece list comes from the system and is not reproducible.

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Random.h"

#include "puzzle/Piece.h"
#include "puzzle/PuzzleData.h"
#include "puzzle/PuzzleParameter.h"
#include "puzzle/StageSolver.h"
#include "puzzle/Table.h"

// Rejects one attempt (or, after 1000 of them, the whole generation).
class StageGenerationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A cell of the work grid: X is the first index, Y the second.
struct GridCell {
  int X = 0;
  int Y = 0;
  friend constexpr bool operator==(GridCell, GridCell) = default;
};

class StageGenerator {
 public:
  // Draws from the process-wide generator, or from a stream of the caller's.
  explicit StageGenerator(RandomStream& random = Random::Shared()) : random_(&random) {}

  static constexpr int STAGE_MAXSIZE = 15;
  static constexpr GridCell center{STAGE_MAXSIZE / 2, STAGE_MAXSIZE / 2};
  static constexpr int MaxAttempts = 1000;
  // The field shows at most 8 x 8 cells; larger regions are refused up front.
  static constexpr int MaxRegionSide = 8;

  // Up to 1000 attempts; returns after the first one that succeeds. Throws
  // StageGenerationError("ステージ生成に1000回失敗しました") when all fail and
  // std::invalid_argument for parameters no puzzle can be made from
  // (sides outside 1..8, piece sizes outside 2..6 or min > max, fewer than one
  // piece or mine, negative decoys).
  void GenerateStage(int maxRow, int maxColumn, int pieceNumber, int minBlocksOfPiece, int maxBlocksOfPiece,
                     int maxMinesOfPiece, int dummyPieceNumber, bool permitSingleAnswer);
  void GenerateStage(const PuzzleParameter& parameter, bool permitSingleAnswer);

  // One attempt; throws StageGenerationError when the candidate breaks a rule.
  void TryGenerateStage(int maxRow, int maxColumn, int pieceNumber, int minBlocksOfPiece, int maxBlocksOfPiece,
                        int maxMinesOfPiece, int dummyPieceNumber, bool permitSingleAnswer);

  int ChooseBlockNumber(int minBlocksOfPiece, int maxBlocksOfPiece);
  // Checks the parameters (see GenerateStage).
  static void ValidateParameters(int maxRow, int maxColumn, int pieceNumber, int minBlocksOfPiece,
                                 int maxBlocksOfPiece, int maxMinesOfPiece, int dummyPieceNumber);
  // For parameters that pass ValidateParameters: why no attempt can ever
  // succeed (an English sentence), or empty when some attempt may. These
  // parameters still run their 1000 attempts in GenerateStage; callers that
  // prefer to refuse them at once (the puzzle tool) ask first.
  static std::string ImpossibleParameters(int maxRow, int maxColumn, int pieceNumber, int minBlocksOfPiece,
                                          int maxBlocksOfPiece, int dummyPieceNumber);

  // Outputs: after a successful GenerateStage, the accepted puzzle; during
  // an attempt, that attempt's working values.
  std::shared_ptr<BoolTable> stage;          // PanelTypeTable
  std::shared_ptr<IntTable> stageWithMines;  // BombDistributionTable
  PieceList pieceNames;                      // shared catalogue pieces with their answers
  std::unique_ptr<StageSolver> solver;

  // A puzzle of the outputs holding the catalogue pieces themselves.
  PuzzleDataPtr MakePuzzleData() const;

  // Statistics of the last GenerateStage: attempts made (the successful one
  // included) and how often each failure text occurred.
  int attemptCount = 0;
  std::map<std::string, int> failureCounts;

  // The construction pieces of the last attempt, in puzzle-table coordinates.
  const std::vector<std::vector<GridCell>>& ConstructionPieces() const { return pieces; }

  // --- the steps of an attempt; public so that tests can drive them ---

  // Weight of growing the current piece (order pieceOrder, block blockOrder) onto c; 0 when not allowed.
  float CalculateProbability(GridCell c, int pieceOrder, int blockOrder) const;
  // Weighted choice: index of the first running sum >= Range(0, total).
  static std::size_t SelectBlock(const std::vector<std::pair<GridCell, float>>& weighted,
                                 RandomStream& random = Random::Shared());
  void DecideBlock(GridCell c);
  // Whether the free area left after taking c can still hold the pieces to come.
  bool CanPlaceBlock(GridCell c, int pieceOrder, int blockOrder) const;
  // The same judgement by a literal cell-by-cell breadth-first fill; the
  // reference that the bit-parallel CanPlaceBlock is tested against.
  bool CanPlaceBlockByFloodFill(GridCell c, int pieceOrder, int blockOrder) const;
  // The catalogue piece of a grown cell list, found by its shape.
  static Piece& DeterminePiece(std::vector<GridCell> cells);
  // The same by the literal search (turns 0, 1, 3, 2; pieces in list order;
  // every cell as the anchor): the reference DeterminePiece is tested against.
  static Piece& DeterminePieceBySearch(std::vector<GridCell> cells);
  void CreateStageWithMines(int maxMines);
  void CreateDummyPieces(int minBlocks, int maxBlocks, int count);
  void ShufflePieces();

  // Test hook: start an attempt's working state with a given region without drawing it.
  void BeginAttempt(int maxRow, int maxColumn, int pieceNumber, int minBlocksOfPiece, int maxBlocksOfPiece,
                    int dummyPieceNumber, int x0, int y0);
  int AdjacentBlock(GridCell c) const { return tmpAdjacentBlock[Index(c)]; }
  const std::vector<GridCell>& CandidateBlockOfAll() const { return candidateBlockOfAll.cells; }
  const std::vector<GridCell>& CandidateBlockOfPiece() const { return candidateBlockOfPiece.cells; }
  void StartPiece();

 private:
  RandomStream* random_;
  // A set of work-grid cells that remembers insertion order (the weighted
  // choice maps the drawn number onto that order).
  struct OrderedCellSet {
    std::vector<GridCell> cells;
    std::uint8_t member[STAGE_MAXSIZE * STAGE_MAXSIZE] = {};
    void Clear();
    void Add(GridCell c);
    void Remove(GridCell c);
    bool Contains(GridCell c) const { return member[c.X * STAGE_MAXSIZE + c.Y] != 0; }
  };

  struct Border {
    int minX, maxX, minY, maxY;
    void Update(GridCell c);
  };

  static bool InGrid(GridCell c) { return c.X >= 0 && c.Y >= 0 && c.X < STAGE_MAXSIZE && c.Y < STAGE_MAXSIZE; }
  // Index into the work grid; a cell outside it fails the attempt.
  static int Index(GridCell c);

  // Region bit of c (bit X' * 8 + Y' of the region's local 8 x 8 frame).
  std::uint64_t RegionBit(GridCell c) const;
  void CutOut();
  void ModifyPieces(int minX, int minY);
  void SolvePuzzle();

  int maxRow = 0;
  int maxColumn = 0;
  int pieceNumber = 0;
  int minBlocksOfPiece = 0;
  int maxBlocksOfPiece = 0;
  int dummyPieceNumber = 0;
  bool permitSingleAnswer = false;

  bool tmpStage[STAGE_MAXSIZE * STAGE_MAXSIZE] = {};
  int tmpAdjacentBlock[STAGE_MAXSIZE * STAGE_MAXSIZE] = {};
  OrderedCellSet candidateBlockOfAll;
  OrderedCellSet candidateBlockOfPiece;
  std::vector<std::vector<GridCell>> pieces;
  Border border{center.X, center.X, center.Y, center.Y};
  Border pieceBorder{-1, -1, -1, -1};

  // Region (first cell and extent) and its free cells / the piece's
  // candidates as bit boards over the region's local frame.
  int regionX0 = 0;
  int regionY0 = 0;
  std::uint64_t freeMask = 0;
  std::uint64_t pieceCandidateMask = 0;
};
