#pragma once
// The subcommands of brickfield-puzzle. Each reads its arguments, writes JSON
// on standard output and returns the exit status: 0 done, 1 bad input (one
// line on standard error), 2 usage error.

#include <functional>
#include <memory>
#include <iosfwd>
#include <string>
#include <vector>

class PuzzleData;

struct Command {
  std::string name;
  std::string summary;
  std::string usage;  // full --help text
  std::function<int(const std::vector<std::string>& args)> run;
};

// Every command, in the order --help lists them.
const std::vector<Command>& Commands();

// Shared helpers.
int UsageError(const Command& command, const std::string& message);
int InputError(const std::string& message);
// True when args ask for help; prints the usage then.
bool WantsHelp(const Command& command, const std::vector<std::string>& args);
// A whole decimal int32 (optional sign, nothing else); false otherwise.
bool ParseInt32(const std::string& text, int& value);
// The --seed-ms option of 'package' and 'demo': a time of day in ms
// (0..86399999) that replaces the clock the package seed is read from.
// Returns -1 when the arguments are fine, else the exit status to return.
int ReadSeedMs(const Command& command, const std::vector<std::string>& args, bool& given, int& ms);
// Reads FILE, or standard input for no file or "-". False (with a message) on failure.
bool ReadInput(const std::vector<std::string>& files, std::string& text, std::string& error);

// The puzzle in FILE (or standard input), its answers left out. Throws on
// a file that cannot be read, a text that is not a puzzle, or a puzzle
// without playable cells.
std::shared_ptr<PuzzleData> ReadPuzzleWithoutAnswers(const std::vector<std::string>& files);
// Throws when the puzzle has no playable cell: there is nothing to solve or
// check, and the solver would report the empty covering as its one answer.
void RequirePlayableCells(const PuzzleData& puzzle);

// Registration of the commands (one file each).
Command CatalogueCommand();
Command SolveCommand();
Command ExactCoverCommand();
Command DemoCommand();
Command GenerateCommand();
Command PackageCommand();
Command StageCommand();
Command HashCommand();
Command CheckCommand();
