/*
 * Splits a script line into words and checks them against a table of command shapes. ParseLine
 * calls Split, finds the Shape by name, checks the number of arguments and then passes each one to
 * Check with its expected kind. The result is a command whose arguments are known to convert, a
 * message, or neither for a blank or comment line. Number and Integer are shared with the code
 * that later converts the same arguments.
 */
#include "app/script/ScriptParser.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "app/script/KeyNames.h"

namespace ScriptParser {
namespace {

enum class Arg { Text, Seconds, Count, Index, Turns, Key, Pointer, Json, Target };

// One command's form: required arguments come first, optional ones after them. The usage string is
// quoted in error messages.
struct Shape {
  const char* name;
  std::vector<Arg> required;
  std::vector<Arg> optional;
  const char* usage;
};

// Names are compared exactly, so commands are case-sensitive. A command added here also needs a
// branch in ScriptRunner::Execute, which reads its arguments by the positions given here.
const std::vector<Shape>& Shapes() {
  static const std::vector<Shape> shapes = {
      {"wait", {Arg::Seconds}, {}, "wait SECONDS"},
      {"frames", {Arg::Count}, {}, "frames N"},
      {"until", {Arg::Text}, {Arg::Seconds}, "until TEXT [TIMEOUT]"},
      {"until-view", {Arg::Text}, {Arg::Seconds}, "until-view NAME [TIMEOUT]"},
      {"until-state", {Arg::Pointer, Arg::Json}, {Arg::Seconds}, "until-state JSON-POINTER VALUE [TIMEOUT]"},
      {"tap", {Arg::Target}, {}, "tap LABEL|PATH"},
      {"drag", {Arg::Target, Arg::Target}, {}, "drag FROM TO"},
      {"type", {Arg::Text}, {}, "type TEXT"},
      {"key", {Arg::Key}, {}, "key NAME"},
      {"pause", {}, {}, "pause"},
      {"resume", {}, {}, "resume"},
      {"solve", {}, {Arg::Index}, "solve [ANSWER]"},
      {"place", {Arg::Index, Arg::Index, Arg::Index, Arg::Turns}, {}, "place PIECE ROW COL TURNS"},
      {"drop-off", {Arg::Index}, {}, "drop-off PIECE"},
      {"state", {}, {}, "state"},
      {"expect", {Arg::Text}, {}, "expect TEXT"},
      {"expect-state", {Arg::Pointer, Arg::Json}, {}, "expect-state JSON-POINTER VALUE"},
      {"screenshot", {Arg::Text}, {}, "screenshot FILE"},
      {"quit", {}, {}, "quit"},
  };
  return shapes;
}

// Empty when `value` suits `kind`, else what is wrong with it.
std::string Check(Arg kind, const std::string& value) {
  switch (kind) {
    case Arg::Seconds: {
      auto n = Number(value);
      return n && *n >= 0 ? "" : "'" + value + "' is not a number of seconds";
    }
    case Arg::Count:
    case Arg::Index: {
      auto n = Integer(value);
      return n && *n >= 0 ? "" : "'" + value + "' is not a whole number from 0";
    }
    case Arg::Turns: {
      auto n = Integer(value);
      return n && *n >= 0 && *n <= 3 ? "" : "'" + value + "' is not a number of quarter turns (0 to 3)";
    }
    case Arg::Key:
      return KeyNames::Parse(value) ? "" : "'" + value + "' is not a key name (" + KeyNames::Summary() + ")";
    case Arg::Pointer:
      try {
        // Built only for its constructor, which throws when the text is not a valid pointer.
        nlohmann::json::json_pointer p(value);
        return "";
      } catch (const std::exception&) {
        return "'" + value + "' is not a JSON pointer (such as /view or /record/level)";
      }
    case Arg::Text:
    case Arg::Target:
      return value.empty() ? "an empty argument" : "";
    case Arg::Json:
      // Anything is accepted, because text that is not JSON is later taken as a plain string.
      return "";
  }
  return "";
}

}  // namespace

// The whole text must be used up: "2.5" gives 2.5, while "5s" stops at the "s" and gives nullopt.
std::optional<double> Number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(text.c_str(), &end);
  // errno catches overflow such as "1e400"; isfinite catches "inf" and "nan", which strtod itself
  // accepts.
  if (errno != 0 || !end || *end != '\0' || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<int> Integer(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text.c_str(), &end, 10);
  // The bound of a thousand million fits a 32-bit int, so the cast below loses nothing even where
  // long is wider.
  if (errno != 0 || !end || *end != '\0' || v < -1000000000L || v > 1000000000L) return std::nullopt;
  return static_cast<int>(v);
}

std::optional<std::vector<std::string>> Split(const std::string& line, std::string* error,
                                              std::vector<bool>* quoted) {
  std::vector<std::string> words;
  if (quoted) quoted->clear();
  std::size_t i = 0;
  const std::size_t n = line.size();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (i < n) {
    while (i < n && blank(line[i])) ++i;
    // A # starts a comment only where a word would start; in a#b it is part of the word.
    if (i >= n || line[i] == '#') break;
    std::string word;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < n) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        // A backslash escapes only a quote or another backslash. Before any other character it
        // stays, so "C:\dir" keeps its backslash.
        if (c == '\\' && i < n && (line[i] == '"' || line[i] == '\\')) c = line[i++];
        word += c;
      }
      if (!closed) {
        if (error) *error = "a quote is not closed";
        return std::nullopt;
      }
      // Refuses "a"b, which would otherwise split silently into two words.
      if (i < n && !blank(line[i])) {
        if (error) *error = "a closing quote must be followed by a blank";
        return std::nullopt;
      }
      words.push_back(word);
      if (quoted) quoted->push_back(true);
      continue;
    }
    while (i < n && !blank(line[i])) word += line[i++];
    words.push_back(word);
    if (quoted) quoted->push_back(false);
  }
  return words;
}

ScriptParse ParseLine(const std::string& line, int lineNumber) {
  ScriptParse out;
  std::string error;
  std::vector<bool> quoted;
  auto words = Split(line, &error, &quoted);
  if (!words) {
    out.error = error;
    return out;
  }
  // Neither command nor error is set, so ok() is true and callers must still test command before
  // using it.
  if (words->empty()) return out;
  const std::string& name = words->front();
  const Shape* shape = nullptr;
  for (const auto& s : Shapes())
    if (name == s.name) shape = &s;
  if (!shape) {
    out.error = "unknown command '" + name + "' (commands: " + Summary() + ")";
    return out;
  }
  std::vector<std::string> args(words->begin() + 1, words->end());
  // For until-state least is 2 and most is 3, so a third argument, i = 2, is checked against
  // optional[0], the timeout.
  const std::size_t least = shape->required.size(), most = least + shape->optional.size();
  if (args.size() < least || args.size() > most) {
    out.error = std::string(name) + " takes " +
                (least == most ? std::to_string(least) : std::to_string(least) + " or " + std::to_string(most)) +
                (most == 1 ? " argument" : " arguments") + ", got " + std::to_string(args.size()) + " (usage: " +
                shape->usage + "; quote words with blanks)";
    return out;
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    Arg kind = i < least ? shape->required[i] : shape->optional[i - least];
    if (std::string why = Check(kind, args[i]); !why.empty()) {
      out.error = std::string(name) + ": " + why + " (usage: " + shape->usage + ")";
      return out;
    }
  }
  ScriptCommand c;
  c.line = lineNumber;
  c.name = name;
  c.args = std::move(args);
  // quoted has an entry for each word including the command name; dropping the first lines it up
  // with args.
  c.quoted.assign(quoted.begin() + 1, quoted.end());
  // A line read with getline from a file with CRLF endings still has its '\r', which would end up
  // in error messages.
  c.text = line;
  while (!c.text.empty() && (c.text.back() == '\r' || c.text.back() == '\n')) c.text.pop_back();
  out.command = std::move(c);
  return out;
}

std::string Summary() {
  std::string s;
  for (const auto& shape : Shapes()) s += (s.empty() ? "" : ", ") + std::string(shape.name);
  return s;
}

}  // namespace ScriptParser
