/*
 * Passes messages to one replaceable sink and drops them while none is set.
 */
#include "services/ServicesDevLog.h"

namespace {
ServicesDevLog::Sink g_sink;
}

void ServicesDevLog::SetSink(Sink sink) { g_sink = std::move(sink); }
void ServicesDevLog::Log(std::string_view message) {
  if (g_sink) g_sink(message);
}
