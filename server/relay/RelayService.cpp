/*
 * Runs the relay's rooms: admits connections, turns each client message into a change of room
 * state and sends the outcome to the player or the whole room. Accept wraps a socket in a session;
 * Handle decodes a message before any lock is taken and passes it to one of the On... methods.
 * Creating and joining end in Enter, leaving and disconnecting in Exit. Both update the lobby
 * directory, which random joins and room lists read instead of the rooms themselves. A room's
 * mutex is taken before the directory mutex, and the changes and sends of one room happen under
 * its mutex, so its players see them in one order. Session bookkeeping, address counts and the
 * sweep timer have small locks of their own.
 */
#include "server/relay/RelayService.h"

#include <malloc.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iostream>
#include <limits>

#include "online/relay/RelayWire.h"
#include "server/net/ClientAddress.h"
#include "server/relay/RelaySession.h"

namespace server {

namespace {

// Steady time, so that rate windows and log intervals are not disturbed when the wall clock is
// set.
std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// JSON text that is the same for values the relay treats as equal (1 and 1.0,
// 0 and -0.0): what the random-join index files values under.
nlohmann::json Canonical(const nlohmann::json& v) {
  if (v.is_number_float()) {
    double d = v.get<double>();
    // 2.0 becomes 2 and -0.0 becomes 0, while 2.5 stays a float. The bound lies just under 2^53
    // (about 9.007e15), up to which a double holds every integer exactly, so the cast loses
    // nothing.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15) return static_cast<std::int64_t>(d);
    return v;
  }
  // Larger unsigned values stay as they are: the cast would turn them negative and file them under
  // another number.
  if (v.is_number_unsigned() && v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX))
    return static_cast<std::int64_t>(v.get<std::uint64_t>());
  if (v.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& e : v) out.push_back(Canonical(e));
    return out;
  }
  if (v.is_object()) {
    nlohmann::json out = nlohmann::json::object();
    // The library's default object keeps its keys sorted, so two objects with the same members
    // give the same text in whatever order they were sent.
    for (const auto& [k, e] : v.items()) out[k] = Canonical(e);
    return out;
  }
  return v;
}

// Index entry: room size (0: any), then the listed key and its value (both
// empty: every joinable room of that size). Length-prefixed, so unambiguous.
std::string IndexKey(int maxPlayers, const std::string& key, const std::string& value) {
  // Size 2, key "map" and value 3 give "2:3:map3". Without the length, key "a1" with value 2 and
  // key "a" with value 12 would both end in "a12"; with it they are "2:2:a12" and "2:1:a12".
  return std::to_string(maxPlayers) + ':' + std::to_string(key.size()) + ':' + key + value;
}

// Names the server makes must not be guessable: 128 random bits.
std::string RandomRoomName() {
  unsigned char bytes[16];
  std::size_t got = 0;
  // getrandom may return fewer bytes than asked for, so the loop goes on from where the last call
  // stopped until all 16 are filled.
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  static const char* kHex = "0123456789abcdef";
  std::string name = "room-";
  for (unsigned char b : bytes) {
    name += kHex[b >> 4];
    name += kHex[b & 15];
  }
  return name;
}

// Shortens client text for an error message. The cut counts bytes and may split a UTF-8 character;
// DumpJson replaces the broken rest when the message is encoded.
std::string Quote(const std::string& text) { return text.size() > 64 ? text.substr(0, 64) + "..." : text; }

}  // namespace

std::size_t EffectiveMaxClients(std::size_t configured, std::size_t descriptorLimit) {
  if (descriptorLimit == 0) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return configured;
    descriptorLimit = static_cast<std::size_t>(limit.rlim_cur);
  }
  // A limit of 1024 gives 1024 / 4 * 3 = 768, so a configured 20000 becomes 768. Limits below 4
  // divide to 0, which the lower bound raises to 1.
  return std::min(configured, std::max<std::size_t>(1, descriptorLimit / 4 * 3));
}

// Sessions and the sweep use shared_from_this, so the service has to be owned by a shared_ptr from
// the start; this is where it gets one. The cap is settled first, because Admit compares against
// options_.maxClients directly.
std::shared_ptr<RelayService> RelayService::Create(RelayOptions options) {
  std::size_t cap = EffectiveMaxClients(options.maxClients);
  if (cap < options.maxClients) {
    std::cerr << "relay: client cap lowered from " << options.maxClients << " to " << cap
              << " to stay inside the descriptor limit\n";
    options.maxClients = cap;
  }
  return std::shared_ptr<RelayService>(new RelayService(options));
}

RelayService::RelayService(RelayOptions options) : options_(options), clock_(options.clockStart) {}

// The line is joined into one string before it is written, so that it reaches the stream in one
// piece when several threads log.
void RelayService::Log(const std::string& line) const { std::cerr << ("relay: " + line + "\n") << std::flush; }

void RelayService::Accept(beast::tcp_stream stream, Request request) {
  beast::error_code peerError;
  const tcp::endpoint peer = stream.socket().remote_endpoint(peerError);
  // The peer is already gone: returning destroys the stream and with it the socket.
  if (peerError) return;
  std::string address = ClientAddressOf(request, peer, options_.trustedProxies);
  // Sessions are dealt to the contexts in turn. With no contexts set, the session stays on the
  // executor its stream came with.
  if (!contexts_.empty()) {
    // The descriptor moves to the chosen io_context's reactor.
    asio::io_context& target = *contexts_[nextContext_++ % contexts_.size()];
    beast::error_code ec;
    tcp::socket& from = stream.socket();
    // Read before the release, since assign needs to know whether the descriptor is IPv4 or IPv6
    // and the old socket can no longer tell afterwards.
    auto protocol = from.local_endpoint(ec).protocol();
    if (ec) return;
    auto fd = from.release(ec);
    if (ec) return;
    tcp::socket moved(target);
    moved.assign(protocol, fd, ec);
    // After release neither socket owns the descriptor, so a failed assign has to close it by hand
    // or it would leak.
    if (ec) {
      ::close(fd);
      return;
    }
    std::make_shared<RelaySession>(shared_from_this(), beast::tcp_stream(std::move(moved)), std::move(address))
        ->Start(std::move(request));
    return;
  }
  std::make_shared<RelaySession>(shared_from_this(), std::move(stream), std::move(address))->Start(std::move(request));
}

// Sets the contexts that Accept deals sessions to and lowers the client cap by what they hold
// themselves. Both are written without a lock while Accept and Admit read them, so this belongs
// before the first connection.
void RelayService::SpreadOver(std::vector<asio::io_context*> contexts) {
  contexts_ = std::move(contexts);
  rlimit limit{};
  if (contexts_.empty() || getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  constexpr std::size_t kPerContext = 3;
  std::size_t held = kPerContext * contexts_.size();
  std::size_t descriptors = static_cast<std::size_t>(limit.rlim_cur);
  // With a limit of 1024 and 8 contexts, 24 are set aside and the cap is 1000 / 4 * 3 = 750. The
  // fallback is 1 and not 0, because 0 would make EffectiveMaxClients read the process limit
  // again.
  std::size_t cap = EffectiveMaxClients(options_.maxClients, descriptors > held + 1 ? descriptors - held : 1);
  if (cap < options_.maxClients) options_.maxClients = cap;
}

std::chrono::milliseconds RelayService::SweepPeriod() const {
  auto shortest = std::min({options_.pingInterval, options_.dropTimeout, options_.connectTimeout, options_.roomJoinTimeout});
  // A quarter of the shortest timeout, so that none is noticed much too late. The default 2000 ms
  // ping interval gives 500 ms; an interval of 100 ms gives 25 ms.
  return std::clamp(shortest / 4, std::chrono::milliseconds(5), std::chrono::milliseconds(500));
}

void RelayService::StartSweep(const asio::any_io_executor& executor) {
  // The exchange lets one caller through, so sessions registering at the same moment cannot start
  // two sweeps.
  if (sweeping_.exchange(true)) return;
  // The timer is held by its own wait, so it goes with its io_context.
  auto timer = std::make_shared<asio::steady_timer>(executor);
  {
    std::lock_guard lock(sweepMutex_);
    sweepTimer_ = timer;
  }
  ScheduleSweep(shared_from_this(), timer, SweepPeriod());
}

// Arms one wait, whose handler sweeps and arms the next. The handler holds the service weakly, so
// a running sweep does not keep it alive; the chain ends when the service is gone or the timer is
// cancelled.
void RelayService::ScheduleSweep(std::weak_ptr<RelayService> weak, std::shared_ptr<asio::steady_timer> timer,
                                 std::chrono::milliseconds period) {
  timer->expires_after(period);
  timer->async_wait([weak, timer, period](beast::error_code ec) {
    auto self = weak.lock();
    if (ec || !self) return;
    self->SweepOnce();
    ScheduleSweep(weak, timer, period);
  });
}

// Picks the sessions that need attention under the lock and posts their ticks after it, so the
// session map is not held while they are woken. The strong references keep the sessions alive in
// between.
void RelayService::SweepOnce() {
  std::int64_t now = SteadyMs();
  std::vector<std::shared_ptr<RelaySession>> due;
  {
    std::lock_guard lock(sessionsMutex_);
    for (auto& [raw, weak] : sessions_) {
      if (!raw->NeedsTick(now)) continue;
      // A session whose last owner has let go may still be in the map until Forget removes it;
      // lock() then returns null and it is passed over.
      if (auto s = weak.lock()) due.push_back(std::move(s));
    }
  }
  for (auto& s : due) s->PostTick();
  MaybeTrim();
}

void RelayService::Shutdown() {
  {
    std::lock_guard lock(sweepMutex_);
    // A timer must not be used from two threads at once, so the cancel is posted to the timer's
    // own executor rather than made here.
    if (auto timer = sweepTimer_.lock()) asio::post(timer->get_executor(), [timer] { timer->cancel(); });
  }
  std::vector<std::shared_ptr<RelaySession>> open;
  {
    std::lock_guard lock(sessionsMutex_);
    for (auto& [raw, weak] : sessions_) {
      if (auto s = weak.lock()) open.push_back(std::move(s));
    }
  }
  {
    std::lock_guard lock(directoryMutex_);
    shutdown_ = true;
    // Rooms with players outlive this, as each session holds its room. Exit and Reindex later find
    // no lobby and leave the directory alone.
    lobbies_.clear();
    roomCount_ = 0;
  }
  // Closed only after both locks are released, so that a session being closed can call back into
  // the service, for instance through Remove, without deadlock.
  for (auto& s : open) s->Close(websocket::close_code::going_away, "server shutting down");
}

std::size_t RelayService::RoomCount() const {
  std::lock_guard lock(directoryMutex_);
  return roomCount_;
}

std::size_t RelayService::ClientCount() const { return clientCount_.load(); }

// Reserves a place for one client, first in its address's count and then in the total. Each true
// must be matched by one Release with the same address; a false leaves nothing reserved.
bool RelayService::Admit(const std::string& address) {
  if (options_.maxClientsPerAddress > 0) {
    std::lock_guard lock(addressMutex_);
    std::size_t& mine = perAddress_[address];
    if (mine >= options_.maxClientsPerAddress) {
      if (mine == 0) perAddress_.erase(address);
      return false;
    }
    ++mine;
  }
  std::size_t n = clientCount_.load();
  while (n < options_.maxClients) {
    // A failed exchange reloads n, and the loop condition checks it against the cap again, so
    // threads admitting at the same moment cannot go past maxClients together.
    if (clientCount_.compare_exchange_weak(n, n + 1)) return true;
  }
  if (options_.maxClientsPerAddress > 0) {
    std::lock_guard lock(addressMutex_);
    // The total is full, so the place taken for the address above is given back. Entries that
    // reach zero are erased, which keeps the map to addresses with clients.
    if (auto it = perAddress_.find(address); it != perAddress_.end() && --it->second == 0) perAddress_.erase(it);
  }
  // Once, then at most every ten seconds, with the refusals in between.
  std::size_t refused = ++refusedFull_;
  std::int64_t now = SteadyMs(), last = lastFullLogMs_.load();
  // Of several threads that find the interval over, the exchange lets one write the line. A last
  // value of 0 means nothing has been logged yet.
  if ((last == 0 || now - last >= 10000) && lastFullLogMs_.compare_exchange_strong(last, now)) {
    Log("client cap of " + std::to_string(options_.maxClients) + " reached: " + std::to_string(refused) +
        " connection(s) refused with 1013 so far");
  }
  return false;
}

// Gives back what a successful Admit reserved. Calling it without one would lower the total below
// the real number of clients.
void RelayService::Release(const std::string& address) {
  if (options_.maxClientsPerAddress > 0) {
    std::lock_guard lock(addressMutex_);
    if (auto it = perAddress_.find(address); it != perAddress_.end() && --it->second == 0) perAddress_.erase(it);
  }
  --clientCount_;
  MaybeTrim();
}

std::size_t RelayService::ClientsFrom(const std::string& address) const {
  std::lock_guard lock(addressMutex_);
  auto it = perAddress_.find(address);
  return it == perAddress_.end() ? 0 : it->second;
}

// Tells whether the session may try a room name now, by its own count and by its address's. It
// runs before the room is looked up, so a refusal says nothing about whether the name exists. With
// the default of 10, ten misses are answered with "room not found" and the next join within the
// minute is refused, even for a room that exists.
bool RelayService::MayJoinByName(const std::shared_ptr<RelaySession>& s) {
  const std::int64_t now = SteadyMs();
  if (now - s->failedJoinsSinceMs >= 60000) {
    s->failedJoinsSinceMs = now;
    s->failedJoins = 0;
  }
  if (s->failedJoins >= options_.maxFailedJoinsPerConnection) return false;
  std::lock_guard lock(addressMutex_);
  auto it = failedJoins_.find(s->address);
  if (it == failedJoins_.end()) return true;
  // The address's minute is over: its entry goes, and the next failure opens a new window.
  if (now - it->second.since >= 60000) {
    failedJoins_.erase(it);
    return true;
  }
  return it->second.count < options_.maxFailedJoinsPerAddress;
}

// Records one miss for the session and for its address. The session's window is renewed only in
// MayJoinByName, which therefore has to run first, as it does in OnJoin.
void RelayService::CountFailedJoin(const std::shared_ptr<RelaySession>& s) {
  ++s->failedJoins;
  const std::int64_t now = SteadyMs();
  std::lock_guard lock(addressMutex_);
  // Windows of a minute that ended are forgotten as they are met; the map
  // holds at most the addresses that failed within the last minute or so.
  if (failedJoins_.size() > 100000) {
    for (auto it = failedJoins_.begin(); it != failedJoins_.end();)
      it = now - it->second.since >= 60000 ? failedJoins_.erase(it) : std::next(it);
  }
  FailedJoins& f = failedJoins_[s->address];
  if (now - f.since >= 60000) f = FailedJoins{now, 0};
  ++f.count;
}

// Returns freed heap memory to the system once clients have left. clientsAtTrim_ follows the count
// upwards, so a trim needs a drop since the last high mark: after a peak of 1000, the call that
// sees 900 trims and makes 900 the new mark. Trims are at least five seconds apart, and the
// exchange gives each to one thread.
void RelayService::MaybeTrim() {
  std::size_t clients = clientCount_.load();
  std::size_t before = clientsAtTrim_.load();
  if (clients >= before) {
    if (clients > before) clientsAtTrim_.compare_exchange_strong(before, clients);  // remember the high mark
    return;
  }
  std::int64_t now = SteadyMs(), last = lastTrimMs_.load();
  if (now - last < 5000 || !lastTrimMs_.compare_exchange_strong(last, now)) return;
  clientsAtTrim_ = clients;
  malloc_trim(0);
}

// Makes the session known to the sweep, to Shed and to Shutdown. The map holds it weakly, so being
// registered does not keep a session alive. The first one also starts the sweep, on its own
// executor.
void RelayService::Register(const std::shared_ptr<RelaySession>& session) {
  {
    std::lock_guard lock(sessionsMutex_);
    sessions_[session.get()] = session;
  }
  if (!sweeping_.load()) StartSweep(session->Executor());
}

void RelayService::Forget(RelaySession* session) {
  std::lock_guard lock(sessionsMutex_);
  sessions_.erase(session);
}

// Takes the session out of the map and out of its room. The map's lock is released before Exit
// takes a room's, so the two are never held together here.
void RelayService::Remove(const std::shared_ptr<RelaySession>& session) {
  {
    std::lock_guard lock(sessionsMutex_);
    sessions_.erase(session.get());
  }
  Exit(session);
}

// Brings the unsent output of all clients back under the budget by dropping those with the largest
// queues. Sizes are noted under the lock; sorting and dropping happen after it.
void RelayService::Shed() {
  if (shedding_.exchange(true)) return;  // one thread sheds, the others go on
  std::vector<std::pair<std::size_t, std::shared_ptr<RelaySession>>> queues;
  {
    std::lock_guard lock(sessionsMutex_);
    for (auto& [raw, weak] : sessions_) {
      std::size_t q = raw->QueuedBytes();
      if (q == 0) continue;
      if (auto s = weak.lock()) queues.emplace_back(q, std::move(s));
    }
  }
  std::sort(queues.begin(), queues.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  // Down to three quarters, so that the next few messages do not shed again.
  std::size_t target = options_.maxTotalQueuedBytes / 4 * 3;
  std::size_t dropped = 0, freed = 0;
  for (auto& [q, s] : queues) {
    // The total is read again before each drop, since queues also drain by themselves; dropping
    // stops as soon as it is low enough.
    if (queued_.load() <= target) break;
    freed += s->Drop();
    ++dropped;
  }
  shedding_ = false;
  if (dropped) {
    Log("output budget of " + std::to_string(options_.maxTotalQueuedBytes) + " bytes exceeded: dropped " +
        std::to_string(dropped) + " client(s) with the largest queues (" + std::to_string(freed) + " bytes)");
  }
}

void RelayService::Refuse(const std::shared_ptr<RelaySession>& session, const std::string& request, int code,
                          const std::string& message) {
  Error(session, request, code, message);
}

// Entry point for one client message. The order of the checks matters: a ping is answered first
// and leaves the paused state as it is, then the paused state is updated, then the connection
// state is checked, and only then is a decoding error reported. A client that has not connected
// thus hears "connect first" even when its request is malformed too.
void RelayService::Handle(const std::shared_ptr<RelaySession>& s, std::string_view text) {
  // Decoding and checking happen before any lock.
  RelayDecoded d = DecodeRelayMessage(text, options_);
  const RelayRequest& r = d.request;
  if (r.op == RelayOp::Ping) {
    if (!d.ok) return Error(s, "ping", d.code, d.message);
    // The clock estimate wants the shortest path. Written as the JSON
    // library writes it (keys in order), without building a document when
    // the echo is an integer, as the reference client's is.
    if (!r.echo || r.echo->is_number_integer()) {
      std::string text = "{";
      if (r.echo) {
        text += R"("c":)";
        // Unsigned values are read as such, because those above INT64_MAX would come back negative
        // through the signed type.
        text += r.echo->is_number_unsigned() ? std::to_string(r.echo->get<std::uint64_t>())
                                             : std::to_string(r.echo->get<std::int64_t>());
        text += ',';
      }
      text += R"("op":"pong","t":)";
      text += std::to_string(clock_.Now());
      text += '}';
      return s->Send(std::make_shared<const std::string>(std::move(text)));
    }
    Json pong{{"op", "pong"}};
    pong["c"] = *r.echo;
    return Reply(s, std::move(pong));
  }
  if (r.op == RelayOp::Pause) {
    // The keep-alive may have been set after connecting; the latest one counts.
    if (r.keepAlive) s->keepAlive = std::chrono::milliseconds(*r.keepAlive);
    s->SetPaused(true);
    return;
  }
  if (d.hasOp) s->SetPaused(false);  // any other message shows the client is back
  if (r.op == RelayOp::Resume) return;
  if (!s->connected && r.NeedsConnect()) return Error(s, r.opName, RelayCode::NotAllowed, "connect first");
  if (r.op == RelayOp::Connect && s->connected)
    return Error(s, "connect", RelayCode::NotAllowed, "already connected");
  if (!d.ok) return Error(s, r.opName, d.code, d.message);
  switch (r.op) {
    case RelayOp::Connect: return OnConnect(s, r);
    case RelayOp::Create: return OnCreate(s, r);
    case RelayOp::Join: return OnJoin(s, r);
    case RelayOp::JoinRandom: return OnJoinRandom(s, r);
    case RelayOp::Leave: return OnLeave(s);
    case RelayOp::SetProps: return OnSetProperties(s, r);
    case RelayOp::SetRoom: return OnSetRoom(s, r);
    case RelayOp::Event: return OnEvent(s, r);
    case RelayOp::RoomList: return OnRoomList(s);
    default: return Error(s, r.opName, RelayCode::BadRequest, "unknown operation");
  }
}

void RelayService::OnConnect(const std::shared_ptr<RelaySession>& s, const RelayRequest& r) {
  s->appVersion = r.text;
  s->keepAlive = std::chrono::milliseconds(r.keepAlive.value_or(0));
  s->SetInRoom(false);  // the time to join a room runs from here
  s->connected = true;
  Reply(s, Json{{"op", "connected"},
                {"keepAlive", r.keepAlive.value_or(0)},
                {"pingInterval", options_.pingInterval.count()},
                {"dropTimeout", options_.dropTimeout.count()}});
}

// Makes a room with the sender as its first player. The limit and the name are checked in the same
// hold of the directory that files the room, so two creators cannot both get one name or the last
// free place.
void RelayService::OnCreate(const std::shared_ptr<RelaySession>& s, const RelayRequest& r) {
  if (s->room) return Error(s, "create", RelayCode::NotAllowed, "already in a room");
  auto room = std::make_shared<RelayRoom>();
  room->appVersion = s->appVersion;
  room->maxPlayers = r.maxPlayers;
  room->open = r.open;
  room->visible = r.visible;
  room->properties = r.props;
  room->lobbyProperties = r.lobbyProps;
  std::string name = r.text.empty() ? RandomRoomName() : r.text;
  // Held from before the room can be found until its creator is seated and
  // told, so that nobody joins half a room or is announced before it.
  std::lock_guard roomLock(room->mutex);
  int refusal = 0;
  {
    std::lock_guard lock(directoryMutex_);
    RelayLobby& lobby = lobbies_[s->appVersion];
    // A name the client chose is refused when taken; a generated one is simply drawn again below.
    if (!r.text.empty() && lobby.rooms.count(name)) {
      refusal = RelayCode::RoomNameTaken;
    } else if (roomCount_ >= options_.maxRooms) {
      refusal = RelayCode::ServerFull;
    } else {
      while (lobby.rooms.count(name)) name = RandomRoomName();
      room->name = name;
      room->serial = nextSerial_++;
      lobby.rooms.emplace(name, room);
      ++roomCount_;
    }
    // Looking up lobbies_ by version created the lobby if there was none. It is erased again, so
    // refused requests do not leave empty lobbies behind.
    if (refusal && lobby.rooms.empty()) lobbies_.erase(s->appVersion);
  }
  if (refusal == RelayCode::RoomNameTaken) return Error(s, "create", refusal, "a room of that name exists");
  if (refusal) return Error(s, "create", refusal, "the server holds its maximum number of rooms");
  Enter(s, *room, true);
}

// Joins a room by name. The directory lock is released before the room's is taken, to keep the
// lock order, so the room may change or empty in between; its state is therefore checked under its
// own lock.
void RelayService::OnJoin(const std::shared_ptr<RelaySession>& s, const RelayRequest& r) {
  if (s->room) return Error(s, "join", RelayCode::NotAllowed, "already in a room");
  if (!MayJoinByName(s)) return Error(s, "join", RelayCode::RateLimited, "too many joins of rooms that do not exist");
  std::shared_ptr<RelayRoom> room;
  {
    std::lock_guard lock(directoryMutex_);
    if (auto lobby = lobbies_.find(s->appVersion); lobby != lobbies_.end()) {
      if (auto it = lobby->second.rooms.find(r.text); it != lobby->second.rooms.end()) room = it->second;
    }
  }
  if (!room) {
    CountFailedJoin(s);
    return Error(s, "join", RelayCode::RoomNotFound, "room not found");
  }
  std::lock_guard roomLock(room->mutex);
  // The last player left after the lookup and the room is out of the directory. Entering it now
  // would seat the player where nobody could follow. It is not counted as a failed join, as the
  // name did exist.
  if (room->removed) return Error(s, "join", RelayCode::RoomNotFound, "room not found");
  if (!room->open) return Error(s, "join", RelayCode::RoomClosed, "room closed");
  if (room->Full()) return Error(s, "join", RelayCode::RoomFull, "room full");
  Enter(s, *room, false);
}

// Seats the sender in the oldest fitting room found through the index, or in a new one when
// createIfNone is set. Each try picks a candidate under the directory mutex, releases it and
// checks the candidate under its own mutex.
void RelayService::OnJoinRandom(const std::shared_ptr<RelaySession>& s, const RelayRequest& r) {
  if (s->room) return Error(s, "joinRandom", RelayCode::NotAllowed, "already in a room");
  const Json& expected = *r.expect;
  std::vector<std::string> wanted;
  for (const auto& [key, value] : expected.items()) wanted.push_back(IndexKey(r.maxPlayers, key, DumpJson(Canonical(value))));
  // Without expected properties, the entry with an empty key serves: it holds every joinable room
  // of that size, or of any size when maxPlayers is 0.
  if (wanted.empty()) wanted.push_back(IndexKey(r.maxPlayers, "", ""));
  // A join that makes its room when none fits: the room is made (and locked)
  // before the search and filed in the same hold of the directory that
  // found nothing, so that a second search at the same moment finds it and
  // waits for its lock until the creator is seated.
  std::shared_ptr<RelayRoom> fresh;
  std::unique_lock<std::mutex> freshLock;
  std::vector<std::string> freshKeys;
  if (r.createIfNone) {
    fresh = std::make_shared<RelayRoom>();
    fresh->appVersion = s->appVersion;
    fresh->maxPlayers = r.maxPlayers > 0 ? r.maxPlayers : options_.maxPlayersPerRoom;
    fresh->properties = r.props;
    fresh->lobbyProperties = r.lobbyProps;
    fresh->name = RandomRoomName();
    // Worked out before the directory is locked. They stay valid, since nobody else can change the
    // room before it is filed.
    freshKeys = JoinableKeys(*fresh);
    // Nobody else can reach this room: holding it beside a picked room's
    // lock cannot deadlock.
    freshLock = std::unique_lock(fresh->mutex);
  }
  // The index may lag a room by the moment between its change and its
  // re-filing; the room's own state decides, and a stale pick is retried.
  // Each stale pick means another player took the room's last seat, so a
  // join that can create keeps trying, and at its last try creates.
  const int attempts = fresh ? 64 : 4;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    std::shared_ptr<RelayRoom> pick;
    bool filed = false, full = false;
    // A join that can create skips the search on its last try, so it either files its room or is
    // told the server is full. Only a join without createIfNone can reach the "no room fits" at
    // the end.
    const bool search = !fresh || attempt + 1 < attempts;
    {
      std::lock_guard lock(directoryMutex_);
      auto lobby = lobbies_.find(s->appVersion);
      const std::map<std::uint64_t, RelayRoom*>* shortest = nullptr;
      for (const auto& key : wanted) {
        if (!search || lobby == lobbies_.end()) break;
        auto it = lobby->second.joinable.find(key);
        // No room is filed under this key, so none can meet all the expectations and the other
        // keys need no look.
        if (it == lobby->second.joinable.end()) {
          shortest = nullptr;
          break;
        }
        // A fitting room is filed under every wanted key, so going through the smallest set is
        // enough: with 500 rooms under one key and 5 under another, only 5 are looked at.
        if (!shortest || it->second.size() < shortest->size()) shortest = &it->second;
      }
      std::size_t examined = 0;
      if (shortest) for (const auto& [serial, room] : *shortest) {
        ++randomExamined_;
        // With one expected key every room filed under it fits; with more, the
        // others are checked against the room's own entries, within a bound.
        const std::vector<std::string>& keys = room->indexKeys;
        bool fits = wanted.size() == 1 || std::all_of(wanted.begin(), wanted.end(), [&keys](const std::string& k) {
                      return std::find(keys.begin(), keys.end(), k) != keys.end();
                    });
        if (fits) {
          // The index holds plain pointers. They are valid under the directory mutex, because Exit
          // takes a room out of the index in the same hold that takes it out of rooms; the shared
          // pointer keeps it alive after that.
          pick = room->shared_from_this();
          break;
        }
        // Only rooms that do not fit count towards the bound. Once it is reached the search gives
        // up, even if a fitting room lies further on.
        if (++examined >= options_.randomJoinScan) break;
      }
      if (!pick && fresh) {
        if (roomCount_ >= options_.maxRooms) {
          full = true;
        } else {
          RelayLobby& home = lobbies_[s->appVersion];
          while (home.rooms.count(fresh->name)) fresh->name = RandomRoomName();
          fresh->serial = nextSerial_++;
          home.rooms.emplace(fresh->name, fresh);
          ++roomCount_;
          for (const auto& key : freshKeys) home.joinable[key][fresh->serial] = fresh.get();
          // Records where the room is filed, so that Reindex and Exit can find those entries and
          // remove them.
          fresh->indexKeys = freshKeys;
          filed = true;
        }
      }
    }
    if (full) return Error(s, "joinRandom", RelayCode::ServerFull, "the server holds its maximum number of rooms");
    // The directory mutex has been released here, which Enter needs: its Reindex takes that mutex
    // again.
    if (filed) return Enter(s, *fresh, true);
    if (!pick) break;
    std::lock_guard roomLock(pick->mutex);
    bool fits = !pick->removed && pick->open && pick->visible && !pick->Full() &&
                (r.maxPlayers == 0 || pick->maxPlayers == r.maxPlayers);
    for (const auto& [key, value] : expected.items()) {
      if (!fits) break;
      auto have = pick->properties.find(key);
      // The library compares numbers across types, so 1 equals 1.0, just as Canonical files them
      // together. A property that is not among the lobby properties does not match, even if its
      // value is right.
      fits = pick->Listed(key) && have != pick->properties.end() && *have == value;
    }
    if (fits) return Enter(s, *pick, false);
  }
  Error(s, "joinRandom", RelayCode::NoMatchFound, "no room fits");
}

// Seats the session and tells everyone. The caller holds the room's mutex but not the directory's,
// and has made sure that there is a free seat. The newcomer gets "joined" before the lock is
// released, so nothing that happens in the room later can be queued to it first.
void RelayService::Enter(const std::shared_ptr<RelaySession>& s, RelayRoom& room, bool created) {
  s->room = room.shared_from_this();
  s->SetInRoom(true);
  // Numbers only go up and are not given out twice in a room: if actor 2 leaves, the next to enter
  // a room that had two players is 3.
  s->actor = room.nextActor++;
  room.players.push_back({s, s->actor});
  // Zero means no master yet, so the first to enter becomes it.
  if (!room.masterActor) room.masterActor = s->actor;
  Reindex(room);
  Reply(s, Json{{"op", "joined"}, {"created", created}, {"actor", s->actor}, {"room", RoomJson(room)}});
  Broadcast(room, Encode(Json{{"op", "playerEntered"}, {"actor", s->actor}, {"players", PlayersJson(room)}}), s.get());
}

void RelayService::OnLeave(const std::shared_ptr<RelaySession>& s) {
  if (!s->room) return Error(s, "leave", RelayCode::NotAllowed, "not in a room");
  Exit(s);
  Reply(s, Json{{"op", "left"}});
}

// Takes the session out of its room and does nothing if it is in none, so a disconnect after a
// leave is harmless. The last player's exit also removes the room from the directory; otherwise
// the remaining players are told.
void RelayService::Exit(const std::shared_ptr<RelaySession>& s) {
  // This reference keeps the room and its mutex alive until the lock below is released, even when
  // the directory drops the room meanwhile.
  std::shared_ptr<RelayRoom> room = std::move(s->room);
  s->room.reset();
  if (!room) return;
  s->SetInRoom(false);
  int actor = s->actor;
  s->actor = 0;
  std::lock_guard roomLock(room->mutex);
  auto& players = room->players;
  players.erase(std::remove_if(players.begin(), players.end(), [&](const RelaySeat& p) { return p.session == s; }),
                players.end());
  if (players.empty()) {
    room->removed = true;
    std::lock_guard lock(directoryMutex_);
    auto lobby = lobbies_.find(room->appVersion);
    // After Shutdown the lobbies are gone and roomCount_ is already 0; going on would count below
    // zero.
    if (lobby == lobbies_.end()) return;
    // The index and the visible list hold plain pointers to the room, so they are cleared in the
    // same hold of the directory that gives up its owning entry.
    for (const auto& key : room->indexKeys) {
      auto it = lobby->second.joinable.find(key);
      if (it == lobby->second.joinable.end()) continue;
      it->second.erase(room->serial);
      if (it->second.empty()) lobby->second.joinable.erase(it);
    }
    room->indexKeys.clear();
    lobby->second.visible.erase(room->serial);
    if (auto it = lobby->second.rooms.find(room->name); it != lobby->second.rooms.end() && it->second == room) {
      lobby->second.rooms.erase(it);
      --roomCount_;
    }
    if (lobby->second.rooms.empty()) lobbies_.erase(lobby);
    return;
  }
  if (room->masterActor == actor) {
    // The longest-present remaining player takes over.
    room->masterActor = players.front().actor;
  }
  Reindex(*room);
  Broadcast(*room, Encode(Json{{"op", "playerLeft"},
                               {"actor", actor},
                               {"master", room->masterActor},
                               {"players", PlayersJson(*room)}}));
}

// Lists the index entries a room belongs under, or none when nobody could join it. The caller
// holds the room's mutex, unless the room is still unknown to others. The order is fixed by the
// room's own data, so Reindex can compare two results directly.
std::vector<std::string> RelayService::JoinableKeys(const RelayRoom& room) {
  std::vector<std::string> keys;
  if (room.removed || !room.open || !room.visible || room.Full()) return keys;
  std::vector<std::pair<std::string, std::string>> listed;
  for (const auto& key : room.lobbyProperties) {
    if (auto it = room.properties.find(key); it != room.properties.end())
      listed.emplace_back(key, DumpJson(Canonical(*it)));
  }
  // Each entry is made for the room's own size and for any size. A two-seat room listing map = 3
  // gives "2:0:", "2:3:map3", "0:0:" and "0:3:map3".
  for (int size : {room.maxPlayers, 0}) {
    keys.push_back(IndexKey(size, "", ""));
    for (const auto& [key, value] : listed) keys.push_back(IndexKey(size, key, value));
  }
  return keys;
}

// Brings the directory in line with the room. It is called with the room's mutex held, after each
// change to its players, flags or properties and before the change is announced.
void RelayService::Reindex(RelayRoom& room) {
  // Everything that costs is made before the directory is locked.
  std::vector<std::string> keys = JoinableKeys(room);
  std::string entry;
  // A full or closed room stays in the room list, which shows its player count and open flag; only
  // a hidden one is left out. The join index is stricter.
  bool visible = !room.removed && room.visible;
  if (visible) {
    Json listed = Json::object();
    for (const auto& key : room.lobbyProperties) {
      if (auto it = room.properties.find(key); it != room.properties.end()) listed[key] = *it;
    }
    entry = DumpJson(Json{{"name", room.name},
                          {"players", room.players.size()},
                          {"maxPlayers", room.maxPlayers},
                          {"open", room.open},
                          {"props", std::move(listed)}});
  }
  std::lock_guard lock(directoryMutex_);
  if (shutdown_) return;
  auto found = lobbies_.find(room.appVersion);
  if (found == lobbies_.end()) return;
  RelayLobby& lobby = found->second;
  // Many changes leave the keys as they were, for instance a player entering a room that still has
  // seats, and then the index is not touched.
  if (keys != room.indexKeys) {
    for (const auto& key : room.indexKeys) {
      auto it = lobby.joinable.find(key);
      if (it == lobby.joinable.end()) continue;
      it->second.erase(room.serial);
      // Sets left empty are erased, so values no longer in use do not pile up in the index.
      if (it->second.empty()) lobby.joinable.erase(it);
    }
    for (const auto& key : keys) lobby.joinable[key][room.serial] = &room;
    room.indexKeys = std::move(keys);
  }
  if (visible)
    lobby.visible[room.serial] = &room;
  else
    lobby.visible.erase(room.serial);
  room.listEntry = std::move(entry);
  room.listed = visible;
}

// Changes room properties, all or nothing, and only if the expected values still hold. Check and
// change share one hold of the room's mutex: if two players both send expect turn = 1 and set turn
// = 2, the second finds 2 and is refused.
void RelayService::OnSetProperties(const std::shared_ptr<RelaySession>& s, const RelayRequest& r) {
  std::shared_ptr<RelayRoom> roomRef = s->room;
  if (!roomRef) return Error(s, "setProps", RelayCode::NotAllowed, "not in a room");
  RelayRoom& room = *roomRef;
  std::lock_guard roomLock(room.mutex);
  if (r.expect) {
    for (const auto& [key, value] : r.expect->items()) {
      auto have = room.properties.find(key);
      // Expecting null means expecting the property to be absent.
      bool same = have == room.properties.end() ? value.is_null() : *have == value;
      if (!same)
        return Error(s, "setProps", RelayCode::PropertyCheckFailed, "property \"" + Quote(key) + "\" has changed");
    }
  }
  // The changes go into a copy, so a refusal by the limits below leaves the room as it was.
  Json merged = room.properties;
  for (const auto& [key, value] : r.props.items()) {
    if (value.is_null())
      merged.erase(key);
    else
      merged[key] = value;
  }
  if (std::string why = CheckRelayProperties(merged, options_); !why.empty())
    return Error(s, "setProps", RelayCode::LimitExceeded, why);
  // Every player receives the changes as sent, removals included: that is
  // what must fit.
  auto text = Encode(Json{{"op", "props"}, {"actor", s->actor}, {"props", r.props}});
  if (text->size() > options_.maxMessageBytes)
    return Error(s, "setProps", RelayCode::LimitExceeded, "update too large to relay");
  // Nothing can be refused from here on, so the room, the directory and the players all get the
  // same change.
  room.properties = std::move(merged);
  Reindex(room);
  Broadcast(room, text);
}

// Changes the flags that were given and sends both to all players. Reindex files or unfiles the
// room, so closing or hiding it also takes it out of random joins.
void RelayService::OnSetRoom(const std::shared_ptr<RelaySession>& s, const RelayRequest& r) {
  std::shared_ptr<RelayRoom> roomRef = s->room;
  if (!roomRef) return Error(s, "setRoom", RelayCode::NotAllowed, "not in a room");
  RelayRoom& room = *roomRef;
  std::lock_guard roomLock(room.mutex);
  if (r.setOpen) room.open = *r.setOpen;
  if (r.setVisible) room.visible = *r.setVisible;
  Reindex(room);
  Broadcast(room, Encode(Json{{"op", "room"}, {"actor", s->actor}, {"open", room.open}, {"visible", room.visible}}));
}

// Passes an event on to the room. The payload is spliced in as the JSON text it came as, without
// being parsed again, and all receivers share one buffer.
void RelayService::OnEvent(const std::shared_ptr<RelaySession>& s, const RelayRequest& r) {
  std::shared_ptr<RelayRoom> room = s->room;
  if (!room) return Error(s, "event", RelayCode::NotAllowed, "not in a room");
  // Built outside the room's lock; only the clock stamp and the queueing
  // (which fix the room's order) happen under it.
  std::string text = R"({"op":"event","code":)" + std::to_string(r.code) + R"(,"sender":)" +
                     std::to_string(s->actor) + R"(,"data":)";
  // The longest stamp takes 17 characters: 5 for the key, 11 for the number and 1 for the brace.
  // The size is checked with this bound because the clock is read only later, under the lock.
  constexpr std::size_t kStampBytes = 18;  // ,"t":-2147483648}
  if (text.size() + r.data.size() + kStampBytes > options_.maxMessageBytes)
    return Error(s, "event", RelayCode::LimitExceeded, "event too large once relayed");
  text.reserve(text.size() + r.data.size() + kStampBytes);
  text += r.data;
  text += R"(,"t":)";
  // Queued in the room's order under its lock; the writes start after it.
  std::array<std::shared_ptr<RelaySession>, 4> few;
  std::vector<std::shared_ptr<RelaySession>> many;
  std::size_t n = 0;
  {
    std::lock_guard roomLock(room->mutex);
    // Stamped under the room's lock, so the stamps follow the order in which the events are
    // queued.
    text += std::to_string(clock_.Now());
    text += '}';
    auto shared = std::make_shared<const std::string>(std::move(text));
    for (const auto& p : room->players) {
      // A session for which Enqueue returns false is not kicked below.
      if ((!r.toAll && p.session == s) || !p.session->Enqueue(shared)) continue;
      if (n < few.size())
        few[n++] = p.session;
      else
        many.push_back(p.session);
    }
  }
  for (std::size_t i = 0; i < n; ++i) few[i]->Kick();
  for (auto& p : many) p->Kick();
}

// Joins the entries that Reindex prepared. This needs no room's mutex, which could not be taken
// under the directory's anyway without breaking the lock order.
void RelayService::OnRoomList(const std::shared_ptr<RelaySession>& s) {
  std::string text = R"({"op":"roomList","rooms":[)";
  // The longest tail takes 30 characters, so the bound leaves some to spare. The 1 added in the
  // check below is for the comma.
  constexpr std::size_t kTailBytes = 48;  // ],"more":true,"t":-2147483648}
  bool more = false;
  std::size_t count = 0;
  {
    std::lock_guard lock(directoryMutex_);
    if (auto lobby = lobbies_.find(s->appVersion); lobby != lobbies_.end()) {
      for (const auto& [serial, room] : lobby->second.visible) {
        // Cut where the reply would outgrow what a client reads.
        if (count >= options_.maxRoomList ||
            text.size() + room->listEntry.size() + 1 + kTailBytes > options_.maxMessageBytes) {
          more = true;
          break;
        }
        if (count++) text += ',';
        text += room->listEntry;
      }
    }
  }
  text += ']';
  if (more) text += R"(,"more":true)";
  text += R"(,"t":)" + std::to_string(clock_.Now()) + "}";
  s->Send(std::make_shared<const std::string>(std::move(text)));
}

// Actor numbers in order of entry. The room's mutex must be held, as for RoomJson.
nlohmann::json RelayService::PlayersJson(const RelayRoom& room) {
  Json actors = Json::array();
  for (const auto& p : room.players) actors.push_back(p.actor);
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

// Stamps the message with the server clock and makes it immutable text, which a broadcast can
// share among all its receivers.
std::shared_ptr<const std::string> RelayService::Encode(Json message) const {
  message["t"] = clock_.Now();
  return std::make_shared<const std::string>(DumpJson(message));
}

void RelayService::Reply(const std::shared_ptr<RelaySession>& s, Json message) const {
  // Nothing the relay writes outgrows what its clients read, replies included.
  std::shared_ptr<const std::string> text = Encode(message);
  if (text->size() > options_.maxMessageBytes) {
    const std::string op = message.value("op", std::string());
    // The client still gets an answer, naming the "op" of the reply that did not fit; the room
    // state behind that reply stays as it is.
    text = Encode(Json{{"op", "error"}, {"req", op}, {"code", RelayCode::LimitExceeded}, {"msg", "reply too large"}});
  }
  s->Send(std::move(text));
}

void RelayService::Error(const std::shared_ptr<RelaySession>& s, const std::string& request, int code,
                         const std::string& message) const {
  Reply(s, Json{{"op", "error"}, {"req", request}, {"code", code}, {"msg", message}});
}

// Sends one shared text to each player but `except`. The caller holds the room's mutex, which
// keeps the player list still and gives everyone the same order of messages.
void RelayService::Broadcast(const RelayRoom& room, const std::shared_ptr<const std::string>& text,
                             const RelaySession* except) const {
  for (const auto& p : room.players) {
    if (p.session.get() != except) p.session->Send(text);
  }
}

}  // namespace server
