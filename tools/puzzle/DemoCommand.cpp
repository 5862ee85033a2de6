/*
 * Builds the demo subcommand, which prints the texts of a newly created match package one per
 * line.
 */
#include <iostream>

#include "Command.h"
#include "puzzle/RandomMatchPuzzleData.h"

Command DemoCommand() {
  Command c;
  c.name = "demo";
  c.summary = "generate a match package and print its six puzzles";
  c.usage =
      "usage: brickfield-puzzle demo [--seed-ms N]\n"
      "Generates a match package as a match start does and prints its six puzzles (five main, then\n"
      "the sudden death), answers included, one JSON object per line. --seed-ms as for 'package'.\n";
  c.run = [c](const std::vector<std::string>& args) {
    bool given;
    int ms = 0;
    // Must come before the package is created, because it installs the clock that seeds it. A
    // result of -1 means carry on.
    if (int status = ReadSeedMs(c, args, given, ms); status >= 0) return status;
    for (const std::string& text : RandomMatchPuzzleData::CreatePuzzlePackageToSend()) std::cout << text << "\n";
    return 0;
  };
  return c;
}
