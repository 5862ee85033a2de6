#pragma once
// Keeps the device-only profile (PlayerStats, stored as JSON under
// SaveKeys::Stats) and its icon picture. One per scene: a second one removes
// itself when it wakes, without reading or writing the profile.

#include <memory>
#include <string>

#include "engine/Sprite.h"
#include "services/PlayerStats.h"
#include "engine/SingletonComponent.h"

class DataManager : public SingletonComponent<DataManager> {
 public:
  static constexpr const char* userIconPath = "UserIcon/icon";
  // The one instance (null before it wakes and after it is gone).
  static DataManager* I;

  PlayerStats playerStats;
  std::shared_ptr<const Sprite> loadedIcon;

  void Awake() override;
  void OnDestroy() override;

  // Reads the stored profile (a default one when absent or unreadable).
  void LoadProfile();
  void SaveProfile() const;
  std::shared_ptr<const Sprite> GetIcon(int index) const;
  void SetIcon(int index);
};
