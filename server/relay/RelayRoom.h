#pragma once
// A room of the relay and the lobby (one per application version) that holds
// it. Guarded by the service's mutex.
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

namespace server {

class RelaySession;

struct RelayRoom {
  std::string name;
  std::string appVersion;
  std::uint64_t serial = 0;  // creation order: random joins fill the longest-waiting room first
  int maxPlayers = 2;
  bool open = true;
  bool visible = true;
  nlohmann::json properties = nlohmann::json::object();
  std::vector<std::string> lobbyProperties;            // names that searches and room lists see
  std::vector<std::shared_ptr<RelaySession>> players;  // in order of entry
  int nextActor = 1;
  int masterActor = 0;

  bool Full() const { return static_cast<int>(players.size()) >= maxPlayers; }
  bool Listed(const std::string& key) const {
    for (const auto& name : lobbyProperties) {
      if (name == key) return true;
    }
    return false;
  }
};

struct RelayLobby {
  std::unordered_map<std::string, std::unique_ptr<RelayRoom>> rooms;  // by name
  std::map<std::uint64_t, RelayRoom*> joinable;                       // open, visible and not full, oldest first
  std::map<std::uint64_t, RelayRoom*> visible;                        // for room lists
};

}  // namespace server
