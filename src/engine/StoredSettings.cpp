/*
 * Keeps the settings in the file-wide g, reads them from disk on first access and rewrites the
 * whole file after a change. The value accessors call EnsureLoaded first; setters and deleters
 * then edit the maps and call Write. Parse rejects a damaged file as a whole, and SetAside tries
 * to move it away. The warning and damagedPath it leaves decide whether Write may replace the
 * file. Setting a key as one type erases it as the other.
 */
#include "engine/StoredSettings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/DataFolder.h"
#include "engine/Debug.h"

namespace {
struct State {
  bool loaded = false;
  std::map<std::string, int> ints;
  std::map<std::string, std::string> strings;
  std::string path;
  // Set while damagedPath is empty, it means the damaged file is still in place, and Write refuses
  // to overwrite it.
  std::string warning;
  std::string damagedPath;
  long crashAfter = -1;
};
State g;

std::string Stamp() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

void SetAside(const std::string& path, const std::string& reason) {
  namespace fs = std::filesystem;
  std::string target = path + ".damaged-" + Stamp();
  // The stamp counts whole seconds, so a second damaged file within one second gets the suffix -1.
  for (int i = 1; fs::exists(target); ++i) target = path + ".damaged-" + Stamp() + "-" + std::to_string(i);
  std::error_code ec;
  fs::rename(path, target, ec);
  if (ec) {
    // Cannot move it: leave it in place and do not overwrite it either.
    g.warning = "stored settings in " + path + " are damaged (" + reason + ") and could not be set aside: " +
                ec.message();
    g.damagedPath.clear();
  } else {
    g.warning = "stored settings in " + path + " were damaged (" + reason + "); set aside as " + target +
                "; starting from defaults";
    g.damagedPath = target;
  }
  Debug::LogWarning(g.warning);
}

// Fills local maps and moves them into g only at the end, so a rejected file leaves the values in
// g unchanged. A missing section counts as empty.
bool Parse(const std::string& text, std::string& reason) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    reason = "not valid JSON";
    return false;
  }
  if (!j.is_object()) {
    reason = "not a JSON object";
    return false;
  }
  std::map<std::string, int> ints;
  std::map<std::string, std::string> strings;
  if (j.contains("ints")) {
    if (!j["ints"].is_object()) {
      reason = "\"ints\" is not an object";
      return false;
    }
    for (auto& [k, v] : j["ints"].items()) {
      // Checked as long long before narrowing: 2147483648 rejects the file instead of wrapping to
      // a negative int.
      if (!v.is_number_integer() || v.get<long long>() < INT32_MIN || v.get<long long>() > INT32_MAX) {
        reason = "value of \"" + k + "\" is not an integer";
        return false;
      }
      ints[k] = v.get<int>();
    }
  }
  if (j.contains("strings")) {
    if (!j["strings"].is_object()) {
      reason = "\"strings\" is not an object";
      return false;
    }
    for (auto& [k, v] : j["strings"].items()) {
      if (!v.is_string()) {
        reason = "value of \"" + k + "\" is not a string";
        return false;
      }
      strings[k] = v.get<std::string>();
    }
  }
  g.ints = std::move(ints);
  g.strings = std::move(strings);
  return true;
}

void EnsureLoaded() {
  if (g.loaded) return;
  // Set before reading, so a failed load is not repeated by the next access.
  g.loaded = true;
  g.ints.clear();
  g.strings.clear();
  std::string path = StoredSettings::FilePath();
  std::error_code ec;
  // A temporary file left by an interrupted write is never the real data.
  std::filesystem::remove(path + ".tmp", ec);
  std::ifstream in(path, std::ios::binary);
  if (!in) return;  // first run
  std::stringstream ss;
  ss << in.rdbuf();
  in.close();
  std::string reason;
  if (!Parse(ss.str(), reason)) SetAside(path, reason);
}

// A single write may take only 60 of 100 bytes; the loop then offers the other 40. A limit of zero
// or more caps the data and still returns true; a negative one writes all.
bool WriteAll(int fd, const std::string& data, long limit) {
  std::size_t total = limit >= 0 ? std::min<std::size_t>(data.size(), static_cast<std::size_t>(limit)) : data.size();
  std::size_t done = 0;
  while (done < total) {
    ssize_t n = ::write(fd, data.data() + done, total - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool Write() {
  if (!g.damagedPath.empty() || g.warning.empty()) {
    // fine: either nothing was damaged, or the damaged file was moved away
  } else {
    Debug::LogError("stored settings not written: the damaged file could not be set aside");
    return false;
  }
  nlohmann::json j;
  j["version"] = 1;
  j["ints"] = nlohmann::json::object();
  j["strings"] = nlohmann::json::object();
  for (auto& [k, v] : g.ints) j["ints"][k] = v;
  for (auto& [k, v] : g.strings) j["strings"][k] = v;
  std::string data = j.dump(1);
  std::string path = StoredSettings::FilePath();
  std::filesystem::path dir = std::filesystem::path(path).parent_path();
  std::error_code ec;
  if (!dir.empty()) std::filesystem::create_directories(dir, ec);
  // In the same directory, so that rename stays within one file system and can replace the file
  // atomically.
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    Debug::LogError("cannot write stored settings to " + tmp + ": " + std::strerror(errno));
    return false;
  }
  long crash = g.crashAfter;
  // Cleared first, so the simulated crash hits one write only.
  g.crashAfter = -1;
  bool ok = WriteAll(fd, data, crash);
  if (crash >= 0) {
    // Simulated death of the process: no flush, no rename.
    ::close(fd);
    return false;
  }
  // Data must reach the disk before the rename, or a crash could leave the real name on an
  // incomplete file.
  ok = ok && ::fsync(fd) == 0;
  // close runs even after a failed write, so the descriptor is not leaked, and its own error
  // counts too.
  ok = (::close(fd) == 0) && ok;
  if (!ok) {
    Debug::LogError("cannot write stored settings to " + tmp + ": " + std::strerror(errno));
    std::filesystem::remove(tmp, ec);
    return false;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    Debug::LogError("cannot replace stored settings " + path + ": " + std::strerror(errno));
    std::filesystem::remove(tmp, ec);
    return false;
  }
  // Make the rename itself durable.
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new file is already in place, so a directory that cannot be opened does not fail the
  // write.
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}
}  // namespace

int StoredSettings::GetInt(const std::string& key, int def) {
  EnsureLoaded();
  auto it = g.ints.find(key);
  return it == g.ints.end() ? def : it->second;
}

void StoredSettings::SetInt(const std::string& key, int value) {
  EnsureLoaded();
  auto it = g.ints.find(key);
  // A loaded file may hold the key in both maps; then the string must go even if the number is
  // unchanged.
  if (it != g.ints.end() && it->second == value && !g.strings.count(key)) return;
  g.ints[key] = value;
  g.strings.erase(key);
  Write();
}

std::string StoredSettings::GetString(const std::string& key, const std::string& def) {
  EnsureLoaded();
  auto it = g.strings.find(key);
  return it == g.strings.end() ? def : it->second;
}

void StoredSettings::SetString(const std::string& key, const std::string& value) {
  EnsureLoaded();
  auto it = g.strings.find(key);
  if (it != g.strings.end() && it->second == value && !g.ints.count(key)) return;
  g.strings[key] = value;
  g.ints.erase(key);
  Write();
}

bool StoredSettings::HasKey(const std::string& key) {
  EnsureLoaded();
  return g.ints.count(key) || g.strings.count(key);
}

void StoredSettings::DeleteKey(const std::string& key) {
  EnsureLoaded();
  // The sum runs both erases, where || would skip the second after a hit.
  if (g.ints.erase(key) + g.strings.erase(key) > 0) Write();
}

void StoredSettings::DeleteAll() {
  EnsureLoaded();
  g.ints.clear();
  g.strings.clear();
  Write();
}

bool StoredSettings::Save() {
  EnsureLoaded();
  return Write();
}

std::string StoredSettings::FilePath() { return g.path.empty() ? DataFolder::Path() + "/settings.json" : g.path; }

void StoredSettings::SetFilePath(const std::string& path) {
  // Values in memory are dropped on the next access, not written to the new path.
  g.path = path;
  g.loaded = false;
}

const std::string& StoredSettings::LastLoadWarning() { return g.warning; }
const std::string& StoredSettings::LastDamagedPath() { return g.damagedPath; }

void StoredSettings::ReloadForTests() {
  g.loaded = false;
  g.warning.clear();
  g.damagedPath.clear();
}

// Zero stops before the first byte and leaves an empty temporary file, which the next load
// removes.
void StoredSettings::SimulateCrashDuringNextWriteForTests(long bytes) { g.crashAfter = bytes; }

void StoredSettings::ResetForTests() { g = State{}; }
