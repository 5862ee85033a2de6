/*
 * Hands messages to a sink kept in a function-local static, usable even during static
 * initialisation elsewhere.
 */
#include "puzzle/DevLog.h"

namespace {
PuzzleDevLog::Sink& CurrentSink() {
  static PuzzleDevLog::Sink sink;
  return sink;
}
}  // namespace

void PuzzleDevLog::SetSink(Sink sink) { CurrentSink() = std::move(sink); }

void PuzzleDevLog::Log(std::string_view message) {
  if (auto& sink = CurrentSink()) sink(message);
}
