/*
 * Reads the build number on first use and caches the result, even an empty one, so a file that
 * appears later goes unnoticed until SetPathForTests clears the cache.
 */
#include "platform/BuildInfo.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/DataFolder.h"
#include "platform/Dev.h"

namespace {
std::string g_testPath;
std::optional<BuildInfo> g_info;

std::optional<BuildInfo> Read(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  // With exceptions off, broken JSON comes back as a discarded value, which fails is_object below.
  auto j = nlohmann::json::parse(in, nullptr, false);
  BuildInfo info;
  if (j.is_object() && j.contains("buildNumber") && j["buildNumber"].is_string()) {
    info.buildNumber = j["buildNumber"].get<std::string>();
  } else {
    Dev::LogError("BuildInfo: " + path + " has no string buildNumber");
  }
  return info;
}
}  // namespace

const BuildInfo& BuildInfo::Instance() {
  if (!g_info) {
    std::optional<BuildInfo> found;
    if (!g_testPath.empty()) {
      found = Read(g_testPath);
    } else {
      found = Read("BuildInfo.json");
      // Tried only when the first file cannot be opened, not when it lacks the number.
      if (!found) found = Read(DataFolder::Path() + "/BuildInfo.json");
    }
    g_info = found ? *found : BuildInfo{};
  }
  return *g_info;
}

void BuildInfo::SetPathForTests(const std::string& path) {
  g_testPath = path;
  g_info.reset();
}
