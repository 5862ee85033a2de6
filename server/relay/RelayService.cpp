#include "server/relay/RelayService.h"

#include <algorithm>

#include "online/relay/RelayWire.h"
#include "server/relay/RelaySession.h"

namespace server {

namespace {

const nlohmann::json* Field(const nlohmann::json& msg, const char* key) {
  auto it = msg.find(key);
  return it == msg.end() ? nullptr : &*it;
}

std::string Dump(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::shared_ptr<RelayService> RelayService::Create(RelayOptions options) {
  return std::shared_ptr<RelayService>(new RelayService(options));
}

RelayService::RelayService(RelayOptions options) : options_(options), clock_(options.clockStart) {}

void RelayService::Accept(beast::tcp_stream stream, Request request) {
  std::make_shared<RelaySession>(shared_from_this(), std::move(stream))->Start(std::move(request));
}

void RelayService::Shutdown() {
  std::vector<std::shared_ptr<RelaySession>> open;
  {
    std::lock_guard lock(mutex_);
    for (auto& [raw, weak] : sessions_) {
      if (auto s = weak.lock()) open.push_back(std::move(s));
    }
    for (auto& [version, lobby] : lobbies_) {
      for (auto& [name, room] : lobby.rooms) {
        for (auto& player : room->players) player->room = nullptr;
      }
    }
    lobbies_.clear();
    roomCount_ = 0;
  }
  for (auto& s : open) s->Close(websocket::close_code::going_away, "server shutting down");
}

std::size_t RelayService::RoomCount() const {
  std::lock_guard lock(mutex_);
  return roomCount_;
}

std::size_t RelayService::ClientCount() const {
  std::lock_guard lock(mutex_);
  return clientCount_;
}

bool RelayService::Admit() {
  std::lock_guard lock(mutex_);
  if (clientCount_ >= options_.maxClients) return false;
  ++clientCount_;
  return true;
}

void RelayService::Release() {
  std::lock_guard lock(mutex_);
  --clientCount_;
}

void RelayService::Register(const std::shared_ptr<RelaySession>& session) {
  std::lock_guard lock(mutex_);
  sessions_[session.get()] = session;
}

void RelayService::Remove(const std::shared_ptr<RelaySession>& session) {
  std::lock_guard lock(mutex_);
  sessions_.erase(session.get());
  Exit(session);
}

void RelayService::Refuse(const std::shared_ptr<RelaySession>& session, const std::string& request, int code,
                          const std::string& message) {
  Error(session, request, code, message);
}

void RelayService::Handle(const std::shared_ptr<RelaySession>& s, std::string_view text) {
  // Parsing happens outside the lock; only the state change is serialised.
  if (!RelayWire::DepthWithin(text)) {
    Error(s, "", RelayCode::BadRequest, "message nested too deeply");
    return;
  }
  Json msg = Json::parse(text, nullptr, false);
  if (msg.is_discarded() || !msg.is_object()) {
    Error(s, "", RelayCode::BadRequest, "message is not a JSON object");
    return;
  }
  const Json* op = Field(msg, "op");
  if (!op || !op->is_string()) {
    Error(s, "", RelayCode::BadRequest, "message has no \"op\"");
    return;
  }
  std::string name = op->get<std::string>();
  if (name == "ping") {
    // Answered without the lock: the clock estimate wants the shortest path.
    Json pong{{"op", "pong"}};
    if (const Json* c = Field(msg, "c")) pong["c"] = *c;
    Reply(s, std::move(pong));
    return;
  }
  std::lock_guard lock(mutex_);
  Dispatch(s, name, msg);
}

void RelayService::Dispatch(const std::shared_ptr<RelaySession>& s, const std::string& op, const Json& msg) {
  if (op == "connect") return OnConnect(s, msg);
  if (op == "pause") {
    // The keep-alive may have been set after connecting; the latest one counts.
    if (const Json* k = Field(msg, "keepAlive"); k && k->is_number_integer() && k->get<std::int64_t>() >= 0) {
      s->keepAlive =
          std::chrono::milliseconds(std::min<std::int64_t>(k->get<std::int64_t>(), options_.maxKeepAlive.count()));
    }
    s->SetPaused(true);
    return;
  }
  s->SetPaused(false);  // any other message shows the client is back
  if (op == "resume") return;
  if (!s->connected) {
    if (op == "create" || op == "join" || op == "joinRandom" || op == "leave" || op == "setProps" || op == "setRoom" ||
        op == "event" || op == "roomList") {
      return Error(s, op, RelayCode::NotAllowed, "connect first");
    }
  }
  if (op == "create") return OnCreate(s, msg);
  if (op == "join") return OnJoin(s, msg);
  if (op == "joinRandom") return OnJoinRandom(s, msg);
  if (op == "leave") return OnLeave(s);
  if (op == "setProps") return OnSetProperties(s, msg);
  if (op == "setRoom") return OnSetRoom(s, msg);
  if (op == "event") return OnEvent(s, msg);
  if (op == "roomList") return OnRoomList(s);
  Error(s, op, RelayCode::BadRequest, "unknown operation");
}

void RelayService::OnConnect(const std::shared_ptr<RelaySession>& s, const Json& msg) {
  if (s->connected) return Error(s, "connect", RelayCode::NotAllowed, "already connected");
  const Json* version = Field(msg, "appVersion");
  if (!version || !version->is_string() || version->get_ref<const std::string&>().empty()) {
    return Error(s, "connect", RelayCode::BadRequest, "\"appVersion\" must be a non-empty string");
  }
  if (version->get_ref<const std::string&>().size() > options_.maxNameBytes) {
    return Error(s, "connect", RelayCode::LimitExceeded, "\"appVersion\" is too long");
  }
  std::int64_t keepAlive = 0;
  if (const Json* k = Field(msg, "keepAlive")) {
    if (!k->is_number_integer() || k->get<std::int64_t>() < 0) {
      return Error(s, "connect", RelayCode::BadRequest, "\"keepAlive\" must be a non-negative integer");
    }
    keepAlive = std::min<std::int64_t>(k->get<std::int64_t>(), options_.maxKeepAlive.count());
  }
  s->appVersion = version->get<std::string>();
  s->keepAlive = std::chrono::milliseconds(keepAlive);
  s->connected = true;
  Reply(s, Json{{"op", "connected"},
                {"keepAlive", keepAlive},
                {"pingInterval", options_.pingInterval.count()},
                {"dropTimeout", options_.dropTimeout.count()}});
}

bool RelayService::ValidName(const Json& value) const {
  return value.is_string() && !value.get_ref<const std::string&>().empty() &&
         value.get_ref<const std::string&>().size() <= options_.maxNameBytes;
}

std::string RelayService::CheckProperties(const Json& properties) const {
  if (properties.size() > options_.maxProperties) return "too many properties";
  for (const auto& [key, value] : properties.items()) {
    if (key.empty() || key.size() > options_.maxPropertyKeyBytes) return "property name empty or too long";
    if (Dump(value).size() > options_.maxPropertyValueBytes) return "property value too large";
  }
  if (Dump(properties).size() > options_.maxPropertiesBytes) return "properties too large";
  return "";
}

void RelayService::OnCreate(const std::shared_ptr<RelaySession>& s, const Json& msg) {
  if (s->room) return Error(s, "create", RelayCode::NotAllowed, "already in a room");
  std::string name;
  if (const Json* n = Field(msg, "name"); n && !n->is_null()) {
    if (!n->is_string()) return Error(s, "create", RelayCode::BadRequest, "\"name\" must be a string");
    if (n->get_ref<const std::string&>().size() > options_.maxNameBytes) {
      return Error(s, "create", RelayCode::LimitExceeded, "room name too long");
    }
    name = n->get<std::string>();
  }
  int maxPlayers = options_.maxPlayersPerRoom;
  if (const Json* m = Field(msg, "maxPlayers")) {
    if (!m->is_number_integer() || m->get<std::int64_t>() < 0) {
      return Error(s, "create", RelayCode::BadRequest, "\"maxPlayers\" must be a non-negative integer");
    }
    if (m->get<std::int64_t>() > options_.maxPlayersPerRoom) {
      return Error(s, "create", RelayCode::LimitExceeded, "\"maxPlayers\" above the server's limit");
    }
    if (m->get<int>() > 0) maxPlayers = m->get<int>();
  }
  bool visible = true, open = true;
  for (auto [key, flag] : {std::pair{"visible", &visible}, std::pair{"open", &open}}) {
    if (const Json* f = Field(msg, key)) {
      if (!f->is_boolean())
        return Error(s, "create", RelayCode::BadRequest, std::string("\"") + key + "\" must be a boolean");
      *flag = f->get<bool>();
    }
  }
  Json properties = Json::object();
  if (const Json* p = Field(msg, "props")) {
    if (!p->is_object()) return Error(s, "create", RelayCode::BadRequest, "\"props\" must be an object");
    for (const auto& [key, value] : p->items()) {
      if (!value.is_null()) properties[key] = value;
    }
    if (std::string why = CheckProperties(properties); !why.empty()) {
      return Error(s, "create", RelayCode::LimitExceeded, why);
    }
  }
  std::vector<std::string> listed;
  if (const Json* l = Field(msg, "lobbyProps")) {
    if (!l->is_array()) return Error(s, "create", RelayCode::BadRequest, "\"lobbyProps\" must be an array of names");
    if (l->size() > options_.maxProperties)
      return Error(s, "create", RelayCode::LimitExceeded, "too many lobby properties");
    for (const auto& key : *l) {
      if (!key.is_string())
        return Error(s, "create", RelayCode::BadRequest, "\"lobbyProps\" must be an array of names");
      if (key.get_ref<const std::string&>().size() > options_.maxPropertyKeyBytes) {
        return Error(s, "create", RelayCode::LimitExceeded, "property name too long");
      }
      listed.push_back(key.get<std::string>());
    }
  }
  RelayLobby& lobby = lobbies_[s->appVersion];
  if (!name.empty() && lobby.rooms.count(name)) {
    return Error(s, "create", RelayCode::RoomNameTaken, "a room of that name exists");
  }
  if (roomCount_ >= options_.maxRooms) {
    if (lobby.rooms.empty()) lobbies_.erase(s->appVersion);
    return Error(s, "create", RelayCode::ServerFull, "the server holds its maximum number of rooms");
  }
  std::uint64_t serial = nextSerial_++;
  if (name.empty()) {
    // Server-made names; a client may have taken one already, so skip on.
    do name = "room-" + std::to_string(serial) + "-" + std::to_string(nextSerial_++);
    while (lobby.rooms.count(name));
  }
  auto room = std::make_unique<RelayRoom>();
  room->name = name;
  room->appVersion = s->appVersion;
  room->serial = serial;
  room->maxPlayers = maxPlayers;
  room->open = open;
  room->visible = visible;
  room->properties = std::move(properties);
  room->lobbyProperties = std::move(listed);
  RelayRoom& ref = *room;
  lobby.rooms.emplace(name, std::move(room));
  ++roomCount_;
  Enter(s, ref, true);
}

void RelayService::OnJoin(const std::shared_ptr<RelaySession>& s, const Json& msg) {
  if (s->room) return Error(s, "join", RelayCode::NotAllowed, "already in a room");
  const Json* n = Field(msg, "name");
  if (!n || !n->is_string()) return Error(s, "join", RelayCode::BadRequest, "\"name\" must be a string");
  auto lobby = lobbies_.find(s->appVersion);
  if (lobby == lobbies_.end()) return Error(s, "join", RelayCode::RoomNotFound, "room not found");
  auto it = lobby->second.rooms.find(n->get<std::string>());
  if (it == lobby->second.rooms.end()) return Error(s, "join", RelayCode::RoomNotFound, "room not found");
  RelayRoom& room = *it->second;
  if (!room.open) return Error(s, "join", RelayCode::RoomClosed, "room closed");
  if (room.Full()) return Error(s, "join", RelayCode::RoomFull, "room full");
  Enter(s, room, false);
}

void RelayService::OnJoinRandom(const std::shared_ptr<RelaySession>& s, const Json& msg) {
  if (s->room) return Error(s, "joinRandom", RelayCode::NotAllowed, "already in a room");
  Json expected = Json::object();
  if (const Json* e = Field(msg, "expect"); e && !e->is_null()) {
    if (!e->is_object()) return Error(s, "joinRandom", RelayCode::BadRequest, "\"expect\" must be an object");
    expected = *e;
  }
  int maxPlayers = 0;
  if (const Json* m = Field(msg, "maxPlayers")) {
    if (!m->is_number_integer() || m->get<std::int64_t>() < 0 || m->get<std::int64_t>() > 1000000) {
      return Error(s, "joinRandom", RelayCode::BadRequest, "\"maxPlayers\" must be a non-negative integer");
    }
    maxPlayers = m->get<int>();
  }
  auto lobby = lobbies_.find(s->appVersion);
  if (lobby != lobbies_.end()) {
    for (auto& [serial, room] : lobby->second.joinable) {
      if (maxPlayers && room->maxPlayers != maxPlayers) continue;
      bool fits = true;
      for (const auto& [key, value] : expected.items()) {
        auto have = room->properties.find(key);
        if (!room->Listed(key) || have == room->properties.end() || *have != value) {
          fits = false;
          break;
        }
      }
      if (fits) return Enter(s, *room, false);
    }
  }
  Error(s, "joinRandom", RelayCode::NoMatchFound, "no room fits");
}

void RelayService::Enter(const std::shared_ptr<RelaySession>& s, RelayRoom& room, bool created) {
  s->room = &room;
  s->actor = room.nextActor++;
  room.players.push_back(s);
  if (!room.masterActor) room.masterActor = s->actor;
  Reindex(room);
  Reply(s, Json{{"op", "joined"}, {"created", created}, {"actor", s->actor}, {"room", RoomJson(room)}});
  Broadcast(room, Json{{"op", "playerEntered"}, {"actor", s->actor}, {"players", PlayersJson(room)}}, s.get());
}

void RelayService::OnLeave(const std::shared_ptr<RelaySession>& s) {
  if (!s->room) return Error(s, "leave", RelayCode::NotAllowed, "not in a room");
  Exit(s);
  Reply(s, Json{{"op", "left"}});
}

void RelayService::Exit(const std::shared_ptr<RelaySession>& s) {
  RelayRoom* room = s->room;
  if (!room) return;
  s->room = nullptr;
  int actor = s->actor;
  s->actor = 0;
  auto& players = room->players;
  players.erase(std::remove(players.begin(), players.end(), s), players.end());
  RelayLobby& lobby = lobbies_[room->appVersion];
  if (players.empty()) {
    lobby.joinable.erase(room->serial);
    lobby.visible.erase(room->serial);
    std::string version = room->appVersion;
    std::string name = room->name;
    lobby.rooms.erase(name);
    --roomCount_;
    if (lobby.rooms.empty()) lobbies_.erase(version);
    return;
  }
  if (room->masterActor == actor) {
    // The longest-present remaining player takes over.
    room->masterActor = players.front()->actor;
  }
  Reindex(*room);
  Broadcast(
      *room,
      Json{{"op", "playerLeft"}, {"actor", actor}, {"master", room->masterActor}, {"players", PlayersJson(*room)}});
}

void RelayService::Reindex(RelayRoom& room) {
  RelayLobby& lobby = lobbies_[room.appVersion];
  if (room.open && room.visible && !room.Full())
    lobby.joinable[room.serial] = &room;
  else
    lobby.joinable.erase(room.serial);
  if (room.visible)
    lobby.visible[room.serial] = &room;
  else
    lobby.visible.erase(room.serial);
}

void RelayService::OnSetProperties(const std::shared_ptr<RelaySession>& s, const Json& msg) {
  if (!s->room) return Error(s, "setProps", RelayCode::NotAllowed, "not in a room");
  const Json* changes = Field(msg, "props");
  if (!changes || !changes->is_object())
    return Error(s, "setProps", RelayCode::BadRequest, "\"props\" must be an object");
  RelayRoom& room = *s->room;
  if (const Json* expected = Field(msg, "expect"); expected && !expected->is_null()) {
    if (!expected->is_object()) return Error(s, "setProps", RelayCode::BadRequest, "\"expect\" must be an object");
    for (const auto& [key, value] : expected->items()) {
      auto have = room.properties.find(key);
      bool same = have == room.properties.end() ? value.is_null() : *have == value;
      if (!same) return Error(s, "setProps", RelayCode::PropertyCheckFailed, "property \"" + key + "\" has changed");
    }
  }
  Json merged = room.properties;
  for (const auto& [key, value] : changes->items()) {
    if (value.is_null())
      merged.erase(key);
    else
      merged[key] = value;
  }
  if (std::string why = CheckProperties(merged); !why.empty()) {
    // Keys being removed may be of any length; the check is on what remains.
    return Error(s, "setProps", RelayCode::LimitExceeded, why);
  }
  room.properties = std::move(merged);
  Broadcast(room, Json{{"op", "props"}, {"actor", s->actor}, {"props", *changes}});
}

void RelayService::OnSetRoom(const std::shared_ptr<RelaySession>& s, const Json& msg) {
  if (!s->room) return Error(s, "setRoom", RelayCode::NotAllowed, "not in a room");
  RelayRoom& room = *s->room;
  bool open = room.open, visible = room.visible;
  for (auto [key, flag] : {std::pair{"visible", &visible}, std::pair{"open", &open}}) {
    if (const Json* f = Field(msg, key)) {
      if (!f->is_boolean())
        return Error(s, "setRoom", RelayCode::BadRequest, std::string("\"") + key + "\" must be a boolean");
      *flag = f->get<bool>();
    }
  }
  room.open = open;
  room.visible = visible;
  Reindex(room);
  Broadcast(room, Json{{"op", "room"}, {"actor", s->actor}, {"open", open}, {"visible", visible}});
}

void RelayService::OnEvent(const std::shared_ptr<RelaySession>& s, const Json& msg) {
  if (!s->room) return Error(s, "event", RelayCode::NotAllowed, "not in a room");
  const Json* code = Field(msg, "code");
  if (!code || !code->is_number_integer() || code->get<std::int64_t>() < 0 || code->get<std::int64_t>() > 255) {
    return Error(s, "event", RelayCode::BadRequest, "\"code\" must be an integer from 0 to 255");
  }
  bool all = false;
  if (const Json* to = Field(msg, "to")) {
    if (*to == "all")
      all = true;
    else if (*to != "others")
      return Error(s, "event", RelayCode::BadRequest, "\"to\" must be \"all\" or \"others\"");
  }
  Json event{{"op", "event"}, {"code", *code}, {"sender", s->actor}};
  if (const Json* data = Field(msg, "data"))
    event["data"] = *data;
  else
    event["data"] = nullptr;
  Broadcast(*s->room, std::move(event), all ? nullptr : s.get());
}

void RelayService::OnRoomList(const std::shared_ptr<RelaySession>& s) {
  Json rooms = Json::array();
  auto lobby = lobbies_.find(s->appVersion);
  if (lobby != lobbies_.end()) {
    for (auto& [serial, room] : lobby->second.visible) {
      if (rooms.size() >= options_.maxRoomList) break;
      Json listed = Json::object();
      for (const auto& key : room->lobbyProperties) {
        if (auto it = room->properties.find(key); it != room->properties.end()) listed[key] = *it;
      }
      rooms.push_back(Json{{"name", room->name},
                           {"players", room->players.size()},
                           {"maxPlayers", room->maxPlayers},
                           {"open", room->open},
                           {"props", std::move(listed)}});
    }
  }
  Reply(s, Json{{"op", "roomList"}, {"rooms", std::move(rooms)}});
}

nlohmann::json RelayService::PlayersJson(const RelayRoom& room) {
  Json actors = Json::array();
  for (const auto& p : room.players) actors.push_back(p->actor);
  return actors;
}

nlohmann::json RelayService::RoomJson(const RelayRoom& room) const {
  return Json{{"name", room.name},
              {"maxPlayers", room.maxPlayers},
              {"open", room.open},
              {"visible", room.visible},
              {"props", room.properties},
              {"lobbyProps", room.lobbyProperties},
              {"players", PlayersJson(room)},
              {"master", room.masterActor}};
}

std::shared_ptr<const std::string> RelayService::Encode(Json message) const {
  message["t"] = clock_.Now();
  return std::make_shared<const std::string>(Dump(message));
}

void RelayService::Reply(const std::shared_ptr<RelaySession>& s, Json message) const {
  s->Send(Encode(std::move(message)));
}

void RelayService::Error(const std::shared_ptr<RelaySession>& s, const std::string& request, int code,
                         const std::string& message) const {
  Reply(s, Json{{"op", "error"}, {"req", request}, {"code", code}, {"msg", message}});
}

void RelayService::Broadcast(const RelayRoom& room, Json message, const RelaySession* except) const {
  auto text = Encode(std::move(message));
  for (const auto& p : room.players) {
    if (p.get() != except) p->Send(text);
  }
}

}  // namespace server
