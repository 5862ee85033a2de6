// Matchmaking, friend rooms, return codes, master hand-over and properties.
#include "RelayFixture.h"
#include "online/relay/RelayWire.h"

namespace {

// The key is set as a room property and also named for the lobby. The room-list checks below read
// it back through the list entry's CustomProperties, without being in the room.
RoomOptions BandRoom(const std::string& band) {
  RoomOptions options;
  options.MaxPlayers = 2;
  options.CustomRoomProperties = {{"matchingKey", band}};
  options.CustomRoomPropertiesForLobby = {"matchingKey"};
  return options;
}

// What the game's matchmaking does: join at random, create on failure.
void JoinOrCreate(TestClient& c, const std::string& band) { c.client.JoinRandomRoom({{"matchingKey", band}}, 2); }

// Completes JoinOrCreate: the constructor registers this object with the client, and when the
// random join fails the callback creates a two-seat room for the same band. It has to stay in
// scope while the client is pumped, because the client is given a plain pointer to it.
struct Matcher : RelayCallbacks {
  Matcher(TestClient& c, std::string band) : c(c), band(std::move(band)) { c.client.AddCallbackTarget(this); }
  void OnJoinRandomFailed(int, const std::string&) override { c.client.CreateRoom("", BandRoom(band)); }
  TestClient& c;
  std::string band;
};

}  // namespace

// Four searches, three rooms: a and b share a version but not a band, while c shares a's band but
// not its version. Only d matches a on both, so only d's join may succeed without a create.
TEST(RelayRooms, RandomMatchMeetsOnlySameBandAndVersion) {
  RelayServer server;
  TestClient a(server.port, "Develop-1"), b(server.port, "Develop-1"), c(server.port, "Develop-2"),
      d(server.port, "Develop-1");
  std::vector<TestClient*> all{&a, &b, &c, &d};
  ASSERT_TRUE(ConnectAll(all));
  Matcher ma(a, "beginner"), mb(b, "advanced"), mc(c, "beginner"), md(d, "beginner");

  // a, b (other band) and c (other version) each end up alone in a room of their own.
  for (auto* t : {&a, &b, &c}) {
    JoinOrCreate(*t, t == &b ? "advanced" : "beginner");
    // Reaching a room takes two exchanges here, the refused random join and then the create sent
    // by Matcher. Finishing one client before starting the next also fixes the order of the rooms,
    // which the list indices below rely on: a's is 0, b's is 1.
    ASSERT_TRUE(PumpUntil(all, [&] { return t->client.InRoom(); }));
    EXPECT_TRUE(t->rec.Has("randomFailed 32760"));
    EXPECT_TRUE(t->rec.Has("created"));
    EXPECT_TRUE(t->client.IsMasterClient());
  }
  EXPECT_EQ(server.service->RoomCount(), 3u);
  // The room list shows this lobby's rooms only, with their listed properties.
  d.client.RequestRoomList();
  ASSERT_TRUE(PumpUntil(all, [&] { return d.rec.Has("roomList"); }));
  // Three rooms exist, but c's belongs to another version, so d is shown two.
  ASSERT_EQ(d.rec.roomList.size(), 2u);
  EXPECT_EQ(d.rec.roomList[0].Name, a.client.CurrentRoom()->Name());
  EXPECT_EQ(d.rec.roomList[0].CustomProperties, (RelayProperties{{"matchingKey", "beginner"}}));
  EXPECT_EQ(d.rec.roomList[1].CustomProperties, (RelayProperties{{"matchingKey", "advanced"}}));
  EXPECT_EQ(d.rec.roomList[1].PlayerCount, 1);

  JoinOrCreate(d, "beginner");
  // The wait also covers a's view, because d's own join reply says nothing about whether a has
  // been told. Without it the "entered 2" check could run too early.
  ASSERT_TRUE(PumpUntil(all, [&] { return d.client.InRoom() && a.client.CurrentRoom()->PlayerCount() == 2; }));
  // This log is never cleared, so the check covers d's whole session: its one search found a room
  // directly.
  EXPECT_FALSE(d.rec.Has("randomFailed 32760"));
  EXPECT_EQ(d.client.CurrentRoom()->Name(), a.client.CurrentRoom()->Name());
  EXPECT_EQ(d.client.CurrentRoom()->PlayerCount(), 2);
  EXPECT_EQ(d.client.CurrentRoom()->MaxPlayers(), 2);
  EXPECT_EQ(d.client.CurrentRoom()->CustomProperties().value("matchingKey", ""), "beginner");
  EXPECT_TRUE(a.rec.Has("entered 2"));
  EXPECT_TRUE(a.client.IsMasterClient());
  EXPECT_FALSE(d.client.IsMasterClient());
  EXPECT_EQ(b.client.CurrentRoom()->PlayerCount(), 1);
  EXPECT_EQ(c.client.CurrentRoom()->PlayerCount(), 1);
  EXPECT_EQ(server.service->RoomCount(), 3u);
}

// Seat count acts as a filter of its own: a search for the right band with size 2 must miss a
// three-seat room, while size 3 or size 0 finds it.
TEST(RelayRooms, ThreeSeatRoomFillsAtRandomAndMatchesOnlyItsSize) {
  RelayServer server;
  TestClient a(server.port, "v"), b(server.port, "v"), c(server.port, "v"), d(server.port, "v");
  std::vector<TestClient*> all{&a, &b, &c, &d};
  ASSERT_TRUE(ConnectAll(all));
  RoomOptions three = BandRoom("x");
  // Replaces the two seats that BandRoom sets, keeping its band property.
  three.MaxPlayers = 3;
  a.client.CreateRoom("", three);
  ASSERT_TRUE(PumpUntil(all, [&] { return a.client.InRoom(); }));

  d.client.JoinRandomRoom({{"matchingKey", "x"}}, 2);  // wrong size
  ASSERT_TRUE(PumpUntil(all, [&] { return d.rec.Has("randomFailed 32760"); }));
  b.client.JoinRandomRoom({{"matchingKey", "x"}}, 3);
  c.client.JoinRandomRoom(RelayProperties::object(), 0);  // anything goes
  ASSERT_TRUE(PumpUntil(all, [&] { return b.client.InRoom() && c.client.InRoom(); }));
  ASSERT_TRUE(PumpUntil(all, [&] { return a.client.CurrentRoom()->PlayerCount() == 3; }));
  EXPECT_EQ(a.client.CurrentRoom()->Players(), (std::vector<int>{1, 2, 3}));
  // b and c search at the same time on separate connections, so either may be seated first. If b
  // is actor 2 then c is 3, otherwise c is 2; the sorted player list above is the same both ways.
  EXPECT_EQ(c.client.LocalActor(), b.client.LocalActor() == 2 ? 3 : 2);

  // Full: random joins skip it, named joins get "full".
  d.rec.log.clear();
  d.client.JoinRandomRoom(RelayProperties::object(), 0);
  ASSERT_TRUE(PumpUntil(all, [&] { return d.rec.Has("randomFailed 32760"); }));
  d.client.JoinRoom(a.client.CurrentRoom()->Name());
  ASSERT_TRUE(PumpUntil(all, [&] { return d.rec.Has("joinFailed 32765"); }));
}

TEST(RelayRooms, SearchesAtOneMomentMeetWhenTheJoinMayCreate) {
  // Sixteen players of one band search at once, ten times: the relay pairs
  // them all, one room made per pair, however the searches interleave on
  // its threads.
  RelayServer server;
  ClientCrowd crowd(16, server.port, "Production-3");
  auto& all = crowd.all;
  ASSERT_TRUE(ConnectAll(all));
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    for (auto* c : all) c->rec.log.clear();
    // The third argument lets the relay create a room when none fits, in the same request. No
    // Matcher is registered in this test, so a search that failed would leave its player without a
    // room and the wait below would time out.
    for (auto* c : all) ASSERT_TRUE(c->client.JoinRandomRoom({{"matchingKey", "beginner"}}, 2, true));
    ASSERT_TRUE(PumpUntil(all, [&] {
      for (auto* c : all)
        if (!c->client.InRoom() || c->client.CurrentRoom()->PlayerCount() != 2) return false;
      return true;
    }));
    // Sixteen players in pairs make 8 rooms. A larger count would mean that two searches had each
    // created a room instead of meeting.
    EXPECT_EQ(server.service->RoomCount(), 8u);
    int created = 0;
    for (auto* c : all) {
      EXPECT_FALSE(c->rec.Has("randomFailed 32760"));
      created += c->rec.Has("created") ? 1 : 0;
      // A room made by a join takes the search filter as its properties, so the partner's
      // identical filter matches it.
      EXPECT_EQ(c->client.CurrentRoom()->CustomProperties(), (RelayProperties{{"matchingKey", "beginner"}}));
      // In each pair the creator is master and the one who joined is not, which ties the 8
      // creations counted below to 8 different rooms.
      EXPECT_EQ(c->client.IsMasterClient(), c->rec.Has("created"));
    }
    EXPECT_EQ(created, 8);
    for (auto* c : all) c->client.LeaveRoom();
    ASSERT_TRUE(PumpUntil(all, [&] {
      for (auto* c : all)
        if (c->client.State() != ClientState::ConnectedToMaster) return false;
      // The server's own count is awaited along with the client states, so that no room from this
      // round can take in a search or upset the count of 8 in the next.
      return server.service->RoomCount() == 0;
    }));
  }
  // Another band never lands in a room made for this one.
  TestClient other(server.port, "Production-3");
  ASSERT_TRUE(ConnectAll({&other}));
  // Both requests go out before either client is pumped, so the two bands search side by side.
  // Only these two clients are in play; the other fifteen stay out of any room.
  all[0]->client.JoinRandomRoom({{"matchingKey", "beginner"}}, 2, true);
  other.client.JoinRandomRoom({{"matchingKey", "advanced"}}, 2, true);
  ASSERT_TRUE(PumpUntil({all[0], &other}, [&] { return all[0]->client.InRoom() && other.client.InRoom(); }));
  EXPECT_NE(all[0]->client.CurrentRoom()->Name(), other.client.CurrentRoom()->Name());
  EXPECT_EQ(server.service->RoomCount(), 2u);
}

// A hidden room must stay out of random matching and out of the room list, yet open to anyone of
// the same version who knows its name.
TEST(RelayRooms, FriendRoomIsFoundByNameOnly) {
  RelayServer server;
  TestClient host(server.port, "Production-3"), friendly(server.port, "Production-3"),
      stranger(server.port, "Production-3"), otherVersion(server.port, "Production-4");
  std::vector<TestClient*> all{&host, &friendly, &stranger, &otherVersion};
  ASSERT_TRUE(ConnectAll(all));
  RoomOptions hidden;
  hidden.MaxPlayers = 2;
  hidden.IsVisible = false;
  host.client.CreateRoom("40516273", hidden);
  ASSERT_TRUE(PumpUntil(all, [&] { return host.client.InRoom(); }));
  EXPECT_EQ(host.client.CurrentRoom()->Name(), "40516273");
  EXPECT_FALSE(host.client.CurrentRoom()->IsVisible());

  // Size 2 equals the hidden room's seat count and the filter is empty, so visibility is the only
  // thing left that can rule the room out.
  stranger.client.JoinRandomRoom(RelayProperties::object(), 2);
  stranger.client.RequestRoomList();
  // The name is right but the version is not. The answer is 32758, the same code that a name
  // nobody has used gets in RefusalsCarryTheirCodes.
  otherVersion.client.JoinRoom("40516273");
  ASSERT_TRUE(PumpUntil(all, [&] {
    return stranger.rec.Has("randomFailed 32760") && stranger.rec.Has("roomList") &&
           otherVersion.rec.Has("joinFailed 32758");
  }));
  // The recorded list starts out empty, so this check means something only because the wait above
  // saw the "roomList" entry, which shows that an answer did arrive.
  EXPECT_TRUE(stranger.rec.roomList.empty());
  EXPECT_EQ(otherVersion.client.State(), ClientState::ConnectedToMaster);

  friendly.client.JoinRoom("40516273");
  ASSERT_TRUE(PumpUntil(all, [&] { return friendly.client.InRoom() && host.rec.Has("entered 2"); }));
  EXPECT_EQ(friendly.client.CurrentRoom()->PlayerCount(), 2);
}

TEST(RelayRooms, RefusalsCarryTheirCodes) {
  server::RelayOptions options;
  options.maxRooms = 2;
  // The limit is counted in bytes; the name of 17 letters below is one over it.
  options.maxNameBytes = 16;
  RelayServer server(options);
  TestClient a(server.port, "v"), b(server.port, "v"), c(server.port, "v");
  std::vector<TestClient*> all{&a, &b, &c};
  ASSERT_TRUE(ConnectAll(all));
  RoomOptions two;
  two.MaxPlayers = 2;
  a.client.CreateRoom("alpha", two);
  ASSERT_TRUE(PumpUntil(all, [&] { return a.client.InRoom(); }));

  // One request and the log entry it must produce. The actions capture the test's locals by
  // reference and run in order on the same client, b.
  struct Case {
    std::function<void()> act;
    std::string expected;
  };
  std::vector<Case> cases{
      {[&] { b.client.CreateRoom("alpha", two); }, "createFailed 32766"},
      {[&] { b.client.JoinRoom("beta"); }, "joinFailed 32758"},
      {[&] { b.client.CreateRoom(std::string(17, 'n'), two); }, "createFailed 32750"},
      {[&] {
         RoomOptions big;
         big.MaxPlayers = 99;
         b.client.CreateRoom("", big);
       },
       "createFailed 32750"},
      {[&] {
         b.client.JoinRandomRoom({{"mode", "none"}}, 2);
       },
       "randomFailed 32760"},
      // A room to be made when none fits must itself be within the limits.
      {[&] { b.client.JoinRandomRoom({{"mode", "none"}}, 99, true); }, "randomFailed 32750"},
      {[&] { b.client.JoinRandomRoom({{std::string(65, 'k'), 1}}, 2, true); }, "randomFailed 32750"},
      {[&] { b.client.JoinRandomRoom({{"mode", nullptr}}, 2, true); }, "randomFailed 32752"},
  };
  for (const auto& test : cases) {
    // Several cases expect the same code, so an entry left from the previous case would satisfy
    // the wait for the next.
    b.rec.log.clear();
    test.act();
    EXPECT_TRUE(PumpUntil(all, [&] { return b.rec.Has(test.expected); })) << test.expected;
    // A refusal leaves b connected and outside any room, which is also the state the next case
    // starts from.
    EXPECT_EQ(b.client.State(), ClientState::ConnectedToMaster) << test.expected;
  }

  // Closed, then full, then the server's room limit.
  a.client.CurrentRoom()->SetIsOpen(false);
  // The join travels on a different connection from the property change, so nothing orders the
  // two. Waiting for a's view to show the room closed keeps b from joining while it is still open.
  ASSERT_TRUE(PumpUntil(all, [&] { return !a.client.CurrentRoom()->IsOpen(); }));
  b.client.JoinRoom("alpha");
  EXPECT_TRUE(PumpUntil(all, [&] { return b.rec.Has("joinFailed 32764"); }));
  a.client.CurrentRoom()->SetIsOpen(true);
  ASSERT_TRUE(PumpUntil(all, [&] { return a.client.CurrentRoom()->IsOpen(); }));
  b.client.JoinRoom("alpha");
  ASSERT_TRUE(PumpUntil(all, [&] { return b.client.InRoom(); }));
  c.client.JoinRoom("alpha");
  EXPECT_TRUE(PumpUntil(all, [&] { return c.rec.Has("joinFailed 32765"); }));
  // With "alpha" this makes two rooms, exactly maxRooms, so the limit itself is still allowed.
  c.client.CreateRoom("gamma", two);
  ASSERT_TRUE(PumpUntil(all, [&] { return c.client.InRoom(); }));
  c.client.LeaveRoom();
  ASSERT_TRUE(PumpUntil(all, [&] { return c.rec.Has("left"); }));
  EXPECT_EQ(server.service->RoomCount(), 1u);  // empty rooms go at once
  b.client.LeaveRoom();
  ASSERT_TRUE(PumpUntil(all, [&] { return b.rec.Has("left"); }));
  // "alpha" still holds a, so this room brings the count back to two and the next create is one
  // too many.
  b.client.CreateRoom("delta", two);
  ASSERT_TRUE(PumpUntil(all, [&] { return b.client.InRoom(); }));
  c.rec.log.clear();
  c.client.CreateRoom("epsilon", two);
  EXPECT_TRUE(PumpUntil(all, [&] { return c.rec.Has("createFailed 32757"); }));
  // No room has this property, so the join would have to create one. It meets the same room limit
  // as a plain create, but the code arrives through the random-join callback.
  c.client.JoinRandomRoom({{"mode", "none"}}, 2, true);
  EXPECT_TRUE(PumpUntil(all, [&] { return c.rec.Has("randomFailed 32757"); }));
}

// Each join is awaited before the next, so a, b and c are actors 1, 2 and 3 and the hand-over
// order is known: 1, then 2, then 3.
TEST(RelayRooms, MasterPassesToTheLongestPresentPlayer) {
  RelayServer server;
  TestClient a(server.port, "v"), b(server.port, "v"), c(server.port, "v");
  std::vector<TestClient*> all{&a, &b, &c};
  ASSERT_TRUE(ConnectAll(all));
  RoomOptions three;
  three.MaxPlayers = 3;
  a.client.CreateRoom("hall", three);
  ASSERT_TRUE(PumpUntil(all, [&] { return a.client.InRoom(); }));
  b.client.JoinRoom("hall");
  ASSERT_TRUE(PumpUntil(all, [&] { return b.client.InRoom(); }));
  c.client.JoinRoom("hall");
  ASSERT_TRUE(PumpUntil(all, [&] { return c.client.InRoom() && a.client.CurrentRoom()->PlayerCount() == 3; }));
  // Adds up the clients that believe they are master, so a hand-over that leaves two masters or
  // none shows up as a count other than 1.
  auto masters = [&] {
    int n = 0;
    for (auto* t : all) n += t->client.IsMasterClient();
    return n;
  };
  EXPECT_TRUE(a.client.IsMasterClient());
  EXPECT_EQ(masters(), 1);

  a.client.LeaveRoom();
  // a has to be out of the room as well, because masters() asks it too and it could otherwise
  // still count itself.
  ASSERT_TRUE(PumpUntil(all, [&] { return b.rec.Has("master 2") && c.rec.Has("master 2") && !a.client.InRoom(); }));
  EXPECT_TRUE(b.rec.Has("playerLeft 1"));
  EXPECT_TRUE(b.client.IsMasterClient());
  EXPECT_EQ(masters(), 1);
  EXPECT_EQ(c.client.CurrentRoom()->PlayerCount(), 2);

  // Ends the connection instead of leaving the room, so this hand-over covers a player who is
  // simply gone. c is then the only one left.
  b.client.Disconnect();
  ASSERT_TRUE(PumpUntil(all, [&] { return c.rec.Has("master 3"); }));
  EXPECT_TRUE(c.client.IsMasterClient());
  EXPECT_TRUE(b.rec.Has("disconnected " + std::to_string(static_cast<int>(DisconnectCause::DisconnectByClient))));
  EXPECT_EQ(b.client.State(), ClientState::Disconnected);
  EXPECT_FALSE(b.client.IsConnected());

  // Rejoining brings a new actor number; the master stays.
  a.client.JoinRoom("hall");
  ASSERT_TRUE(PumpUntil(all, [&] { return a.client.InRoom(); }));
  // Numbers 1 to 3 have been given out and are not reused, so a returns as 4 rather than 1.
  EXPECT_EQ(a.client.LocalActor(), 4);
  EXPECT_FALSE(a.client.IsMasterClient());
  c.client.LeaveRoom();
  a.client.LeaveRoom();
  ASSERT_TRUE(PumpUntil(all, [&] { return !a.client.InRoom() && !c.client.InRoom(); }));
  EXPECT_EQ(server.service->RoomCount(), 0u);
}

// Covers three uses of null: as a new value it removes a key, in the callback it reports that
// removal, and as an expected value it means the key must be absent.
TEST(RelayRooms, PropertiesMergeAndNullRemoves) {
  RelayServer server;
  TestClient a(server.port, "v"), b(server.port, "v");
  std::vector<TestClient*> all{&a, &b};
  ASSERT_TRUE(ConnectAll(all));
  a.client.CreateRoom("p", BandRoom("debutant"));
  ASSERT_TRUE(PumpUntil(all, [&] { return a.client.InRoom(); }));
  b.client.JoinRoom("p");
  ASSERT_TRUE(PumpUntil(all, [&] { return b.client.InRoom(); }));

  a.client.CurrentRoom()->SetCustomProperties({{"startingTime1", 123}, {"note", "x"}});
  // b has to see "note" before removing it; otherwise its update could reach the relay ahead of
  // a's and leave the key in place.
  ASSERT_TRUE(PumpUntil(all, [&] { return b.client.CurrentRoom()->CustomProperties().contains("note"); }));
  b.client.CurrentRoom()->SetCustomProperties({{"note", nullptr}, {"list", {1, 2, 3}}});
  RelayProperties expected{{"matchingKey", "debutant"}, {"startingTime1", 123}, {"list", {1, 2, 3}}};
  ASSERT_TRUE(PumpUntil(all, [&] {
    return a.client.CurrentRoom()->CustomProperties() == expected &&
           b.client.CurrentRoom()->CustomProperties() == expected;
  }));
  // One update came from a and one from b itself, so the sender is notified of its own change too.
  // The properties the room was created with do not count as an update.
  ASSERT_EQ(b.rec.propertyUpdates.size(), 2u);
  EXPECT_TRUE(b.rec.propertyUpdates[1].at("note").is_null());

  // Removing every key in one update, as before a rematch.
  RelayProperties clear;
  // Built from a's view, which the wait above showed to be complete. Each key maps to null, so a
  // single update empties the room.
  for (const auto& [key, value] : a.client.CurrentRoom()->CustomProperties().items()) clear[key] = nullptr;
  a.client.CurrentRoom()->SetCustomProperties(clear);
  ASSERT_TRUE(PumpUntil(all, [&] { return b.client.CurrentRoom()->CustomProperties().empty(); }));

  // Publish-once: both race to set the same key only if absent; exactly one wins.
  a.client.CurrentRoom()->SetCustomProperties({{"startingTime2", 1}}, {{"startingTime2", nullptr}});
  // The second argument lists values that must hold for the change to apply. Both requests are
  // sent before any pumping, so neither client knows of the other's and the relay has to decide
  // which is first.
  b.client.CurrentRoom()->SetCustomProperties({{"startingTime2", 2}}, {{"startingTime2", nullptr}});
  ASSERT_TRUE(PumpUntil(all, [&] {
    return (a.rec.Has("failed setProps 32749") || b.rec.Has("failed setProps 32749")) &&
           a.client.CurrentRoom()->CustomProperties().contains("startingTime2") &&
           b.client.CurrentRoom()->CustomProperties().contains("startingTime2");
  }));
  // Inequality of the two flags means exactly one request was refused; the wait above accepts one
  // or both.
  EXPECT_NE(a.rec.Has("failed setProps 32749"), b.rec.Has("failed setProps 32749"));
  // Whether the winner wrote 1 or 2 is left open, but both clients must hold the same value.
  EXPECT_EQ(a.client.CurrentRoom()->CustomProperties(), b.client.CurrentRoom()->CustomProperties());
}

TEST(RelayRooms, PropertyLimitsLeaveTheRoomUnchanged) {
  server::RelayOptions options;
  options.maxProperties = 3;
  options.maxPropertyValueBytes = 32;
  options.maxPropertyKeyBytes = 8;
  RelayServer server(options);
  TestClient a(server.port, "v");
  std::vector<TestClient*> all{&a};
  ASSERT_TRUE(ConnectAll(all));
  RoomOptions tooMany;
  tooMany.CustomRoomProperties = {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}};
  a.client.CreateRoom("r", tooMany);
  ASSERT_TRUE(PumpUntil(all, [&] { return a.rec.Has("createFailed 32750"); }));
  // The same name works now, so the refused create left no room behind under it.
  a.client.CreateRoom("r", RoomOptions{});
  ASSERT_TRUE(PumpUntil(all, [&] { return a.client.InRoom(); }));
  a.client.CurrentRoom()->SetCustomProperties({{"a", 1}});
  ASSERT_TRUE(PumpUntil(all, [&] { return a.client.CurrentRoom()->CustomProperties().size() == 1; }));
  // Each update is sent while the room holds only "a". The first adds three keys to that one,
  // making 4 against a limit of 3; the second has a value of 40 letters against 32 bytes; the
  // third has a name of 10 characters against 8.
  std::vector<RelayProperties> refused{
      {{"b", 1}, {"c", 2}, {"d", 3}},  // four in all
      {{"b", std::string(40, 'v')}},   // value too large
      {{"longer-key", 1}},             // name too long
  };
  for (const auto& changes : refused) {
    a.rec.log.clear();
    a.client.CurrentRoom()->SetCustomProperties(changes);
    EXPECT_TRUE(PumpUntil(all, [&] { return a.rec.Has("failed setProps 32750"); })) << changes.dump();
    // An update is refused as a whole: "b" and "c" from the first case would have fitted on their
    // own, yet neither is stored.
    EXPECT_EQ(a.client.CurrentRoom()->CustomProperties(), (RelayProperties{{"a", 1}}));
  }
}
