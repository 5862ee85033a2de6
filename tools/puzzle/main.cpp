// brickfield-puzzle: the puzzle core on the command line, as JSON.
#include <iostream>

#include "Command.h"

namespace {

void PrintHelp(std::ostream& out) {
  out << "usage: brickfield-puzzle COMMAND [ARGS...]\n\ncommands:\n";
  // Pads names to a 14-column field: "stage" gets 14 - 5 = 9 spaces. The cap at 13 leaves at least
  // one space and stops the unsigned subtraction from wrapping on long names.
  for (const Command& c : Commands()) out << "  " << c.name << std::string(14 - std::min<std::size_t>(13, c.name.size()), ' ') << c.summary << "\n";
  out << "\n'brickfield-puzzle COMMAND --help' describes one command.\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    PrintHelp(std::cerr);
    return 2;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintHelp(std::cout);
    return 0;
  }
  for (const Command& c : Commands()) {
    if (c.name == args[0]) {
      // Drops the command name so that run sees only its own options.
      args.erase(args.begin());
      // Help is handled before run, which would otherwise reject missing required options.
      if (WantsHelp(c, args)) return 0;
      try {
        return c.run(args);
      } catch (const std::exception& e) {
        // An exception thrown by run becomes an exit code here instead of terminating the program.
        return InputError(e.what());
      }
    }
  }
  std::cerr << "brickfield-puzzle: unknown command '" << args[0] << "' (see --help)\n";
  return 2;
}
