/*
 * Works out the data folder afresh on each call, from the override, then the environment, then a
 * folder under the working directory, and creates it on request.
 */
#include "engine/DataFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/Debug.h"

namespace {
std::string g_override;
}

std::string DataFolder::Path() {
  if (!g_override.empty()) return g_override;
  // An empty variable counts as unset; otherwise the result would be a folder at the root.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/brickfield";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/brickfield";
  return "./brickfield-data";
}

void DataFolder::SetPath(const std::string& path) { g_override = path; }

bool DataFolder::Ensure() {
  std::error_code ec;
  std::filesystem::create_directories(Path(), ec);
  // The error code decides, because create_directories also returns false when the folder already
  // exists.
  if (ec) {
    Debug::LogError("cannot create the data folder " + Path() + ": " + ec.message());
    return false;
  }
  return true;
}

void DataFolder::ResetForTests() { g_override.clear(); }
