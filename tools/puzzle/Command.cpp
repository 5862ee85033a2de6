#include "Command.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands{CatalogueCommand(), SolveCommand(), ExactCoverCommand(), DemoCommand()};
  return commands;
}

int UsageError(const Command& command, const std::string& message) {
  std::cerr << "brickfield-puzzle " << command.name << ": " << message << "\n" << command.usage;
  return 2;
}

int InputError(const std::string& message) {
  std::cerr << "brickfield-puzzle: " << message << "\n";
  return 1;
}

bool WantsHelp(const Command& command, const std::vector<std::string>& args) {
  for (const auto& a : args) {
    if (a == "--help" || a == "-h") {
      std::cout << command.usage;
      return true;
    }
  }
  return false;
}

bool ReadInput(const std::vector<std::string>& files, std::string& text, std::string& error) {
  if (files.empty() || files[0] == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return true;
  }
  std::ifstream in(files[0], std::ios::binary);
  if (!in) {
    error = "cannot read " + files[0];
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}
