#pragma once
// Development log. Every entry point writes to the engine's log outside the
// Production environment and does nothing in Production builds.

#include <string>

class Dev {
 public:
  enum class Kind { General, Error, Api, ApiError, Json, DebugGeneral, DebugError };

  static void Log(const std::string& message, Kind kind = Kind::General);
  static void LogError(const std::string& message) { Log(message, Kind::Error); }
  static void ApiLog(const std::string& message) { Log(message, Kind::Api); }
  static void ApiErrorLog(const std::string& message) { Log(message, Kind::ApiError); }
  static void JsonLog(const std::string& message) { Log(message, Kind::Json); }
  static void DebugGeneralLog(const std::string& message) { Log(message, Kind::DebugGeneral); }
  static void DebugErrorLog(const std::string& message) { Log(message, Kind::DebugError); }

  // Whether entries are written (not Production).
  static bool Enabled();
  // Routes the puzzle library's messages here (development builds only).
  static void InstallPuzzleLogSink();
  // Tests: force writing on or off regardless of the build.
  static void SetEnabledForTests(bool enabled);
  static void ResetForTests();
};
