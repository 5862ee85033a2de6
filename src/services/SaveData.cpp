/*
 * Stores booleans as integers, so a key that is absent falls back to the default.
 */
#include "services/SaveData.h"

#include "engine/StoredSettings.h"

bool SaveData::GetBool(const std::string& key, bool defalutValue) {
  return StoredSettings::GetInt(key, defalutValue ? 1 : 0) == 1;
}

void SaveData::SetBool(const std::string& key, bool value) { StoredSettings::SetInt(key, value ? 1 : 0); }
