#pragma once
// Keeps the device-only profile (PlayerStats, stored as JSON under
// SaveKeys::Stats) and its icon picture.

#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Sprite.h"
#include "services/PlayerStats.h"

class DataManager : public Component {
 public:
  static constexpr const char* userIconPath = "UserIcon/icon";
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
