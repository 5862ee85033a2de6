/*
 * Keeps integer settings in the installed store or, without one, in a map that lasts only as long
 * as the process. Each call picks the side anew, and SetStore carries no values over.
 */
#include "ui/UiSettings.h"

#include <map>

namespace {
std::map<std::string, int>& Memory() {
  static std::map<std::string, int> values;
  return values;
}
UiSettings::Store& Current() {
  static UiSettings::Store store;
  return store;
}
// All three functions must be set; a store lacking one counts as absent, so reads and writes use
// the same side.
bool Installed() { return Current().hasKey && Current().getInt && Current().setInt; }
}  // namespace

bool UiSettings::HasKey(const std::string& key) {
  return Installed() ? Current().hasKey(key) : Memory().count(key) > 0;
}

int UiSettings::GetInt(const std::string& key, int defaultValue) {
  if (Installed()) return Current().getInt(key, defaultValue);
  auto it = Memory().find(key);
  return it == Memory().end() ? defaultValue : it->second;
}

void UiSettings::SetInt(const std::string& key, int value) {
  if (Installed()) {
    Current().setInt(key, value);
    return;
  }
  Memory()[key] = value;
}

void UiSettings::SetStore(Store store) { Current() = std::move(store); }

void UiSettings::ResetForTests() {
  Memory().clear();
  Current() = Store{};
}
