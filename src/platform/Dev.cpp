/*
 * Prefixes development messages by kind and sends them to the engine's log, with the error kinds
 * going to LogError. Enabled is the gate for all of them: a test's forced setting wins over the
 * build's rule.
 */
#include "platform/Dev.h"

#include "engine/Debug.h"
#include "platform/AppManager.h"
#include "puzzle/DevLog.h"

namespace {
int g_forced = -1;  // -1: follow the build

const char* Prefix(Dev::Kind kind) {
  switch (kind) {
    case Dev::Kind::General: return "[Dev] ";
    case Dev::Kind::Error: return "[Dev error] ";
    case Dev::Kind::Api: return "[API] ";
    case Dev::Kind::ApiError: return "[API error] ";
    case Dev::Kind::Json: return "[JSON] ";
    case Dev::Kind::DebugGeneral: return "[Debug] ";
    case Dev::Kind::DebugError: return "[Debug error] ";
  }
  // Reached only by a value outside the enum.
  return "[Dev] ";
}

bool IsError(Dev::Kind kind) {
  return kind == Dev::Kind::Error || kind == Dev::Kind::ApiError || kind == Dev::Kind::DebugError;
}
}  // namespace

bool Dev::Enabled() {
  if (g_forced >= 0) return g_forced == 1;
  return AppManager::DevelopmentAidsShown();
}

void Dev::Log(const std::string& message, Kind kind) {
  if (!Enabled()) return;
  std::string line = Prefix(kind) + message;
  if (IsError(kind)) {
    Debug::LogError(line);
  } else {
    Debug::Log(line);
  }
}

void Dev::InstallPuzzleLogSink() {
  // Checked at installation too: if logging is forced on later, puzzle messages arrive only after
  // this is called again.
  if (!Enabled()) return;
  PuzzleDevLog::SetSink([](std::string_view message) { Dev::Log(std::string(message)); });
}

void Dev::SetEnabledForTests(bool enabled) { g_forced = enabled ? 1 : 0; }

void Dev::ResetForTests() { g_forced = -1; }
