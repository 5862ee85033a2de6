// Event order and sender stamping, payload types, and the shared server clock.
#include <climits>

#include "RelayFixture.h"
#include "online/relay/RelayWire.h"

namespace {

// The first client creates a room with exactly as many places as there are clients, and the others
// join one at a time, so they enter in the order of the list. An ASSERT that fails here returns
// from this helper only; the calling test carries on.
void FillRoom(RelayServer& server, const std::vector<TestClient*>& all) {
  ASSERT_TRUE(ConnectAll(all));
  RoomOptions options;
  options.MaxPlayers = static_cast<int>(all.size());
  all[0]->client.CreateRoom("events", options);
  ASSERT_TRUE(PumpUntil(all, [&] { return all[0]->client.InRoom(); }));
  for (size_t i = 1; i < all.size(); ++i) {
    all[i]->client.JoinRoom("events");
    ASSERT_TRUE(PumpUntil(all, [&] { return all[i]->client.InRoom(); }));
  }
  // A client's own InRoom does not show that the earlier ones have heard of it, so wait until each
  // client counts the full room.
  ASSERT_TRUE(PumpUntil(all, [&] {
    for (auto* c : all) {
      if (c->client.CurrentRoom()->PlayerCount() != static_cast<int>(all.size())) return false;
    }
    return true;
  }));
  (void)server;
}

}  // namespace

TEST(RelayEvents, OneOrderPerRoomAndTheTrueSender) {
  server::RelayOptions options;
  options.maxMessagesPerSecond = 10000;  // a burst far above a match's rate
  RelayServer server(options);
  TestClient a(server.port, "v"), b(server.port, "v"), c(server.port, "v");
  std::vector<TestClient*> all{&a, &b, &c};
  FillRoom(server, all);
  // Three senders with 150 events each, all sent to everyone, make 450 events per recorder.
  constexpr int perClient = 150;
  // Interleaved sends; every payload lies about its sender (actor 99).
  for (int i = 0; i < perClient; ++i) {
    for (auto* t : all) {
      RelayValue payload = {true, i, "claimed-99", RelayValue::array({"s", "t"})};
      // Codes cycle through 1 to 7: i = 6 gives 7 and i = 7 gives 1 again. The index i travels in
      // the payload so the receiver can check both order and code.
      ASSERT_TRUE(t->client.RaiseEvent(static_cast<std::uint8_t>(1 + i % 7), payload, ReceiverGroup::All));
    }
    // Servicing the clients every tenth round lets receiving overlap with sending.
    if (i % 10 == 0) Pump(all, 2);
  }
  ASSERT_TRUE(PumpUntil(all, [&] {
    for (auto* t : all) {
      if (t->rec.events.size() < 3u * perClient) return false;
    }
    return true;
  }));
  // The wait above accepts more than 450, so the exact count is checked separately to catch an
  // event delivered twice.
  for (auto* t : all) ASSERT_EQ(t->rec.events.size(), 3u * perClient);
  // b and c are each compared with a, position by position, which is enough to show that all three
  // saw one order.
  for (size_t i = 0; i < a.rec.events.size(); ++i) {
    for (auto* t : {&b, &c}) {
      ASSERT_EQ(t->rec.events[i].Sender, a.rec.events[i].Sender) << i;
      ASSERT_EQ(t->rec.events[i].CustomData, a.rec.events[i].CustomData) << i;
    }
  }
  std::map<int, int> next;  // per sender, sends arrive in the order made
  for (const auto& e : a.rec.events) {
    ASSERT_TRUE(e.Sender >= 1 && e.Sender <= 3) << e.Sender;
    // A sender's counter starts at 0 when the map first creates it, so the indexes must come as 0,
    // 1, 2 with no gap or repeat.
    ASSERT_EQ(e.CustomData[1].get<int>(), next[e.Sender]++);
    EXPECT_EQ(e.Code, 1 + e.CustomData[1].get<int>() % 7);
    EXPECT_TRUE(e.CustomData[0].is_boolean());
    EXPECT_EQ(e.CustomData[3], RelayValue::array({"s", "t"}));
  }
  EXPECT_EQ(next.size(), 3u);
}

TEST(RelayEvents, OthersExcludesTheSender) {
  RelayServer server;
  TestClient a(server.port, "v"), b(server.port, "v");
  std::vector<TestClient*> all{&a, &b};
  FillRoom(server, all);
  a.client.RaiseEvent(5, RelayValue::array({0, 3, 7}), ReceiverGroup::Others);
  b.client.RaiseEvent(4, "{\"name\":\"b\"}", ReceiverGroup::Others);
  a.client.RaiseEvent(2, RelayValue::array({RelayValue::array({"p1", "p2"}), -5}), ReceiverGroup::All);
  // a should hold codes 4 and 2, and b codes 5 and 2, hence two events each.
  ASSERT_TRUE(PumpUntil(all, [&] { return a.rec.events.size() == 2 && b.rec.events.size() == 2; }));
  // a gets b's event and its own "all" event (two senders: either order), never its "others" one.
  std::map<int, RelayEvent> byCode;
  for (const auto& e : a.rec.events) byCode[e.Code] = e;
  ASSERT_EQ(byCode.count(4), 1u);
  ASSERT_EQ(byCode.count(2), 1u);
  EXPECT_EQ(byCode[4].CustomData, "{\"name\":\"b\"}");
  EXPECT_EQ(byCode[4].Sender, b.client.LocalActor());
  EXPECT_EQ(byCode[2].Sender, a.client.LocalActor());
  // Both of b's events come from a, so their order is fixed and they can be checked by position.
  EXPECT_EQ(b.rec.events[0].Code, 5);
  EXPECT_EQ(b.rec.events[0].CustomData, RelayValue::array({0, 3, 7}));
  EXPECT_EQ(b.rec.events[0].Sender, a.client.LocalActor());
  EXPECT_EQ(b.rec.events[1].CustomData[1], -5);
  // Out of a room nothing is sent.
  a.client.LeaveRoom();
  EXPECT_FALSE(a.client.RaiseEvent(1, true, ReceiverGroup::All));
}

TEST(RelayClock, ServerTimestampWrapsAndDifferencesStayRight) {
  server::RelayOptions options;
  // Starts the clock 400 below the wrap, so that after the 150 ms of pumping `before` is still
  // read on the positive side.
  options.clockStart = INT32_MAX - 400;
  RelayServer server(options);
  TestClient a(server.port, "v");
  std::vector<TestClient*> all{&a};
  ASSERT_TRUE(ConnectAll(all));
  Pump(all, 150);  // a ping round trip or two
  std::int32_t before = a.client.ServerTimestamp();
  // The estimate follows the server's clock closely on loopback.
  EXPECT_LT(std::abs(RelayWire::WrapDiff(before, server.service->Now())), 250);
  EXPECT_GT(before, INT32_MAX - 400);
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(PumpUntil(
      all, [&] { return a.client.ServerTimestamp() < 0; }, 3000));
  // Another 100 ms past the wrap gives the lower bound checked on diff below.
  Pump(all, 100);
  std::int32_t after = a.client.ServerTimestamp();
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_LT(after, 0);
  // The difference must come out small and positive across the wrap: from INT32_MAX - 200 to
  // INT32_MIN + 100 it is 301.
  std::int32_t diff = RelayWire::WrapDiff(after, before);
  EXPECT_GE(diff, 100);
  // The slack of 100 allows for the client's clock being an estimate, which need not advance
  // exactly with the steady clock.
  EXPECT_LE(diff, elapsed.count() + 100);
  EXPECT_EQ(RelayWire::WrapAdd(before, diff), after);
}

TEST(RelayClock, WrapArithmetic) {
  // diff is the way from a to b, so WrapDiff takes the later time first. In the third row, 5 steps
  // reach INT32_MAX, 1 more wraps to INT32_MIN and 4 follow, which makes 10.
  struct Case {
    std::int32_t a, b, diff;
  } cases[] = {{0, 10, 10}, {INT32_MAX, INT32_MIN, 1}, {INT32_MAX - 5, INT32_MIN + 4, 10}, {-3, 3, 6}, {10, 0, -10}};
  for (const auto& c : cases) {
    EXPECT_EQ(RelayWire::WrapDiff(c.b, c.a), c.diff);
    EXPECT_EQ(RelayWire::WrapAdd(c.a, c.diff), c.b);
  }
}
