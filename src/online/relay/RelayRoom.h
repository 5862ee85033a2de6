#pragma once
// The room this client is in, as last reported by the server. Setters send a
// request; the change shows here when the server's echo arrives, in the same
// order for every player of the room.
#include <string>
#include <vector>

#include "online/relay/RelayTypes.h"

class RelayClient;

class RelayRoom {
 public:
  const std::string& Name() const { return name; }
  int PlayerCount() const { return static_cast<int>(players.size()); }
  int MaxPlayers() const { return maxPlayers; }
  bool IsOpen() const { return isOpen; }
  bool IsVisible() const { return isVisible; }
  const RelayProperties& CustomProperties() const { return properties; }
  const std::vector<std::string>& PropertiesListedInLobby() const { return lobbyProperties; }
  const std::vector<int>& Players() const { return players; }
  int MasterClientId() const { return masterActor; }

  // Merged into the room's properties; a null value removes the key. With
  // `expected`, the server applies the update only if those keys still hold
  // those values (null: absent), else OnOperationFailed(PropertyCheckFailed).
  bool SetCustomProperties(const RelayProperties& changes, const RelayProperties& expected = RelayProperties());
  bool SetIsOpen(bool open);
  bool SetIsVisible(bool visible);

 private:
  friend class RelayClient;
  RelayClient* client = nullptr;
  std::string name;
  int maxPlayers = 0;
  bool isOpen = true;
  bool isVisible = true;
  RelayProperties properties = RelayProperties::object();
  std::vector<std::string> lobbyProperties;
  std::vector<int> players;
  int masterActor = 0;
};
