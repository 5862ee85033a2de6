#pragma once
// The game's only door to the room relay: connecting with the matching
// version as lobby, random rooms by level band, friend rooms by an
// eight-digit number, the room-full notification, and the start time of
// each puzzle published as a room property. One component in the scene
// polls the relay client every frame and receives its callbacks; the rest
// of the game uses the static operations and notifications.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/StepSequence.h"
#include "online/relay/RelayClient.h"

class RoomManager : public Component, public RelayCallbacks {
 public:
  static constexpr int maxPlayer = 2;
  static constexpr float aliveInBackground = 30.0f;
  static constexpr double callbackDelay = 0.8;
  static constexpr const char* baseKey = "startingTime";
  static constexpr int RoomNotFoundCode = 32758;
  static constexpr int RoomNameTakenCode = 32766;

  static bool IsConnectedToMaster;
  static Event<> OnJoinRoom;
  static Event<> OnEnteredRoom;
  static Event<> OnRoomFull;
  static Event<> OnLeaveRoom;
  // Another player left this device's room (or the relay dropped them).
  static Event<> OnOtherPlayerLeft;
  static Event<> OnDisconnect;
  // A join by number was refused: header and body of the message to show.
  // The default opens a message dialog; tests may replace it.
  static std::function<void(const std::string& header, const std::string& body)> showJoinFailed;
  // Fetch the version record (and so run the update check) when the scene
  // starts: set by the app when home is not the title, whose first opening
  // would do it otherwise.
  static bool fetchVersionAtStart;

  // The process-wide relay client (made on first use from the service
  // configuration: the relay is served by the user service's host and port).
  static RelayClient& Client();
  // The client if one was made (never makes one: safe while shutting down).
  static RelayClient* ClientIfAny();
  // Tests and tools: use this client instead (null: back to the default).
  static void UseClient(std::unique_ptr<RelayClient> client);

  static bool IsMasterClient();
  static int LocalActor();
  static int MasterActor();
  static bool IsConnected();
  // A connection is being set up (neither connected nor disconnected).
  static bool IsConnecting();
  static bool InRoom();
  static RelayRoom* CurrentRoom();

  // The application version that selects the lobby: "{environment}-{relay_matching}";
  // empty while the version record has not arrived.
  static std::string AppVersionString();
  // Connects (fetching the version record first when it is missing), waits
  // until the relay is ready, then callbackDelay, then `callback`. When the
  // connection fails, `onFailed` runs instead (if given) and the sequence ends.
  static StepSequence Connect(std::function<void()> callback, std::function<void()> onFailed = {});
  static void CreateRoom(const std::string& name, const RoomOptions& options);
  static void CreateRandomRoom();
  static std::string CreateFriendRoom();
  static void JoinRoom(const std::string& roomName);
  static void JoinRandomRoom(int level);
  static void Disconnect();
  static int GetPlayerCount();
  static void SendNextStartingTimeToServer(int indexOfPuzzle);
  static bool IsAllPlayerAnsweredAt(int indexOfPuzzle);
  static std::int32_t GetStartingTimeAt(int indexOfPuzzle);
  static std::int32_t GetServerTimeStamp();
  static void RemoveAllCustomProperties();
  static void CloseRoom();

  // The eight digits of a friend room: 00000000 to 99999999, each equally
  // likely, from `word` (uniform 32-bit draws). Nothing of it comes from
  // the clock, so a number cannot be worked out from when it was made.
  static std::string FriendRoomNumber(const std::function<std::uint32_t()>& word);
  // Where the numbers' draws come from: the system's cryptographic source
  // (tests replace it to know the next number).
  static std::function<std::uint32_t()> roomNumberWords;
  static std::uint32_t SecureRandomWord();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

  // RelayCallbacks
  void OnConnectedToMaster() override;
  void OnDisconnected(DisconnectCause cause) override;
  void OnCreateRoomFailed(int code, const std::string& message) override;
  void OnJoinedRoom() override;
  void OnJoinRoomFailed(int code, const std::string& message) override;
  void OnJoinRandomFailed(int code, const std::string& message) override;
  void OnLeftRoom() override;
  void OnPlayerEnteredRoom(int actor) override;
  void OnPlayerLeftRoom(int actor) override;
  void OnRoomListUpdate(const std::vector<RelayRoomInfo>& rooms) override;

  static RoomManager* Instance();
  static void ResetForTests();

 private:
  void RaiseRoomFullIfFull();
  static void ApplyVersion();
};
