#pragma once
// Runs a script against the running client (see ScriptParser for the
// language and README.md for the commands). Each command prints one JSON
// line of its outcome on `out`:
//
//   {"line":3,"command":"tap","ok":true,"time":1.25,"node":"Client/.../Practice"}
//
// The first command that fails (a target that is not there, a wait that
// times out, an expectation that does not hold) prints its line with
// "ok":false and "error", writes one line to `err`, and ends the run with
// status 1. `quit` ends it with 0, as does the end of the script.

#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/script/ScriptHost.h"
#include "app/script/ScriptParser.h"
#include "engine/Math.h"

class Block;
class Engine;

class ScriptRunner {
 public:
  ScriptRunner(Engine& engine, ScriptHost host, std::ostream& out, std::ostream& err);

  // Relative names of `screenshot` are saved here ("" = the current folder).
  void SetScreenshotFolder(std::string folder) { screenshotFolder_ = std::move(folder); }

  // A whole script: every line is checked before the first one runs.
  int RunText(const std::string& script);
  // Line by line as they arrive (standard input), each checked when read.
  int RunStream(std::istream& in);

 private:
  struct Failure {
    std::string message;
  };
  enum class Next { Continue, Quit };

  // Runs one command and prints its line; a failure prints it, reports it on
  // `err` and returns nullopt.
  std::optional<Next> Run(const ScriptCommand& command);
  Next Execute(const ScriptCommand& command, nlohmann::json& result);
  void ReportParseError(int line, const std::string& text, const std::string& error);
  void Print(const nlohmann::json& line);

  // Frames and gestures on the host's clock.
  void Frame();
  void RunFor(double seconds);
  template <typename F>
  bool RunUntil(F&& condition, double timeout);
  void TapAt(Vec2 point);
  void DragFromTo(Vec2 from, Vec2 to);

  // Pieces (the field on screen, its first answer).
  Block* PieceAt(int index);
  bool PlacePiece(int index, int row, int col, int turns);
  void DropOff(int index);
  // Waits (as a tap does) until nothing lies over the piece, else fails.
  void WaitUncovered(int index);
  void TurnTo(Block* block, int index, int turns);
  // Places answer `answerIndex` (0: the first) of the puzzle on screen.
  nlohmann::json Solve(int answerIndex);

  std::string OnScreenSummary() const;

  Engine& engine_;
  ScriptHost host_;
  std::ostream& out_;
  std::ostream& err_;
  std::string screenshotFolder_;
};
