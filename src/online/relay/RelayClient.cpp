/*
 * Runs the relay connection as a state machine driven by Service(). Public calls check the state,
 * serialize a JSON request through Send() and, for create, join and leave, move to a pending
 * state; the outcome arrives later as a queued transport entry. Service() passes the entries one
 * by one to Apply(), which sends parsed messages on to ApplyMessage(), EnterRoom() or
 * ApplyError(), and these update the state and the room before calling the targets. Pings refresh
 * the server clock estimate, and timers that depend on the state abort a connection that stalls.
 */
#include "online/relay/RelayClient.h"

#include <algorithm>

#include "online/relay/RelayWire.h"

namespace {

// The replace handler turns invalid UTF-8 into replacement characters; with the library's default
// handler, a bad byte in a room name or payload would throw here. The indent of -1 keeps the text
// on one line.
std::string Dump(const RelayValue& value) { return value.dump(-1, ' ', false, RelayValue::error_handler_t::replace); }

// Strict about type: 3 is accepted, while 3.5, "3", null and a missing key give the fallback.
int IntOr(const RelayValue& msg, const char* key, int fallback) {
  auto it = msg.find(key);
  return it != msg.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

std::string StringOr(const RelayValue& msg, const char* key) {
  auto it = msg.find(key);
  return it != msg.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A missing or non-array list gives an empty vector, and entries that are not integers are
// skipped, so [1, "x", 4] yields 1 and 4.
std::vector<int> Actors(const RelayValue& msg) {
  std::vector<int> actors;
  auto it = msg.find("players");
  if (it == msg.end() || !it->is_array()) return actors;
  for (const auto& a : *it) {
    if (a.is_number_integer()) actors.push_back(a.get<int>());
  }
  return actors;
}

}  // namespace

// True means only that the request was handed to the transport. The local properties stay as they
// were until the "props" message is applied.
bool RelayRoom::SetCustomProperties(const RelayProperties& changes, const RelayProperties& expected) {
  return client && client->SendRoomProperties(changes, expected);
}

bool RelayRoom::SetIsOpen(bool open) { return client && client->SendRoomFlags(RelayValue{{"open", open}}); }

bool RelayRoom::SetIsVisible(bool visible) { return client && client->SendRoomFlags(RelayValue{{"visible", visible}}); }

RelayClient::RelayClient(RelaySettings s) : settings(std::move(s)), transport(std::make_unique<RelayTransport>()) {
  // The room's setters send through this pointer. Each place that assigns a fresh RelayRoom must
  // set it again, because the default is null and the setters then return false.
  room.client = this;
}

RelayClient::~RelayClient() = default;

template <typename F>
void RelayClient::Notify(F&& f) {
  // A copy: targets may add or remove themselves from inside a callback.
  auto targets = callbackTargets;
  for (RelayCallbacks* t : targets) {
    // An earlier callback may have removed this target and even destroyed it, so the pointer is
    // looked up in the live list before it is used. A target added during the loop is not in the
    // copy and first hears the next notification.
    if (std::find(callbackTargets.begin(), callbackTargets.end(), t) != callbackTargets.end()) f(*t);
  }
}

void RelayClient::AddCallbackTarget(RelayCallbacks* target) {
  // Adding a target twice has no effect, so it is called once per notification and one removal is
  // enough.
  if (target && std::find(callbackTargets.begin(), callbackTargets.end(), target) == callbackTargets.end()) {
    callbackTargets.push_back(target);
  }
}

void RelayClient::RemoveCallbackTarget(RelayCallbacks* target) {
  callbackTargets.erase(std::remove(callbackTargets.begin(), callbackTargets.end(), target), callbackTargets.end());
}

void RelayClient::AddEventTarget(RelayEventTarget* target) {
  if (target && std::find(eventTargets.begin(), eventTargets.end(), target) == eventTargets.end()) {
    eventTargets.push_back(target);
  }
}

void RelayClient::RemoveEventTarget(RelayEventTarget* target) {
  eventTargets.erase(std::remove(eventTargets.begin(), eventTargets.end(), target), eventTargets.end());
}

bool RelayClient::Connect() {
  // Starts only from Disconnected and needs an application version, since the "connect" message
  // sent after opening carries it.
  if (state != ClientState::Disconnected || appVersion.empty()) return false;
  state = ClientState::Connecting;
  stateSinceMs = RelayTransport::NowMs();
  lastCause = DisconnectCause::None;
  closeCode = 0;
  closeReason.clear();
  // The clock estimate belongs to the previous connection, so ServerTimestamp() returns 0 until a
  // new sample is taken.
  haveSample = false;
  bestRttMs = -1;
  paused = false;
  incoming.clear();
  transport->Open(settings.Host, settings.Port, settings.Path, settings.MaxMessageBytes);
  return true;
}

void RelayClient::Disconnect() {
  if (state == ClientState::Disconnected || state == ClientState::Disconnecting) return;
  // The state stays Disconnecting until Service() applies the transport's Closed entry; Closed()
  // then does the cleanup and the notification.
  state = ClientState::Disconnecting;
  stateSinceMs = RelayTransport::NowMs();
  transport->Close();
}

bool RelayClient::IsConnected() const {
  return state != ClientState::Disconnected && state != ClientState::Connecting && state != ClientState::Disconnecting;
}

bool RelayClient::IsConnectedAndReady() const {
  return state == ClientState::ConnectedToMaster || state == ClientState::Joined;
}

// Advances the last sample by the local time passed since: a sample of 5000 taken at local 200
// reads 5150 at local 350. WrapAdd carries the sum across the 32-bit wrap.
std::int32_t RelayClient::ServerTimestamp() const {
  if (!haveSample) return 0;
  return RelayWire::WrapAdd(sampleServer, RelayTransport::NowMs() - sampleLocalMs);
}

// Keeps the sample with the shortest round trip for up to 10 seconds. With a best of 40 ms taken
// at 1000, a 60 ms trip received at 5000 is ignored, but one received at 11000 replaces it.
void RelayClient::Sample(std::int32_t serverTime, std::int64_t sentMs, std::int64_t receivedMs) {
  std::int64_t rtt = std::max<std::int64_t>(0, receivedMs - sentMs);
  // The shortest round trip gives the tightest estimate; an old best gives
  // way so that a changed network path is followed.
  if (haveSample && bestRttMs >= 0 && rtt > bestRttMs && receivedMs - bestRttAtMs < 10000) return;
  haveSample = true;
  bestRttMs = rtt;
  bestRttAtMs = receivedMs;
  // Assumes the reply took half the round trip. Sent at 1000 and received at 1080 with server time
  // 50000, the estimate is 50040 at local 1080.
  sampleServer = RelayWire::WrapAdd(serverTime, rtt / 2);
  sampleLocalMs = receivedMs;
}

bool RelayClient::Send(const RelayValue& message) {
  std::string text = Dump(message);
  // The limit applies to the serialized bytes, and a message of exactly that size still passes.
  // Callers change state only after this succeeds, so a refused request leaves nothing pending.
  if (text.size() > settings.MaxMessageBytes) return false;
  transport->Send(std::move(text));
  return true;
}

void RelayClient::OnApplicationPause(bool nowPaused) {
  if (nowPaused == paused) return;
  std::int64_t now = RelayTransport::NowMs();
  paused = nowPaused;
  if (!IsConnected() && state != ClientState::Connecting) return;
  if (paused) {
    pausedSinceMs = now;
    Send(
        RelayValue{{"op", "pause"}, {"keepAlive", static_cast<std::int64_t>(std::max(0.0f, keepAliveSeconds) * 1000)}});
    // Push the notice out now: the engine may stop calling Service().
    std::deque<RelayTransport::Incoming> early;
    transport->Poll(early);
    // Arrivals are queued rather than applied, so no callback runs from inside
    // OnApplicationPause(); the next Service() handles them in order.
    for (auto& in : early) incoming.push_back(std::move(in));
    return;
  }
  // Service() may not have run in the background, so the keep-alive limit is checked here too,
  // before a resume is sent.
  if (now - pausedSinceMs > static_cast<std::int64_t>(keepAliveSeconds * 1000)) {
    transport->Abort(DisconnectCause::KeepAliveExpired);
    return;
  }
  Send(RelayValue{{"op", "resume"}});
  lastPingMs = 0;  // a fresh clock sample at once
}

void RelayClient::Service() {
  transport->Poll(incoming);
  while (!incoming.empty()) {
    // The entry leaves the queue before it is applied because a callback may change the queue:
    // Connect() clears it and OnApplicationPause() can append to it.
    RelayTransport::Incoming in = std::move(incoming.front());
    incoming.pop_front();
    Apply(in);
  }
  std::int64_t now = RelayTransport::NowMs();
  // The timers run after the queue is drained, so they judge the state that the newest messages
  // left behind.
  switch (state) {
    case ClientState::Disconnected:
      break;
    case ClientState::Connecting:
      if (now - stateSinceMs > settings.ConnectTimeoutMs) transport->Abort(DisconnectCause::ConnectFailed);
      break;
    case ClientState::Disconnecting:
      if (now - stateSinceMs > settings.CloseTimeoutMs) transport->Abort(DisconnectCause::DisconnectByClient);
      break;
    default:
      // While paused, only the keep-alive limit counts; the silence timeout and the pings are
      // suspended.
      if (paused) {
        if (now - pausedSinceMs > static_cast<std::int64_t>(keepAliveSeconds * 1000)) {
          transport->Abort(DisconnectCause::KeepAliveExpired);
        }
        break;
      }
      if (now - transport->LastHeardMs() > settings.TimeoutMs) {
        transport->Abort(DisconnectCause::ClientTimeout);
        break;
      }
      if (now - lastPingMs >= settings.PingIntervalMs) {
        lastPingMs = now;
        // "c" carries the local send time. The pong brings it back, so Sample() can compute the
        // round trip without a record of outstanding pings.
        Send(RelayValue{{"op", "ping"}, {"c", now}});
      }
  }
  // Flush what the callbacks and the ping queued; report a failure next frame.
  std::deque<RelayTransport::Incoming> late;
  transport->Poll(late);
  for (auto& in : late) incoming.push_back(std::move(in));
}

void RelayClient::Apply(const RelayTransport::Incoming& in) {
  switch (in.kind) {
    case RelayTransport::Incoming::Opened: {
      // Opening the transport does not end Connecting; only the "connected" reply does. This time
      // serves as the send time of the first clock sample.
      connectSentMs = RelayTransport::NowMs();
      RelayValue hello{{"op", "connect"}, {"appVersion", appVersion}};
      hello["keepAlive"] = static_cast<std::int64_t>(std::max(0.0f, keepAliveSeconds) * 1000);
      Send(hello);
      return;
    }
    case RelayTransport::Incoming::Closed:
      Closed(in.cause, in.closeCode, in.closeReason);
      return;
    case RelayTransport::Incoming::Message:
      break;
  }
  // Must come before the parse, which it protects from deep nesting. Text that is too deep, is not
  // valid JSON or is not an object is dropped without a callback.
  if (!RelayWire::DepthWithin(in.text)) return;
  RelayValue msg = RelayValue::parse(in.text, nullptr, false);
  if (msg.is_discarded() || !msg.is_object()) return;
  ApplyMessage(msg, in.atMs);
}

// Messages that make sense outside a room are handled first; everything below the InRoom() check
// changes or reports on the current room.
void RelayClient::ApplyMessage(const RelayValue& msg, std::int64_t atMs) {
  std::string op = StringOr(msg, "op");
  auto t = msg.find("t");
  std::int32_t serverTime = t != msg.end() && t->is_number_integer() ? t->get<std::int32_t>() : 0;
  if (op == "pong") {
    auto c = msg.find("c");
    if (c != msg.end() && c->is_number_integer()) Sample(serverTime, c->get<std::int64_t>(), atMs);
    return;
  }
  if (op == "connected") {
    // Ignores a "connected" that arrives after Disconnect() was called, which would otherwise
    // revive a closing connection.
    if (state != ClientState::Connecting) return;
    Sample(serverTime, connectSentMs, atMs);
    state = ClientState::ConnectedToMaster;
    // The reply has just supplied a clock sample, so the first ping waits a full interval.
    lastPingMs = atMs;
    Notify([](RelayCallbacks& c) { c.OnConnectedToMaster(); });
    return;
  }
  if (op == "error") return ApplyError(msg);
  if (op == "joined") return EnterRoom(msg);
  if (op == "roomList") {
    std::vector<RelayRoomInfo> rooms;
    auto list = msg.find("rooms");
    if (list != msg.end() && list->is_array()) {
      for (const auto& r : *list) {
        if (!r.is_object()) continue;
        RelayRoomInfo info;
        info.Name = StringOr(r, "name");
        info.PlayerCount = IntOr(r, "players", 0);
        info.MaxPlayers = IntOr(r, "maxPlayers", 0);
        info.IsOpen = r.value("open", true);
        if (auto p = r.find("props"); p != r.end() && p->is_object()) info.CustomProperties = *p;
        rooms.push_back(std::move(info));
      }
    }
    Notify([&](RelayCallbacks& c) { c.OnRoomListUpdate(rooms); });
    return;
  }
  if (!InRoom()) return;  // room traffic that crossed our leave
  if (op == "event") {
    int code = IntOr(msg, "code", -1);
    // Checked before narrowing to 8 bits, where 256 would turn into event 0. A missing code
    // becomes -1 and is dropped as well.
    if (code < 0 || code > 255) return;
    RelayEvent event;
    event.Code = static_cast<std::uint8_t>(code);
    event.Sender = IntOr(msg, "sender", 0);
    if (auto d = msg.find("data"); d != msg.end()) event.CustomData = *d;
    event.ServerTimestamp = serverTime;
    auto targets = eventTargets;
    for (RelayEventTarget* target : targets) {
      if (std::find(eventTargets.begin(), eventTargets.end(), target) != eventTargets.end()) target->OnEvent(event);
    }
  } else if (op == "playerEntered") {
    // The message's full list replaces the old one, so the player count cannot drift through
    // missed or repeated notices.
    room.players = Actors(msg);
    int actor = IntOr(msg, "actor", 0);
    Notify([&](RelayCallbacks& c) { c.OnPlayerEnteredRoom(actor); });
  } else if (op == "playerLeft") {
    room.players = Actors(msg);
    int actor = IntOr(msg, "actor", 0);
    int master = IntOr(msg, "master", room.masterActor);
    bool switched = master != room.masterActor;
    // Stored before either callback, so IsMasterClient() is already right in both. If actor 1 was
    // master and leaves with "master" 2, targets get OnPlayerLeftRoom(1), then
    // OnMasterClientSwitched(2).
    room.masterActor = master;
    Notify([&](RelayCallbacks& c) { c.OnPlayerLeftRoom(actor); });
    if (switched) Notify([&](RelayCallbacks& c) { c.OnMasterClientSwitched(master); });
  } else if (op == "props") {
    auto changes = msg.find("props");
    if (changes == msg.end() || !changes->is_object()) return;
    for (const auto& [key, value] : changes->items()) {
      if (value.is_null())
        room.properties.erase(key);
      else
        room.properties[key] = value;
    }
    // Passes on only the changes, with nulls included, so targets can tell which keys were
    // removed.
    Notify([&](RelayCallbacks& c) { c.OnRoomPropertiesUpdate(*changes); });
  } else if (op == "room") {
    room.isOpen = msg.value("open", room.isOpen);
    room.isVisible = msg.value("visible", room.isVisible);
  } else if (op == "left") {
    // The state and room are reset before the callback, so a target may create or join another
    // room from inside OnLeftRoom().
    state = ClientState::ConnectedToMaster;
    room = RelayRoom();
    room.client = this;
    localActor = 0;
    Notify([](RelayCallbacks& c) { c.OnLeftRoom(); });
  }
}

void RelayClient::EnterRoom(const RelayValue& msg) {
  // Accepts a room only while a create or join is pending. The state becomes Joined after the room
  // is filled and before the callbacks, so CurrentRoom() is complete inside them.
  if (state != ClientState::Joining) return;
  auto r = msg.find("room");
  if (r == msg.end() || !r->is_object()) return;
  room = RelayRoom();
  room.client = this;
  room.name = StringOr(*r, "name");
  room.maxPlayers = IntOr(*r, "maxPlayers", 0);
  room.isOpen = r->value("open", true);
  room.isVisible = r->value("visible", true);
  if (auto p = r->find("props"); p != r->end() && p->is_object()) room.properties = *p;
  if (auto l = r->find("lobbyProps"); l != r->end() && l->is_array()) {
    for (const auto& key : *l) {
      if (key.is_string()) room.lobbyProperties.push_back(key.get<std::string>());
    }
  }
  room.players = Actors(*r);
  room.masterActor = IntOr(*r, "master", 0);
  localActor = IntOr(msg, "actor", 0);
  state = ClientState::Joined;
  bool created = msg.value("created", false);
  if (created) Notify([](RelayCallbacks& c) { c.OnCreatedRoom(); });
  Notify([](RelayCallbacks& c) { c.OnJoinedRoom(); });
}

void RelayClient::ApplyError(const RelayValue& msg) {
  std::string request = StringOr(msg, "req");
  int code = IntOr(msg, "code", 0);
  std::string message = StringOr(msg, "msg");
  bool joining = state == ClientState::Joining;
  if (joining && (request == "create" || request == "join" || request == "joinRandom")) {
    // Leaves Joining before the failure callback, so the callback can send another create or join
    // at once.
    state = ClientState::ConnectedToMaster;
  }
  // A refused leave also ends outside the room, but it is reported through OnOperationFailed(),
  // not OnLeftRoom().
  if (request == "leave" && state == ClientState::Leaving) state = ClientState::ConnectedToMaster;
  if (request == "create")
    Notify([&](RelayCallbacks& c) { c.OnCreateRoomFailed(code, message); });
  else if (request == "join")
    Notify([&](RelayCallbacks& c) { c.OnJoinRoomFailed(code, message); });
  else if (request == "joinRandom")
    Notify([&](RelayCallbacks& c) { c.OnJoinRandomFailed(code, message); });
  else
    Notify([&](RelayCallbacks& c) { c.OnOperationFailed(request, code, message); });
}

void RelayClient::Closed(DisconnectCause cause, int code, const std::string& reason) {
  // Makes a second close entry harmless: OnDisconnected() is raised once per connection. The state
  // is already Disconnected when it runs, so a target may call Connect() from there.
  if (state == ClientState::Disconnected) return;
  state = ClientState::Disconnected;
  lastCause = cause;
  closeCode = code;
  closeReason = reason;
  paused = false;
  room = RelayRoom();
  room.client = this;
  localActor = 0;
  Notify([&](RelayCallbacks& c) { c.OnDisconnected(cause); });
}

bool RelayClient::CreateRoom(const std::string& name, const RoomOptions& options) {
  if (state != ClientState::ConnectedToMaster) return false;
  RelayValue msg{
      {"op", "create"},
      {"maxPlayers", options.MaxPlayers},
      {"visible", options.IsVisible},
      {"open", options.IsOpen},
      {"props", options.CustomRoomProperties.is_object() ? options.CustomRoomProperties : RelayProperties::object()},
      {"lobbyProps", options.CustomRoomPropertiesForLobby}};
  if (!name.empty()) msg["name"] = name;
  if (!Send(msg)) return false;
  // Joining blocks a further create or join until "joined" or an error arrives.
  state = ClientState::Joining;
  return true;
}

bool RelayClient::JoinRoom(const std::string& name) {
  if (state != ClientState::ConnectedToMaster) return false;
  if (!Send(RelayValue{{"op", "join"}, {"name", name}})) return false;
  state = ClientState::Joining;
  return true;
}

bool RelayClient::JoinRandomRoom(const RelayProperties& expected, int expectedMaxPlayers, bool createIfNone) {
  if (state != ClientState::ConnectedToMaster) return false;
  RelayValue msg{{"op", "joinRandom"}, {"maxPlayers", std::max(0, expectedMaxPlayers)}};
  // A null value leaves the field out, while an empty object is still sent.
  if (expected.is_object()) msg["expect"] = expected;
  if (createIfNone) msg["create"] = true;
  if (!Send(msg)) return false;
  state = ClientState::Joining;
  return true;
}

bool RelayClient::LeaveRoom() {
  if (state != ClientState::Joined) return false;
  if (!Send(RelayValue{{"op", "leave"}})) return false;
  // InRoom() stays true while Leaving, so room messages are still applied until "left" arrives,
  // but new events and room changes are refused.
  state = ClientState::Leaving;
  return true;
}

bool RelayClient::RequestRoomList() {
  // Allowed inside a room and while a request is pending, as it does not touch the state.
  if (!IsConnected()) return false;
  return Send(RelayValue{{"op", "roomList"}});
}

bool RelayClient::RaiseEvent(std::uint8_t code, const RelayValue& data, ReceiverGroup receivers) {
  if (state != ClientState::Joined) return false;
  return Send(RelayValue{
      {"op", "event"}, {"code", code}, {"to", receivers == ReceiverGroup::All ? "all" : "others"}, {"data", data}});
}

bool RelayClient::SendRoomProperties(const RelayProperties& changes, const RelayProperties& expected) {
  if (state != ClientState::Joined || !changes.is_object()) return false;
  RelayValue msg{{"op", "setProps"}, {"props", changes}};
  // Null, the default in SetCustomProperties(), and an empty object both mean an unconditional
  // update.
  if (expected.is_object() && !expected.empty()) msg["expect"] = expected;
  return Send(msg);
}

bool RelayClient::SendRoomFlags(const RelayValue& flags) {
  if (state != ClientState::Joined) return false;
  // Only the flags given are sent, so changing "open" does not restate "visible".
  RelayValue msg = flags;
  msg["op"] = "setRoom";
  return Send(msg);
}
