/*
 * Funnels the log calls through Write, which counts warnings and errors and then passes the line
 * to one place, the sink or stderr.
 */
#include "engine/Debug.h"

#include <cstdio>

namespace {
Debug::Sink g_sink;
int g_warnings = 0;
int g_errors = 0;
}  // namespace

void Debug::Log(const std::string& message) { Write(LogLevel::Info, message); }
void Debug::LogWarning(const std::string& message) { Write(LogLevel::Warning, message); }
void Debug::LogError(const std::string& message) { Write(LogLevel::Error, message); }

void Debug::Write(LogLevel level, const std::string& message) {
  // Counted before the sink is consulted, so the totals hold even if a sink discards the line.
  if (level == LogLevel::Warning) ++g_warnings;
  if (level == LogLevel::Error) ++g_errors;
  if (g_sink) {
    g_sink(level, message);
    return;
  }
  const char* prefix = level == LogLevel::Info ? "" : level == LogLevel::Warning ? "warning: " : "error: ";
  std::fprintf(stderr, "%s%s\n", prefix, message.c_str());
}

void Debug::SetSink(Sink sink) { g_sink = std::move(sink); }
int Debug::WarningCount() { return g_warnings; }
int Debug::ErrorCount() { return g_errors; }
void Debug::ResetForTests() {
  // A null function tests as false in Write, which sends lines back to stderr.
  g_sink = nullptr;
  g_warnings = 0;
  g_errors = 0;
}
