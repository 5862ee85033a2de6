#pragma once
// The command line of `brickfield` (see Usage()). Parsing never exits: a
// line that cannot be understood gives `error`, which the program reports
// with exit status 2.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/DeviceInfo.h"

struct ClientOptions {
  bool headless = false;
  bool tree = false;
  bool help = false;
  double frames = -1;
  double seconds = -1;
  std::string screenshot;
  std::string script;  // "-" is standard input
  std::string dataDir;
  std::string configFile;
  std::optional<SystemLanguage> language;
  std::optional<std::int32_t> seed;
  std::optional<std::int64_t> clockUtcMilliseconds;
};

struct ClientOptionsParse {
  ClientOptions options;
  std::string error;
  bool ok() const { return error.empty(); }
};

namespace ClientCommandLine {
ClientOptionsParse Parse(const std::vector<std::string>& args);
std::string Usage();
// "2027-03-23T12:00:00Z" (seconds, fraction and the Z optional; an offset
// such as +09:00 is applied) or "2027-03-23"; milliseconds since 1970 UTC.
std::optional<std::int64_t> ParseUtc(const std::string& text);
}  // namespace ClientCommandLine
