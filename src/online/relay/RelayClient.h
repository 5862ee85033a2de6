#pragma once
// The game's client of the room relay. Call Service() once per frame on the
// main thread: it runs the connection's ready I/O without blocking, then
// applies every message that arrived, in order, calling the registered
// callback and event targets from inside the call. Each instance owns its
// own connection and I/O, so several can live in one process.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "online/relay/RelayRoom.h"
#include "online/relay/RelayTransport.h"
#include "online/relay/RelayTypes.h"

struct RelaySettings {
  std::string Host = "127.0.0.1";
  unsigned short Port = 8080;
  std::string Path = "/relay";
  int PingIntervalMs = 1000;  // clock samples and liveness
  int TimeoutMs = 10000;      // silence from the server after which the client gives up
  int ConnectTimeoutMs = 10000;
  int CloseTimeoutMs = 1000;                // longest close handshake before the client just drops
  std::size_t MaxMessageBytes = 64 * 1024;  // the server's default limit
};

class RelayClient {
 public:
  explicit RelayClient(RelaySettings settings = {});
  ~RelayClient();
  RelayClient(const RelayClient&) = delete;
  RelayClient& operator=(const RelayClient&) = delete;

  RelaySettings& Settings() { return settings; }
  // Clients meet only clients with the same application version string.
  void SetAppVersion(std::string version) { appVersion = std::move(version); }
  const std::string& AppVersion() const { return appVersion; }
  // How long the connection survives while the app is in the background.
  void SetKeepAliveInBackground(float seconds) { keepAliveSeconds = seconds; }
  float KeepAliveInBackground() const { return keepAliveSeconds; }

  // Starts connecting; OnConnectedToMaster or OnDisconnected(ConnectFailed) follows.
  bool Connect();
  // Closes the connection; OnDisconnected(DisconnectByClient) follows.
  void Disconnect();
  void Service();
  // The app goes to (true) or comes back from (false) the background.
  void OnApplicationPause(bool paused);

  ClientState State() const { return state; }
  // Transport open and not closing (a client that is disconnecting is not connected).
  bool IsConnected() const;
  // Connected to the relay and no create / join / leave pending.
  bool IsConnectedAndReady() const;
  DisconnectCause LastDisconnectCause() const { return lastCause; }
  int CloseCode() const { return closeCode; }
  const std::string& CloseReason() const { return closeReason; }

  // The server's 32-bit millisecond clock, estimated between messages from
  // ping round trips. Wraps; take differences with RelayWire::WrapDiff.
  std::int32_t ServerTimestamp() const;
  int RoundTripTime() const { return bestRttMs < 0 ? 0 : static_cast<int>(bestRttMs); }

  bool InRoom() const { return state == ClientState::Joined || state == ClientState::Leaving; }
  // The current room, or null outside a room.
  RelayRoom* CurrentRoom() { return InRoom() ? &room : nullptr; }
  int LocalActor() const { return InRoom() ? localActor : 0; }
  bool IsMasterClient() const { return InRoom() && room.masterActor == localActor; }

  // Empty name: the server names the room.
  bool CreateRoom(const std::string& name, const RoomOptions& options);
  bool JoinRoom(const std::string& name);
  // Expected properties must equal the room's lobby-listed properties; a
  // maximum of 0 accepts any room size. With createIfNone the server makes a
  // room holding (and listing) the expected properties when none fits, in
  // the same step, so two searches at one moment meet ("joined" with
  // created true for the maker).
  bool JoinRandomRoom(const RelayProperties& expected, int expectedMaxPlayers, bool createIfNone = false);
  bool LeaveRoom();
  bool RequestRoomList();
  bool RaiseEvent(std::uint8_t code, const RelayValue& data, ReceiverGroup receivers);

  void AddCallbackTarget(RelayCallbacks* target);
  void RemoveCallbackTarget(RelayCallbacks* target);
  void AddEventTarget(RelayEventTarget* target);
  void RemoveEventTarget(RelayEventTarget* target);

 private:
  friend class RelayRoom;
  bool SendRoomProperties(const RelayProperties& changes, const RelayProperties& expected);
  bool SendRoomFlags(const RelayValue& flags);
  bool Send(const RelayValue& message);
  void Apply(const RelayTransport::Incoming& in);
  void ApplyMessage(const RelayValue& msg, std::int64_t atMs);
  void ApplyError(const RelayValue& msg);
  void EnterRoom(const RelayValue& msg);
  void Closed(DisconnectCause cause, int code, const std::string& reason);
  void Sample(std::int32_t serverTime, std::int64_t sentMs, std::int64_t receivedMs);
  template <typename F>
  void Notify(F&& f);

  RelaySettings settings;
  std::string appVersion;
  float keepAliveSeconds = 0;
  std::unique_ptr<RelayTransport> transport;
  std::deque<RelayTransport::Incoming> incoming;
  ClientState state = ClientState::Disconnected;
  DisconnectCause lastCause = DisconnectCause::None;
  int closeCode = 0;
  std::string closeReason;

  std::int64_t stateSinceMs = 0;
  std::int64_t lastPingMs = 0;
  std::int64_t connectSentMs = 0;
  bool paused = false;
  std::int64_t pausedSinceMs = 0;

  // Clock estimate: the server time `sampleServer` at local time `sampleLocalMs`,
  // from the round trip with the shortest time among the recent ones.
  bool haveSample = false;
  std::int32_t sampleServer = 0;
  std::int64_t sampleLocalMs = 0;
  std::int64_t bestRttMs = -1;
  std::int64_t bestRttAtMs = 0;

  RelayRoom room;
  int localActor = 0;
  std::vector<RelayCallbacks*> callbackTargets;
  std::vector<RelayEventTarget*> eventTargets;
};
