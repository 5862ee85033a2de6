/*
 * Loads the stored profile when the instance wakes and writes it back when the icon changes. Both
 * LoadProfile and SetIcon fetch the picture through GetIcon, so loadedIcon follows
 * playerStats.iconIndex.
 */
#include "services/DataManager.h"

#include "engine/Debug.h"
#include "engine/JsonRecord.h"
#include "engine/Resources.h"
#include "engine/StoredSettings.h"
#include "services/SaveKeys.h"

DataManager* DataManager::I = nullptr;

void DataManager::Awake() {
  if (!CheckInstance()) return;
  I = this;
  LoadProfile();
}

void DataManager::OnDestroy() {
  // A duplicate is destroyed too, and must not clear the pointer to the surviving instance.
  if (I == this) I = nullptr;
}

void DataManager::LoadProfile() {
  playerStats = PlayerStats{};
  std::string key = Const::SaveKeys::Stats();
  if (StoredSettings::HasKey(key)) {
    // Parsed into a separate object, so a failed parse cannot leave playerStats half overwritten.
    PlayerStats stored;
    JsonResult result = Json::Parse(StoredSettings::GetString(key), stored);
    if (result) {
      playerStats = stored;
    } else {
      // Left as it is in the settings until the player changes the profile.
      Debug::LogWarning("the stored profile cannot be read (" + result.error + "); using the default one");
    }
  }
  loadedIcon = GetIcon(playerStats.iconIndex);
}

void DataManager::SaveProfile() const { StoredSettings::SetString(Const::SaveKeys::Stats(), Json::Dump(playerStats)); }

std::shared_ptr<const Sprite> DataManager::GetIcon(int index) const {
  return Resources::LoadSprite(std::string(userIconPath) + std::to_string(index));
}

void DataManager::SetIcon(int index) {
  playerStats.iconIndex = index;
  loadedIcon = GetIcon(index);
  SaveProfile();
}
