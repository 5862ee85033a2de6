/*
 * Builds the hash subcommand, which parses two integers and prints what XXHash::GetHash returns
 * for them.
 */
#include <iostream>

#include "Command.h"
#include "match/XXHash.h"

Command HashCommand() {
  Command c;
  c.name = "hash";
  c.summary = "the seed of a solo stage";
  c.usage =
      "usage: brickfield-puzzle hash TERM LEVEL\n"
      "Prints the stage seed of season number TERM and stage LEVEL (both 32-bit integers) as a signed\n"
      "decimal integer.\n";
  c.run = [c](const std::vector<std::string>& args) {
    int term = 0, level = 0;
    if (args.size() != 2) return UsageError(c, "takes TERM and LEVEL");
    // Negative numbers are accepted; the second value is parsed only if the first one was valid.
    if (!ParseInt32(args[0], term) || !ParseInt32(args[1], level))
      return UsageError(c, "TERM and LEVEL must be 32-bit integers");
    std::cout << XXHash::GetHash(term, level) << "\n";
    return 0;
  };
  return c;
}
