#pragma once
// The engine's log. Lines go to stderr by default; a sink can replace that
// (tests capture lines, the client may add a file).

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
};
