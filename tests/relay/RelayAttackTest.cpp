// Attacks on the relay from outside, each of which used to hurt every player:
// descriptors filled by idle sockets, messages that outgrow what clients
// read, random-join scans over every room, queues of clients that never
// read, and guessable room names.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <set>

#include "RelayFixture.h"
#include "online/relay/RelayWire.h"
#include "server/relay/RelayConfig.h"

namespace {

namespace websocket = boost::beast::websocket;

std::string Connected(RawPeer& p, const std::string& version = "v") {
  p.Send(R"({"op":"connect","appVersion":")" + version + "\"}");
  return p.ReadJson().value("op", "");
}

// Next message that is not a ping answer or room notice of no interest.
nlohmann::json ReadOp(RawPeer& p, const std::string& op) {
  for (int i = 0; i < 100; ++i) {
    auto msg = p.ReadJson();
    if (msg.is_null() || msg.value("op", "") == op || msg.value("op", "") == "error") return msg;
  }
  return {};
}

void Pair(TestClient& a, TestClient& b, const std::string& name) {
  RoomOptions options;
  options.MaxPlayers = 2;
  a.client.CreateRoom(name, options);
  ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return a.client.InRoom(); }));
  b.client.JoinRoom(name);
  ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.client.InRoom() && a.client.CurrentRoom()->PlayerCount() == 2; }));
}

bool StillPlaying(TestClient& a, TestClient& b) {
  size_t na = a.rec.events.size(), nb = b.rec.events.size();
  a.client.RaiseEvent(5, RelayValue::array({1}), ReceiverGroup::Others);
  b.client.RaiseEvent(5, RelayValue::array({2}), ReceiverGroup::Others);
  return PumpUntil({&a, &b}, [&] { return a.rec.events.size() > na && b.rec.events.size() > nb; });
}

// An HTTP request on the relay's port gets an answer.
bool HttpAnswers(unsigned short port) {
  boost::asio::io_context ioc;
  boost::beast::tcp_stream stream(ioc);
  boost::beast::error_code ec;
  stream.expires_after(std::chrono::seconds(3));
  stream.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port), ec);
  if (ec) return false;
  boost::beast::http::request<boost::beast::http::empty_body> req{boost::beast::http::verb::get, "/health", 11};
  req.set(boost::beast::http::field::host, "127.0.0.1");
  boost::beast::http::write(stream, req, ec);
  if (ec) return false;
  boost::beast::flat_buffer buffer;
  boost::beast::http::response<boost::beast::http::string_body> res;
  boost::beast::http::read(stream, buffer, res, ec);
  return !ec && res.result_int() > 0;
}

}  // namespace

// Idle relay sockets used to fill the descriptor limit, after which nothing
// was answered at all. The relay's own cap must come first: "server full".
TEST(RelayAttack, IdleSocketsMeetServerFullBeforeTheDescriptorLimit) {
  int toChild[2], fromChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(fromChild), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A server process that may hold 64 descriptors, the relay at its defaults.
    close(toChild[1]);
    close(fromChild[0]);
    alarm(60);
    rlimit limit{64, 64};
    setrlimit(RLIMIT_NOFILE, &limit);
    {
      RelayServer server;
      unsigned short port = server.port;
      if (write(fromChild[1], &port, sizeof port) != sizeof port) _exit(1);
      char byte;
      while (read(toChild[0], &byte, 1) > 0) {
      }
    }
    _exit(0);
  }
  close(toChild[0]);
  close(fromChild[1]);
  unsigned short port = 0;
  ASSERT_EQ(read(fromChild[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));

  std::vector<std::unique_ptr<RawPeer>> idle;
  bool full = false;
  for (int i = 0; i < 80 && !full; ++i) {
    try {
      auto p = std::make_unique<RawPeer>(port);
      p->Send(R"({"op":"ping","c":1})");
      boost::beast::error_code ec;
      std::string reply = p->Read(ec);
      if (ec == websocket::error::closed) {
        EXPECT_EQ(p->ws.reason().code, websocket::close_code::try_again_later);
        full = true;
      } else if (ec) {
        break;  // nothing answers any more: the descriptors are gone
      }
      idle.push_back(std::move(p));
    } catch (const std::exception&) {
      break;
    }
  }
  EXPECT_TRUE(full) << "no 1013 after " << idle.size() << " connections";
  EXPECT_TRUE(HttpAnswers(port));
  idle.clear();
  close(toChild[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  close(fromChild[0]);
}

TEST(RelayAttack, TheClientCapStaysInsideTheDescriptorLimit) {
  for (std::size_t limit : {64u, 1024u, 20000u, 1048576u}) {
    std::size_t cap = server::EffectiveMaxClients(20000, limit);
    EXPECT_LT(cap, limit) << limit;
    EXPECT_GE(cap, std::min<std::size_t>(20000, limit / 2)) << limit;
  }
  EXPECT_EQ(server::EffectiveMaxClients(100, 20000), 100u);
}

// A WebSocket that is opened and never says "connect" only holds a descriptor.
TEST(RelayAttack, SocketThatNeverConnectsIsClosed) {
  server::RelayOptions options;
  options.pingInterval = std::chrono::milliseconds(100);
  options.connectTimeout = std::chrono::milliseconds(300);
  RelayServer server(options);
  RawPeer idle(server.port);
  boost::beast::error_code ec;
  // It answers pings (Beast does while reading) but sends nothing else.
  for (int i = 0; i < 5 && !ec; ++i) idle.Read(ec);
  EXPECT_EQ(ec, websocket::error::closed);
  EXPECT_EQ(idle.ws.reason().code, websocket::close_code::policy_error);
  ASSERT_TRUE(PumpUntil({}, [&] { return server.service->ClientCount() == 0; }));
}

// The reference client reads at most 64 KiB; the server must never send more.
TEST(RelayAttack, NothingSentOutgrowsWhatTheClientReads) {
  RelayServer server;
  TestClient a(server.port, "v"), b(server.port, "v");
  ASSERT_TRUE(ConnectAll({&a, &b}));
  Pair(a, b, "target");
  RawPeer raw(server.port);
  ASSERT_EQ(Connected(raw), "connected");
  TestClient victim(server.port, "v");
  ASSERT_TRUE(ConnectAll({&victim}));
  RoomOptions three;
  three.MaxPlayers = 3;
  raw.Send(R"({"op":"create","name":"big","maxPlayers":3})");
  ASSERT_EQ(ReadOp(raw, "joined").value("op", ""), "joined");
  victim.client.JoinRoom("big");
  ASSERT_TRUE(PumpUntil({&victim}, [&] { return victim.client.InRoom(); }));
  ReadOp(raw, "playerEntered");

  const std::size_t limit = server.service->Options().maxMessageBytes;
  auto exactly = [&](const std::string& head, const std::string& tail) {
    return head + std::string(limit - head.size() - tail.size(), 'x') + tail;
  };
  struct Case {
    const char* what;
    std::string message;
  };
  // 1e9 is three characters in and twelve out ("1000000000.0").
  std::string numbers = R"({"op":"event","code":1,"to":"all","data":[)";
  while (numbers.size() < limit / 2) numbers += "1e9,";
  numbers += "1]}";
  std::vector<Case> cases{
      {"an event of exactly the limit, before sender and t", exactly(R"({"op":"event","code":1,"data":")", "\"}")},
      {"an event whose numbers grow when written out", numbers},
      {"a removal of a key nobody could have set", exactly(R"({"op":"setProps","props":{")", "\":null}}")},
  };
  for (const auto& c : cases) {
    ASSERT_LE(c.message.size(), limit) << c.what;
    raw.Send(c.message);
    auto reply = ReadOp(raw, "error");
    EXPECT_EQ(reply.value("code", 0), RelayCode::LimitExceeded) << c.what;
  }
  // The room list: six rooms with 16 KiB of listed properties each.
  std::vector<std::unique_ptr<RawPeer>> hosts;
  std::string listed = "[", props = "{";
  for (int k = 0; k < 7; ++k) {
    std::string key = "k" + std::to_string(k);
    listed += (k ? ",\"" : "\"") + key + "\"";
    props += (k ? ",\"" : "\"") + key + "\":\"" + std::string(2000, 'a' + k) + "\"";
  }
  listed += "]";
  props += "}";
  for (int i = 0; i < 6; ++i) {
    auto h = std::make_unique<RawPeer>(server.port);
    ASSERT_EQ(Connected(*h), "connected");
    h->Send(R"({"op":"create","maxPlayers":2,"props":)" + props + R"(,"lobbyProps":)" + listed + "}");
    ASSERT_EQ(ReadOp(*h, "joined").value("op", ""), "joined") << i;
    hosts.push_back(std::move(h));
  }
  RawPeer lister(server.port);
  ASSERT_EQ(Connected(lister), "connected");
  lister.Send(R"({"op":"roomList"})");
  boost::beast::error_code ec;
  std::string text = lister.Read(ec);
  ASSERT_FALSE(ec);
  EXPECT_LE(text.size(), limit);
  auto list = nlohmann::json::parse(text);
  EXPECT_GE(list["rooms"].size(), 1u);
  EXPECT_LT(list["rooms"].size(), 7u);
  EXPECT_EQ(list.value("more", false), true);

  victim.client.RequestRoomList();
  ASSERT_TRUE(PumpUntil({&victim}, [&] { return victim.rec.Has("roomList"); }));
  EXPECT_TRUE(victim.client.InRoom());
  EXPECT_TRUE(victim.rec.events.empty());  // none of the refused events reached anyone
  EXPECT_TRUE(victim.rec.propertyUpdates.empty());
  EXPECT_TRUE(StillPlaying(a, b));
}

// Random joins used to scan every waiting room under the one lock. They are
// answered from an index: the rooms looked at do not grow with the rooms held.
TEST(RelayAttack, RandomJoinsLookAtTheIndexNotAtEveryRoom) {
  RelayServer server;
  std::vector<std::unique_ptr<RawPeer>> waiting;
  auto host = [&](const std::string& create) {
    auto h = std::make_unique<RawPeer>(server.port);
    ASSERT_EQ(Connected(*h), "connected");
    h->Send(create);
    ASSERT_EQ(ReadOp(*h, "joined").value("op", ""), "joined");
    waiting.push_back(std::move(h));
  };
  // Many rooms of the band that do not fit the size asked for, then one that does.
  for (int i = 0; i < 80; ++i)
    host(R"({"op":"create","maxPlayers":3,"props":{"matchingKey":"a"},"lobbyProps":["matchingKey"]})");
  host(R"({"op":"create","name":"fits","maxPlayers":2,"props":{"matchingKey":"a"},"lobbyProps":["matchingKey"]})");
  host(R"({"op":"create","name":"later","maxPlayers":2,"props":{"matchingKey":"a"},"lobbyProps":["matchingKey"]})");

  RawPeer joiner(server.port);
  ASSERT_EQ(Connected(joiner), "connected");
  std::uint64_t before = server.service->RandomJoinExamined();
  for (int i = 0; i < 50; ++i) {
    joiner.Send(R"({"op":"joinRandom","expect":{"matchingKey":"none"},"maxPlayers":2})");
    EXPECT_EQ(ReadOp(joiner, "error").value("code", 0), RelayCode::NoMatchFound);
  }
  joiner.Send(R"({"op":"joinRandom","expect":{"matchingKey":"a"},"maxPlayers":2})");
  auto joined = ReadOp(joiner, "joined");
  ASSERT_EQ(joined.value("op", ""), "joined");
  EXPECT_EQ(joined["room"]["name"], "fits");  // the oldest that fits
  EXPECT_LE(server.service->RandomJoinExamined() - before, 5u);
}

// What fits a random join is what it always was; the index follows every change.
TEST(RelayAttack, TheRandomJoinIndexFollowsRoomChanges) {
  RelayServer server;
  auto peer = [&] {
    auto p = std::make_unique<RawPeer>(server.port);
    EXPECT_EQ(Connected(*p), "connected");
    return p;
  };
  auto host = peer(), other = peer(), joiner = peer();
  host->Send(R"({"op":"create","name":"r","maxPlayers":3,"props":{"band":1,"note":"x"},"lobbyProps":["band"]})");
  ASSERT_EQ(ReadOp(*host, "joined").value("op", ""), "joined");
  auto tryJoin = [&](const std::string& expect, int maxPlayers) {
    joiner->Send(R"({"op":"joinRandom","expect":)" + expect + R"(,"maxPlayers":)" + std::to_string(maxPlayers) + "}");
    auto reply = ReadOp(*joiner, "joined");
    if (reply.value("op", "") != "joined") return false;
    joiner->Send(R"({"op":"leave"})");
    ReadOp(*joiner, "left");
    return true;
  };
  struct Case {
    std::string change;  // sent by the host first ("" for none)
    std::string expect;
    int maxPlayers;
    bool fits;
  };
  std::vector<Case> cases{
      {"", R"({"band":1})", 3, true},
      {"", R"({"band":1.0})", 0, true},  // JSON equality: 1 and 1.0 are one value
      {"", R"({"band":2})", 3, false},
      {"", R"({"band":1})", 2, false},
      {"", R"({"note":"x"})", 3, false},  // not listed
      {"", R"({"band":1,"other":1})", 3, false},
      {"", "{}", 0, true},
      {R"({"op":"setProps","props":{"band":2}})", R"({"band":1})", 3, false},
      {"", R"({"band":2})", 3, true},
      {R"({"op":"setRoom","open":false})", R"({"band":2})", 3, false},
      {R"({"op":"setRoom","open":true,"visible":false})", "{}", 0, false},
      {R"({"op":"setRoom","visible":true})", "{}", 0, true},
      {R"({"op":"setProps","props":{"band":null}})", R"({"band":2})", 3, false},
      {"", "{}", 3, true},
  };
  for (const auto& c : cases) {
    if (!c.change.empty()) {
      host->Send(c.change);
      auto ack = ReadOp(*host, c.change.find("setProps") != std::string::npos ? "props" : "room");
      ASSERT_NE(ack.value("op", "error"), "error") << c.change;
    }
    EXPECT_EQ(tryJoin(c.expect, c.maxPlayers), c.fits) << c.change << " then " << c.expect;
  }
  // A full room leaves the index, and returns when a seat frees up.
  other->Send(R"({"op":"join","name":"r"})");
  ReadOp(*other, "joined");
  auto third = peer();
  third->Send(R"({"op":"join","name":"r"})");
  ReadOp(*third, "joined");
  EXPECT_FALSE(tryJoin("{}", 0));
  third->Send(R"({"op":"leave"})");
  ReadOp(*third, "left");
  EXPECT_TRUE(tryJoin("{}", 0));
}

// Clients that never read used to add up to gigabytes. Past the total budget
// the largest queues are dropped, and small ones stay.
TEST(RelayAttack, QueuesOfClientsThatNeverReadShareOneBudget) {
  server::RelayOptions options;
  options.maxMessagesPerSecond = 100000;
  options.maxQueuedBytes = 8 * 1024 * 1024;       // out of the way: the budget must act
  options.maxTotalQueuedBytes = 1024 * 1024;
  RelayServer server(options);
  TestClient a(server.port, "v"), b(server.port, "v");
  ASSERT_TRUE(ConnectAll({&a, &b}));
  Pair(a, b, "normal");

  // Four rooms, each a flooder and a sink that does not read.
  std::vector<std::unique_ptr<RawPeer>> sinks, flooders;
  for (int i = 0; i < 4; ++i) {
    auto sink = std::make_unique<RawPeer>(server.port, 4096);
    auto flood = std::make_unique<RawPeer>(server.port);
    ASSERT_EQ(Connected(*sink), "connected");
    ASSERT_EQ(Connected(*flood), "connected");
    std::string name = "sink" + std::to_string(i);
    sink->Send(R"({"op":"create","maxPlayers":2,"name":")" + name + "\"}");
    ReadOp(*sink, "joined");
    flood->Send(R"({"op":"join","name":")" + name + "\"}");
    ReadOp(*flood, "joined");
    sinks.push_back(std::move(sink));
    flooders.push_back(std::move(flood));
  }
  // Sinks 0 and 1 are sent 6 MB each, far more than the kernel holds for
  // them and each alone more than the budget; sinks 2 and 3 200 KB each.
  std::string event = R"({"op":"event","code":1,"data":")" + std::string(10000, 'z') + "\"}";
  const int counts[4] = {600, 600, 20, 20};
  for (int round = 0; round < 600; ++round) {
    for (int i = 0; i < 4; ++i) {
      if (round < counts[i]) flooders[i]->Send(event);
    }

  }
  // The budget is held (one message of slack per sender at most).
  ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return server.service->QueuedBytes() <= options.maxTotalQueuedBytes; }));
  // The large queues went; the small ones are delivered in full.
  boost::beast::error_code ec;
  for (int i = 0; i < 2; ++i) {
    int received = 0;
    for (;;) {
      std::string text = sinks[i]->Read(ec);
      if (ec) break;
      if (text.find("\"event\"") != std::string::npos) ++received;
    }
    EXPECT_LT(received, counts[i]) << "sink " << i;
  }
  for (int i = 2; i < 4; ++i) {
    int received = 0;
    while (received < counts[i]) {
      std::string text = sinks[i]->Read(ec);
      if (ec) break;
      if (text.find("\"event\"") != std::string::npos) ++received;
    }
    EXPECT_EQ(received, counts[i]) << "sink " << i;
  }
  EXPECT_TRUE(StillPlaying(a, b));
}

// Rooms named by the server used to be "room-1-2", "room-3-4", ...: joined on
// the first guess.
TEST(RelayAttack, ServerMadeRoomNamesCannotBeGuessed) {
  RelayServer server;
  std::vector<std::unique_ptr<RawPeer>> hosts;
  std::set<std::string> names;
  for (int i = 0; i < 3; ++i) {
    auto h = std::make_unique<RawPeer>(server.port);
    ASSERT_EQ(Connected(*h), "connected");
    h->Send(R"({"op":"create","visible":false})");
    auto joined = ReadOp(*h, "joined");
    std::string name = joined["room"].value("name", "");
    EXPECT_TRUE(std::regex_match(name, std::regex("room-[0-9a-f]{32}"))) << name;
    names.insert(name);
    hosts.push_back(std::move(h));
  }
  EXPECT_EQ(names.size(), 3u);
  RawPeer guesser(server.port);
  ASSERT_EQ(Connected(guesser), "connected");
  // Not found, until the connection's failed joins of the minute are spent.
  for (int i = 1; i < 12; ++i) {
    guesser.Send(R"({"op":"join","name":"room-)" + std::to_string(i) + "-" + std::to_string(i + 1) + "\"}");
    EXPECT_EQ(ReadOp(guesser, "error").value("code", 0), i <= 10 ? RelayCode::RoomNotFound : RelayCode::RateLimited);
  }
}

// Friend rooms have eight-digit numbers: scanning them must be hopeless.
// Failed joins are counted per connection and per address (a new
// connection does not start afresh), a room that exists still opens to its
// friend, and the windows pass.
TEST(RelayAttack, FailedJoinsByNumberAreLimitedPerConnectionAndPerAddress) {
  server::RelayOptions options;
  options.maxFailedJoinsPerConnection = 3;
  options.maxFailedJoinsPerAddress = 5;
  RelayServer server(options);
  RawPeer host(server.port);
  ASSERT_EQ(Connected(host), "connected");
  host.Send(R"({"op":"create","name":"40516273","visible":false,"maxPlayers":2})");
  ASSERT_EQ(ReadOp(host, "joined").value("op", ""), "joined");
  auto tryJoin = [](RawPeer& p, const std::string& number) {
    p.Send(R"({"op":"join","name":")" + number + "\"}");
    auto answer = ReadOp(p, "joined");
    return answer.value("op", "") == "joined" ? 0 : answer.value("code", 0);
  };
  RawPeer scanner(server.port);
  ASSERT_EQ(Connected(scanner), "connected");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(tryJoin(scanner, "1000000" + std::to_string(i)), RelayCode::RoomNotFound);
  EXPECT_EQ(tryJoin(scanner, "10000009"), RelayCode::RateLimited);  // the connection's three are spent
  EXPECT_EQ(tryJoin(scanner, "40516273"), RelayCode::RateLimited);  // even the right number, this minute
  // A fresh connection from the same address has the address's two left.
  RawPeer again(server.port);
  ASSERT_EQ(Connected(again), "connected");
  EXPECT_EQ(tryJoin(again, "20000000"), RelayCode::RoomNotFound);
  EXPECT_EQ(tryJoin(again, "20000001"), RelayCode::RoomNotFound);
  EXPECT_EQ(tryJoin(again, "20000002"), RelayCode::RateLimited);
  // Another address is not held back by this one.
  RawPeer friendly(server.port, 0, "127.0.0.2");
  ASSERT_EQ(Connected(friendly), "connected");
  EXPECT_EQ(tryJoin(friendly, "40516273"), 0);
}

// One address cannot hold the relay: its sessions are capped, others still
// get in; a socket that connects and never joins a room is closed.
TEST(RelayAttack, OneAddressHasACapAndIdleConnectedSocketsAreClosed) {
  server::RelayOptions options;
  options.maxClientsPerAddress = 4;
  options.roomJoinTimeout = std::chrono::milliseconds(300);
  RelayServer server(options);
  std::vector<std::unique_ptr<RawPeer>> mine;
  for (int i = 0; i < 4; ++i) {
    mine.push_back(std::make_unique<RawPeer>(server.port));
    ASSERT_EQ(Connected(*mine.back()), "connected");
  }
  EXPECT_EQ(server.service->ClientsFrom("127.0.0.1"), 4u);
  RawPeer fifth(server.port);
  boost::beast::error_code ec;
  fifth.Send(R"({"op":"connect","appVersion":"v"})");
  fifth.Read(ec);
  EXPECT_EQ(ec, websocket::error::closed);
  EXPECT_EQ(fifth.ws.reason().code, websocket::close_code::try_again_later);
  RawPeer other(server.port, 0, "127.0.0.2");
  ASSERT_EQ(Connected(other), "connected");
  other.Send(R"({"op":"create","maxPlayers":2})");
  ASSERT_EQ(ReadOp(other, "joined").value("op", ""), "joined");
  // The idle ones are closed after the deadline; the one in a room stays.
  for (auto& p : mine) {
    boost::beast::error_code closed;
    for (int i = 0; i < 10 && !closed; ++i) p->Read(closed);
    EXPECT_EQ(closed, websocket::error::closed);
    EXPECT_EQ(p->ws.reason().code, websocket::close_code::policy_error);
  }
  // The sessions go once their sockets have closed.
  for (int i = 0; i < 200 && server.service->ClientsFrom("127.0.0.1") > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(server.service->ClientsFrom("127.0.0.1"), 0u);
  other.Send(R"({"op":"ping","c":1})");
  EXPECT_EQ(ReadOp(other, "pong").value("op", ""), "pong");
}

// Nothing the relay writes back outgrows the message size: a ping echoes only
// a few bytes.
TEST(RelayAttack, APingEchoesOnlyAShortValue) {
  RelayServer server;
  RawPeer p(server.port);
  ASSERT_EQ(Connected(p), "connected");
  p.Send(R"({"op":"ping","c":")" + std::string(65000, 'x') + "\"}");
  auto refused = ReadOp(p, "pong");
  EXPECT_EQ(refused.value("op", ""), "error");
  EXPECT_EQ(refused.value("code", 0), RelayCode::LimitExceeded);
  std::string digits = "[";
  for (int i = 0; i < 16000; ++i) digits += "1e9,";
  digits.back() = ']';
  p.Send(R"({"op":"ping","c":)" + digits + "}");
  EXPECT_EQ(ReadOp(p, "pong").value("code", 0), RelayCode::LimitExceeded);
  p.Send(R"({"op":"ping","c":1234567})");
  auto pong = ReadOp(p, "pong");
  EXPECT_EQ(pong.value("op", ""), "pong");
  EXPECT_EQ(pong.value("c", 0), 1234567);
}

// Every limit is a configuration key; a bad value names the key.
TEST(RelayConfig, EveryLimitIsAKey) {
  server::RelayOptions options;
  server::ApplyRelayConfig(nlohmann::json{{"relay_max_messages_per_second", 30},
                                          {"relay_max_clients", 500},
                                          {"relay_max_queued_bytes", 131072},
                                          {"relay_max_total_queued_bytes", 1 << 24},
                                          {"relay_drop_timeout_ms", 4000},
                                          {"relay_connect_timeout_ms", 2500},
                                          {"port", 1}},
                           options);
  EXPECT_EQ(options.maxMessagesPerSecond, 30);
  EXPECT_EQ(options.maxClients, 500u);
  EXPECT_EQ(options.maxQueuedBytes, 131072u);
  EXPECT_EQ(options.maxTotalQueuedBytes, std::size_t{1} << 24);
  EXPECT_EQ(options.dropTimeout, std::chrono::milliseconds(4000));
  EXPECT_EQ(options.connectTimeout, std::chrono::milliseconds(2500));
  for (const char* key :
       {"relay_max_message_bytes", "relay_max_rooms", "relay_max_players_per_room", "relay_max_properties",
        "relay_max_property_key_bytes", "relay_max_property_value_bytes", "relay_max_properties_bytes",
        "relay_max_name_bytes", "relay_max_room_list", "relay_random_join_scan", "relay_ping_interval_ms",
        "relay_max_keep_alive_ms", "relay_handshake_timeout_ms"}) {
    EXPECT_NE(server::RelayConfigKeys().find(key), std::string::npos) << key;
  }
  struct Bad {
    nlohmann::json file;
    const char* names;
  };
  std::vector<Bad> bad{{{{"relay_max_messages_per_second", 0}}, "relay_max_messages_per_second"},
                       {{{"relay_max_clients", "many"}}, "relay_max_clients"},
                       {{{"relay_no_such_limit", 1}}, "relay_no_such_limit"},
                       {{{"relay_max_message_bytes", 4096}}, "relay_max_message_bytes"},
                       {{{"relay_max_queued_bytes", 2048}}, "relay_max_queued_bytes"}};
  for (const auto& c : bad) {
    server::RelayOptions o;
    try {
      server::ApplyRelayConfig(c.file, o);
      ADD_FAILURE() << c.file.dump();
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.names), std::string::npos) << e.what();
    }
  }
}

TEST(RelayConfig, TheConfiguredRateIsTheOneApplied) {
  server::RelayOptions options;
  server::ApplyRelayConfig(nlohmann::json{{"relay_max_messages_per_second", 5}}, options);
  RelayServer server(options);
  RawPeer p(server.port);
  ASSERT_EQ(Connected(p), "connected");
  for (int i = 0; i < 8; ++i) p.Send(R"({"op":"ping","c":0})");
  int pongs = 0, limited = 0;
  for (int i = 0; i < 8; ++i) {
    auto msg = p.ReadJson();
    pongs += msg.value("op", "") == "pong";
    limited += msg.value("code", 0) == RelayCode::RateLimited;
  }
  // "connect" was the first of the five; a second that turns over between
  // the messages can only let more through, never refuse fewer than one.
  EXPECT_GE(pongs, 4);
  EXPECT_GE(limited, 1);
}

// The budget's count follows every queue exactly: busy rooms that read what
// they get are never taken for offenders, and the count is back to zero after.
TEST(RelayAttack, BusyRoomsThatReadAreNeverShed) {
  server::RelayOptions options;
  options.maxMessagesPerSecond = 1000000;
  // Everything the rooms below are sent (8 x 800 events of under 100 bytes)
  // fits the budget: only a miscount can make the server shed.
  options.maxQueuedBytes = 1024 * 1024;
  options.maxTotalQueuedBytes = 2 * 1024 * 1024;
  RelayServer server(options);
  ClientCrowd crowd(8, server.port, "v");
  auto& all = crowd.all;
  ASSERT_TRUE(ConnectAll(all));
  for (int i = 0; i < 8; i += 2) Pair(*all[i], *all[i + 1], "busy" + std::to_string(i));
  const std::size_t rounds = 400;
  for (std::size_t k = 0; k < rounds; ++k) {
    for (auto* c : all) c->client.RaiseEvent(2, RelayValue::array({static_cast<int>(k), "payload"}), ReceiverGroup::All);
    for (auto* c : all) c->client.Service();
  }
  EXPECT_TRUE(PumpUntil(all, [&] {
    for (auto* c : all) {
      if (c->rec.events.size() < 2 * rounds) return false;
    }
    return true;
  }, 20000));
  for (auto* c : all) EXPECT_TRUE(c->client.InRoom());
  EXPECT_TRUE(PumpUntil(all, [&] { return server.service->QueuedBytes() == 0; }));
}
