// The real client against a hostile peer: a device that speaks the relay's
// protocol by hand and sends what a modified client could (impossible
// solves, start times it makes up, puzzles that cannot be solved, names
// that turn the screen's text around, malformed events) or simply vanishes.
// Whatever it sends, the real client refuses it, tells the player, and
// counts nothing against them.
#include <chrono>
#include <thread>

#include "HostilePeer.h"
#include "OnlineScenario.h"

namespace {

using nlohmann::json;
using e2e::HostilePeer;

struct HostilePeerMatch : e2e::OnlineScenario {
  // The client's first state line with a room: the room's number and lobby.
  static json RoomState(const Client& c) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while (std::chrono::steady_clock::now() < end) {
      std::istringstream in(test::ReadFile(c.out));
      for (std::string line; std::getline(in, line);) {
        auto j = json::parse(line, nullptr, false);
        if (j.is_object() && j.value("command", "") == "state" && j["state"]["online"]["inRoom"] == true)
          return j["state"]["online"];
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;
  }
  // The client makes a friend room, then runs `rest`.
  Client Host(const std::string& name, const std::string& rest) {
    return Launch(name,
                  "until-state /record/level 1 20\nuntil-state /dialogs []\ntap \"Friend match\"\n"
                  "until \"Create room\" 5\ntap \"Create room\"\nuntil-state /online/inRoom true 20\nstate\n" + rest,
                  11);
  }
  // The peer joins the client's room and plays along until the match
  // starts: it takes the client's package and sends a record of its own.
  // Returns the package event.
  json JoinAndStart(HostilePeer& peer, const json& room, const std::string& nickname = "Peer") {
    peer.Send({{"op", "join"}, {"name", room["room"]}});
    EXPECT_EQ(peer.WaitForOp("joined").value("op", ""), "joined");
    json package = peer.WaitForEvent(2);
    EXPECT_TRUE(package.is_object()) << "the client dealt no package";
    peer.Event(4, HostilePeer::json(e2e::PeerRecord(nickname)), false);
    return package;
  }
  // The client `a`'s room, joined by a new peer that starts the match.
  std::unique_ptr<HostilePeer> JoinedPeer(const Client& a, const std::string& nickname = "Peer") {
    json room = RoomState(a);
    EXPECT_TRUE(room.is_object()) << test::ReadFile(a.out);
    if (!room.is_object()) return nullptr;
    auto peer = std::make_unique<HostilePeer>(ServerPort(), room["lobby"]);
    JoinAndStart(*peer, room, nickname);
    return peer;
  }
  // After a refusal: the client told the player, left the match uncounted.
  void ExpectUncounted(const e2e::ClientRun& run, const std::string& name) {
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    KeepScreenshot(Folder() / name / "refused.png", "online_refused.png");
    json s = LastState(run);
    EXPECT_EQ(s["record"]["stats"]["friendMatchCount"], 0);
    EXPECT_EQ(s["record"]["stats"]["friendMatchLoseCount"], 0);
    EXPECT_EQ(StoredSettings(Folder() / name)["ints"].value("unExpectedFinishKey", 0), 0);
    // The next start has nothing to tell and counts nothing.
    auto again = Run(name, "until-state /record/level 1 20\nwait 1.5\nstate\n", 3);
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    json next = LastState(again);
    EXPECT_EQ(next["dialogs"], json::array()) << next["dialogs"].dump();
    EXPECT_EQ(next["record"]["stats"]["friendMatchLoseCount"], 0);
    EXPECT_EQ(next["record"]["stats"]["loseCount"], 0);
  }
};

// What the client shows when the other device broke the rules.
const char* kRefused =
    "until \"against the rules\" 40\nwait 0.5\nscreenshot refused.png\nstate\ntap OK\nuntil-view ShellView 10\nstate\n";

TEST_F(HostilePeerMatch, ASolveClaimedBeforeThePuzzleStartedEndsTheMatchUncounted) {
  StartServer();
  Client a = Host("a", kRefused);
  auto peer = JoinedPeer(a);
  ASSERT_TRUE(peer);
  // A 0 ms solve of the first puzzle, seconds before it starts, with or
  // without a placement: a program's, not a person's.
  peer->Event(1, json{false, 0, 0}, true);
  ExpectUncounted(a.Finish(), "a");
}

TEST_F(HostilePeerMatch, AStartOfTheNextPuzzleFarFromTheRelaysPresentIsRefused) {
  StartServer();
  for (long long offset : {-120000LL, 2000000000LL}) {
    SCOPED_TRACE(offset);
    const std::string name = "a" + std::to_string(offset < 0 ? 1 : 2);
    // The player solves the first puzzle; then the next start is read.
    Client a = Host(name, std::string("until-view Main 30\nuntil-state /match/interval false 60\nwait 0.2\nsolve\n") +
                              kRefused);
    json room = RoomState(a);
    ASSERT_TRUE(room.is_object()) << test::ReadFile(a.out);
    HostilePeer peer(ServerPort(), room["lobby"]);
    JoinAndStart(peer, room);
    // Written first, before the client may publish it: the relay keeps it.
    const long long at = offset < 0 ? static_cast<long long>(peer.ServerTime()) + offset : offset;
    peer.Send({{"op", "setProps"}, {"props", {{"startingTime1", at}}}, {"expect", {{"startingTime1", nullptr}}}});
    // The peer gives the first puzzle up in time, as a player may.
    json solve = peer.WaitForEvent(1, std::chrono::seconds(90));
    ASSERT_TRUE(solve.is_object()) << test::ReadFile(a.out);
    EXPECT_EQ(solve["data"].size(), 4u);  // the solve carries its placement
    peer.Event(3, json{false, 0}, true);
    ExpectUncounted(a.Finish(), name);
  }
}

TEST_F(HostilePeerMatch, ADealtPuzzleThatCannotBeSolvedIsNeverPlayed) {
  StartServer();
  // The client joins the peer's room: the peer is the master and deals.
  const std::string number = "40516273";
  HostilePeer* dealer = nullptr;
  std::unique_ptr<HostilePeer> peer;
  Client a = Launch("a",
                    "until-state /record/level 1 20\nuntil-state /dialogs []\nstate\n"
                    "tap \"Friend match\"\nuntil \"Enter room\" 5\ntap RoomNumberField\ntype " + number +
                        "\ntap \"Enter room\"\n" + kRefused,
                    11);
  // The lobby the client is in, from its first state.
  json first;
  for (int i = 0; i < 400 && first.is_null(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::istringstream in(test::ReadFile(a.out));
    for (std::string line; std::getline(in, line);) {
      auto j = json::parse(line, nullptr, false);
      if (j.is_object() && j.value("command", "") == "state") first = j["state"];
    }
  }
  ASSERT_TRUE(first.is_object());
  ASSERT_FALSE(first["online"]["lobby"].get<std::string>().empty());
  peer = std::make_unique<HostilePeer>(ServerPort(), first["online"]["lobby"]);
  dealer = peer.get();
  dealer->Send({{"op", "create"}, {"name", number}, {"maxPlayers", 2}, {"visible", false}});
  ASSERT_EQ(dealer->WaitForOp("joined").value("op", ""), "joined");
  ASSERT_TRUE(dealer->WaitForOp("playerEntered", std::chrono::seconds(40)).is_object()) << test::ReadFile(a.out);
  // Five real-looking puzzles would do; one that cannot be solved is enough:
  // three cells, one two-cell piece whose "answer" leaves a cell.
  const std::string bad =
      R"({"maxRow":1,"maxCol":3,"panelTypeArray":[true,true,true],"mineDistributionArray":[1,0,1],)"
      R"("pieceNumberArray":[0],"answersArray":[0,0,0]})";
  dealer->Event(2, json{json{bad, bad, bad, bad, bad, bad}, dealer->ServerTime()}, true);
  dealer->Event(4, HostilePeer::json(e2e::PeerRecord("Dealer")), false);
  auto run = a.Finish();
  ExpectUncounted(run, "a");
  for (const auto& line : run.lines) {
    if (!line.is_object() || line.value("command", "") != "state") continue;
    EXPECT_NE(line["state"]["view"], "Main");
  }
}

TEST_F(HostilePeerMatch, AnOpponentNameThatTurnsTextAroundIsNotShown) {
  StartServer();
  Client a = Host("a", kRefused);
  auto peer = JoinedPeer(a, "evil\u202Eeman");
  ASSERT_TRUE(peer);
  auto run = a.Finish();
  ExpectUncounted(run, "a");
  for (const auto& line : run.lines) {
    if (!line.is_object() || line.value("command", "") != "state") continue;
    for (const auto& t : line["state"]["texts"]) EXPECT_EQ(t.get<std::string>().find("\u202E"), std::string::npos);
  }
}

TEST_F(HostilePeerMatch, AMatchEndedByAMalformedEventIsNoDefeatAtAnyLaterStart) {
  StartServer();
  for (int match = 0; match < 2; ++match) {
    SCOPED_TRACE(match);
    Client a = Host("a", std::string("until-view Main 30\nuntil-state /match/interval false 60\n") + kRefused);
    auto peer = JoinedPeer(a);
    ASSERT_TRUE(peer);
    // Once the first puzzle runs: placed pieces that are no list.
    std::this_thread::sleep_for(std::chrono::milliseconds(7000));
    peer->Event(5, "junk", false);
    ExpectUncounted(a.Finish(), "a");
  }
}

TEST_F(HostilePeerMatch, APeerThatVanishesEndsTheMatchAtOnce) {
  StartServer();
  Client a = Host("a", "until-view Main 30\nuntil-state /match/interval false 60\nstate\n"
                       "until \"Opponent left\" 20\nstate\ntap OK\nuntil-view ShellView 10\nstate\n");
  {
    auto peer = JoinedPeer(a);
    ASSERT_TRUE(peer);
    std::this_thread::sleep_for(std::chrono::milliseconds(8000));
    peer->Vanish();
  }
  ExpectUncounted(a.Finish(), "a");
}

}  // namespace
