// The relay's threading and its own framing: connections on single-threaded
// io_contexts (as the server runs them) or on the listener's strands, the
// one sweep that pings and drops, and frames of every length form.
#include <atomic>
#include <map>
#include <thread>

#include "RelayFixture.h"
#include "online/relay/RelayWire.h"

namespace {

// Spread over 0 (strands), 1 and 3 io_contexts: players of one room land on
// different threads when there are several.
const int kSpreads[] = {0, 1, 3};

bool Seat(const std::vector<TestClient*>& all, const std::string& name) {
  RoomOptions options;
  options.MaxPlayers = static_cast<int>(all.size());
  all[0]->client.CreateRoom(name, options);
  if (!PumpUntil(all, [&] { return all[0]->client.InRoom(); })) return false;
  for (size_t i = 1; i < all.size(); ++i) {
    all[i]->client.JoinRoom(name);
    if (!PumpUntil(all, [&] { return all[i]->client.InRoom(); })) return false;
  }
  return PumpUntil(all, [&] {
    for (auto* c : all) {
      if (c->client.CurrentRoom()->PlayerCount() != static_cast<int>(all.size())) return false;
    }
    return true;
  });
}

// A raw peer that has said "connect".
void Connect(RawPeer& peer) {
  peer.Send(R"({"op":"connect","appVersion":"v"})");
  ASSERT_EQ(peer.ReadJson().value("op", ""), "connected");
}

}  // namespace

TEST(RelayThreading, EveryPlayerSeesOneOrderWhereverItsConnectionLives) {
  for (int spread : kSpreads) {
    SCOPED_TRACE("spread " + std::to_string(spread));
    server::RelayOptions options;
    options.maxMessagesPerSecond = 10000;
    RelayServer server(options, spread);
    TestClient a(server.port, "v"), b(server.port, "v"), c(server.port, "v"), d(server.port, "v");
    std::vector<TestClient*> all{&a, &b, &c, &d};
    ASSERT_TRUE(ConnectAll(all));
    ASSERT_TRUE(Seat(all, "order"));
    constexpr int perClient = 100;
    for (int i = 0; i < perClient; ++i) {
      for (auto* t : all) ASSERT_TRUE(t->client.RaiseEvent(3, RelayValue::array({i, "x"}), ReceiverGroup::All));
      if (i % 10 == 0) Pump(all, 1);
    }
    ASSERT_TRUE(PumpUntil(all, [&] {
      for (auto* t : all) {
        if (t->rec.events.size() < all.size() * perClient) return false;
      }
      return true;
    }));
    std::map<int, int> next;
    for (size_t i = 0; i < a.rec.events.size(); ++i) {
      for (auto* t : {&b, &c, &d}) {
        ASSERT_EQ(t->rec.events[i].Sender, a.rec.events[i].Sender) << i;
        ASSERT_EQ(t->rec.events[i].CustomData, a.rec.events[i].CustomData) << i;
      }
      const auto& e = a.rec.events[i];
      ASSERT_EQ(e.CustomData[0].get<int>(), next[e.Sender]++);
    }
    EXPECT_EQ(next.size(), all.size());
  }
}

TEST(RelayThreading, TheSweepPingsTheSilentKeepsWhoAnswersAndDropsWhoDoesNot) {
  for (int spread : kSpreads) {
    SCOPED_TRACE("spread " + std::to_string(spread));
    server::RelayOptions options;
    options.pingInterval = std::chrono::milliseconds(60);
    options.dropTimeout = std::chrono::milliseconds(300);
    RelayServer server(options, spread);
    // The raw peer sends nothing after connecting but keeps reading on a
    // thread of its own, so its WebSocket layer answers the server's pings.
    RawPeer quiet(server.port);
    Connect(quiet);
    static const std::string kPing = R"({"op":"ping","c":7})";
    std::atomic<bool> done{false};
    std::atomic<int> pings{0};
    bool asked = false;
    quiet.ws.control_callback([&](boost::beast::websocket::frame_type kind, boost::beast::string_view payload) {
      if (kind != boost::beast::websocket::frame_type::ping || !payload.empty()) return;
      ++pings;
      // Asked from the reading thread: one read and one write may overlap.
      if (done && !asked) {
        asked = true;
        quiet.ws.async_write(boost::asio::buffer(kPing), [](boost::beast::error_code, std::size_t) {});
      }
    });
    nlohmann::json pong;
    std::thread reader([&] {
      for (;;) {
        boost::beast::error_code ec;
        std::string text = quiet.Read(ec);
        if (ec) return;
        auto message = nlohmann::json::parse(text);
        if (message.value("op", "") == "pong") {
          pong = message;
          return;
        }
      }
    });
    TestClient a(server.port, "v"), b(server.port, "v");
    ASSERT_TRUE(ConnectAll({&a, &b}));
    ASSERT_TRUE(Seat({&a, &b}, "sweep"));
    // b services on, a goes silent: a is dropped and b told.
    EXPECT_TRUE(PumpUntil({&b}, [&] { return b.rec.Has("playerLeft 1"); }, 5000));
    // The quiet peer, silent far longer than the drop timeout, is still served.
    done = true;
    reader.join();
    EXPECT_EQ(pong.value("op", ""), "pong");
    EXPECT_EQ(pong.value("c", 0), 7);
    EXPECT_GE(pings.load(), 2);
  }
}

TEST(RelayThreading, FramesOfEveryLengthFormArriveWhole) {
  server::RelayOptions options;
  options.maxMessageBytes = 256 * 1024;
  RelayServer server(options);
  RawPeer peer(server.port);
  peer.ws.read_message_max(options.maxMessageBytes);
  Connect(peer);
  peer.Send(R"({"op":"create","name":"frames","maxPlayers":1})");
  ASSERT_EQ(peer.ReadJson().value("op", ""), "joined");
  // Length in the first byte, in 16 bits and in 64 bits.
  for (std::size_t size : {10u, 125u, 126u, 300u, 65535u, 70000u, 200000u}) {
    SCOPED_TRACE(size);
    std::string data(size, 'q');
    peer.Send(R"({"op":"event","code":9,"to":"all","data":")" + data + "\"}");
    auto e = peer.ReadJson();
    ASSERT_EQ(e.value("op", ""), "event");
    EXPECT_EQ(e["data"].get<std::string>(), data);
    EXPECT_EQ(e["sender"], 1);
  }
}

// The sender's thread writes straight to a partner served by another thread;
// when the partner reads slowly those writes are cut short mid-frame and the
// rest must follow, in order, from the partner's own thread.
TEST(RelayThreading, AReaderThatFallsBehindGetsEveryEventWholeAndInOrder) {
  server::RelayOptions options;
  options.socketSendBuffer = 4096;  // small, so the socket fills quickly
  options.maxMessagesPerSecond = 100000;
  options.maxQueuedBytes = 4 * 1024 * 1024;
  RelayServer server(options, 2);  // consecutive connections land on different threads
  RawPeer sender(server.port);
  RawPeer reader(server.port, 4096);
  Connect(sender);
  Connect(reader);
  sender.Send(R"({"op":"create","name":"slow","maxPlayers":2})");
  ASSERT_EQ(sender.ReadJson().value("op", ""), "joined");
  reader.Send(R"({"op":"join","name":"slow"})");
  ASSERT_EQ(reader.ReadJson().value("op", ""), "joined");
  ASSERT_EQ(sender.ReadJson().value("op", ""), "playerEntered");

  constexpr int kEvents = 400;
  auto dataOf = [](int i) { return std::to_string(i) + ":" + std::string(100 + (i * 397) % 3000, 'a' + i % 26); };
  // Sent while the reader reads nothing, so its socket and then its queue fill.
  for (int i = 0; i < kEvents; ++i) sender.Send(R"({"op":"event","code":3,"data":")" + dataOf(i) + "\"}");
  for (int i = 0; i < kEvents; ++i) {
    auto e = reader.ReadJson();
    ASSERT_EQ(e.value("op", ""), "event") << "event " << i;
    ASSERT_EQ(e["data"].get<std::string>(), dataOf(i));
  }
}
