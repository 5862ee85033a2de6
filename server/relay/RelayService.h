#pragma once
// The room relay: lobbies per application version, rooms with properties and
// a master client, matchmaking, and events relayed in one order per room with
// the true sender stamped on. Sessions call in from any io_context thread.
// Messages are decoded and checked before any lock; each room is serialised
// by its own mutex (its players receive what it sends in that one order), and
// only the lobby directory (names, random-join index, room lists) is shared,
// behind a mutex held for lookups and index updates alone.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/net/Listener.h"
#include "server/relay/RelayMessage.h"
#include "server/relay/RelayOptions.h"
#include "server/relay/RelayRoom.h"

namespace server {

class RelaySession;

class RelayService : public std::enable_shared_from_this<RelayService> {
 public:
  // `options.maxClients` is lowered to EffectiveMaxClients.
  static std::shared_ptr<RelayService> Create(RelayOptions options = {});

  // Upgrade handler for the listener's "/relay" path.
  void Accept(beast::tcp_stream stream, Request request);
  // Relay connections are spread over these io_contexts, each run by one
  // thread, instead of staying on the listener's: a session then lives on
  // one thread and its reads, writes and timers never cross to another.
  // Set before serving; empty (the default): sessions stay where accepted.
  // Each io_context holds descriptors of its own (epoll, wake-up, timer),
  // so the client cap is lowered to keep the same margin below the limit.
  void SpreadOver(std::vector<asio::io_context*> contexts);
  // Closes every connection and forgets every room (server shutdown, tests).
  void Shutdown();

  const RelayOptions& Options() const { return options_; }
  std::int32_t Now() const { return clock_.Now(); }
  std::size_t RoomCount() const;
  std::size_t ClientCount() const;
  // Unsent output of all clients, in bytes.
  std::size_t QueuedBytes() const { return queued_.load(); }
  // Rooms random joins have looked at since the start (the index's work).
  std::uint64_t RandomJoinExamined() const { return randomExamined_.load(); }

  // Called by sessions: under the relay's and the address's cap.
  bool Admit(const std::string& address);
  void Release(const std::string& address);
  // Relay sessions now open from `address`.
  std::size_t ClientsFrom(const std::string& address) const;
  // Every open session is registered (and swept) until it is removed or gone.
  void Register(const std::shared_ptr<RelaySession>& session);
  void Forget(RelaySession* session);
  void Handle(const std::shared_ptr<RelaySession>& session, std::string_view text);
  void Refuse(const std::shared_ptr<RelaySession>& session, const std::string& request, int code,
              const std::string& message);
  void Remove(const std::shared_ptr<RelaySession>& session);
  // Output accounting; AddQueued says whether the total is over the budget
  // (then Shed, outside the session's lock).
  bool AddQueued(std::size_t bytes) { return queued_.fetch_add(bytes) + bytes > options_.maxTotalQueuedBytes; }
  void SubQueued(std::size_t bytes) { queued_.fetch_sub(bytes); }
  // Drops the largest output queues until the total is well inside the budget.
  void Shed();

 private:
  using Json = nlohmann::json;
  explicit RelayService(RelayOptions options);

  void OnConnect(const std::shared_ptr<RelaySession>& s, const RelayRequest& r);
  void OnCreate(const std::shared_ptr<RelaySession>& s, const RelayRequest& r);
  void OnJoin(const std::shared_ptr<RelaySession>& s, const RelayRequest& r);
  void OnJoinRandom(const std::shared_ptr<RelaySession>& s, const RelayRequest& r);
  void OnLeave(const std::shared_ptr<RelaySession>& s);
  void OnSetProperties(const std::shared_ptr<RelaySession>& s, const RelayRequest& r);
  void OnSetRoom(const std::shared_ptr<RelaySession>& s, const RelayRequest& r);
  void OnEvent(const std::shared_ptr<RelaySession>& s, const RelayRequest& r);
  void OnRoomList(const std::shared_ptr<RelaySession>& s);

  // The room's mutex is held by the caller of these.
  void Enter(const std::shared_ptr<RelaySession>& s, RelayRoom& room, bool created);
  void Reindex(RelayRoom& room);
  // The random-join index entries a room belongs under (none when it cannot
  // be joined at random).
  static std::vector<std::string> JoinableKeys(const RelayRoom& room);
  // Takes the room's mutex itself.
  void Exit(const std::shared_ptr<RelaySession>& s);
  void Log(const std::string& line) const;
  // Gives freed memory back to the system once the clients have dwindled
  // (after a flood), at most every five seconds.
  void MaybeTrim();
  // One timer for all sessions: every quarter of the shortest deadline it
  // looks at each session's clocks (atomics) and ticks only those that must
  // be pinged, dropped or closed.
  void StartSweep(const asio::any_io_executor& executor);
  void SweepOnce();
  static void ScheduleSweep(std::weak_ptr<RelayService> weak, std::shared_ptr<asio::steady_timer> timer,
                            std::chrono::milliseconds period);
  std::chrono::milliseconds SweepPeriod() const;

  Json RoomJson(const RelayRoom& room) const;
  static Json PlayersJson(const RelayRoom& room);
  std::shared_ptr<const std::string> Encode(Json message) const;
  void Reply(const std::shared_ptr<RelaySession>& s, Json message) const;
  void Error(const std::shared_ptr<RelaySession>& s, const std::string& request, int code,
             const std::string& message) const;
  void Broadcast(const RelayRoom& room, const std::shared_ptr<const std::string>& text,
                 const RelaySession* except = nullptr) const;

  RelayOptions options_;
  ServerClock clock_;

  mutable std::mutex directoryMutex_;  // after a room's mutex, never before
  std::unordered_map<std::string, RelayLobby> lobbies_;
  std::size_t roomCount_ = 0;
  std::uint64_t nextSerial_ = 1;
  bool shutdown_ = false;

  mutable std::mutex sessionsMutex_;
  std::unordered_map<RelaySession*, std::weak_ptr<RelaySession>> sessions_;

  std::vector<asio::io_context*> contexts_;
  std::atomic<std::size_t> nextContext_{0};
  std::atomic<bool> sweeping_{false};
  std::mutex sweepMutex_;
  std::weak_ptr<asio::steady_timer> sweepTimer_;

  std::atomic<std::size_t> clientCount_{0};  // admitted connections
  mutable std::mutex addressMutex_;
  std::unordered_map<std::string, std::size_t> perAddress_;  // admitted connections by address
  // Joins by name that found no room, by address, in the minute from `since`.
  struct FailedJoins {
    std::int64_t since = 0;
    int count = 0;
  };
  std::unordered_map<std::string, FailedJoins> failedJoins_;  // under addressMutex_
  // Whether `s` may try a join by name now (both windows below their caps).
  bool MayJoinByName(const std::shared_ptr<RelaySession>& s);
  void CountFailedJoin(const std::shared_ptr<RelaySession>& s);
  std::atomic<std::size_t> queued_{0};
  std::atomic<bool> shedding_{false};
  std::atomic<std::uint64_t> randomExamined_{0};
  std::atomic<std::int64_t> lastFullLogMs_{0};
  std::atomic<std::size_t> refusedFull_{0};
  std::atomic<std::int64_t> lastTrimMs_{0};
  std::atomic<std::size_t> clientsAtTrim_{0};
};

}  // namespace server
