/*
 * Builds the generate subcommand. It parses the options, refuses values out of range with status 2
 * and impossible combinations with status 1, and only then seeds the random generator. Each puzzle
 * is generated, turned into JSON and printed before the next one starts.
 */
#include <iostream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "Command.h"
#include "engine/Random.h"
#include "puzzle/PuzzleDataToSend.h"
#include "puzzle/StageGenerator.h"

Command GenerateCommand() {
  Command c;
  c.name = "generate";
  c.summary = "generate puzzles from the seven parameters";
  c.usage =
      "usage: brickfield-puzzle generate --params MAXROW,MAXCOLUMN,PIECES,MINBLOCKS,MAXBLOCKS,MAXMINES,DUMMIES\n"
      "                                  [--permit-single] [--seed N] [--count K]\n"
      "Generates K puzzles (default 1) and prints each as one JSON object per line, answers included.\n"
      "MAXROW bounds the columns and MAXCOLUMN the rows (1..8 each); pieces have MINBLOCKS..MAXBLOCKS\n"
      "cells (2 <= MINBLOCKS <= MAXBLOCKS <= 6) and 1..MAXMINES mines (MAXMINES >= 1); PIECES (1..32)\n"
      "pieces make the puzzle and DUMMIES (0..32) decoys are added. --permit-single accepts puzzles\n"
      "with a single answer (as match puzzles do). --seed seeds the generator once before the first\n"
      "puzzle; without it the seed comes from the system. Values out of these ranges are usage errors\n"
      "(exit 2). Exit 1 when no puzzle can come from the parameters (the pieces need more cells than\n"
      "the field holds, or more different shapes than exist), refused before any attempt, or when\n"
      "generation fails 1000 times in a row.\n";
  c.run = [c](const std::vector<std::string>& args) {
    std::vector<int> params;
    bool permitSingle = false, seeded = false;
    int seed = 0, count = 1;
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      // An option in last place has no value and falls through to the final branch, so a lone
      // --seed is reported as an unexpected argument.
      bool hasValue = i + 1 < args.size();
      if (a == "--permit-single") {
        permitSingle = true;
      } else if (a == "--params" && hasValue) {
        std::stringstream list(args[++i]);
        std::string item;
        // A repeated --params replaces the earlier one; without this, two of them would add up to
        // 14 values and be refused.
        params.clear();
        // An empty item, as in "8,,3", is refused by ParseInt32. A comma after the seventh value
        // yields no further item and is accepted.
        while (std::getline(list, item, ',')) {
          int v;
          if (!ParseInt32(item, v)) return UsageError(c, "--params takes seven integers separated by commas");
          params.push_back(v);
        }
        if (params.size() != 7) return UsageError(c, "--params takes seven integers separated by commas");
      } else if (a == "--seed" && hasValue) {
        if (!ParseInt32(args[++i], seed)) return UsageError(c, "--seed takes a 32-bit integer");
        seeded = true;
      } else if (a == "--count" && hasValue) {
        if (!ParseInt32(args[++i], count) || count < 1) return UsageError(c, "--count takes a positive integer");
      } else {
        return UsageError(c, "unexpected argument '" + a + "'");
      }
    }
    if (params.empty()) return UsageError(c, "--params is required");
    try {
      // The ranges are checked first, so that values out of range end as usage errors and the next
      // test sees only valid ones.
      StageGenerator::ValidateParameters(params[0], params[1], params[2], params[3], params[4], params[5], params[6]);
    } catch (const std::invalid_argument& e) {
      return UsageError(c, std::string("--params: ") + e.what());
    }
    const std::string impossible =
        StageGenerator::ImpossibleParameters(params[0], params[1], params[2], params[3], params[4], params[6]);
    if (!impossible.empty()) return InputError("generate: no puzzle can be made: " + impossible);
    if (!seeded) seed = static_cast<int>(std::random_device{}());
    // Seeded once and outside the loop: seeding for each puzzle would make all of them start from
    // the same random state. As a result, puzzle 3 depends on the two before it.
    Random::InitState(seed);
    for (int k = 0; k < count; ++k) {
      StageGenerator generator;
      try {
        generator.GenerateStage(params[0], params[1], params[2], params[3], params[4], params[5], params[6],
                                permitSingle);
      } catch (const StageGenerationError&) {
        return InputError("generate: no candidate was accepted in " + std::to_string(StageGenerator::MaxAttempts) +
                          " attempts in a row (puzzle " + std::to_string(k + 1) + ")");
      }
      // Flushing shows each puzzle as soon as it is ready. If puzzle 3 fails, the first two lines
      // have already been printed although the exit status is 1.
      std::cout << PuzzleDataToSend::FromPuzzle(*generator.MakePuzzleData()).ToJson() << "\n" << std::flush;
    }
    return 0;
  };
  return c;
}
