/*
 * Builds the exact-cover subcommand, which reads a puzzle without its answers and prints the text
 * ExactCoverText makes from its field and pieces.
 */
#include <iostream>

#include "Command.h"
#include "puzzle/ExactCover.h"
#include "puzzle/PuzzleData.h"

Command ExactCoverCommand() {
  Command c;
  c.name = "exact-cover";
  c.summary = "a puzzle as an exact-cover problem (DLX1 text)";
  c.usage =
      "usage: brickfield-puzzle exact-cover [FILE]\n"
      "Reads a puzzle like 'solve' and prints it in the plain format of the DLX1 exact-cover\n"
      "programs: the first line lists one primary item per playable cell (rRcC), then '|' and\n"
      "one secondary item per piece (pN, each piece used at most once); then one line per\n"
      "distinct legal placement: its piece item followed by its cell items.\n";
  c.run = [c](const std::vector<std::string>& args) {
    if (args.size() > 1) return UsageError(c, "takes at most one FILE");
    auto puzzle = ReadPuzzleWithoutAnswers(args);
    // The text goes out as it is, with no newline added here, so its line ends must come from
    // ExactCoverText.
    std::cout << ExactCoverText(*puzzle->BombDistributionTable, puzzle->PiecePackage);
    return 0;
  };
  return c;
}
