#pragma once
// The puzzle library's door to the development log. It prints nothing until
// the application installs a sink (development builds only).

#include <functional>
#include <string_view>

namespace PuzzleDevLog {
using Sink = std::function<void(std::string_view)>;
void SetSink(Sink sink);
void Log(std::string_view message);
}  // namespace PuzzleDevLog
