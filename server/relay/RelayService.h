#pragma once
// The room relay: lobbies per application version, rooms with properties and
// a master client, matchmaking, and events relayed in one order per room with
// the true sender stamped on. Sessions call in from any io_context thread;
// the room state is guarded by one mutex, and every message to a room's
// players is queued while it is held, so all players see one order.
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/net/Listener.h"
#include "server/relay/RelayOptions.h"
#include "server/relay/RelayRoom.h"

namespace server {

class RelaySession;

class RelayService : public std::enable_shared_from_this<RelayService> {
 public:
  static std::shared_ptr<RelayService> Create(RelayOptions options = {});

  // Upgrade handler for the listener's "/relay" path.
  void Accept(beast::tcp_stream stream, Request request);
  // Closes every connection and forgets every room (server shutdown, tests).
  void Shutdown();

  const RelayOptions& Options() const { return options_; }
  std::int32_t Now() const { return clock_.Now(); }
  std::size_t RoomCount() const;
  std::size_t ClientCount() const;

  // Called by sessions.
  bool Admit();
  void Release();
  void Register(const std::shared_ptr<RelaySession>& session);
  void Handle(const std::shared_ptr<RelaySession>& session, std::string_view text);
  void Refuse(const std::shared_ptr<RelaySession>& session, const std::string& request, int code,
              const std::string& message);
  void Remove(const std::shared_ptr<RelaySession>& session);
  std::mutex& Mutex() const { return mutex_; }

 private:
  using Json = nlohmann::json;
  explicit RelayService(RelayOptions options);

  void Dispatch(const std::shared_ptr<RelaySession>& s, const std::string& op, const Json& msg);
  void OnConnect(const std::shared_ptr<RelaySession>& s, const Json& msg);
  void OnCreate(const std::shared_ptr<RelaySession>& s, const Json& msg);
  void OnJoin(const std::shared_ptr<RelaySession>& s, const Json& msg);
  void OnJoinRandom(const std::shared_ptr<RelaySession>& s, const Json& msg);
  void OnLeave(const std::shared_ptr<RelaySession>& s);
  void OnSetProperties(const std::shared_ptr<RelaySession>& s, const Json& msg);
  void OnSetRoom(const std::shared_ptr<RelaySession>& s, const Json& msg);
  void OnEvent(const std::shared_ptr<RelaySession>& s, const Json& msg);
  void OnRoomList(const std::shared_ptr<RelaySession>& s);

  void Enter(const std::shared_ptr<RelaySession>& s, RelayRoom& room, bool created);
  void Exit(const std::shared_ptr<RelaySession>& s);
  void Reindex(RelayRoom& room);
  bool ValidName(const Json& value) const;
  // Empty when the properties respect the limits, else the reason.
  std::string CheckProperties(const Json& properties) const;
  Json RoomJson(const RelayRoom& room) const;
  static Json PlayersJson(const RelayRoom& room);

  std::shared_ptr<const std::string> Encode(Json message) const;
  void Reply(const std::shared_ptr<RelaySession>& s, Json message) const;
  void Error(const std::shared_ptr<RelaySession>& s, const std::string& request, int code,
             const std::string& message) const;
  void Broadcast(const RelayRoom& room, Json message, const RelaySession* except = nullptr) const;

  RelayOptions options_;
  ServerClock clock_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, RelayLobby> lobbies_;
  std::unordered_map<RelaySession*, std::weak_ptr<RelaySession>> sessions_;
  std::size_t roomCount_ = 0;
  std::size_t clientCount_ = 0;  // admitted connections
  std::uint64_t nextSerial_ = 1;
};

}  // namespace server
