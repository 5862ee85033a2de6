#pragma once
// Limits and timings of the room relay; the defaults suit the game (two-seat
// rooms, a few events per second) with ample headroom.
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace server {

struct RelayOptions {
  std::size_t maxMessageBytes = 64 * 1024;  // larger frames close the connection (1009)
  int maxMessagesPerSecond = 120;           // beyond: refused with an error; beyond twice: closed (1008)
  std::size_t maxClients = 20000;           // further upgrades are closed at once (1013)
  std::size_t maxRooms = 10000;             // creating more fails with ServerFull
  int maxPlayersPerRoom = 16;               // also the room size when a client asks for 0
  std::size_t maxProperties = 32;           // custom properties per room
  std::size_t maxPropertyKeyBytes = 64;
  std::size_t maxPropertyValueBytes = 2048;       // one value, as JSON text
  std::size_t maxPropertiesBytes = 16 * 1024;     // all properties of a room, as JSON text
  std::size_t maxNameBytes = 64;                  // room names and application versions
  std::size_t maxRoomList = 100;                  // rooms in one room list reply
  std::size_t maxQueuedBytes = 1024 * 1024;       // unsent output of a client that does not read: closed
  std::chrono::milliseconds pingInterval{2000};   // WebSocket ping to an idle client
  std::chrono::milliseconds dropTimeout{10000};   // silence after which a client is dropped
  std::chrono::milliseconds maxKeepAlive{60000};  // cap on a client's background keep-alive
  std::chrono::milliseconds handshakeTimeout{10000};
  std::int32_t clockStart = 0;  // server clock value at start (tests move it near the wrap)
};

// The shared 32-bit signed millisecond clock. It starts at `start` and wraps.
class ServerClock {
 public:
  explicit ServerClock(std::int32_t start = 0) : start_(start), origin_(std::chrono::steady_clock::now()) {}
  std::int32_t Now() const {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - origin_);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(start_) +
                                     static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms.count())));
  }

 private:
  std::int32_t start_;
  std::chrono::steady_clock::time_point origin_;
};

}  // namespace server
