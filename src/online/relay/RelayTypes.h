#pragma once
// Values the relay client hands to the game: states, options, events and the
// callback interfaces. Payloads and properties are JSON values: booleans,
// integers, strings and arrays of them (string arrays, int arrays, mixed
// arrays) travel as they are.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using RelayValue = nlohmann::json;
using RelayProperties = nlohmann::json;  // a JSON object; a null value removes the key on update

enum class ClientState {
  Disconnected,
  Connecting,         // transport and handshake under way, or waiting for "connected"
  ConnectedToMaster,  // connected, in no room
  Joining,            // create / join / join at random sent
  Joined,             // in a room
  Leaving,            // leave sent
  Disconnecting,      // close handshake under way (bounded)
};

enum class DisconnectCause {
  None,
  DisconnectByClient,  // Disconnect() was called
  ConnectFailed,       // the server could not be reached or refused the handshake
  ServerClosed,        // the server closed the connection (see RelayClient::CloseReason)
  ConnectionLost,      // the transport failed
  ClientTimeout,       // nothing heard from the server within the timeout
  KeepAliveExpired,    // the app stayed in the background longer than its keep-alive
};

enum class ReceiverGroup { Others, All };

struct RoomOptions {
  int MaxPlayers = 0;  // 0: the server's largest room
  bool IsVisible = true;
  bool IsOpen = true;
  RelayProperties CustomRoomProperties = RelayProperties::object();
  std::vector<std::string> CustomRoomPropertiesForLobby;  // names that searches and room lists see
};

struct RelayEvent {
  std::uint8_t Code = 0;
  int Sender = 0;  // actor number stamped by the server, never by the sending client
  RelayValue CustomData;
  std::int32_t ServerTimestamp = 0;  // server clock when the server relayed it
};

struct RelayRoomInfo {
  std::string Name;
  int PlayerCount = 0;
  int MaxPlayers = 0;
  bool IsOpen = true;
  RelayProperties CustomProperties = RelayProperties::object();  // the lobby-listed ones only
};

// Implement the notifications you need; all are called from inside
// RelayClient::Service() on the thread that calls it.
class RelayCallbacks {
 public:
  virtual ~RelayCallbacks() = default;
  virtual void OnConnectedToMaster() {}
  virtual void OnDisconnected(DisconnectCause) {}
  virtual void OnCreatedRoom() {}
  virtual void OnCreateRoomFailed(int /*code*/, const std::string& /*message*/) {}
  virtual void OnJoinedRoom() {}
  virtual void OnJoinRoomFailed(int /*code*/, const std::string& /*message*/) {}
  virtual void OnJoinRandomFailed(int /*code*/, const std::string& /*message*/) {}
  virtual void OnLeftRoom() {}
  virtual void OnPlayerEnteredRoom(int /*actor*/) {}
  virtual void OnPlayerLeftRoom(int /*actor*/) {}
  virtual void OnMasterClientSwitched(int /*actor*/) {}
  virtual void OnRoomPropertiesUpdate(const RelayProperties& /*changed*/) {}
  virtual void OnRoomListUpdate(const std::vector<RelayRoomInfo>& /*rooms*/) {}
  // Any other refused operation (property update, open flag, event, rate limit).
  virtual void OnOperationFailed(const std::string& /*request*/, int /*code*/, const std::string& /*message*/) {}
};

class RelayEventTarget {
 public:
  virtual ~RelayEventTarget() = default;
  virtual void OnEvent(const RelayEvent& event) = 0;
};
