#pragma once
// Limits and timings of the room relay; the defaults suit the game (two-seat
// rooms, a few events per second) with ample headroom. Every field is a
// configuration key (see RelayConfig.h).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace server {

struct RelayOptions {
  // Largest message either way. Incoming: larger frames close the connection
  // (1009). Outgoing: nothing larger is ever sent, because clients read with
  // the same limit (an event that would outgrow it once stamped is refused).
  std::size_t maxMessageBytes = 64 * 1024;
  int maxMessagesPerSecond = 120;           // beyond: refused with an error; beyond twice: closed (1008)
  std::size_t maxClients = 20000;           // further upgrades are closed at once (1013); see EffectiveMaxClients
  // Relay sessions from one address (0: no cap): enough for the players of
  // a household or a school behind one NAT, far from the whole relay.
  std::size_t maxClientsPerAddress = 128;
  // Joins by name that find no room, per connection and per address, in any
  // minute: beyond, joins are refused (32751) until the minute has passed,
  // so that an eight-digit room number cannot be found by trying them.
  int maxFailedJoinsPerConnection = 10;
  int maxFailedJoinsPerAddress = 30;
  std::size_t maxRooms = 10000;             // creating more fails with ServerFull
  int maxPlayersPerRoom = 16;               // also the room size when a client asks for 0
  std::size_t maxProperties = 32;           // custom properties per room
  std::size_t maxPropertyKeyBytes = 64;
  std::size_t maxPropertyValueBytes = 2048;       // one value, as JSON text
  std::size_t maxPropertiesBytes = 16 * 1024;     // all properties of a room, as JSON text
  std::size_t maxNameBytes = 64;                  // room names and application versions
  std::size_t maxRoomList = 100;                  // rooms in one room list reply (also cut to maxMessageBytes)
  std::size_t maxQueuedBytes = 256 * 1024;        // unsent output of one client: beyond, it is dropped
  std::size_t maxTotalQueuedBytes = 64 * 1024 * 1024;  // unsent output of all clients: the largest queues go first
  // Kernel send buffer of each relay socket (0: the kernel's own sizing,
  // which grows to megabytes on loopback). Game messages are small; a fixed
  // buffer keeps what a client that does not read can hold in the kernel
  // small too, and the rest shows in the output queues where it is counted.
  std::size_t socketSendBuffer = 128 * 1024;
  std::size_t randomJoinScan = 64;  // rooms a random join examines at most (more than one expected key only)
  std::chrono::milliseconds pingInterval{2000};   // WebSocket ping to an idle client
  std::chrono::milliseconds dropTimeout{10000};   // silence after which a client is dropped
  std::chrono::milliseconds maxKeepAlive{60000};  // cap on a client's background keep-alive
  std::chrono::milliseconds handshakeTimeout{10000};
  std::chrono::milliseconds connectTimeout{10000};  // WebSocket open without a "connect": closed
  // Connected but in no room for this long (since "connect" or the last
  // room): closed, so that idle sockets cannot hold the relay.
  std::chrono::milliseconds roomJoinTimeout{60000};
  // Whose X-Forwarded-For names the client (the web service's trusted
  // proxies); everyone else is known by the socket's peer address.
  std::vector<std::string> trustedProxies;
  std::int32_t clockStart = 0;  // server clock value at start (tests move it near the wrap)
};

// The client cap actually applied: `configured`, but never more than three
// quarters of the descriptor limit, so that the process keeps descriptors for
// web requests, the store and the 1013 answers themselves. `descriptorLimit`
// 0 reads the process's soft limit.
std::size_t EffectiveMaxClients(std::size_t configured, std::size_t descriptorLimit = 0);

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
