/*
 * Keeps the process-wide service configuration and fills it from a JSON file. LoadDefault picks
 * the path and hands it to LoadFile, which reads, checks and normalises a copy before replacing
 * the shared values. Readers go through Values, so loading has to come before the first request
 * that should use the file's settings.
 */
#include "services/ServiceConfig.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/DataFolder.h"
#include "engine/Debug.h"

namespace {

ServiceConfigValues g_values;

bool ReadText(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

// Strips line ends and spaces from the end only, so a key file closed by a line break gives the
// bare key.
std::string TrimLine(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

// The reference shows later Set and LoadFile results too, since those assign to the same object.
const ServiceConfigValues& ServiceConfig::Values() { return g_values; }
void ServiceConfig::Set(ServiceConfigValues values) { g_values = std::move(values); }

bool ServiceConfig::LoadFile(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& message) {
    if (error) *error = path + ": " + message;
    return false;
  };
  std::string text;
  if (!ReadText(path, text)) return fail("cannot be read");
  // With exceptions turned off, malformed text gives a discarded value, which the next check turns
  // into an ordinary failure.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return fail("is not a JSON object");
  // Keys absent from the file keep the values now in force, and a failure further down leaves the
  // shared ones untouched because only this copy has changed.
  ServiceConfigValues v = g_values;
  struct Key {
    const char* name;
    std::string* field;
  };
  std::string keyFile;
  const Key keys[] = {{"user_service", &v.userService},     {"ranking_service", &v.rankingService},
                      {"version_service", &v.versionService}, {"app_store_url", &v.appStoreUrl},
                      {"google_play_url", &v.googlePlayUrl},  {"app_proof_key", &v.appProofKey},
                      {"app_proof_key_file", &keyFile},       {"assets_dir", &v.assetsDir},
                      {"account_hub", &v.accountHub},         {"contact_mail", &v.contactMail},
                      {"social_account_url", &v.socialAccountUrl}, {"store_short_link", &v.storeShortLink}};
  for (auto it = j.begin(); it != j.end(); ++it) {
    const Key* known = nullptr;
    for (const auto& k : keys)
      if (it.key() == k.name) known = &k;
    if (!known) return fail("unknown key \"" + it.key() + "\"");
    if (!it->is_string()) return fail("\"" + it.key() + "\" must be a string");
    *known->field = it->get<std::string>();
  }
  // Runs after the loop, so a key read from the file replaces an app_proof_key given beside it. A
  // relative path counts from the configuration file's folder, not from the working directory.
  if (!keyFile.empty()) {
    std::string key;
    std::filesystem::path p(keyFile);
    if (p.is_relative()) p = std::filesystem::path(path).parent_path() / p;
    if (!ReadText(p.string(), key)) return fail("the app proof key file " + p.string() + " cannot be read");
    v.appProofKey = TrimLine(key);
  }
  // The service paths added later begin with a slash, so a base ending in one would give a double
  // slash.
  for (std::string* base : {&v.userService, &v.rankingService, &v.versionService, &v.accountHub}) {
    while (!base->empty() && base->back() == '/') base->pop_back();
  }
  g_values = std::move(v);
  return true;
}

std::string ServiceConfig::DefaultFilePath() {
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("BRICKFIELD_CLIENT_CONFIG"); env && *env) return env;
  return DataFolder::Path() + "/client.json";
}

void ServiceConfig::LoadDefault() {
  std::string path = DefaultFilePath();
  if (!std::filesystem::exists(path)) return;
  std::string error;
  if (!LoadFile(path, &error)) Debug::LogWarning("service configuration ignored: " + error);
}

void ServiceConfig::ResetForTests() { g_values = ServiceConfigValues{}; }
