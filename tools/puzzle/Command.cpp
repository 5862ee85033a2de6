/*
 * Holds the command table and the helpers that the subcommands share for reading input, parsing
 * numbers and reporting errors. Handlers return the result of UsageError or InputError directly,
 * which fixes the exit statuses 2 and 1 in one place.
 */
#include "Command.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "puzzle/PuzzleData.h"
#include "puzzle/PuzzleDataToSend.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

const std::vector<Command>& Commands() {
  // Built on the first call and kept until the program ends, so references to its entries stay
  // valid.
  static const std::vector<Command> commands{
      CatalogueCommand(), SolveCommand(),   ExactCoverCommand(), GenerateCommand(), PackageCommand(),
      StageCommand(),     HashCommand(),    CheckCommand(),      DemoCommand()};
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

bool ParseInt32(const std::string& text, int& value) {
  // Eleven characters fit the longest value, -2147483648, and keep the sum below far from
  // overflowing a long long. Leading zeros count too, so twelve digits are refused whatever their
  // value.
  if (text.empty() || text.size() > 11) return false;
  std::size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (i == text.size()) return false;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  if (text[0] == '-') v = -v;
  // On each failure path value is left as the caller set it.
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int>(v);
  return true;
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

std::shared_ptr<PuzzleData> ReadPuzzleWithoutAnswers(const std::vector<std::string>& files) {
  std::string text, error;
  if (!ReadInput(files, text, error)) throw std::runtime_error(error);
  PuzzleDataToSend flat = PuzzleDataToSend::FromJson(text, false);
  // Cleared before ToPuzzle, so the listed answers never enter the puzzle that is built.
  flat.answersArray.clear();
  auto puzzle = flat.ToPuzzle();
  RequirePlayableCells(*puzzle);
  return puzzle;
}

void RequirePlayableCells(const PuzzleData& puzzle) {
  const auto& cells = puzzle.BombDistributionTable->Cells();
  // A value of 0 is a playable cell; only negative ones are not. An empty table throws as well.
  if (std::none_of(cells.begin(), cells.end(), [](int v) { return v >= 0; }))
    throw std::runtime_error("the puzzle has no playable cells");
}
