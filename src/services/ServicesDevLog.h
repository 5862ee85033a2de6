#pragma once
// The services' door to the development log: silent until the application
// installs a sink (development builds only). Never given secrets.

#include <functional>
#include <string_view>

namespace ServicesDevLog {
using Sink = std::function<void(std::string_view)>;
void SetSink(Sink sink);
void Log(std::string_view message);
}  // namespace ServicesDevLog
