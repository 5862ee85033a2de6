// Load check of whole online matches through the room relay of a real
// brickfield-server, loopback only, bounded in rooms and time. See kUsage
// (match_load --help).
//
// Every player is a raw relay peer that behaves as a device does: it joins
// the lobby of the server's matching version, meets its opponent in a random
// room of its level band (join at random, else create one) or in a friend
// room by its eight-digit number, and plays the match with the seven match
// events: the master deals the puzzle package (real generated packages, in
// their wire form) and both send their user records; pieces are mirrored as
// they are dropped and every 2 s; each puzzle's outcome goes to all and
// counts only when the relay hands it back; the next start time travels as
// a first-writer-wins room property; the match ends early when decided, or
// in sudden death. Random players then disconnect and look for a new match;
// friend rooms play rematches (both ready, properties cleared, new package).
// Each device keeps its own score from the events alone, and the two
// verdicts of every match are compared: exactly one winner.
//
// All devices' times (countdowns, the 60 s clock, the 5 s last chance, the
// 10 s wait before declaring the opponent timed out, solving and dropping)
// are scaled by 1 / --speed: 1 is a real match, 20 plays one in some 15 s.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "RawPeer.h"
#include "engine/JsonRecord.h"
#include "match/MatchingCategory.h"
#include "match/Timer.h"
#include "online/MatchEventManager.h"
#include "online/RoomManager.h"
#include "online/relay/RelayWire.h"
#include "puzzle/PuzzleDataToSend.h"
#include "puzzle/RandomMatchPuzzleData.h"
#include "services/User.h"

#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

using namespace benchrelay;
using JV = nlohmann::json;
namespace http = beast::http;
using Clock = std::chrono::steady_clock;

namespace {

// Upper bounds for --rooms and --seconds. main clamps larger requests to them instead of refusing
// them.
constexpr int kMaxRooms = 2000;
constexpr int kMaxSeconds = 900;

const char* kUsage =
    "usage: match_load [options]\n"
    "  --rooms N            concurrent rooms of two players (1..2000, default 100)\n"
    "  --seconds S          length of the run (1..900, default 30)\n"
    "  --speed X            all devices' times divided by X: 1 is a real match, 20 (default) an accelerated one\n"
    "  --friend-share F     share of friend rooms, the rest random (0..1, default 0.5)\n"
    "  --matches M          each player stops after M matches; the run ends when all have (default 0: no limit)\n"
    "  --arrival S          players arrive spread over S seconds (default 5)\n"
    "  --driver-threads D   load generator threads (1..16, default 4)\n"
    "  --server PATH        brickfield-server to start (default: the one of this build)\n"
    "  --threads T          its threads (default 4)\n"
    "  --connect HOST:PORT  drive a server started elsewhere (loopback only; it must allow this many\n"
    "                       connections from one address: max_connections_per_address 0 and\n"
    "                       relay_max_clients_per_address 0)\n"
    "  --pid PID            with --connect: the server process, for its memory and CPU time\n"
    "  --lobby NAME         the application version to meet in (default: Production-<relay_matching>\n"
    "                       of the server's version record, as the game does)\n"
    "  --help               this text\n"
    "Reports completed matches per second, the round trip of the events sent to all (send to own copy\n"
    "back) and of the start-time property, messages per second, the server's RSS and CPU time.\n"
    "Exit status 1 when no match completed, with --matches when a player did not finish, or when the two\n"
    "devices of a match disagreed or an event broke its layout.\n";

// Device times that the game's controllers keep to themselves.
constexpr double kRegularStartOffset = 7000;      // next puzzle: published time + 7 s
constexpr double kSuddenDeathStartOffset = 8500;  // sudden death: its title comes first
constexpr double kUsedBlocksInterval = 2000;      // mirror of the placed pieces
constexpr double kOpponentTimeUpWait = 10000;     // answered, the opponent silent: declare it
constexpr double kResultPause = 6000;             // result screen before play again / rematch
constexpr double kSolveMin = 12000, kSolveMax = 70000;  // a player's solving time (over 60 s: time up)

std::int64_t NowMs() { return NowUs() / 1000; }

// The puzzles of one match as the texts that go into the package event, made before the run so
// that dealing costs no generation time.
struct Package {
  std::vector<std::string> texts;
};

// Filled in by main before the driver threads start and only read afterwards, so all players share
// one object by reference without a lock.
struct Settings {
  std::string host = "127.0.0.1";
  unsigned short port = 0;
  std::string lobby;
  double pace = 1.0 / 20;  // device milliseconds = game milliseconds * pace
  int matches = 0;
  std::vector<Package> packages;
};

// Per driver thread; only that thread touches it.
struct LoadStats {
  // Round trips in microseconds. 32 bits hold about 2147 s, more than the longest run of 900 s.
  std::vector<std::int32_t> eventRttUs, propRttUs;
  long sent = 0, received = 0, faults = 0, firstWriterLost = 0, abandoned = 0, lonelyRetries = 0;
  std::map<int, long> errors;  // relay error codes met (other than the expected ones)
  std::string firstFault;
  // Counts the fault but keeps the text of the first one alone, since later faults are often
  // consequences of it.
  void Fault(const std::string& what) {
    if (faults++ == 0) firstFault = what;
  }
};

// One load generator thread's world. A single thread runs ioc, so the handlers of its players
// never overlap and need no locks for the players, the statistics or the random numbers.
struct Driver {
  asio::io_context ioc;
  LoadStats stats;
  std::mt19937 rng;
};

// Both devices' verdicts of each match, by room and match number. Exactly
// one wins, except when the sudden death ends on a time up before any clear:
// by the game's rules both sides lose then.
struct Verdicts {
  // Tally of one match while it waits for its second verdict: verdicts in, wins claimed, and
  // verdicts that saw a sudden death end without a clear.
  struct Open {
    int in = 0, wins = 0, drawnSuddenDeaths = 0;
  };
  std::mutex mutex;
  std::map<std::string, Open> open;
  // Atomic because main reads these figures for its progress lines while driver threads are still
  // adding verdicts.
  std::atomic<long> completed{0}, random{0}, friendly{0}, suddenDeaths{0}, noWinner{0}, disagreements{0};
  // Called once by each device at the end of a match; the two may sit on different driver threads,
  // hence the lock. The first call leaves an open entry, the second settles and erases it. A match
  // abandoned by one device therefore stays open and is not counted as completed.
  void Add(const std::string& key, bool win, bool friendRoom, bool suddenDeath, bool suddenDeathCleared) {
    std::lock_guard lock(mutex);
    Open& v = open[key];
    v.in += 1;
    v.wins += win ? 1 : 0;
    v.drawnSuddenDeaths += suddenDeath && !suddenDeathCleared ? 1 : 0;
    if (v.in < 2) return;
    // No win is accepted only when both devices saw the sudden death end without a clear.
    // Otherwise the wins must add up to one: two devices that both claim the win give 2, and two
    // that both report a loss after a decided match give 0, and either is a disagreement.
    if (v.wins == 0 && v.drawnSuddenDeaths == 2)
      ++noWinner;
    else if (v.wins != 1)
      ++disagreements;
    ++completed;
    ++(friendRoom ? friendly : random);
    if (suddenDeath) ++suddenDeaths;
    open.erase(key);
  }
};

// Cleared by main at the end of the run. Players read it before reconnecting or playing on, and
// closed sessions stop counting as faults once it is false.
std::atomic<bool> g_running{true};
// Written from the signal handler, which may touch little more than a volatile sig_atomic_t; the
// main loop polls it.
volatile std::sig_atomic_t g_interrupted = 0;
// Players who have met an opponent at least once, and players who are through with their matches.
// Each player adds itself once to either, so main can compare them with the number of players.
std::atomic<int> g_seated{0}, g_done{0};
Verdicts g_verdicts;

enum class Role { Random, FriendHost, FriendGuest };
// State of one puzzle for one side. NotYet must stay the first value, because the score arrays are
// zero-initialised and rely on zero meaning unanswered.
enum PS : int { NotYet, Clear, NotClear };

// One device's view of the score (the rules of the match progress).
struct Score {
  // Results of the five main puzzles, by puzzle index, for this device and its opponent.
  std::array<PS, 5> my{}, opp{};
  PS mySD = NotYet, oppSD = NotYet;
  // The main puzzle being played, 0 to 4. It stays at 4 after the fifth puzzle, and Expected()
  // then tells a sudden death apart.
  int index = 0;
  static int Count(const std::array<PS, 5>& a, PS s) { return static_cast<int>(std::count(a.begin(), a.end(), s)); }
  // All five puzzles answered by both sides with equal clears, for example 3 to 3. It remains true
  // during the sudden death itself, whose result is kept apart in mySD and oppSD.
  bool IsSuddenDeath() const {
    return Count(my, NotYet) == 0 && Count(opp, NotYet) == 0 && Count(my, Clear) == Count(opp, Clear);
  }
  // Decided when one side cannot catch up even by clearing everything left. At 3 to 0 with two
  // puzzles left the trailing side reaches 2 at most, so the match ends; at 2 to 0 with two left
  // it goes on. Both sides must have the same number left, so a half-answered puzzle decides
  // nothing.
  bool IsWinnerDecided() const {
    int l1 = Count(my, NotYet), l2 = Count(opp, NotYet), c1 = Count(my, Clear), c2 = Count(opp, Clear);
    return l1 == l2 && (c1 + l1 < c2 || c2 + l2 < c1);
  }
  // One answer from either side ends the sudden death, even a time up.
  bool IsSuddenDeathFinished() const { return mySD != NotYet || oppSD != NotYet; }
  // The second half covers the sudden death, where the main puzzles are level and the comparison
  // of clears is false for both sides.
  bool IsWin() const { return Count(my, Clear) > Count(opp, Clear) || mySD == Clear; }
  // The puzzle index an outcome must carry to count now; 5 stands for the sudden death.
  int Expected() const { return IsSuddenDeath() ? 5 : index; }
  // The first clear wins the sudden death: it forces the other side to NotClear, and a clear that
  // comes later is stored as NotClear. With the opponent's clear already in, this device's own
  // clear ends as a loss. The two devices agree as long as they apply the outcomes in the same
  // order.
  void SetMySD(PS s) {
    if (oppSD != Clear) {
      mySD = s;
      if (s == Clear) oppSD = NotClear;
    } else {
      mySD = NotClear;
    }
  }
  void SetOppSD(PS s) {
    if (mySD != Clear) {
      oppSD = s;
      if (s == Clear) mySD = NotClear;
    } else {
      oppSD = NotClear;
    }
  }
};

bool IsInt(const JV& v) { return v.is_number_integer(); }
// Accepts 0 to 4 for the main puzzles and 5 for the sudden death, so a checked index can be used
// on the five-element arrays once 5 is handled.
bool IsIndex(const JV& v) { return IsInt(v) && v.get<int>() >= 0 && v.get<int>() <= 5; }

// One simulated device, driven by relay messages and timers on its driver's thread. Connect leads
// to the lobby, a room, and a match once two players are in it; puzzles then alternate between
// Playing and Between until Finish, after which the player reconnects, plays a rematch or is done.
// Delayed work checks an epoch counter before acting, because timers are not cancelled when the
// state moves on.
class Player {
 public:
  // The user id holds the process id as well as the player number, so two runs against the same
  // server do not share ids. The record is serialised once and sent unchanged in every match.
  Player(Driver& d, const Settings& s, int id, Role role, int level)
      : d_(d), s_(s), id_(id), role_(role) {
    User user;
    user.id = "load-" + std::to_string(getpid()) + "-" + std::to_string(id);
    user.nickname = "load " + std::to_string(id);
    user.level = level;
    user.exp = level * 10;
    band_ = MatchingCategory::GetCategoryName(level);
    userJson_ = Json::Dump(user);  // salt is empty, as sent
  }
  Player* partner = nullptr;  // friend rooms: the other player, who learns the number from this one

  void Start(double delayMs) {
    After(delayMs, [this] { Connect(); });
  }
  // A plain bool written on the driver thread; main reads it after that thread has been joined.
  bool Finished() const { return finished_; }
  // Called by main once the driver threads have ended, so it does not compete with the player's
  // own handlers.
  void Stop() {
    if (peer_) peer_->Kill();
  }
  // The friend's number, handed over "by chat" (posted to this player's thread).
  void TellNumber(const std::string& number) {
    // Host and guest usually run on different driver threads, so the number is posted to the
    // guest's own. A guest already in the lobby joins at once; one that is not there yet finds the
    // number stored when EnterLobby runs.
    asio::post(d_.ioc, [this, number] {
      number_ = number;
      if (phase_ == Phase::Lobby) JoinFriend();
    });
  }

 private:
  // The order matters: the code compares phases with < and >=. Event needs at least Waiting, the
  // placed-piece mirror runs from Playing to Between, and a lost session counts as an abandoned
  // match from Starting to Between. A new phase must be placed with these ranges in mind.
  enum class Phase { Idle, Connecting, Lobby, Joining, Waiting, Starting, Playing, Between, Result, Done };

  Driver& d_;
  const Settings& s_;
  int id_;
  Role role_;
  std::string band_, userJson_, number_;
  std::shared_ptr<RawPeer> peer_;
  Phase phase_ = Phase::Idle;
  bool finished_ = false, seatedOnce_ = false;
  int played_ = 0;

  // Room.
  int actor_ = 0, master_ = 0, players_ = 0, packagesInRoom_ = 0;
  std::string roomName_;
  // Local copy of the room's properties, replaced on joining and updated by each props message.
  JV props_ = JV::object();
  // Server clock: the latest estimate of server minus local time.
  bool haveT_ = false;
  std::int32_t t0_ = 0;
  std::int64_t offset_ = 0;
  // Match.
  Score score_;
  std::vector<int> pieces_;  // per puzzle of the package
  // A match starts once both havePackage_ and haveOpponent_ are set, in whichever order they
  // arrive; a rematch starts once both ready flags are.
  bool havePackage_ = false, haveOpponent_ = false, ready_ = false, oppReady_ = false;
  // answered_ means this device has sent its own outcome for the puzzle, which may not have come
  // back yet. suddenDeath_ is fixed when a puzzle starts.
  bool answered_ = false, suddenDeath_ = false;
  int handled_ = -1;  // last main puzzle whose both answers were handled
  // waitKey_ names the room property whose arrival starts the next puzzle, and is empty when none
  // is awaited. matchKey_ is the name under which both devices file their verdicts.
  std::string waitKey_, matchKey_;
  std::int32_t puzzleStart_ = 0, matchStart_ = 0;
  std::vector<int> used_;
  // Raised whenever a puzzle, match or room is left behind. A timer remembers the value at its
  // creation and does nothing if it has changed.
  unsigned puzzleEpoch_ = 0, matchEpoch_ = 0, roomEpoch_ = 0;
  // Send times of the messages whose echo is still due, oldest first. An echo is matched with the
  // front entry, so replies are assumed to come back in sending order.
  std::deque<std::int64_t> allSends_, propSends_;

  // Actor number 0 means not in a room yet; without that check a fresh player, with both numbers
  // at 0, would count as master.
  bool IsMaster() const { return actor_ != 0 && actor_ == master_; }
  // Scales a game duration to a device duration: at speed 20 the pace is 0.05, so 10000 ms become
  // 500 ms.
  double Ms(double gameMs) const { return gameMs * s_.pace; }
  // Players leave the result screen at their own pace.
  double ResultPause() {
    std::uniform_real_distribution<double> pause(0.5, 1.5);
    return Ms(kResultPause * pause(d_.rng));
  }

  // The handler owns its timer through the shared pointer, which keeps the timer alive until it
  // fires. Negative delays, as for a start time already past, become zero. Nothing can cancel the
  // call, so callers whose work may go stale check an epoch or use InPuzzle or InRoom.
  template <typename F>
  void After(double ms, F fn) {
    auto t = std::make_shared<asio::steady_timer>(d_.ioc, std::chrono::microseconds(static_cast<std::int64_t>(
                                                              std::max(0.0, ms) * 1000)));
    t->async_wait([t, fn = std::move(fn)](const beast::error_code& ec) mutable {
      if (!ec) fn();
    });
  }
  // Runs `fn` after `ms` unless the puzzle (or the match) has moved on by then.
  template <typename F>
  void InPuzzle(double ms, F fn) {
    unsigned e = puzzleEpoch_;
    After(ms, [this, e, fn = std::move(fn)]() mutable {
      if (e == puzzleEpoch_ && phase_ == Phase::Playing) fn();
    });
  }
  // Like InPuzzle but for the stay in one room or session: joining, connecting and disconnecting
  // all raise roomEpoch_ and so drop the call.
  template <typename F>
  void InRoom(double ms, F fn) {
    unsigned e = roomEpoch_;
    After(ms, [this, e, fn = std::move(fn)]() mutable {
      if (e == roomEpoch_) fn();
    });
  }

  // --- server clock
  // `roundTrip`: a ping's round trip, when the message is a pong.
  void NoteTime(const JV& m, std::int64_t roundTrip = 0) {
    auto t = m.find("t");
    if (t == m.end() || !t->is_number_integer()) return;
    std::int32_t ts = static_cast<std::int32_t>(t->get<std::int64_t>());
    std::int64_t local = NowMs();
    // The first timestamp of a session becomes the origin, and all later ones are taken relative
    // to it, which lets the 32-bit server clock wrap around without harm.
    if (!haveT_) {
      haveT_ = true;
      t0_ = ts;
      offset_ = -local;
    }
    // Example: the first message says 5000 at local time 100, so the offset is -100 and at local
    // 150 the server time is 5050. A message saying 5200 at local 290 gives 200 - 290 = -90, which
    // is larger and moves the estimate 10 ms forward. A pong adds half its round trip for the way
    // back.
    std::int64_t rel = RelayWire::WrapDiff(ts, t0_) + roundTrip / 2 - local;
    offset_ = std::max(offset_, rel);  // a message is never early: the largest is the closest
  }
  std::int32_t ServerNow() const { return RelayWire::WrapAdd(t0_, NowMs() + offset_); }
  double MsUntil(std::int32_t serverTime) const { return RelayWire::WrapDiff(serverTime, ServerNow()); }

  // --- sending
  void SendOp(JV message) {
    // Without an open connection the message is dropped silently and not counted; the reconnect
    // path starts the session afresh.
    if (!peer_ || !peer_->IsOpen()) return;
    ++d_.stats.sent;
    peer_->Queue(message.dump());
  }
  void Event(int code, JV data, bool toAll) {
    // An event makes sense only inside a room, so anything before Waiting is dropped, before a
    // send time is queued that no echo would ever match.
    if (phase_ < Phase::Waiting || !peer_ || !peer_->IsOpen()) return;
    // Only events sent to all come back to their sender, so only these are timed.
    if (toAll) allSends_.push_back(NowUs());
    SendOp({{"op", "event"}, {"code", code}, {"to", toAll ? "all" : "others"}, {"data", std::move(data)}});
  }
  void SetProps(JV changes, JV expect) {
    propSends_.push_back(NowUs());
    JV m = {{"op", "setProps"}, {"props", std::move(changes)}};
    // With `expect` the relay is asked to apply the change only if the current values match; a
    // null value in it stands for an absent property. Without it the change is unconditional.
    if (!expect.is_null()) m["expect"] = std::move(expect);
    SendOp(std::move(m));
  }

  // --- connection and matchmaking
  void Connect() {
    // The end of the run is noticed here, so a player due to reconnect finishes instead.
    if (!g_running) return Done();
    phase_ = Phase::Connecting;
    // Everything tied to the previous session is reset: its timers by the epoch, its clock
    // estimate, its room, and the queued send times, which would otherwise be paired with echoes
    // of the new session.
    ++roomEpoch_;
    haveT_ = false;
    actor_ = master_ = players_ = 0;
    props_ = JV::object();
    allSends_.clear();
    propSends_.clear();
    peer_ = std::make_shared<RawPeer>(d_.ioc);
    // The callbacks hold the peer weakly and compare it with peer_, so late callbacks of a
    // connection that has since been replaced do not act on the new one.
    std::weak_ptr<RawPeer> weak = peer_;
    peer_->AsyncOpen(s_.host, s_.port, [this, weak](bool ok) {
      auto peer = weak.lock();
      if (!peer || peer != peer_) return;
      if (!ok) {
        ++d_.stats.errors[-1];  // could not connect: try again shortly
        // A fixed 500 ms in real time, not scaled by the speed, so that an accelerated run does
        // not flood a busy server with attempts.
        return After(500, [this] { Connect(); });
      }
      peer->StartReading([this, weak](const std::string& text) {
        if (weak.lock() == peer_) OnMessage(text);
      }, [this, weak] {
        if (weak.lock() == peer_) OnClosed();
      });
      SendOp({{"op", "connect"}, {"appVersion", s_.lobby}, {"keepAlive", 30000}});
      Ping(weak);
    });
  }
  // The client layer pings once a second for the server clock (at any speed).
  void Ping(std::weak_ptr<RawPeer> weak) {
    // The chain of pings belongs to one connection and ends by itself when that connection is
    // closed or replaced; the next Connect starts its own.
    auto peer = weak.lock();
    if (!peer || peer != peer_ || !peer->IsOpen()) return;
    SendOp({{"op", "ping"}, {"c", NowMs()}});
    After(1000, [this, weak] { Ping(weak); });
  }
  // Dropping peer_ and raising the epoch makes an intended close different from a lost session: no
  // later timer of this room acts any more.
  void Disconnect() {
    if (peer_) peer_->Close();
    peer_.reset();
    ++roomEpoch_;
  }
  void Done() {
    phase_ = Phase::Done;
    // May be reached more than once, but the player is counted once in g_done.
    if (!finished_) {
      finished_ = true;
      ++g_done;
    }
  }
  // The relay ended the session under a playing device: a lost match.
  void OnClosed() {
    peer_.reset();
    // The guest's number belongs to a room that is gone. Emptying it makes EnterLobby wait until
    // the host has created a new room and told its number.
    if (role_ == Role::FriendGuest) number_.clear();
    if (phase_ == Phase::Done) return;
    if (phase_ >= Phase::Starting && phase_ <= Phase::Between) ++d_.stats.abandoned;
    if (g_running) d_.stats.Fault("the relay closed a session in phase " + std::to_string(int(phase_)));
    After(ResultPause(), [this] { Connect(); });
  }
  void EnterLobby() {
    phase_ = Phase::Lobby;
    if (role_ == Role::Random) {
      phase_ = Phase::Joining;
      // Joined or made in one step, as the client asks (a relay that cannot
      // make it answers "no room fits" and the room is created next).
      SendOp({{"op", "joinRandom"},
              {"expect", {{MatchingCategory::MatchingKey, band_}}},
              {"maxPlayers", RoomManager::maxPlayer},
              {"create", true}});
    } else if (role_ == Role::FriendHost) {
      CreateFriendRoom();
    } else if (!number_.empty()) {
      JoinFriend();
    }
  }
  void CreateRandomRoom() {
    // Joining is set before the request goes out, because the retry after an error runs only in
    // that phase.
    phase_ = Phase::Joining;
    SendOp({{"op", "create"},
            {"maxPlayers", RoomManager::maxPlayer},
            {"visible", true},
            {"open", true},
            {"props", {{MatchingCategory::MatchingKey, band_}}},
            {"lobbyProps", {MatchingCategory::MatchingKey}}});
  }
  void CreateFriendRoom() {
    phase_ = Phase::Joining;
    std::uniform_int_distribution<std::uint32_t> word;
    number_ = RoomManager::FriendRoomNumber([this, &word] { return word(d_.rng); });
    // The room is not visible, so random players are not meant to land in it; the guest gets in by
    // its name, the number.
    SendOp({{"op", "create"}, {"name", number_}, {"maxPlayers", RoomManager::maxPlayer}, {"visible", false}});
  }
  void JoinFriend() {
    phase_ = Phase::Joining;
    SendOp({{"op", "join"}, {"name", number_}});
  }

  // --- messages
  void OnMessage(const std::string& text) {
    ++d_.stats.received;
    // Parsing without exceptions: broken text yields a discarded value, which is counted as a
    // fault instead of ending the driver thread.
    JV m = JV::parse(text, nullptr, false);
    if (m.is_discarded() || !m.is_object()) return d_.stats.Fault("unreadable message from the relay");
    NoteTime(m);
    const std::string op = m.value("op", "");
    // The pong returns the local send time in "c", so no table of open pings is needed. The plain
    // NoteTime above has already used the message; this second call improves the estimate by half
    // the round trip.
    if (op == "pong") return NoteTime(m, NowMs() - m.value("c", NowMs()));
    if (op == "connected") {
      InRoom(Ms(RoomManager::callbackDelay * 1000), [this] { EnterLobby(); });
    } else if (op == "joined") {
      OnJoined(m);
    } else if (op == "playerEntered") {
      if (m.contains("players") && m["players"].is_array()) players_ = static_cast<int>(m["players"].size());
      CheckFull();
    } else if (op == "playerLeft") {
      OnPlayerLeft(m);
    } else if (op == "props") {
      OnProps(m);
    } else if (op == "left") {
      if (phase_ != Phase::Done) EnterLobby();
    } else if (op == "error") {
      OnError(m);
    } else if (op == "event") {
      OnEvent(m);
    }
  }
  void OnJoined(const JV& m) {
    actor_ = m.value("actor", 0);
    const JV& room = m["room"];
    master_ = room.value("master", 0);
    roomName_ = room.value("name", "");
    players_ = room.contains("players") ? static_cast<int>(room["players"].size()) : 1;
    props_ = room.contains("props") && room["props"].is_object() ? room["props"] : JV::object();
    // The count of packages starts at zero for both players of a room, so both give the first
    // match the same key, such as the room name followed by #1.
    packagesInRoom_ = 0;
    phase_ = Phase::Waiting;
    ++roomEpoch_;
    // The host tells the number only after the relay has confirmed the new room; earlier, the
    // guest could ask for a room that does not exist.
    if (role_ == Role::FriendHost && partner && m.value("created", false)) partner->TellNumber(number_);
    if (role_ == Role::Random && players_ < RoomManager::maxPlayer) {
      // Nobody came within the matching dialog's time: the game would play
      // a bot; here the player leaves and looks again.
      // (Scaled, but never below a second or two: a room must have time to fill.)
      std::uniform_real_distribution<double> wait(10000, 13000), floor(1000, 3000);
      // At speed 1 the wait of 10 to 13 s is the longer one. At speed 20 it shrinks to 500 to 650
      // ms, and the floor of 1 to 3 s applies instead. The random spread keeps lonely players from
      // leaving and returning in step.
      InRoom(std::max(floor(d_.rng), Ms(wait(d_.rng))), [this] {
        if (phase_ == Phase::Waiting && players_ < RoomManager::maxPlayer) {
          ++d_.stats.lonelyRetries;
          SendOp({{"op", "leave"}});
          // Leaving Waiting at once means a player who enters before the leave is answered no
          // longer starts a match here. The relay's "left" then leads back to EnterLobby.
          phase_ = Phase::Lobby;
        }
      });
    }
    CheckFull();
  }
  // Runs on the second player through "joined" and on the first through "playerEntered", so both
  // begin from their own message. The phase check keeps a repeated player list from starting the
  // match twice.
  void CheckFull() {
    if (phase_ != Phase::Waiting || players_ < RoomManager::maxPlayer) return;
    if (!seatedOnce_) {
      seatedOnce_ = true;
      ++g_seated;
    }
    BeginMatch();
  }
  void OnPlayerLeft(const JV& m) {
    master_ = m.value("master", master_);
    players_ = m.contains("players") ? static_cast<int>(m["players"].size()) : players_ - 1;
    // Done lies outside this range, so a player that has finished its matches ignores the
    // departure. Leaving from the result screen costs no match and is not counted as abandoned.
    if (phase_ >= Phase::Starting && phase_ <= Phase::Result && g_running) {
      // The opponent is gone: the match (or the room) is over for this device too.
      if (phase_ != Phase::Result) ++d_.stats.abandoned;
      if (role_ == Role::FriendGuest) number_.clear();  // the host makes a new room
      Disconnect();
      After(ResultPause(), [this] { Connect(); });
    }
  }
  void OnProps(const JV& m) {
    // A change of one's own that comes back closes the oldest timed request. Changes made by the
    // opponent carry another actor number and are not timed.
    if (m.value("actor", 0) == actor_ && !propSends_.empty()) {
      d_.stats.propRttUs.push_back(static_cast<std::int32_t>(NowUs() - propSends_.front()));
      propSends_.pop_front();
    }
    if (!m.contains("props") || !m["props"].is_object()) return d_.stats.Fault("props without an object");
    for (auto& [k, v] : m["props"].items()) {
      // A null value removes the property, which is how a rematch clears the start times of the
      // match before.
      if (v.is_null())
        props_.erase(k);
      else
        props_[k] = v;
    }
    // The awaited start time may have been published by either device; it is the arrival of the
    // property that counts, not who wrote it.
    CheckNextStart();
  }
  void OnError(const JV& m) {
    const std::string req = m.value("req", "");
    const int code = m.value("code", 0);
    if (req == "joinRandom" && code == RelayCode::NoMatchFound) return CreateRandomRoom();
    if (req == "setProps" && code == RelayCode::PropertyCheckFailed) {
      // The other device published this start time first.
      ++d_.stats.firstWriterLost;
      // A refused change has no echo, so its send time is taken out here to keep the queue in
      // step. The refusal is an expected outcome and is not listed among the errors.
      if (!propSends_.empty()) propSends_.pop_front();
      return;
    }
    if (req == "create" && role_ == Role::FriendHost && code == RelayCode::RoomNameTaken) {
      return CreateFriendRoom();  // another number at once
    }
    ++d_.stats.errors[code];
    if (req == "join" || req == "create" || req == "joinRandom") {
      // Retried after a scaled second plus a fixed 200 ms, which at speed 20 is 250 ms. The phase
      // check drops the retry if the player has moved on meanwhile.
      InRoom(Ms(1000) + 200, [this] {
        if (phase_ == Phase::Joining) EnterLobby();
      });
    }
  }

  // --- the match
  void BeginMatch() {
    phase_ = Phase::Starting;
    // Cleared before the sends, since the package counts for the master too only when its own copy
    // returns from the relay.
    havePackage_ = haveOpponent_ = false;
    if (IsMaster()) SendPuzzlePackage();
    SendUserInfo();
  }
  void SendPuzzlePackage() {
    std::uniform_int_distribution<std::size_t> pick(0, s_.packages.size() - 1);
    const Package& p = s_.packages[pick(d_.rng)];
    // The package carries the server time of dealing. Both devices derive the first start from
    // this number, not from the moment the message reaches them.
    Event(MatchEventManager::PuzzlePackageCode, JV::array({p.texts, ServerNow()}), true);
  }
  void SendUserInfo() { Event(MatchEventManager::UserInfoCode, userJson_, false); }
  void SendUsedBlocks() { Event(MatchEventManager::UsedBlocksCode, used_, false); }

  void OnEvent(const JV& m) {
    const int code = m.value("code", -1);
    const int sender = m.value("sender", 0);
    const bool own = sender != 0 && sender == actor_;
    const JV& d = m.contains("data") ? m["data"] : JV();
    // User records and placed pieces go to the others alone, so they never had a send time queued
    // and must not take one from the queue.
    if (own && !allSends_.empty() && code != MatchEventManager::UserInfoCode &&
        code != MatchEventManager::UsedBlocksCode) {
      d_.stats.eventRttUs.push_back(static_cast<std::int32_t>(NowUs() - allSends_.front()));
      allSends_.pop_front();
    }
    switch (code) {
      case MatchEventManager::PuzzlePackageCode: return OnPackage(d, sender);
      case MatchEventManager::UserInfoCode: return OnUserInfo(d, own);
      case MatchEventManager::UsedBlocksCode:
        if (!d.is_array() || d.size() > MatchEventManager::MaxUsedBlocks) d_.stats.Fault("code 5 layout");
        return;
      case MatchEventManager::CompletedPuzzleCode:
      case MatchEventManager::TimeUpCode:
      case MatchEventManager::OpponentTimeUpCode: return OnOutcome(code, d, own);
      case MatchEventManager::ReadyForRematchCode: return OnRematch(d, own);
      default: return d_.stats.Fault("unknown event code " + std::to_string(code));
    }
  }
  void OnPackage(const JV& d, int sender) {
    if (!d.is_array() || d.size() != 2 || !d[0].is_array() || d[0].size() != RandomMatchPuzzleData::PackageSize ||
        !IsInt(d[1]))
      return d_.stats.Fault("code 2 layout");
    if (sender != master_) return d_.stats.Fault("code 2 from a player who is not the master");
    // A package is checked for layout and sender first, so a faulty one is reported in any phase,
    // but a late or second one changes nothing.
    if (phase_ != Phase::Starting || havePackage_) return;
    pieces_.clear();
    try {
      // FromJson both decodes and validates each puzzle. Only the number of pieces is kept,
      // because the simulated player needs no more to time its drops.
      for (const auto& t : d[0]) pieces_.push_back(static_cast<int>(
                                     PuzzleDataToSend::FromJson(t.get<std::string>()).pieceNumberArray.size()));
    } catch (const std::exception& e) {
      return d_.stats.Fault(std::string("code 2 with a puzzle that does not validate: ") + e.what());
    }
    havePackage_ = true;
    matchKey_ = roomName_ + "#" + std::to_string(++packagesInRoom_);
    matchStart_ = RelayWire::WrapAdd(d[1].get<std::int32_t>(), static_cast<std::int64_t>(Ms(MatchEventManager::PuzzleStartDelay)));
    SendOp({{"op", "setRoom"}, {"open", false}});  // each device closes the room on the package
    if (haveOpponent_) StartMatch();
  }
  void OnUserInfo(const JV& d, bool own) {
    if (!d.is_string() || d.get_ref<const std::string&>().size() > MatchEventManager::MaxUserInfoBytes)
      return d_.stats.Fault("code 4 layout");
    // Echoes of the device's own record must not count as the opponent's, or the match could start
    // without one.
    if (own) return;
    User opponent;
    if (!Json::Parse(d.get_ref<const std::string&>(), opponent)) return d_.stats.Fault("code 4 is no user record");
    if (phase_ != Phase::Starting) return;
    haveOpponent_ = true;
    if (havePackage_) StartMatch();
  }
  void StartMatch() {
    phase_ = Phase::Between;
    score_ = Score{};
    handled_ = -1;
    suddenDeath_ = false;
    // Retires the start timer and the mirror of any earlier match played by this device.
    ++matchEpoch_;
    unsigned e = matchEpoch_;
    // The mirror of the placed pieces runs for the whole match.
    auto loop = std::make_shared<std::function<void()>>();
    *loop = [this, e, loop] {
      if (e != matchEpoch_ || phase_ < Phase::Playing || phase_ > Phase::Between) return;
      SendUsedBlocks();
      After(Ms(kUsedBlocksInterval), *loop);
    };
    // Both devices wait for the same server time, so they start together even when the package
    // reached them at different moments. A start already past is taken at once.
    After(MsUntil(matchStart_), [this, e, loop] {
      if (e != matchEpoch_ || phase_ != Phase::Between) return;
      StartPuzzle(matchStart_);
      (*loop)();
    });
  }
  void StartPuzzle(std::int32_t start) {
    phase_ = Phase::Playing;
    // Ends the timers left from the puzzle before, such as its time up or the last chance, which
    // would otherwise answer this one.
    ++puzzleEpoch_;
    answered_ = false;
    used_.clear();
    puzzleStart_ = start;
    suddenDeath_ = score_.IsSuddenDeath();
    // The sudden death uses the sixth puzzle of the package. At least one piece is assumed, so
    // that there is a last drop to report the solve.
    const int n = std::max(1, pieces_[suddenDeath_ ? 5 : static_cast<std::size_t>(score_.index)]);
    std::uniform_real_distribution<double> solve(kSolveMin, kSolveMax);
    const double limit = Timer::s_matchTime * 1000.0;
    // Drawn evenly from 12 to 70 s; with a 60 s clock about 10 of 58 draws, or 17 percent, end in
    // a time up.
    const double at = solve(d_.rng);
    const bool solves = at <= limit;
    // Pieces dropped along the way; the last one solves the puzzle (when in time).
    for (int j = 0; j < n; ++j) {
      // With 4 pieces and a solve at 40 s the drops fall at 10, 20, 30 and 40 s, the last one
      // solving. Without a solve the 60 s are cut into 5 parts, giving 12, 24, 36 and 48 s, so the
      // final drop does not coincide with the time up.
      double dropAt = std::min(at, limit) * (j + 1) / (n + (solves ? 0 : 1));
      InPuzzle(Ms(dropAt), [this, j, n, solves] {
        if (answered_) return;
        used_.push_back(j);
        SendUsedBlocks();
        if (j == n - 1 && solves) Report(MatchEventManager::CompletedPuzzleCode);
      });
    }
    // Set for every puzzle, solved or not; Report ignores it when the device has already answered.
    InPuzzle(Ms(limit), [this] { Report(MatchEventManager::TimeUpCode); });
  }
  // This device's own solve or time up; the outcome counts when it comes back.
  void Report(int code) {
    // The solve, the clock and the last chance can all lead here, and the first one wins. The flag
    // is set before the send because the echo takes a round trip, during which a second answer
    // could go out.
    if (answered_) return;
    answered_ = true;
    const int index = suddenDeath_ ? 5 : score_.index;
    if (code == MatchEventManager::CompletedPuzzleCode)
      Event(code, JV::array({IsMaster(), RelayWire::WrapDiff(ServerNow(), puzzleStart_), index}), true);
    else
      Event(code, JV::array({IsMaster(), index}), true);
  }
  void OnOutcome(int code, const JV& d, bool own) {
    const bool completed = code == MatchEventManager::CompletedPuzzleCode;
    // The completed event has three parts with the index last; both time-up events have two. The
    // index is checked here because it selects an array element below.
    if (completed ? !(d.is_array() && d.size() == 3 && d[0].is_boolean() && IsInt(d[1]) && IsIndex(d[2]))
                  : !(d.is_array() && d.size() == 2 && d[0].is_boolean() && IsIndex(d[1])))
      return d_.stats.Fault("code " + std::to_string(code) + " layout");
    if (phase_ != Phase::Playing && phase_ != Phase::Between) return;
    const int index = d[completed ? 2 : 1].get<int>();
    // Outcomes are tied to their puzzle by index, so one that arrives after the score has moved on
    // cannot be booked on the next puzzle.
    if (index != score_.Expected()) return;  // a puzzle no longer played
    const PS result = completed ? Clear : NotClear;
    if (index == 5) {
      if (code == MatchEventManager::OpponentTimeUpCode) return;  // sudden death is never settled so
      own ? score_.SetMySD(result) : score_.SetOppSD(result);
      return AfterOutcome();
    }
    // Code 7 names the other side: the sender declares its opponent timed out.
    const bool mine = code == MatchEventManager::OpponentTimeUpCode ? !own : own;
    PS& slot = mine ? score_.my[index] : score_.opp[index];
    // The first outcome for a side stands. A time up declared by the opponent and the device's own
    // answer may cross on the way, and the later one is ignored.
    if (slot != NotYet) return;
    slot = result;
    if (!mine && completed && !answered_) {
      // The opponent solved first: this device plays on for the last chance.
      InPuzzle(Ms(Timer::s_lastChanceTime * 1000.0), [this] { Report(MatchEventManager::TimeUpCode); });
    }
    if (mine && score_.opp[index] == NotYet) {
      // Answered, the opponent silent: declare it timed out after the wait.
      InPuzzle(Ms(kOpponentTimeUpWait), [this, index] {
        // Checked again when the wait is over, since the answer may have arrived meanwhile. The
        // declaration goes through the relay like any outcome and changes the score of both
        // devices only on its return.
        if (score_.opp[index] == NotYet && score_.index == index)
          Event(MatchEventManager::OpponentTimeUpCode, JV::array({IsMaster(), index}), true);
      });
    }
    AfterOutcome();
  }
  void AfterOutcome() {
    if (suddenDeath_) {
      if (score_.IsSuddenDeathFinished()) Finish();
      return;
    }
    const int i = score_.index;
    // The index stays at 4 after the fifth puzzle, so without handled_ a further call could
    // publish the start time and schedule the next puzzle again.
    if (score_.my[i] == NotYet || score_.opp[i] == NotYet || handled_ == i) return;
    handled_ = i;
    // Both answered: publish the next start time, first writer wins.
    const std::string key = std::string(RoomManager::baseKey) + std::to_string(i + 1);
    // Expecting the key to be absent lets one of the two devices win the write. If the opponent's
    // value has already arrived, no request is sent. The key carries the number of the puzzle just
    // finished, counted from 1.
    if (!props_.contains(key)) SetProps({{key, ServerNow()}}, {{key, nullptr}});
    if (i < 4) score_.index = i + 1;
    if (score_.IsWinnerDecided()) return Finish();
    // Between must be set before CheckNextStart, which refuses to act in any other phase. The
    // direct call covers a start time that arrived before this device had both answers.
    phase_ = Phase::Between;
    waitKey_ = key;
    CheckNextStart();
  }
  void CheckNextStart() {
    if (phase_ != Phase::Between || waitKey_.empty() || !props_.contains(waitKey_) || !havePackage_) return;
    const JV& v = props_[waitKey_];
    // Emptied on first use, so further property messages do not schedule the same puzzle again.
    waitKey_.clear();
    if (!IsInt(v)) return d_.stats.Fault("start time that is no integer");
    const bool sd = score_.IsSuddenDeath();
    // Example at speed 20: a published time of 100000 starts a main puzzle at 100000 + 350 and a
    // sudden death at 100000 + 425. Both devices read the same property and so get the same start.
    std::int32_t start = RelayWire::WrapAdd(
        v.get<std::int32_t>(), static_cast<std::int64_t>(Ms(sd ? kSuddenDeathStartOffset : kRegularStartOffset)));
    unsigned e = matchEpoch_;
    After(MsUntil(start), [this, e, start] {
      if (e == matchEpoch_ && phase_ == Phase::Between) StartPuzzle(start);
    });
  }
  // Raising both epochs first stops the timers of the puzzle and the match. The verdict is then
  // filed before a random player disconnects, and the opponent, who may still be waiting for the
  // last outcome, files its own.
  void Finish() {
    phase_ = Phase::Result;
    ++puzzleEpoch_;
    ++matchEpoch_;
    ++played_;
    g_verdicts.Add(matchKey_, score_.IsWin(), role_ != Role::Random, suddenDeath_,
                   score_.mySD == Clear || score_.oppSD == Clear);
    const bool more = g_running && (s_.matches == 0 || played_ < s_.matches);
    if (role_ == Role::Random) {
      // The end of a random match disconnects; play again looks anew.
      Disconnect();
      phase_ = Phase::Result;
      if (!more) return Done();
      return After(ResultPause(), [this] { Connect(); });
    }
    // A friend who has played enough keeps its connection open, so its departure does not disturb
    // the partner's last match.
    if (!more) return Done();
    InRoom(ResultPause(), [this] {
      if (phase_ != Phase::Result) return;
      // Rematch: the room's start times are cleared, then this device is ready.
      JV clear = JV::object();
      // Friend rooms are created without properties, so everything found here is a start time. The
      // keys must be absent again, or the first-writer check of the next match would fail. The
      // clearing is sent ahead of the ready event.
      for (auto& [k, v] : props_.items()) clear[k] = nullptr;
      if (!clear.empty()) SetProps(clear, nullptr);
      Event(MatchEventManager::ReadyForRematchCode, JV::array({true, IsMaster()}), true);
    });
  }
  void OnRematch(const JV& d, bool own) {
    if (!(d.is_array() && d.size() == 2 && d[0].is_boolean() && d[1].is_boolean()))
      return d_.stats.Fault("code 6 layout");
    if (role_ == Role::Random) return;
    (own ? ready_ : oppReady_) = d[0].get<bool>();
    // Each device waits for both ready events, its own echo included, before it starts the next
    // match in the same room.
    if (ready_ && oppReady_ && phase_ == Phase::Result) {
      ready_ = oppReady_ = false;
      phase_ = Phase::Waiting;
      BeginMatch();
    }
  }
};

// Each round sets the clock of the puzzle data to a fixed, different reading (4000000, 4007919 and
// so on) and removes it at the end. main calls this before the driver threads run, as the clock is
// shared by the whole process.
std::vector<Package> MakePackages(int count) {
  std::vector<Package> out;
  for (int k = 0; k < count; ++k) {
    RandomMatchPuzzleData::SetTimeOfDayClock([k] { return 4'000'000 + 7919 * k; });
    out.push_back({RandomMatchPuzzleData::CreatePuzzlePackageToSend()});
  }
  RandomMatchPuzzleData::SetTimeOfDayClock(nullptr);
  return out;
}

// The version record, as the game fetches it: its relay_matching names the lobby.
std::string FetchLobby(const std::string& host, unsigned short port) {
  asio::io_context ioc;
  beast::tcp_stream stream(ioc);
  stream.expires_after(std::chrono::seconds(10));
  stream.connect(tcp::endpoint(asio::ip::make_address(host), port));
  http::request<http::empty_body> req{http::verb::get, "/prod/info/version?id=brick-field", 11};
  req.set(http::field::host, host);
  http::write(stream, req);
  beast::flat_buffer buffer;
  http::response<http::string_body> res;
  http::read(stream, buffer, res);
  if (res.result() != http::status::ok) throw std::runtime_error("the version record answered " + std::to_string(res.result_int()));
  JV v = JV::parse(res.body());
  if (!v.contains("relay_matching") || !v["relay_matching"].is_string())
    throw std::runtime_error("the version record has no relay_matching");
  return "Production-" + v["relay_matching"].get<std::string>();
}

struct Server {
  pid_t pid = 0;
  unsigned short port = 0;
  std::filesystem::path dir;
};

// Starts the server on port 0, so the system picks a free port, and learns the number from the
// server's own output. The caller owns the process and the temporary folder and must end the one
// and remove the other.
Server StartServer(const std::string& binary, int threads) {
  Server s;
  std::string base = (std::filesystem::temp_directory_path() / "match-load-XXXXXX").string();
  // mkdtemp writes the chosen name into its argument, so it needs a writable buffer that ends in a
  // zero byte.
  std::vector<char> path(base.begin(), base.end());
  path.push_back('\0');
  char* made = mkdtemp(path.data());
  if (!made) throw std::runtime_error("cannot make a temporary folder");
  s.dir = made;
  {
    std::ofstream(s.dir / "server.json") << "{\"port\": 0, \"threads\": " << threads
                                         << ", \"log_requests\": false, \"max_connections_per_address\": 0, \"relay_max_clients_per_address\": 0}";
  }
  auto output = s.dir / "server.txt";
  s.pid = fork();
  if (s.pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives this tool
    int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    dup2(fd, 2);
    std::string config = (s.dir / "server.json").string(), data = (s.dir / "data").string();
    std::vector<char*> args = {const_cast<char*>(binary.c_str()), const_cast<char*>("--config"), config.data(),
                               const_cast<char*>("--data-dir"), data.data(), nullptr};
    execv(binary.c_str(), args.data());
    // Reached only when execv fails. _exit leaves without running the parent's exit handlers or
    // flushing its buffered output a second time.
    _exit(127);
  }
  // Up to 400 looks 25 ms apart, about 10 s in all. The searched text is 23 characters long, so
  // the port begins right after it. The loop also ends early when the process has exited.
  for (int i = 0; i < 400 && s.port == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    auto at = text.str().find("listening on 127.0.0.1:");
    if (at != std::string::npos) s.port = static_cast<unsigned short>(std::stoi(text.str().substr(at + 23)));
    if (waitpid(s.pid, nullptr, WNOHANG) == s.pid) break;
  }
  if (s.port == 0) {
    kill(s.pid, SIGKILL);
    waitpid(s.pid, nullptr, 0);
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    // The server's output becomes part of the message, so that a bad start can be understood after
    // the folder is gone.
    throw std::runtime_error("the server did not start: " + text.str());
  }
  return s;
}

// Takes the values by copy because it sorts them. The index is p times the count, cut to a whole
// number and held to the last element: of 200 values p99 is element 198, and p = 1 gives the
// maximum. No values print as 0.
void Percentiles(const char* name, std::vector<std::int32_t> v) {
  std::sort(v.begin(), v.end());
  auto pct = [&](double p) -> double {
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()))] / 1000.0;
  };
  std::printf("%-26s n %8zu  p50 %7.2f  p90 %7.2f  p99 %7.2f  max %8.2f ms\n", name, v.size(), pct(0.5), pct(0.9),
              pct(0.99), pct(1.0));
}

}  // namespace

int main(int argc, char** argv) {
  int rooms = 100, seconds = 30, drivers = 4, threads = 4;
  double speed = 20, friendShare = 0.5, arrival = 5;
  Settings settings;
  std::string serverBinary = BF_SERVER_BINARY;
  unsigned short connectPort = 0;
  pid_t externalPid = 0;
  try {
    for (int i = 1; i < argc; ++i) {
      std::string a = argv[i];
      if (a == "--help" || a == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
      }
      // Apart from help, every option takes exactly one value, which is consumed here for all of
      // them. A value that is no number throws and ends in the usage text with status 2.
      if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
      std::string v = argv[++i];
      if (a == "--rooms") rooms = std::stoi(v);
      else if (a == "--seconds") seconds = std::stoi(v);
      else if (a == "--speed") speed = std::stod(v);
      else if (a == "--friend-share") friendShare = std::stod(v);
      else if (a == "--matches") settings.matches = std::stoi(v);
      else if (a == "--arrival") arrival = std::stod(v);
      else if (a == "--driver-threads") drivers = std::stoi(v);
      else if (a == "--threads") threads = std::stoi(v);
      else if (a == "--server") serverBinary = v;
      else if (a == "--lobby") settings.lobby = v;
      else if (a == "--pid") externalPid = std::stoi(v);
      else if (a == "--connect") {
        auto colon = v.rfind(':');
        if (colon == std::string::npos) throw std::runtime_error("--connect wants HOST:PORT");
        std::string host = v.substr(0, colon);
        if (host == "localhost") host = "127.0.0.1";
        // Splitting at the last colon turns [::1]:8080 into [::1] and 8080; the brackets are then
        // removed, because make_address expects the bare address.
        if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
        if (!asio::ip::make_address(host).is_loopback()) throw std::runtime_error("--connect is for loopback only");
        settings.host = host;
        connectPort = static_cast<unsigned short>(std::stoi(v.substr(colon + 1)));
      } else {
        throw std::runtime_error("unknown option " + a);
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "match_load: %s\n%s", e.what(), kUsage);
    return 2;
  }
  // Numbers out of range are pulled to the nearest bound. The speed stays at 1 or above, so pace
  // is never above 1 and the division is defined.
  rooms = std::clamp(rooms, 1, kMaxRooms);
  seconds = std::clamp(seconds, 1, kMaxSeconds);
  speed = std::clamp(speed, 1.0, 100.0);
  friendShare = std::clamp(friendShare, 0.0, 1.0);
  arrival = std::clamp(arrival, 0.0, 120.0);
  drivers = std::clamp(drivers, 1, 16);
  threads = std::clamp(threads, 1, 16);
  settings.matches = std::max(0, settings.matches);
  settings.pace = 1.0 / speed;
  alarm(static_cast<unsigned>(seconds + arrival + 180));  // a stuck run ends anyway

  // Two descriptors per player here; the server raises its own limit.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  // The server first: fork before this process has threads.
  Server server;
  try {
    if (connectPort) {
      server.pid = externalPid;
      server.port = connectPort;
    } else {
      server = StartServer(serverBinary, threads);
    }
    settings.port = server.port;
    if (settings.lobby.empty()) settings.lobby = FetchLobby(settings.host, settings.port);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "match_load: %s\n", e.what());
    // StartServer throws before its result is assigned, so this covers a server that did start but
    // whose version record could not be read.
    if (server.pid && !connectPort) kill(server.pid, SIGTERM);
    return 1;
  }
  auto cleanUp = [&] {
    // A server given with --connect is left alone. One started here is waited for before its
    // folder goes, so that it is no longer writing there.
    if (!connectPort && server.pid) {
      kill(server.pid, SIGTERM);
      waitpid(server.pid, nullptr, 0);
      std::error_code ec;
      std::filesystem::remove_all(server.dir, ec);
    }
  };
  settings.packages = MakePackages(8);

  const int friendRooms = static_cast<int>(std::lround(rooms * friendShare));
  std::printf("match load: %d rooms (%d random, %d friend), speed x%g, %d s, arrival over %g s, %d driver threads, "
              "lobby %s, server %s:%u%s\n",
              rooms, rooms - friendRooms, friendRooms, speed, seconds, arrival, drivers, settings.lobby.c_str(),
              settings.host.c_str(), settings.port, connectPort ? "" : (" (started, " + std::to_string(threads) +
                                                                        " threads)").c_str());
  std::fflush(stdout);

  std::vector<std::unique_ptr<Driver>> pool;
  for (int t = 0; t < drivers; ++t) {
    pool.push_back(std::make_unique<Driver>());
    // The seed differs between threads and, through the process id, between runs, so repeated runs
    // do not replay the same matches.
    pool.back()->rng.seed(static_cast<unsigned>(getpid() * 31 + t));
  }
  // Room r's two players arrive one after the other; friend rooms are
  // spread evenly among the random ones, and random rooms over the bands.
  static const int kBandLevels[] = {3, 12, 20, 30, 50};
  std::vector<std::unique_ptr<Player>> players;
  int friendsSoFar = 0;
  for (int r = 0; r < rooms; ++r) {
    // A room becomes a friend room whenever the running share reaches the next whole number: at
    // 0.5 these are rooms 1, 3, 5 and so on, counted from 0. The tiny addend keeps a product that
    // rounding left just below a whole number from being cut down.
    bool isFriend = static_cast<int>(std::floor((r + 1) * friendShare + 1e-9)) > friendsSoFar;
    if (isFriend) ++friendsSoFar;
    int level = kBandLevels[r % 5];
    for (int k = 0; k < 2; ++k) {
      int i = 2 * r + k;
      Role role = !isFriend ? Role::Random : k == 0 ? Role::FriendHost : Role::FriendGuest;
      players.push_back(std::make_unique<Player>(*pool[i % drivers], settings, i, role, level));
    }
    // Player objects stay in place when the vector grows, as it holds pointers to them, so the
    // partner link remains valid until players is cleared.
    if (isFriend) players[2 * r]->partner = players[2 * r + 1].get();
  }
  // Taken before the first player connects, as the base for the memory growth per room and the CPU
  // time of the run.
  const long rssBefore = RssKb(server.pid);
  const double cpuBefore = CpuSeconds(server.pid);
  // With 200 players and an arrival of 5 s, one player starts every 25 ms.
  const double gap = players.size() > 1 ? arrival * 1000.0 / players.size() : 0;
  for (std::size_t i = 0; i < players.size(); ++i) {
    Player* p = players[i].get();
    // Posted before the threads exist, so it simply waits in the queue; from Start on the player
    // is touched by its driver thread alone.
    asio::post(pool[i % drivers]->ioc, [p, i, gap] { p->Start(i * gap); });
  }
  std::vector<std::thread> threadsRunning;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
  for (auto& d : pool) {
    // The guard keeps run() from returning at a moment when a driver has no work pending.
    guards.push_back(asio::make_work_guard(d->ioc));
    threadsRunning.emplace_back([&d] { d->ioc.run(); });
  }

  const auto start = Clock::now();
  const auto end = start + std::chrono::seconds(seconds);
  long rssPeak = rssBefore, rssSeated = 0, lastCompleted = 0, completedAtHalf = -1;
  double halfAt = 0;
  double seatedAt = -1;
  int tick = 0;
  signal(SIGINT, [](int) { g_interrupted = 1; });
  signal(SIGTERM, [](int) { g_interrupted = 1; });
  while (Clock::now() < end && !g_interrupted) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    rssPeak = std::max(rssPeak, RssKb(server.pid));
    double at = std::chrono::duration<double>(Clock::now() - start).count();
    // Measured once, at the first look after every player has met an opponent; the time is
    // therefore exact to about 200 ms.
    if (seatedAt < 0 && g_seated == static_cast<int>(players.size())) {
      seatedAt = at;
      rssSeated = RssKb(server.pid);
    }
    // Marks the completed count at half time, so that the report can give a rate without the
    // arrivals and the first, still incomplete matches.
    if (completedAtHalf < 0 && at >= seconds / 2.0) {
      completedAtHalf = g_verdicts.completed;
      halfAt = at;
    }
    if (settings.matches > 0 && g_done == static_cast<int>(players.size())) break;
    // Fifty rounds of 200 ms make one progress line in about 10 s.
    if (++tick % 50 == 0) {
      long c = g_verdicts.completed;
      std::printf("  %5.0f s: %ld matches completed (%ld in the last 10 s), %d of %zu players seated once, server RSS %.1f MiB\n",
                  at, c, c - lastCompleted, g_seated.load(), players.size(), RssKb(server.pid) / 1024.0);
      std::fflush(stdout);
      lastCompleted = c;
    }
  }
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  const long completed = g_verdicts.completed;
  // A negative reading before the run means the CPU time is not available; the marker -1 then
  // suppresses the CPU line of the report.
  const double cpu = cpuBefore < 0 ? -1 : CpuSeconds(server.pid) - cpuBefore;
  const long rssEnd = RssKb(server.pid);
  g_running = false;
  // Snapshot then stop: the players' threads keep their own figures.
  for (auto& d : pool) {
    asio::post(d->ioc, [&d] { d->ioc.stop(); });
  }
  // After the join main is the only thread left, so it may read the statistics and the players
  // without locks.
  for (auto& t : threadsRunning) t.join();
  guards.clear();
  LoadStats all;
  for (auto& d : pool) {
    LoadStats& s = d->stats;
    all.eventRttUs.insert(all.eventRttUs.end(), s.eventRttUs.begin(), s.eventRttUs.end());
    all.propRttUs.insert(all.propRttUs.end(), s.propRttUs.begin(), s.propRttUs.end());
    all.sent += s.sent;
    all.received += s.received;
    all.faults += s.faults;
    all.firstWriterLost += s.firstWriterLost;
    all.abandoned += s.abandoned;
    all.lonelyRetries += s.lonelyRetries;
    for (auto& [code, n] : s.errors) all.errors[code] += n;
    if (all.firstFault.empty()) all.firstFault = s.firstFault;
  }
  int finishedPlayers = 0;
  for (auto& p : players) finishedPlayers += p->Finished();
  for (auto& d : pool) {
    // A stopped io_context runs nothing until it is restarted; the short runs below need it to
    // carry out the closing of the connections.
    d->ioc.restart();
  }
  for (auto& p : players) p->Stop();
  for (auto& d : pool) d->ioc.run_for(std::chrono::milliseconds(100));
  // Gives the server time to notice the closed connections before its memory is read for the
  // after-disconnect figure.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const long rssAfter = RssKb(server.pid);

  char seatedNote[64] = "";
  if (seatedAt >= 0) std::snprintf(seatedNote, sizeof seatedNote, ", all within %.2f s", seatedAt);
  std::printf("seated                     %d of %zu players met an opponent%s\n", g_seated.load(), players.size(),
              seatedNote);
  std::printf("matches completed          %ld in %.1f s = %.2f per second (random %ld, friend %ld; sudden deaths %ld, "
              "%ld of them timed out without a winner; verdicts disagreeing %ld)\n",
              completed, elapsed, completed / elapsed, g_verdicts.random.load(), g_verdicts.friendly.load(),
              g_verdicts.suddenDeaths.load(), g_verdicts.noWinner.load(), g_verdicts.disagreements.load());
  if (completedAtHalf >= 0 && elapsed > halfAt)
    std::printf("  in the second half         %.2f per second (%ld from %.0f s on: past the arrivals and first matches)\n",
                (completed - completedAtHalf) / (elapsed - halfAt), completed - completedAtHalf, halfAt);
  Percentiles("event round trip", all.eventRttUs);
  Percentiles("start-time property trip", all.propRttUs);
  std::printf("messages                   sent %.0f/s, received %.0f/s; first-writer races lost %ld; lonely rooms left %ld; "
              "matches abandoned %ld\n",
              all.sent / elapsed, all.received / elapsed, all.firstWriterLost, all.lonelyRetries, all.abandoned);
  if (server.pid > 0) {
    std::printf("server RSS                 before %.1f MiB, all seated %.1f MiB, peak %.1f MiB, end %.1f MiB, "
                "after disconnect %.1f MiB; peak growth %.1f KiB per room\n",
                rssBefore / 1024.0, rssSeated / 1024.0, rssPeak / 1024.0, rssEnd / 1024.0, rssAfter / 1024.0,
                double(rssPeak - rssBefore) / rooms);
    if (cpu >= 0)
      std::printf("server CPU                 %.2f s = %.1f %% of one core, %.1f us per message delivered\n", cpu,
                  100 * cpu / elapsed, all.received > 0 ? 1e6 * cpu / all.received : 0.0);
  }
  // Relay errors are printed but do not fail the run by themselves; disagreeing verdicts, layout
  // or session faults, or no completed match do.
  bool ok = completed > 0 && g_verdicts.disagreements == 0 && all.faults == 0;
  if (!all.errors.empty()) {
    std::printf("relay errors              ");
    for (auto& [code, n] : all.errors) std::printf(" %d x%ld", code, n);
    std::printf("\n");
  }
  if (all.faults) std::printf("faults                     %ld (first: %s)\n", all.faults, all.firstFault.c_str());
  if (settings.matches > 0) {
    std::printf("players finished           %d of %zu (%d matches each)\n", finishedPlayers, players.size(),
                settings.matches);
    ok = ok && finishedPlayers == static_cast<int>(players.size());
  }
  std::fflush(stdout);
  // The players go first, because their connections and timers belong to the io_contexts in pool.
  // Handlers still queued there are destroyed without being run, so they never touch a deleted
  // player.
  players.clear();
  pool.clear();
  cleanUp();
  return ok ? 0 : 1;
}
