/*
 * Builds the command that turns a season term and a stage level into one puzzle, printed to stdout
 * as a JSON line. Both options are checked before the puzzle is generated, so bad input returns
 * through UsageError with nothing printed as JSON.
 */
#include <iostream>

#include "Command.h"
#include "match/SoloPlayDataBase.h"
#include "puzzle/PuzzleDataToSend.h"

Command StageCommand() {
  Command c;
  c.name = "stage";
  c.summary = "the solo challenge puzzle of a season and stage";
  c.usage =
      "usage: brickfield-puzzle stage --term TERM --level L\n"
      "Prints the puzzle of solo stage L (1 or more) in the season TERM as one JSON object, answers\n"
      "included. TERM is the ranking term as the web service gives it; its decimal digits, read as one\n"
      "32-bit number, are the season (\"2024-W19\" is 202419).\n";
  // Captures a copy because c is local and the lambda outlives this call. The copy is taken here,
  // so name, summary and usage must be set earlier for UsageError to see them.
  c.run = [c](const std::vector<std::string>& args) {
    std::string termText;
    std::string levelText;
    for (std::size_t i = 0; i < args.size(); ++i) {
      // A trailing --term with no value fails this test and ends up as an unexpected argument; a
      // repeated option keeps its last value.
      if (args[i] == "--term" && i + 1 < args.size()) {
        termText = args[++i];
      } else if (args[i] == "--level" && i + 1 < args.size()) {
        levelText = args[++i];
      } else {
        return UsageError(c, "unexpected argument '" + args[i] + "'");
      }
    }
    if (termText.empty() || levelText.empty()) return UsageError(c, "--term and --level are required");
    int level = 0;
    if (!ParseInt32(levelText, level) || level < 1)
      return UsageError(c, "--level takes a stage number of 1 or more (got '" + levelText + "')");
    auto term = SoloPlayDataBase::TermNumber(termText);
    if (!term) return UsageError(c, "--term '" + termText + "' has no decimal digits or they do not fit 32 bits");
    auto puzzle = SoloPlayDataBase::GenerateStagePuzzle(level, *term);
    std::cout << PuzzleDataToSend::FromPuzzle(*puzzle).ToJson() << "\n";
    return 0;
  };
  return c;
}
