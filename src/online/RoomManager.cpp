/*
 * Keeps one relay client for the whole process and turns its callbacks into static events the rest
 * of the game subscribes to. The first component to awake becomes the instance: it registers for
 * callbacks, services the client each frame and passes on app pauses, while the static functions
 * reach the client directly. Control runs from Connect, through creating or joining a room, to the
 * room-full event. During a match the room's custom properties carry one server time stamp per
 * puzzle, which either device may publish and both read.
 */
#include "online/RoomManager.h"

#include <unistd.h>

#include <limits>
#include <random>

#include "engine/Debug.h"
#include "engine/Ref.h"
#include "engine/Time.h"
#include "match/MatchingCategory.h"
#include "match/core/GameMode.h"
#include "online/relay/RelayWire.h"
#include "platform/AppManager.h"
#include "platform/Const.h"
#include "platform/Dev.h"
#include "services/ServiceConfig.h"
#include "services/User.h"
#include "services/Version.h"
#include "shell/ModalManager.h"
#include "shell/ModalMessage.h"
#include "shell/Modals.h"

bool RoomManager::IsConnectedToMaster = false;
Event<> RoomManager::OnJoinRoom;
Event<> RoomManager::OnEnteredRoom;
Event<> RoomManager::OnRoomFull;
Event<> RoomManager::OnOtherPlayerLeft;
Event<> RoomManager::OnLeaveRoom;
Event<> RoomManager::OnDisconnect;
std::function<void(const std::string&, const std::string&)> RoomManager::showJoinFailed;
bool RoomManager::fetchVersionAtStart = false;

namespace {

std::unique_ptr<RelayClient> s_client;
Ref<RoomManager> s_instance;
// Shared by Connect and Start so that they don't both ask for the version record. The fetch's own
// callback clears it, after which a later Connect may ask again.
bool s_versionRequested = false;

// "http://host:port/..." -> host and port; the relay is served on the user
// service's port under /relay.
void SettingsFromService(RelaySettings& s) {
  // The address is cut by hand: the scheme goes first, then everything from the first slash. A
  // rest of "host:8080/api" gives the host "host" and the port 8080.
  std::string url = ServiceConfig::Values().userService;
  std::size_t scheme = url.find("://");
  std::string rest = scheme == std::string::npos ? url : url.substr(scheme + 3);
  std::string hostPort = rest.substr(0, rest.find('/'));
  std::size_t colon = hostPort.rfind(':');
  // The scheme's usual port stands unless a usable one is written out: std::stoi throws on text or
  // overflow, and the range check drops 0 or 70000.
  unsigned short port = url.rfind("https", 0) == 0 ? 443 : 80;
  std::string host = hostPort;
  if (colon != std::string::npos) {
    host = hostPort.substr(0, colon);
    try {
      int p = std::stoi(hostPort.substr(colon + 1));
      if (p > 0 && p < 65536) port = static_cast<unsigned short>(p);
    } catch (...) {
      Debug::LogWarning("the user service address has no readable port: " + url);
    }
  }
  if (!host.empty()) s.Host = host;
  s.Port = port;
  s.Path = "/relay";
}

std::string PropertyKey(int number) { return std::string(RoomManager::baseKey) + std::to_string(number); }

}  // namespace

RelayClient& RoomManager::Client() {
  // ApplyVersion returns early while s_client is null, so the client must be stored before it is
  // called.
  if (!s_client) {
    s_client = std::make_unique<RelayClient>();
    SettingsFromService(s_client->Settings());
    ApplyVersion();
  }
  return *s_client;
}

RelayClient* RoomManager::ClientIfAny() { return s_client.get(); }

void RoomManager::UseClient(std::unique_ptr<RelayClient> client) {
  // The component is taken off the old client before the assignment destroys it, then put on the
  // new one. With no component yet, Awake does the registering later.
  if (s_client && s_instance) s_client->RemoveCallbackTarget(s_instance.Get());
  s_client = std::move(client);
  if (s_client && s_instance) s_client->AddCallbackTarget(s_instance.Get());
}

RoomManager* RoomManager::Instance() { return s_instance.Get(); }

std::string RoomManager::AppVersionString() {
  std::string matching = Version::RelayMatching();
  if (matching.empty()) return "";
  return Const::EnvironmentName(AppManager::Environment()) + "-" + matching;
}

// Runs when the client is made, when the version record loads and at each Connect, because the
// record can arrive before or after the client. An empty version is not passed on, so it can't
// blank one set earlier.
void RoomManager::ApplyVersion() {
  if (!s_client) return;
  std::string version = AppVersionString();
  if (!version.empty()) s_client->SetAppVersion(version);
  s_client->SetKeepAliveInBackground(aliveInBackground);
}

bool RoomManager::IsMasterClient() { return Client().IsMasterClient(); }
int RoomManager::LocalActor() { return Client().LocalActor(); }
int RoomManager::MasterActor() {
  RelayRoom* room = CurrentRoom();
  return room ? room->MasterClientId() : 0;
}

bool RoomManager::IsConnected() {
  // A client stuck closing is treated as gone.
  if (Client().State() == ClientState::Disconnecting) return false;
  return Client().IsConnected();
}

bool RoomManager::IsConnecting() { return Client().State() == ClientState::Connecting; }
bool RoomManager::InRoom() { return Client().InRoom(); }
RelayRoom* RoomManager::CurrentRoom() { return Client().CurrentRoom(); }

StepSequence RoomManager::Connect(std::function<void()> callback, std::function<void()> onFailed) {
  if (AppVersionString().empty()) {
    // Without the version record there is no lobby to meet in.
    if (!s_versionRequested) {
      s_versionRequested = true;
      Version::FetchFromServer([] { s_versionRequested = false; });
    }
    // Polls until the record has arrived; onFailed covers the relay connection, not this wait.
    co_await WaitUntil([] { return !AppVersionString().empty(); });
  }
  ApplyVersion();
  // A refused Connect is no failure when the client is already connected; the sequence then goes
  // on to the readiness check.
  if (!Client().Connect() && !Client().IsConnected()) {
    if (onFailed) onFailed();
    co_return;
  }
  bool failed = false;
  // Capturing failed by reference holds across the suspension because the local lives in the
  // coroutine's frame. Readiness also needs IsConnectedToMaster, which this component's callback
  // sets, so the component must be awake for the wait to succeed.
  co_await WaitUntil([&failed] {
    if (Client().State() == ClientState::Disconnected) failed = true;
    return failed || (Client().IsConnectedAndReady() && IsConnectedToMaster);
  });
  if (failed) {
    Dev::LogError("the relay connection could not be made");
    if (onFailed) onFailed();
    co_return;
  }
  co_await WaitSeconds(callbackDelay);
  if (callback) callback();
}

void RoomManager::CreateRoom(const std::string& name, const RoomOptions& options) { Client().CreateRoom(name, options); }

void RoomManager::CreateRandomRoom() {
  RoomOptions options;
  options.MaxPlayers = maxPlayer;
  options.IsVisible = true;
  options.IsOpen = true;
  // Before the user record is loaded, the room is filed under the category of level 1.
  int level = User::Self ? User::Self->level : 1;
  options.CustomRoomProperties = RelayProperties::object();
  options.CustomRoomProperties[MatchingCategory::MatchingKey] = MatchingCategory::GetCategoryName(level);
  // The category is also listed for the lobby, since JoinRandomRoom searches by this same key; the
  // two must stay in step.
  options.CustomRoomPropertiesForLobby = {MatchingCategory::MatchingKey};
  CreateRoom("", options);
}

std::function<std::uint32_t()> RoomManager::roomNumberWords;

std::uint32_t RoomManager::SecureRandomWord() {
  std::uint32_t word = 0;
  if (getentropy(&word, sizeof word) != 0) {
    // The system has no entropy to give: a number must still be made.
    word = static_cast<std::uint32_t>(std::random_device{}());
  }
  return word;
}

// Takes a draw modulo 10^8 and pads it to eight digits: 1200000345 gives 345, then "00000345". A
// replacement for `word` must sooner or later return a value below the limit, or the loop never
// ends.
std::string RoomManager::FriendRoomNumber(const std::function<std::uint32_t()>& word) {
  // Draws past the last whole run of 10^8 are drawn again, so that every
  // number is equally likely.
  constexpr std::uint64_t kNumbers = 100000000;
  // 2^32 / 10^8 is 42 in whole numbers, so the limit is 4200000000. Without it, the remainders 0
  // to 94967295 would come up slightly more often than the rest.
  constexpr std::uint64_t kLimit = (std::uint64_t{1} << 32) / kNumbers * kNumbers;
  std::uint64_t w = word();
  while (w >= kLimit) w = word();
  std::string number = std::to_string(w % kNumbers);
  // The remainder has at most eight digits, so the unsigned subtraction can't wrap.
  return std::string(8 - number.size(), '0') + number;
}

// The room is hidden from the lobby and is reached by its number through JoinRoom. The number is
// returned before the relay has answered the request.
std::string RoomManager::CreateFriendRoom() {
  std::string number = FriendRoomNumber(roomNumberWords ? roomNumberWords : &SecureRandomWord);
  RoomOptions options;
  options.MaxPlayers = maxPlayer;
  options.IsVisible = false;
  CreateRoom(number, options);
  Debug::Log("friend room " + number);
  return number;
}

void RoomManager::JoinRoom(const std::string& roomName) { Client().JoinRoom(roomName); }

void RoomManager::JoinRandomRoom(int level) {
  Debug::Log("JoinRandomRoom");
  RelayProperties expected = RelayProperties::object();
  expected[MatchingCategory::MatchingKey] = MatchingCategory::GetCategoryName(level);
  // Join or create in one step on the relay: two players of one band who
  // search at the same moment meet. A relay that cannot create refuses with
  // "no room fits", and the room is then made as a second step.
  Client().JoinRandomRoom(expected, maxPlayer, true);
}

void RoomManager::Disconnect() { Client().Disconnect(); }

int RoomManager::GetPlayerCount() {
  RelayRoom* room = CurrentRoom();
  return room ? room->PlayerCount() : 0;
}

void RoomManager::SendNextStartingTimeToServer(int indexOfPuzzle) {
  // Stamps are written for the puzzle after the given one: index 2 publishes "startingTime3". If a
  // valid stamp is already there, nothing is sent.
  if (IsAllPlayerAnsweredAt(indexOfPuzzle + 1)) return;
  RelayRoom* room = CurrentRoom();
  if (!room) return;
  const std::string key = PropertyKey(indexOfPuzzle + 1);
  RelayProperties changes = RelayProperties::object();
  changes[key] = GetServerTimeStamp();
  // Both devices may publish at once: the relay keeps the first value.
  RelayProperties expected = RelayProperties::object();
  // A null expectation is met while the key is still unset, so the slower device's write doesn't
  // replace the first stamp.
  expected[key] = nullptr;
  room->SetCustomProperties(changes, expected);
}

// Looks at no answers itself: it reports whether a usable start stamp for this index is in the
// room, which stands for everyone having answered the puzzle before.
bool RoomManager::IsAllPlayerAnsweredAt(int indexOfPuzzle) {
  RelayRoom* room = CurrentRoom();
  if (!room) return false;
  const RelayProperties& props = room->CustomProperties();
  auto it = props.find(PropertyKey(indexOfPuzzle));
  // The type is checked before reading, as the other device may have written any JSON value.
  // Unsigned values are compared unsigned, because a huge one read as signed could turn negative
  // and pass.
  if (it == props.end() || !it->is_number_integer()) return false;
  // Only a 32-bit stamp is a start time at all.
  if (it->is_number_unsigned()) return it->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
  // Negative stamps are valid, since the server time is a signed 32-bit number: -5 passes, while
  // -2147483649 does not.
  const std::int64_t v = it->get<std::int64_t>();
  return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// The fallback is the current server time, so it differs from call to call and looks like a real
// stamp. Ask IsAllPlayerAnsweredAt first where the difference matters.
std::int32_t RoomManager::GetStartingTimeAt(int indexOfPuzzle) {
  RelayRoom* room = CurrentRoom();
  if (room) {
    const RelayProperties& props = room->CustomProperties();
    auto it = props.find(PropertyKey(indexOfPuzzle));
    // A value the other device wrote that is no 32-bit stamp reads as now.
    if (it != props.end() && it->is_number_integer()) {
      std::int64_t v = it->get<std::int64_t>();
      if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) return static_cast<std::int32_t>(v);
    }
  }
  return GetServerTimeStamp();
}

std::int32_t RoomManager::GetServerTimeStamp() { return Client().ServerTimestamp(); }

// Sends null for every key, the matching category included. Stamps left from an earlier match
// would make IsAllPlayerAnsweredAt true too soon and keep new ones from being published.
void RoomManager::RemoveAllCustomProperties() {
  RelayRoom* room = CurrentRoom();
  if (!room) return;
  // The changes are gathered in a separate object, so the room's properties aren't altered while
  // they are being walked.
  RelayProperties changes = RelayProperties::object();
  for (auto it = room->CustomProperties().begin(); it != room->CustomProperties().end(); ++it)
    changes[it.key()] = nullptr;
  if (!changes.empty()) room->SetCustomProperties(changes);
}

void RoomManager::CloseRoom() {
  if (RelayRoom* room = CurrentRoom()) room->SetIsOpen(false);
}

void RoomManager::Awake() {
  if (s_instance && s_instance.Get() != this) {
    Debug::LogWarning("a second RoomManager is ignored");
    return;
  }
  s_instance = Ref<RoomManager>(this);
  Client().AddCallbackTarget(this);
  // The handler is not removed in OnDestroy; the life token makes it do nothing once the component
  // is gone.
  std::weak_ptr<const int> life = LifeToken();
  Version::OnLoadFinish += [life] {
    if (!life.expired()) ApplyVersion();
  };
}

void RoomManager::Start() {
  if (s_instance.Get() != this || !fetchVersionAtStart || Version::instance || s_versionRequested) return;
  s_versionRequested = true;
  Version::FetchFromServer([] { s_versionRequested = false; });
}

void RoomManager::Update() {
  // Uses s_client rather than Client() so that polling never creates a client. The instance check
  // keeps an ignored second component from servicing it twice a frame.
  if (s_instance.Get() == this && s_client) s_client->Service();
}

void RoomManager::OnDestroy() {
  // An ignored second component must not detach the real one. The client itself outlives the
  // component.
  if (s_instance.Get() != this) return;
  if (s_client) s_client->RemoveCallbackTarget(this);
  s_instance = Ref<RoomManager>();
}

void RoomManager::OnApplicationPause(bool paused) {
  if (s_instance.Get() == this && s_client) s_client->OnApplicationPause(paused);
}

void RoomManager::OnConnectedToMaster() { IsConnectedToMaster = true; }

void RoomManager::OnDisconnected(DisconnectCause cause) {
  Debug::Log("relay disconnected, cause " + std::to_string(static_cast<int>(cause)));
  // Cleared before the event, so that handlers already see the connection as gone.
  IsConnectedToMaster = false;
  OnDisconnect.Invoke();
}

void RoomManager::OnCreateRoomFailed(int code, const std::string& message) {
  Dev::LogError("room creation failed (" + std::to_string(code) + "): " + message);
  if (code == RoomNameTakenCode) {
    CreateFriendRoom();  // another number at once
    return;
  }
  // A full server or a refusal would refuse every retry as fast as it is
  // sent: leave instead, and the dialogs say "Disconnected".
  Disconnect();
}

// The player who completes the room learns here that it is full; the one already waiting learns it
// in OnPlayerEnteredRoom. OnJoinRoom comes first, so its handlers run before those of OnRoomFull.
void RoomManager::OnJoinedRoom() {
  OnJoinRoom.Invoke();
  RaiseRoomFullIfFull();
}

void RoomManager::OnJoinRoomFailed(int code, const std::string& message) {
  Dev::LogError("join failed (" + std::to_string(code) + "): " + message + ", mode " +
                std::to_string(static_cast<int>(GameMode::CurrentGameMode)));
  // The open dialog is closed before the message is opened; in the other order this call would
  // close the message.
  ModalManager::CloseLast();
  Disconnect();
  const std::string body = code == RoomNotFoundCode ? "Room Not Found" : "Matching Failed";
  if (showJoinFailed) {
    showJoinFailed("Matching Failed", body);
  } else if (auto* m = ModalManager::Open<MessageModal>()) {
    m->SetValue(ModalMessage("Matching Failed", body));
  }
}

void RoomManager::OnJoinRandomFailed(int, const std::string&) { CreateRandomRoom(); }

void RoomManager::OnLeftRoom() { OnLeaveRoom.Invoke(); }

void RoomManager::OnPlayerEnteredRoom(int) {
  OnEnteredRoom.Invoke();
  RaiseRoomFullIfFull();
}

void RoomManager::OnPlayerLeftRoom(int) { OnOtherPlayerLeft.Invoke(); }

void RoomManager::OnRoomListUpdate(const std::vector<RelayRoomInfo>& rooms) {
  for (const auto& r : rooms) Debug::Log("room " + r.Name);
}

// Keeps no memory of earlier calls: if a player leaves and another enters, the event is raised
// again.
void RoomManager::RaiseRoomFullIfFull() {
  RelayRoom* room = CurrentRoom();
  if (room && room->PlayerCount() == room->MaxPlayers()) OnRoomFull.Invoke();
}

void RoomManager::ResetForTests() {
  // The component is unregistered while both it and the client are still known. Assigning fresh
  // events afterwards drops their subscribers.
  if (s_client && s_instance) s_client->RemoveCallbackTarget(s_instance.Get());
  s_client.reset();
  s_instance = Ref<RoomManager>();
  s_versionRequested = false;
  fetchVersionAtStart = false;
  IsConnectedToMaster = false;
  OnJoinRoom = Event<>();
  OnEnteredRoom = Event<>();
  OnRoomFull = Event<>();
  OnLeaveRoom = Event<>();
  OnOtherPlayerLeft = Event<>();
  OnDisconnect = Event<>();
  showJoinFailed = nullptr;
  roomNumberWords = nullptr;
}
