/*
 * Builds the solve subcommand, which reads a puzzle without its listed answers, runs StageSolver
 * on it and prints the answers found with three facts about them. The solver is filled by
 * SolvePuzzle, so the results are read only after that call.
 */
#include <iostream>
#include <nlohmann/json.hpp>

#include "Command.h"
#include "puzzle/PuzzleData.h"
#include "puzzle/StageSolver.h"

Command SolveCommand() {
  Command c;
  c.name = "solve";
  c.summary = "solve a puzzle (up to five answers)";
  c.usage =
      "usage: brickfield-puzzle solve [FILE]\n"
      "Reads one puzzle as a JSON object with \"maxRow\", \"maxCol\", \"panelTypeArray\",\n"
      "\"mineDistributionArray\" and \"pieceNumberArray\" (\"answersArray\" is ignored) from FILE or\n"
      "standard input and prints\n"
      "{\"count\":N,\"isSingleAnswer\":b,\"are5Answer\":b,\"existsSimilarAnswerPair\":b,\n"
      " \"answers\":[[[rotation,row,column], ... one per piece in list order], ...]}.\n"
      "A piece that an answer leaves out is [0,-1,-1]. A puzzle without playable cells is refused.\n";
  c.run = [c](const std::vector<std::string>& args) {
    if (args.size() > 1) return UsageError(c, "takes at most one FILE");
    auto puzzle = ReadPuzzleWithoutAnswers(args);
    StageSolver solver(puzzle->PiecePackage, puzzle->BombDistributionTable);
    solver.SolvePuzzle();
    nlohmann::ordered_json out;
    out["count"] = solver.answers.size();
    out["isSingleAnswer"] = solver.IsSingleAnswer();
    out["are5Answer"] = solver.Are5Answer();
    out["existsSimilarAnswerPair"] = solver.ExistsSimilarAnswerPair();
    // Starting from an explicit array makes a puzzle without answers print [] and not null.
    out["answers"] = nlohmann::ordered_json::array();
    for (const auto& answer : solver.answers) {
      nlohmann::ordered_json entries = nlohmann::ordered_json::array();
      // The order is that of the usage text: direction is printed as the rotation, x as the row
      // and y as the column.
      for (const auto& e : answer) entries.push_back({e.direction, e.x, e.y});
      out["answers"].push_back(entries);
    }
    std::cout << out.dump() << "\n";
    return 0;
  };
  return c;
}
