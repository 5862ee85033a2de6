// Drops, background keep-alive, limit breaches, garbage and oversized frames:
// the offender is refused or closed, every other room keeps playing.
#include "RelayFixture.h"
#include "online/relay/RelayWire.h"

namespace {

// Five ping intervals fit into the drop timeout, so one late answer does not drop a client that is
// being serviced.
server::RelayOptions QuickDrops() {
  server::RelayOptions options;
  options.pingInterval = std::chrono::milliseconds(100);
  options.dropTimeout = std::chrono::milliseconds(500);
  return options;
}

// two[0] creates the room and so enters first; the tests below rely on this when they wait for
// "playerLeft 1". It returns only when the creator has also seen the second player.
void Pair(const std::vector<TestClient*>& two, const std::string& name) {
  RoomOptions options;
  options.MaxPlayers = 2;
  two[0]->client.CreateRoom(name, options);
  ASSERT_TRUE(PumpUntil(two, [&] { return two[0]->client.InRoom(); }));
  two[1]->client.JoinRoom(name);
  ASSERT_TRUE(
      PumpUntil(two, [&] { return two[1]->client.InRoom() && two[0]->client.CurrentRoom()->PlayerCount() == 2; }));
}

// One event each way still arrives in the room of `a` and `b`.
bool StillPlaying(TestClient& a, TestClient& b) {
  // The counts are taken before sending, so events recorded earlier cannot satisfy the wait. Each
  // side sends to the others only, so what it receives comes from its partner.
  size_t na = a.rec.events.size(), nb = b.rec.events.size();
  a.client.RaiseEvent(5, RelayValue::array({1}), ReceiverGroup::Others);
  b.client.RaiseEvent(5, RelayValue::array({2}), ReceiverGroup::Others);
  return PumpUntil({&a, &b}, [&] { return a.rec.events.size() > na && b.rec.events.size() > nb; });
}

}  // namespace

TEST(RelayDrops, SilentClientLeavesAndTheOtherIsToldAndBecomesMaster) {
  RelayServer server(QuickDrops());
  TestClient a(server.port, "v"), b(server.port, "v");
  ASSERT_TRUE(ConnectAll({&a, &b}));
  Pair({&a, &b}, "r");
  // a stops being serviced: it answers no pings and sends nothing.
  ASSERT_TRUE(PumpUntil(
      {&b}, [&] { return b.rec.Has("playerLeft 1"); }, 5000));
  // Checked without further pumping: by the time b hears that a left, it must already know that it
  // is the master.
  EXPECT_TRUE(b.client.IsMasterClient());
  EXPECT_EQ(b.client.CurrentRoom()->PlayerCount(), 1);
  // The dropped client learns it when it runs again.
  ASSERT_TRUE(PumpUntil({&a}, [&] { return a.client.State() == ClientState::Disconnected; }));
  EXPECT_NE(a.client.LastDisconnectCause(), DisconnectCause::DisconnectByClient);
}

TEST(RelayDrops, ClosedConnectionLeavesAtOnce) {
  RelayServer server(QuickDrops());
  TestClient b(server.port, "v");
  // Held by pointer so that it can be destroyed in the middle of the test.
  auto a = std::make_unique<TestClient>(server.port, "v");
  ASSERT_TRUE(ConnectAll({a.get(), &b}));
  Pair({a.get(), &b}, "r");
  a.reset();  // the socket goes without a close handshake
  ASSERT_TRUE(PumpUntil(
      {&b}, [&] { return b.rec.Has("playerLeft 1"); }, 2000));
  // The service's own count is awaited separately, as it need not change at the same moment as b's
  // view of the room.
  ASSERT_TRUE(PumpUntil({&b}, [&] { return server.service->ClientCount() == 1; }));
}

TEST(RelayDrops, BackgroundKeepAliveIsHonouredThenExpires) {
  RelayServer server(QuickDrops());
  TestClient a(server.port, "v"), b(server.port, "v");
  ASSERT_TRUE(ConnectAll({&a, &b}));
  a.client.SetKeepAliveInBackground(1.5f);  // after connecting, as when the version record arrives late
  Pair({&a, &b}, "r");
  a.client.OnApplicationPause(true);
  // With only b serviced, a is silent for 900 ms: past the 500 ms drop timeout but inside its 1500
  // ms keep-alive.
  Pump({&b}, 900);  // longer than the drop timeout, within the keep-alive
  EXPECT_FALSE(b.rec.Has("playerLeft 1"));
  a.client.OnApplicationPause(false);
  // Events passing both ways without a rejoin show that a kept its place in the room.
  ASSERT_TRUE(StillPlaying(a, b));
  EXPECT_TRUE(a.client.InRoom());

  // This time a stays silent until the 1.5 seconds run out, and only then may b see it leave.
  a.client.OnApplicationPause(true);
  ASSERT_TRUE(PumpUntil(
      {&b}, [&] { return b.rec.Has("playerLeft 1"); }, 4000));
  a.client.OnApplicationPause(false);
  ASSERT_TRUE(PumpUntil({&a}, [&] { return a.client.State() == ClientState::Disconnected; }));
  EXPECT_FALSE(a.client.IsConnected());
}

TEST(RelayDrops, ClientGivesUpOnASilentServer) {
  // A peer that completes the WebSocket handshake and then says nothing.
  boost::asio::io_context ioc;
  boost::asio::ip::tcp::acceptor acceptor(ioc, {boost::asio::ip::make_address("127.0.0.1"), 0});
  unsigned short port = acceptor.local_endpoint().port();
  // The peer uses blocking calls, so it needs its own thread. It works on ioc and acceptor by
  // reference and must be joined before they go.
  std::thread mute([&] {
    boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws(ioc);
    acceptor.accept(ws.next_layer());
    ws.accept();
    boost::beast::flat_buffer buffer;
    boost::beast::error_code ec;
    // Takes the client's first message and answers it, so the client counts as connected and the
    // timeout that follows is that of an established connection.
    ws.read(buffer, ec);
    ws.text(true);
    if (!ec) ws.write(boost::asio::buffer(std::string(R"({"op":"connected","t":0})")), ec);
    while (!ec) ws.read(buffer, ec);  // reads the client's pings, never answers
  });
  TestClient a(port, "v");
  // The client pings every 100 ms, so several pings go unanswered within these 400 ms.
  a.client.Settings().TimeoutMs = 400;
  ASSERT_TRUE(a.client.Connect());
  ASSERT_TRUE(PumpUntil(
      {&a}, [&] { return a.client.State() == ClientState::Disconnected; }, 5000));
  EXPECT_TRUE(a.rec.Has("connected"));
  EXPECT_EQ(a.client.LastDisconnectCause(), DisconnectCause::ClientTimeout);
  // Returns because the client's disconnect makes the pending read fail, which ends the loop in
  // the thread.
  mute.join();
}

TEST(RelayLimits, GarbageIsRefusedAndTheConnectionSurvives) {
  RelayServer server;
  TestClient a(server.port, "v"), b(server.port, "v");
  ASSERT_TRUE(ConnectAll({&a, &b}));
  Pair({&a, &b}, "r");
  RawPeer raw(server.port);
  // Each text must draw one error reply and leave the connection open, because the loop sends the
  // next text on the same peer.
  std::vector<std::string> garbage{
      "not json",
      "[1,2,3]",
      "{\"op\":5}",
      "{}",
      "{\"op\":\"fly\"}",
      std::string(1000, '[') + std::string(1000, ']'),
      "{\"op\":\"event\",\"code\":1}",  // not connected yet
      "{\"op\":\"connect\",\"appVersion\":\"\"}",
  };
  for (const auto& text : garbage) {
    raw.Send(text);
    auto reply = raw.ReadJson();
    ASSERT_EQ(reply.value("op", ""), "error") << text;
    EXPECT_TRUE(reply.value("code", 0) == RelayCode::BadRequest || reply.value("code", 0) == RelayCode::NotAllowed)
        << text;
    EXPECT_TRUE(reply.contains("t"));
  }
  // The frame type stays set until changed, so it is put back to text before the valid messages
  // below.
  raw.ws.binary(true);
  raw.Send("\x01\x02");
  EXPECT_EQ(raw.ReadJson().value("code", 0), RelayCode::BadRequest);
  raw.ws.text(true);
  // Accepting a connect here, after all the refusals, shows that they did not use up the
  // connection.
  raw.Send(R"({"op":"connect","appVersion":"v"})");
  EXPECT_EQ(raw.ReadJson().value("op", ""), "connected");
  // These come after the connect, so the refusals concern the room state or the fields and no
  // longer the missing connect.
  std::vector<std::string> bad{R"({"op":"event","code":1})",  // not in a room
                               R"({"op":"join"})", R"({"op":"create","maxPlayers":"two"})",
                               R"({"op":"create","props":[1]})", R"({"op":"joinRandom","expect":3})"};
  for (const auto& text : bad) {
    raw.Send(text);
    auto reply = raw.ReadJson();
    EXPECT_EQ(reply.value("op", ""), "error") << text;
  }
  raw.Send(R"({"op":"create","name":"raw"})");
  auto joined = raw.ReadJson();
  EXPECT_EQ(joined.value("op", ""), "joined");
  // The peer is in a room by now, so only the code can be at fault: 256 is one past the largest
  // allowed.
  raw.Send(R"({"op":"event","code":256})");
  EXPECT_EQ(raw.ReadJson().value("code", 0), RelayCode::BadRequest);
  raw.Send(R"({"op":"ping","c":7})");
  auto pong = raw.ReadJson();
  EXPECT_EQ(pong.value("op", ""), "pong");
  EXPECT_EQ(pong.value("c", 0), 7);
  EXPECT_TRUE(StillPlaying(a, b));
}

TEST(RelayLimits, OversizedFrameAndBrokenFramingCloseOnlyTheOffender) {
  server::RelayOptions options;
  options.maxMessageBytes = 4096;
  RelayServer server(options);
  TestClient a(server.port, "v"), b(server.port, "v");
  ASSERT_TRUE(ConnectAll({&a, &b}));
  Pair({&a, &b}, "r");

  RawPeer big(server.port);
  big.Send(R"({"op":"connect","appVersion":"v"})");
  // Takes the reply to connect off the stream, so the next read meets the close.
  big.ReadJson();
  // 5000 bytes against a limit of 4096, so the size alone is enough to close the connection,
  // whatever the content.
  big.Send(std::string(5000, ' '));
  boost::beast::error_code ec;
  big.Read(ec);
  EXPECT_EQ(ec, boost::beast::websocket::error::closed);
  EXPECT_EQ(big.ws.reason().code, boost::beast::websocket::close_code::too_big);

  // Bytes that are not WebSocket frames at all.
  RawPeer broken(server.port);
  // Writes to the TCP socket beneath the WebSocket layer, so no frame header or mask is added.
  boost::asio::write(boost::beast::get_lowest_layer(broken.ws).socket(),
                     boost::asio::buffer(std::string("\x8f\xff garbage garbage garbage")));
  // Any error will do here, as a peer with broken framing need not get a proper close. Read
  // overwrites ec, so the value left by the earlier close does not count.
  broken.Read(ec);
  EXPECT_TRUE(ec);

  // A text frame that is not UTF-8 breaks the WebSocket rules: closed with 1007.
  RawPeer notText(server.port);
  notText.Send("\xff\xfe{\"op\":\"connect\"}");
  notText.Read(ec);
  EXPECT_EQ(ec, boost::beast::websocket::error::closed);
  EXPECT_EQ(notText.ws.reason().code, boost::beast::websocket::close_code::bad_payload);

  // Plain TCP garbage at the listener.
  boost::asio::io_context ioc;
  boost::asio::ip::tcp::socket sock(ioc);
  sock.connect({boost::asio::ip::make_address("127.0.0.1"), server.port});
  boost::asio::write(sock, boost::asio::buffer(std::string("\x16\x03\x01 hello\r\n\r\n")));
  char buf[256];
  boost::system::error_code readEc;
  // Waits for an answer or the end of the connection. The result is not checked; what counts is
  // that the other room still plays.
  sock.read_some(boost::asio::buffer(buf), readEc);

  // A client-side message over the limit is not sent at all.
  a.client.Settings().MaxMessageBytes = 4096;
  // The client refuses this by itself. Had it been sent, the server's equal limit would have
  // closed a and the next check would fail.
  EXPECT_FALSE(a.client.RaiseEvent(1, std::string(5000, 'x'), ReceiverGroup::Others));
  EXPECT_TRUE(StillPlaying(a, b));
  // None of the offenders created a room, so only the pair's is left.
  EXPECT_EQ(server.service->RoomCount(), 1u);
}

TEST(RelayLimits, FloodIsRefusedThenClosedWhileOtherRoomsPlay) {
  server::RelayOptions options;
  options.maxMessagesPerSecond = 20;
  RelayServer server(options);
  TestClient a(server.port, "v"), b(server.port, "v");
  ASSERT_TRUE(ConnectAll({&a, &b}));
  Pair({&a, &b}, "r");
  RawPeer flood(server.port);
  flood.Send(R"({"op":"connect","appVersion":"v"})");
  flood.ReadJson();
  flood.Send(R"({"op":"create","name":"flood"})");
  // With both replies read, the loop below sees only what the flood itself causes.
  flood.ReadJson();
  // Sixty messages in one burst are three times the allowance for a second. Sending to "all"
  // returns each relayed event to the sender, so it can count what got through.
  for (int i = 0; i < 60; ++i) flood.Send(R"({"op":"event","code":1,"to":"all","data":0})");
  int events = 0, limited = 0;
  boost::beast::error_code ec;
  // Reads until the server closes, sorting replies into relayed events and rate refusals.
  for (;;) {
    std::string text = flood.Read(ec);
    if (ec) break;
    auto msg = nlohmann::json::parse(text);
    if (msg.value("op", "") == "event") ++events;
    if (msg.value("code", 0) == RelayCode::RateLimited) ++limited;
  }
  EXPECT_EQ(ec, boost::beast::websocket::error::closed);
  EXPECT_EQ(flood.ws.reason().code, boost::beast::websocket::close_code::policy_error);
  EXPECT_LE(events, 20);
  EXPECT_GE(limited, 1);
  EXPECT_TRUE(StillPlaying(a, b));
  // The flooder was alone in its room, so that room goes with it and the pair's remains.
  ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return server.service->RoomCount() == 1; }));
}

TEST(RelayLimits, ClientThatStopsReadingIsCut) {
  server::RelayOptions options;
  // The queue holds 65536 bytes, so about eight of the 8000-byte payloads below fill it once the
  // socket buffers are full.
  options.maxQueuedBytes = 64 * 1024;
  // Raised far enough that c is not stopped by the rate limit before the sink's queue overflows.
  options.maxMessagesPerSecond = 100000;
  RelayServer server(options);
  TestClient a(server.port, "v"), b(server.port, "v");
  ASSERT_TRUE(ConnectAll({&a, &b}));
  Pair({&a, &b}, "r");
  RawPeer sink(server.port);  // joins and never reads
  sink.Send(R"({"op":"connect","appVersion":"v"})");
  sink.ReadJson();
  sink.Send(R"({"op":"create","name":"sink","maxPlayers":2})");
  sink.ReadJson();
  // Joins after the sink has created the room, so the sink is actor 1 and its removal shows up as
  // "playerLeft 1".
  TestClient c(server.port, "v");
  ASSERT_TRUE(ConnectAll({&c}));
  c.client.JoinRoom("sink");
  ASSERT_TRUE(PumpUntil({&c}, [&] { return c.client.InRoom(); }));
  std::string blob(8000, 'z');
  // Socket buffers absorb a few MB on loopback; send until the sink is gone.
  bool gone = PumpUntil(
      {&c},
      [&] {
        // Sending happens inside the condition, so each pump round services c and then adds 20
        // payloads, about 160 kB, until c hears that the sink has left.
        for (int i = 0; i < 20; ++i) c.client.RaiseEvent(1, blob, ReceiverGroup::Others);
        return c.rec.Has("playerLeft 1");
      },
      20000);
  EXPECT_TRUE(gone);
  EXPECT_TRUE(StillPlaying(a, b));
}
