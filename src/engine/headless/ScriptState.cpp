/*
 * Holds a process-wide table of callbacks by key and runs them on request to build one JSON
 * object.
 */
#include "engine/headless/ScriptState.h"

#include <exception>
#include <map>

namespace ScriptState {
namespace {
std::map<std::string, Provider>& Providers() {
  // Built on first use, so a Set() made while other globals are still being initialised finds the
  // map ready.
  static std::map<std::string, Provider> providers;
  return providers;
}
}  // namespace

void Set(const std::string& key, Provider provider) {
  // An empty provider has nothing to call, so setting one removes the key.
  if (provider) {
    Providers()[key] = std::move(provider);
  } else {
    Providers().erase(key);
  }
}

void Remove(const std::string& key) { Providers().erase(key); }

bool Has(const std::string& key) { return Providers().count(key) > 0; }

std::vector<std::string> Keys() {
  std::vector<std::string> keys;
  for (const auto& [key, provider] : Providers()) keys.push_back(key);
  return keys;
}

nlohmann::json Collect() {
  nlohmann::json out = nlohmann::json::object();
  // A copy: a provider may not change the list under the loop.
  const auto providers = Providers();
  for (const auto& [key, provider] : providers) {
    try {
      out[key] = provider();
    } catch (const std::exception& e) {
      out[key] = nlohmann::json{{"error", e.what()}};
    }
  }
  return out;
}

void ResetForTests() { Providers().clear(); }

}  // namespace ScriptState
