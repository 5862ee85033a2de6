/*
 * Builds the package subcommand and defines ReadSeedMs, the option parser it shares with demo.
 * ReadSeedMs replaces the time-of-day clock when the option is given, and the package is then
 * created from that clock.
 */
#include <iostream>
#include <nlohmann/json.hpp>

#include "Command.h"
#include "puzzle/RandomMatchPuzzleData.h"

int ReadSeedMs(const Command& c, const std::vector<std::string>& args, bool& given, int& ms) {
  given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--seed-ms" && i + 1 < args.size()) {
      if (!ParseInt32(args[++i], ms)) return UsageError(c, "--seed-ms takes an integer");
      if (ms < 0 || ms >= RandomMatchPuzzleData::MillisecondsPerDay)
        return UsageError(c, "--seed-ms must be a time of day in milliseconds, 0 to 86399999 (got " +
                                 std::to_string(ms) + ")");
      given = true;
    } else {
      return UsageError(c, "unexpected argument '" + args[i] + "'");
    }
  }
  // Reached only after every argument was accepted, so a usage error leaves the clock alone. The
  // value is captured by copy because ms belongs to the handler that called.
  if (given) RandomMatchPuzzleData::SetTimeOfDayClock([ms] { return ms; });
  return -1;
}

Command PackageCommand() {
  Command c;
  c.name = "package";
  c.summary = "the wire form of a match package";
  c.usage =
      "usage: brickfield-puzzle package [--seed-ms N]\n"
      "Prints a match package as its wire form: a JSON array of six strings, each the JSON text of\n"
      "one puzzle (five main puzzles, then the sudden death). The generator is seeded with the UTC\n"
      "time of day in milliseconds; --seed-ms N (0..86399999) stands for that time.\n";
  c.run = [c](const std::vector<std::string>& args) {
    bool given;
    int ms = 0;
    if (int status = ReadSeedMs(c, args, given, ms); status >= 0) return status;
    // The strings become JSON strings, so the quotes of each puzzle text are escaped and a reader
    // has to parse twice.
    nlohmann::json out = RandomMatchPuzzleData::CreatePuzzlePackageToSend();
    std::cout << out.dump() << "\n";
    return 0;
  };
  return c;
}
