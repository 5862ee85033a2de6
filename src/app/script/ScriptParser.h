#pragma once
// The script language of `brickfield --script`: one command per line,
// words separated by blanks, "double quotes" around words with blanks (\" and
// \\ inside them), # starts a comment, blank lines are skipped.
//
//   until-view Practice 5
//   tap "Solo stage 1"
//   expect-state /view "Practice"

#include <optional>
#include <string>
#include <vector>

struct ScriptCommand {
  int line = 0;               // 1-based line in the script
  std::string name;           // "tap"
  std::vector<std::string> args;
  std::vector<bool> quoted;   // per argument: written in double quotes
  std::string text;           // the line as written
};

struct ScriptParse {
  std::optional<ScriptCommand> command;  // empty for blank and comment lines
  std::string error;                     // set when the line is not a command
  bool ok() const { return error.empty(); }
};

namespace ScriptParser {

// Seconds an `until` waits without a timeout argument.
inline constexpr double DefaultTimeoutSeconds = 10;

// The words of a line; nullopt (with `error`) for an unterminated quote.
// `quoted` (when given) tells which words were written in quotes.
std::optional<std::vector<std::string>> Split(const std::string& line, std::string* error,
                                              std::vector<bool>* quoted = nullptr);

// One line, checked: known command, number of arguments, numbers where
// numbers go, key names, JSON pointers.
ScriptParse ParseLine(const std::string& line, int lineNumber);

// The command list of the language, for the usage text.
std::string Summary();

// Numbers of the language (plain decimal; no units).
std::optional<double> Number(const std::string& text);
std::optional<int> Integer(const std::string& text);

}  // namespace ScriptParser
