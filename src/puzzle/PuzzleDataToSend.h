#pragma once
// The flat form of one puzzle, and its JSON text: the unit that travels
// between devices and that the tools read and write.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "puzzle/PuzzleData.h"

// Raised when a text is not a valid puzzle; the message names the problem.
class PuzzleFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PuzzleDataToSend {
  // The largest field the game shows.
  static constexpr int MaxFieldSide = 8;

  int maxRow = 0;                          // rows (the tables' first dimension)
  int maxCol = 0;                          // columns
  std::vector<bool> panelTypeArray;        // row-major
  std::vector<int> mineDistributionArray;  // row-major: -1 gap, 0 mine, n number
  std::vector<int> pieceNumberArray;       // PieceType values in list order
  std::vector<int> answersArray;           // per piece, per answer: rotation, row, column

  PuzzleDataToSend() = default;
  PuzzleDataToSend(int maxRow, int maxCol, std::vector<bool> panelTypeArray, std::vector<int> mineDistributionArray,
                   std::vector<int> pieceNumberArray, std::vector<int> answersArray);

  // The puzzle's flat form; answers are taken from its pieces.
  static PuzzleDataToSend FromPuzzle(const PuzzleData& puzzle);

  // One JSON object with exactly the six members, in declaration order.
  std::string ToJson() const;

  // Parses and checks a JSON text (see Validate). "answersArray" may be
  // absent when `requireAnswers` is false. Throws PuzzleFormatError.
  static PuzzleDataToSend FromJson(std::string_view text, bool requireAnswers = true);

  // Throws PuzzleFormatError unless this is a puzzle the game can show:
  // 1..8 rows and columns, tables of maxRow * maxCol cells that agree on
  // which cells are playable, mine values >= -1, known piece values listed
  // once, and answers that fit the table.
  void Validate() const;

  // The puzzle: tables rebuilt, pieces are the shared catalogue instances
  // with these answers written into them. Validate() first.
  std::shared_ptr<PuzzleData> ToPuzzle() const;
};
