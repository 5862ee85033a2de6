#pragma once
// A room of the relay and the lobby (one per application version) that holds
// it. Each room has its own mutex: everything about one room (its players,
// properties and flags, and the order of what its players receive) is
// serialised by it, so rooms never wait for each other. The lobby directory
// (names, the random-join index, the room list) is guarded by the service's
// directory mutex, always taken after a room's, never before.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

namespace server {

class RelaySession;

struct RelaySeat {
  std::shared_ptr<RelaySession> session;
  int actor = 0;
};

struct RelayRoom : std::enable_shared_from_this<RelayRoom> {
  // Fixed at creation.
  std::string name;
  std::string appVersion;
  std::uint64_t serial = 0;  // creation order: random joins fill the longest-waiting room first
  int maxPlayers = 2;
  std::vector<std::string> lobbyProperties;  // names that searches and room lists see

  // Guarded by `mutex`.
  std::mutex mutex;
  bool open = true;
  bool visible = true;
  bool removed = false;  // the last player left: joins that still hold the room must fail
  nlohmann::json properties = nlohmann::json::object();
  std::vector<RelaySeat> players;  // in order of entry
  int nextActor = 1;
  int masterActor = 0;

  // Guarded by the directory mutex: what the index and the room list hold.
  std::vector<std::string> indexKeys;  // random-join index entries this room is filed under
  std::string listEntry;               // this room's element of a room list, as JSON text
  bool listed = false;                 // in the lobby's visible list

  bool Full() const { return static_cast<int>(players.size()) >= maxPlayers; }
  bool Listed(const std::string& key) const {
    for (const auto& n : lobbyProperties) {
      if (n == key) return true;
    }
    return false;
  }
};

struct RelayLobby {
  std::unordered_map<std::string, std::shared_ptr<RelayRoom>> rooms;  // by name
  // Random-join index: for each (room size or 0 for any, listed key, value)
  // the open, visible, not full rooms filed under it, oldest first. The entry
  // with an empty key holds every such room of that size.
  std::unordered_map<std::string, std::map<std::uint64_t, RelayRoom*>> joinable;
  std::map<std::uint64_t, RelayRoom*> visible;  // for room lists, oldest first
};

}  // namespace server
