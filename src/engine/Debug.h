#pragma once
// The engine's log. Lines go to stderr by default; a sink can replace that
// (tests capture lines, the client may add a file).

#include <exception>
#include <functional>
#include <string>

enum class LogLevel { Info, Warning, Error };

class Debug {
 public:
  static void Log(const std::string& message);
  static void LogWarning(const std::string& message);
  static void LogError(const std::string& message);
  static void Write(LogLevel level, const std::string& message);

  using Sink = std::function<void(LogLevel, const std::string&)>;
  // Replaces the output; an empty sink restores stderr.
  static void SetSink(Sink sink);
  // Number of warnings and errors written since the last reset.
  static int WarningCount();
  static int ErrorCount();
  static void ResetForTests();

  // Runs `f`; an exception escaping it is logged as an error naming `where`
  // instead of ending the program. The frame loop runs every game callback
  // (lifecycle, input handlers, tween callbacks) through this.
  template <typename F>
  static void Guard(const char* where, F&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      LogError(std::string(where) + ": " + e.what());
    } catch (...) {
      LogError(std::string(where) + ": unknown exception");
    }
  }
};
