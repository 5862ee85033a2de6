#pragma once
// A device that speaks the relay protocol (docs/relay-protocol.md) by hand:
// the other player of a match, made to send what a modified client could.
// It reads all the time on a thread of its own (so the relay's pings are
// answered) and keeps every message; sends go out in order.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

class HostilePeer {
 public:
  using json = nlohmann::json;

  // Connects to the relay of the server on `port` and enters `lobby`.
  HostilePeer(unsigned short port, const std::string& lobby);
  ~HostilePeer();
  HostilePeer(const HostilePeer&) = delete;
  HostilePeer& operator=(const HostilePeer&) = delete;

  void Send(const json& message);
  // An event with `code` and `data` to "all" or "others".
  void Event(int code, const json& data, bool toAll);
  // The first message since the last call that `match` accepts, waiting at
  // most `limit`; null when none came.
  json WaitFor(const std::function<bool(const json&)>& match, std::chrono::milliseconds limit = std::chrono::seconds(20));
  json WaitForOp(const std::string& op, std::chrono::milliseconds limit = std::chrono::seconds(20));
  // An event of `code` from the other player.
  json WaitForEvent(int code, std::chrono::milliseconds limit = std::chrono::seconds(20));
  // The relay's clock as last seen ("t" of the newest message).
  std::int32_t ServerTime() const;
  // Closes the connection at once (a vanished device).
  void Vanish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A user record as the game sends one, with `nickname`.
std::string PeerRecord(const std::string& nickname);

}  // namespace e2e
