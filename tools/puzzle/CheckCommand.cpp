/*
 * Builds the check subcommand, which parses a puzzle together with its listed answers, passes it
 * to CheckPuzzle and prints the outcome as JSON. A failed check still prints the whole report
 * before the exit status becomes 1.
 */
#include <iostream>
#include <nlohmann/json.hpp>

#include "Command.h"
#include "puzzle/PuzzleCheck.h"
#include "puzzle/PuzzleDataToSend.h"

Command CheckCommand() {
  Command c;
  c.name = "check";
  c.summary = "check a puzzle's listed answers";
  c.usage =
      "usage: brickfield-puzzle check [FILE]\n"
      "Reads one puzzle with \"answersArray\" (as 'generate' prints it) from FILE or standard input and\n"
      "checks that every listed answer is a legal covering (used pieces inside the field on playable\n"
      "cells, no overlap, every playable cell covered), that the numbers match (each used piece's\n"
      "numbered cells show the number of mines under it), and that the listed answers are all the\n"
      "answers of the puzzle. Prints\n"
      "{\"answerCount\":N,\"solverAnswerCount\":M,\"legalCoverings\":b,\"numbersMatch\":b,\"allAnswers\":b,\n"
      " \"problems\":[...]}\n"
      "and exits 0 when all three hold, 1 otherwise (the first problem on standard error).\n";
  c.run = [c](const std::vector<std::string>& args) {
    if (args.size() > 1) return UsageError(c, "takes at most one FILE");
    std::string text, error;
    if (!ReadInput(args, text, error)) return InputError(error);
    // ReadPuzzleWithoutAnswers does not serve here, because it clears the very answers that are to
    // be checked.
    auto puzzle = PuzzleDataToSend::FromJson(text, true).ToPuzzle();
    // Throws before anything is printed, so a refused puzzle leaves standard output empty.
    RequirePlayableCells(*puzzle);
    PuzzleCheckResult result = CheckPuzzle(*puzzle);
    nlohmann::ordered_json out;
    out["answerCount"] = result.answerCount;
    out["solverAnswerCount"] = result.solverAnswerCount;
    out["legalCoverings"] = result.legalCoverings;
    out["numbersMatch"] = result.numbersMatch;
    out["allAnswers"] = result.allAnswers;
    out["problems"] = result.problems;
    std::cout << out.dump() << "\n";
    if (result.Ok()) return 0;
    // Taking front() needs at least one entry, so CheckPuzzle has to record a problem whenever
    // Ok() is false.
    return InputError("check: " + result.problems.front());
  };
  return c;
}
