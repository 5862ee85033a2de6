#include <iostream>
#include <nlohmann/json.hpp>

#include "Command.h"
#include "puzzle/PuzzleDataToSend.h"
#include "puzzle/StageSolver.h"
#include "puzzle/TutorialPuzzles.h"

Command DemoCommand() {
  Command c;
  c.name = "demo";
  c.summary = "print the tutorial puzzles with their answers";
  c.usage =
      "usage: brickfield-puzzle demo\n"
      "Solves the five tutorial puzzles and prints each, answers included, one JSON object per line.\n";
  c.run = [c](const std::vector<std::string>& args) {
    if (!args.empty()) return UsageError(c, "takes no arguments");
    for (const auto& puzzle : MakeTutorialPuzzles()) {
      StageSolver solver(puzzle->PiecePackage, puzzle->BombDistributionTable);
      solver.SolvePuzzle();
      for (std::size_t i = 0; i < puzzle->PiecePackage.size(); ++i) {
        puzzle->PiecePackage[i]->ResetAnswers();
        for (const auto& answer : solver.answers)
          puzzle->PiecePackage[i]->AddAnswer(Answer(answer[i].direction, answer[i].x, answer[i].y));
      }
      std::cout << PuzzleDataToSend::FromPuzzle(*puzzle).ToJson() << "\n";
    }
    return 0;
  };
  return c;
}
