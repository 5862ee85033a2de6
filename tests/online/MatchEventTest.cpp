// The match events as they may arrive from the other device: well-formed
// ones change the match records the way the protocol says, with the sender
// taken from the relay's stamp; malformed, oversized or misplaced ones end
// the match (refused) or are ignored, and never touch the player's own
// record.
#include <gtest/gtest.h>

#include "engine/JsonRecord.h"
#include "match/Progress.h"
#include "match/Timer.h"
#include "match/core/GameMode.h"
#include "online/MatchEventManager.h"
#include "online/OnlineMatchGameManager.h"
#include "online/RoomManager.h"
#include "puzzle/PuzzleData.h"
#include "puzzle/PuzzleDataToSend.h"
#include "puzzle/RandomMatchPuzzleData.h"
#include "puzzle/UsedBlocks.h"
#include "services/User.h"

namespace {

using nlohmann::json;
using O = MatchEventManager::Outcome;
using PS = Progress::ProgressStatus;

constexpr int kMe = 1;
constexpr int kOpponent = 2;

RelayEvent Ev(std::uint8_t code, int sender, json data, std::int32_t t = 100000) {
  RelayEvent e;
  e.Code = code;
  e.Sender = sender;
  e.CustomData = std::move(data);
  e.ServerTimestamp = t;
  return e;
}

// Where the first answer of the current puzzle puts each piece, as a solve
// sends it: [rotation, row, column], (0, -1, -1) for a piece left out.
json FirstAnswer() {
  json placement = json::array();
  for (const auto& piece : PuzzleData::CurrentPuzzleData->PiecePackage) {
    const Answer& a = piece->Answers.front();
    placement.push_back(json{a.direction, a.x, a.y});
  }
  return placement;
}

// The other device's solve of the puzzle on the field, `elapsed` ms after its
// start (which the fixture puts 10 s before the relay's stamp).
json Solve(std::int32_t elapsed, int index = 0) { return json{false, elapsed, index, FirstAnswer()}; }

class MatchEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    MatchEventManager::ResetForTests();
    RoomManager::ResetForTests();
    User::ResetForTests();
    Timer::ResetForTests();
    Timer::ResetLocalStartTimerStamp(90000);  // the puzzle started 10 s before the stamps of Ev
    // A match's five puzzles, so that the progress has its five places.
    static const std::vector<std::string> texts = RandomMatchPuzzleData::CreatePuzzlePackageToSend();
    RandomMatchPuzzleData::CastReceivedPuzzlePackage(texts);
    PuzzleData::SetCurrentPuzzle(PuzzleData::CurrentPuzzlePackage.front());
    Progress::Initialize();
    UsedBlocks::Initialize();
    GameMode::ChangeGameMode(GameMode::Mode::RandomMatchMode);
    User self;
    self.id = "me";
    self.nickname = "Me";
    self.level = 7;
    User::Self = self;
  }
  void TearDown() override {
    MatchEventManager::ResetForTests();
    RoomManager::ResetForTests();
    User::ResetForTests();
    GameMode::ResetForTests();
  }
  MatchEventManager::Seat seat{kMe, kMe, 50000};  // this device is the master
  // A fresh first puzzle in a new room, started at 90000 on the relay's clock.
  static void NewPuzzle() {
    MatchEventManager::BeginRoom();
    Progress::Initialize();
    Timer::ResetForTests();
    Timer::ResetLocalStartTimerStamp(90000);
  }
  O Apply(const RelayEvent& e) { return MatchEventManager::Apply(e, seat); }
  std::string SelfJson() const { return Json::Dump(*User::Self); }
};

TEST_F(MatchEvents, MalformedEventsEndTheMatchAndLeaveEveryRecordAlone) {
  const std::string big(MatchEventManager::MaxUserInfoBytes + 1, 'x');
  json tooMany = json::array();
  for (int i = 0; i < 65; ++i) tooMany.push_back(0);
  const std::vector<std::pair<const char*, RelayEvent>> cases = {
      {"code 1 not an array", Ev(1, kOpponent, "clear")},
      {"code 1 short", Ev(1, kOpponent, json{true, 1000})},
      {"code 1 index out of range", Ev(1, kOpponent, json{false, 1000, 6})},
      {"code 1 negative time", Ev(1, kOpponent, json{false, -5, 0})},
      {"code 1 time as text", Ev(1, kOpponent, json{false, "1000", 0})},
      {"code 1 time beyond 32 bits", Ev(1, kOpponent, json{false, 5000000000LL, 0})},
      {"code 3 flag as number", Ev(3, kOpponent, json{1, 0})},
      {"code 7 null", Ev(7, kOpponent, nullptr)},
      {"code 5 object", Ev(5, kOpponent, json{{"a", 1}})},
      {"code 5 text inside", Ev(5, kOpponent, json{1, "2"})},
      {"code 5 oversized", Ev(5, kOpponent, tooMany)},
      {"code 4 not text", Ev(4, kOpponent, json{{"nickname", "x"}})},
      {"code 4 oversized", Ev(4, kOpponent, big)},
      {"code 4 not a record", Ev(4, kOpponent, "{\"level\":\"high\"}")},
      {"code 4 broken json", Ev(4, kOpponent, "{")},
      {"code 4 level out of range", Ev(4, kOpponent, "{\"nickname\":\"x\",\"level\":0}")},
      {"code 4 oversized name", Ev(4, kOpponent, json(json{{"nickname", std::string(200, 'n')}}.dump()))},
      {"code 2 not an array", Ev(2, kMe, "package")},
      {"code 2 five puzzles", Ev(2, kMe, json{json{"a", "b", "c", "d", "e"}, 1})},
      {"code 2 puzzles that are not puzzles", Ev(2, kMe, json{json{"a", "b", "c", "d", "e", "f"}, 1})},
      {"code 2 from the player who is not the master", Ev(2, kOpponent, json{json{"a", "b", "c", "d", "e", "f"}, 1})},
      {"code 6 short", Ev(6, kOpponent, json{true})},
  };
  const std::string selfBefore = SelfJson();
  for (const auto& [name, event] : cases) {
    MatchEventManager::BeginRoom();
    Progress::Initialize();
    Timer::ResetForTests();
    UsedBlocks::Initialize();
    User::CurrentOpponentUser.reset();
    EXPECT_EQ(Apply(event), O::Refused) << name;
    EXPECT_TRUE(MatchEventManager::IsRefused()) << name;
    EXPECT_FALSE(MatchEventManager::LastRefusal().empty()) << name;
    EXPECT_EQ(Progress::myProgressArray, std::vector<PS>(5, PS::NotYet)) << name;
    EXPECT_EQ(Progress::opponentProgressArray, std::vector<PS>(5, PS::NotYet)) << name;
    EXPECT_TRUE(Timer::myCompletedTimeList.empty() && Timer::opponentCompletedTimeList.empty()) << name;
    EXPECT_TRUE(UsedBlocks::OpponentUsedBlocksList.empty()) << name;
    EXPECT_FALSE(User::CurrentOpponentUser.has_value()) << name;
    EXPECT_EQ(SelfJson(), selfBefore) << name;
  }
}

TEST_F(MatchEvents, AfterARefusalNothingMoreIsAppliedUntilTheNextRoom) {
  EXPECT_EQ(Apply(Ev(1, kOpponent, "junk")), O::Refused);
  EXPECT_EQ(Apply(Ev(1, kOpponent, Solve(3000))), O::Ignored);
  EXPECT_EQ(Progress::OpponentCurrentStatus(), PS::NotYet);
  MatchEventManager::BeginRoom();
  EXPECT_EQ(Apply(Ev(1, kOpponent, Solve(3000))), O::Applied);
  EXPECT_EQ(Progress::OpponentCurrentStatus(), PS::Clear);
}

TEST_F(MatchEvents, TheSenderIsTheRelaysStampNotThePayloadsFlag) {
  // The opponent claims to be the master (this device is): still the opponent's clear.
  json claim = Solve(2500);
  claim[0] = true;
  EXPECT_EQ(Apply(Ev(1, kOpponent, claim)), O::Applied);
  EXPECT_EQ(Progress::MyCurrentStatus(), PS::NotYet);
  EXPECT_EQ(Progress::OpponentCurrentStatus(), PS::Clear);
  EXPECT_EQ(Timer::opponentCompletedTimeList, std::vector<std::int32_t>{2500});
  // The opponent's clear starts this device's last chance, on the relay's clock.
  EXPECT_EQ(Timer::CurrentTimerMode, Timer::TimerMode::LastChance);
  EXPECT_EQ(Timer::LastChanceStartTimerStamp, seat.serverNow);
  // This device's own event, whatever flag it carries.
  EXPECT_EQ(Apply(Ev(3, kMe, json{false, 0})), O::Applied);
  EXPECT_EQ(Progress::MyCurrentStatus(), PS::NotClear);
  EXPECT_EQ(Timer::myCompletedTimeList, std::vector<std::int32_t>{-1});
}

TEST_F(MatchEvents, TheFirstOutcomeOfAPuzzleStandsAndStaleIndexesAreIgnored) {
  EXPECT_EQ(Apply(Ev(3, kOpponent, json{false, 0})), O::Applied);
  EXPECT_EQ(Apply(Ev(1, kOpponent, Solve(3000))), O::Ignored);  // time-up came first
  EXPECT_EQ(Progress::OpponentCurrentStatus(), PS::NotClear);
  EXPECT_EQ(Timer::CurrentTimerMode, Timer::TimerMode::Normal);  // a time-up does not touch the clock
  EXPECT_EQ(Apply(Ev(1, kMe, json{true, 4000, 3})), O::Ignored);  // not the puzzle being played
  EXPECT_EQ(Progress::MyCurrentStatus(), PS::NotYet);
  // The sudden death can't be settled by the opponent's declaration.
  EXPECT_EQ(Apply(Ev(7, kOpponent, json{false, 5})), O::Ignored);
}

TEST_F(MatchEvents, ASolveIsBelievedOnlyWhenTheRelaysClockAndTheRulesAgree) {
  json shifted = FirstAnswer();
  for (auto& p : shifted)
    if (p[1] != -1) p[2] = p[2].get<int>() + 1;
  json missingOne = FirstAnswer();
  for (auto& p : missingOne)
    if (p[1] != -1) {
      p = json{0, -1, -1};
      break;
    }
  json overlapping = FirstAnswer();
  for (auto& p : overlapping) p = overlapping.front();
  struct Case {
    const char* what;
    json payload;
    std::int32_t stamp;  // the relay's, 90000 is the puzzle's start
    bool believed;
  } cases[] = {
      {"a person's solve", Solve(4000), 94500, true},
      {"sent before the puzzle started", Solve(4000), 85000, false},
      {"claiming more time than has passed", Solve(9000), 95000, false},
      {"relayed after the time was up", Solve(50000), 90000 + 62000, false},
      {"without its placement", json{false, 4000, 0}, 94500, false},
      {"a placement of the wrong length", json{false, 4000, 0, json::array()}, 94500, false},
      {"a placement that leaves a cell", json{false, 4000, 0, missingOne}, 94500, false},
      {"a placement off its place", json{false, 4000, 0, shifted}, 94500, false},
      {"pieces on top of each other", json{false, 4000, 0, overlapping}, 94500, false},
      {"a placement that is no table", json{false, 4000, 0, json{"a", 1}}, 94500, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NewPuzzle();
    EXPECT_EQ(Apply(Ev(1, kOpponent, c.payload, c.stamp)), c.believed ? O::Applied : O::Refused);
    EXPECT_EQ(Progress::OpponentCurrentStatus(), c.believed ? PS::Clear : PS::NotYet);
    // A refused claim ends the match here without touching this player.
    EXPECT_EQ(Progress::MyCurrentStatus(), PS::NotYet);
    EXPECT_EQ(Timer::CurrentTimerMode, c.believed ? Timer::TimerMode::LastChance : Timer::TimerMode::Normal);
  }
  // The fifth puzzle's five pieces: no person places them all in well under
  // a second of being able to move them.
  NewPuzzle();
  Progress::CurrentPuzzleIndex = 4;
  PuzzleData::SetCurrentPuzzle(PuzzleData::CurrentPuzzlePackage[4]);
  int placed = 0;
  for (const auto& p : FirstAnswer()) placed += p[1] != -1 ? 1 : 0;
  const std::int32_t fastest = placed * MatchEventManager::MinMillisecondsPerPiece -
                               MatchEventManager::EarlyPlayMilliseconds - MatchEventManager::ClaimNoiseMilliseconds;
  ASSERT_GT(fastest, 0);
  EXPECT_EQ(Apply(Ev(1, kOpponent, Solve(fastest - 1, 4), 94500)), O::Refused);
  NewPuzzle();
  Progress::CurrentPuzzleIndex = 4;
  EXPECT_EQ(Apply(Ev(1, kOpponent, Solve(fastest, 4), 94500)), O::Applied);
  Progress::CurrentPuzzleIndex = 0;
  PuzzleData::SetCurrentPuzzle(PuzzleData::CurrentPuzzlePackage[0]);

  // After this player's solve the other has its last chance, and no more.
  for (const auto& [stamp, believed] : {std::pair{100000 + 6000, true}, std::pair{100000 + 7000, false}}) {
    MatchEventManager::BeginRoom();
    Progress::Initialize();
    EXPECT_EQ(Apply(Ev(1, kMe, json{true, 10000, 0, FirstAnswer()}, 100000)), O::Applied);
    EXPECT_EQ(Apply(Ev(1, kOpponent, Solve(14000), stamp)), believed ? O::Applied : O::Refused) << stamp;
  }
}

TEST_F(MatchEvents, ThisPlayerIsDeclaredTimedOutOnlyOnceTheirTimeIsUp) {
  struct Case {
    const char* what;
    bool opponentSolved;     // else it timed out itself first
    std::int32_t answeredAt;  // the relay's stamp of the other's outcome
    std::int32_t declaredAt;
    bool believed;
  } cases[] = {
      {"at once, with no outcome of its own", false, 0, 95000, false},
      {"its solve, then at once", true, 95000, 95500, false},
      {"its solve, then after the last chance", true, 95000, 95000 + 5000, true},
      {"its own time-up, then before the time was up", false, 140000, 140000 + 5000, false},
      {"its own time-up, then after the time", false, 150500, 150500 + 5000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NewPuzzle();
    if (c.answeredAt) {
      EXPECT_EQ(Apply(Ev(c.opponentSolved ? 1 : 3, kOpponent, c.opponentSolved ? Solve(4000) : json{false, 0}, c.answeredAt)),
                O::Applied);
    }
    EXPECT_EQ(Apply(Ev(7, kOpponent, json{false, 0}, c.declaredAt)), c.believed ? O::Applied : O::Refused);
    EXPECT_EQ(Progress::MyCurrentStatus(), c.believed ? PS::NotClear : PS::NotYet);
  }
}

TEST_F(MatchEvents, APackageIsInstalledOnlyWhenEveryPuzzleIsSolvedByItsAnswers) {
  const auto good = RandomMatchPuzzleData::CreatePuzzlePackageToSend();
  // A field of three cells and one two-cell piece: its "answer" leaves a cell.
  const std::string leavesACell = PuzzleDataToSend(1, 3, {true, true, true}, {1, 0, 1}, {0}, {0, 0, 0}).ToJson();
  // No playable cell and no piece: nothing to play.
  const std::string nothing = PuzzleDataToSend(1, 1, {false}, {-1}, {}, {}).ToJson();
  // A real puzzle with one of its answers left out: the count is wrong.
  PuzzleDataToSend lacking = PuzzleDataToSend::FromJson(good[2]);
  const std::size_t perPiece = lacking.answersArray.size() / lacking.pieceNumberArray.size();
  std::string dropped;
  if (perPiece >= 6) {
    std::vector<int> kept;
    for (std::size_t i = 0; i < lacking.pieceNumberArray.size(); ++i)
      kept.insert(kept.end(), lacking.answersArray.begin() + static_cast<std::ptrdiff_t>(i * perPiece),
                  lacking.answersArray.begin() + static_cast<std::ptrdiff_t>(i * perPiece + perPiece - 3));
    lacking.answersArray = kept;
    dropped = lacking.ToJson();
  }
  std::vector<std::pair<const char*, std::string>> bad = {{"leaves a cell", leavesACell}, {"nothing to play", nothing}};
  if (!dropped.empty()) bad.emplace_back("an answer left out", dropped);
  for (const auto& [what, text] : bad) {
    SCOPED_TRACE(what);
    for (int at : {0, 5}) {
      MatchEventManager::BeginRoom();
      auto texts = good;
      texts[static_cast<std::size_t>(at)] = text;
      auto before = PuzzleData::CurrentPuzzleData;
      EXPECT_EQ(Apply(Ev(2, kMe, json{texts, 100000}, 100000)), O::Refused) << at;
      EXPECT_EQ(PuzzleData::CurrentPuzzleData, before) << at;  // nothing installed
    }
  }
  MatchEventManager::BeginRoom();
  EXPECT_EQ(Apply(Ev(2, kMe, json{good, 100000}, 100000)), O::Applied);
}

TEST_F(MatchEvents, TheOpponentsTextsMustBeFitToShow) {
  for (const char* nickname : {"a\u202Eb", "line\nbreak", "tab\there", "\x7f", "a\u2066b"}) {
    SCOPED_TRACE(nickname);
    MatchEventManager::BeginRoom();
    User other;
    other.id = "them";
    other.nickname = nickname;
    EXPECT_EQ(Apply(Ev(4, kOpponent, Json::Dump(other))), O::Refused);
    EXPECT_FALSE(User::CurrentOpponentUser.has_value());
  }
  MatchEventManager::BeginRoom();
  User shout;
  shout.id = "them";
  shout.seText = "ok\u202E";
  EXPECT_EQ(Apply(Ev(4, kOpponent, Json::Dump(shout))), O::Refused);
  MatchEventManager::BeginRoom();
  User fine;
  fine.id = "them";
  fine.nickname = "ゆうき★";
  EXPECT_EQ(Apply(Ev(4, kOpponent, Json::Dump(fine))), O::Applied);
}

TEST_F(MatchEvents, AnOpponentTimeUpDeclarationSettlesOnlyAnOpenPuzzle) {
  EXPECT_EQ(Apply(Ev(7, kMe, json{true, 0})), O::Applied);  // this device declared the opponent timed out
  EXPECT_EQ(Progress::OpponentCurrentStatus(), PS::NotClear);
  EXPECT_EQ(Apply(Ev(7, kMe, json{true, 0})), O::Ignored);
  EXPECT_EQ(Apply(Ev(1, kMe, json{true, 1200, 0})), O::Applied);
  EXPECT_EQ(Apply(Ev(7, kOpponent, json{false, 0})), O::Ignored);  // already cleared here
  EXPECT_EQ(Progress::MyCurrentStatus(), PS::Clear);
}

TEST_F(MatchEvents, TheOpponentsRecordBecomesTheOpponentOnlyAndLosesItsSalt) {
  User other;
  other.id = "me";  // even a record that names this player
  other.nickname = "Rival";
  other.level = 12;
  other.salt = "secret";
  other.stats.winCount = 40;
  const std::string selfBefore = SelfJson();
  EXPECT_EQ(Apply(Ev(4, kOpponent, Json::Dump(other))), O::Applied);
  ASSERT_TRUE(User::CurrentOpponentUser.has_value());
  EXPECT_EQ(User::CurrentOpponentUser->nickname, "Rival");
  EXPECT_EQ(User::CurrentOpponentUser->level, 12);
  EXPECT_TRUE(User::CurrentOpponentUser->salt.empty());
  EXPECT_EQ(SelfJson(), selfBefore);
  // This device's own record coming back is not an opponent.
  User::CurrentOpponentUser.reset();
  EXPECT_EQ(Apply(Ev(4, kMe, Json::Dump(*User::Self))), O::Ignored);
  EXPECT_FALSE(User::CurrentOpponentUser.has_value());
}

TEST_F(MatchEvents, PlacedPiecesOutsideTheCurrentPuzzleAreLeftOut) {
  const int pieces = static_cast<int>(PuzzleData::CurrentPuzzleData->PiecePackage.size());
  ASSERT_GE(pieces, 2);
  EXPECT_EQ(Apply(Ev(5, kOpponent, json{1, 0, 1, -3, pieces, 99})), O::Applied);
  EXPECT_EQ(UsedBlocks::OpponentUsedBlocksList, (std::vector<int>{1, 0}));
  EXPECT_EQ(Apply(Ev(5, kMe, json{0})), O::Ignored);
}

TEST_F(MatchEvents, OnlyTheMastersFirstPackageIsInstalledWithItsStartSixSecondsOn) {
  const auto texts = RandomMatchPuzzleData::CreatePuzzlePackageToSend();
  auto before = PuzzleData::CurrentPuzzleData;
  EXPECT_EQ(Apply(Ev(2, kMe, json{texts, 100200}, 100000)), O::Applied);
  ASSERT_TRUE(PuzzleData::CurrentPuzzleData);
  EXPECT_NE(PuzzleData::CurrentPuzzleData, before);
  EXPECT_EQ(PuzzleData::CurrentPuzzlePackage.size(), 5u);
  EXPECT_EQ(PuzzleData::CurrentPuzzleData, PuzzleData::CurrentPuzzlePackage.front());
  EXPECT_EQ(Timer::LocalStartTimerStamp, 106200);
  auto first = PuzzleData::CurrentPuzzleData;
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(Apply(Ev(2, kMe, json{texts, 200000}, 200000)), O::Ignored);
  EXPECT_EQ(PuzzleData::CurrentPuzzleData, first);
}

TEST_F(MatchEvents, APackageSendingTimeFarFromTheRelaysStampIsNotBelieved) {
  const auto texts = RandomMatchPuzzleData::CreatePuzzlePackageToSend();
  // A start an hour away would stall the other device: the relay's stamp counts.
  EXPECT_EQ(Apply(Ev(2, kMe, json{texts, 100000 + 3600000}, 100000)), O::Applied);
  EXPECT_EQ(Timer::LocalStartTimerStamp, 106000);
  // Across the wrap of the 32-bit clock.
  MatchEventManager::BeginRoom();
  EXPECT_EQ(Apply(Ev(2, kMe, json{texts, 2147483000}, 2147483000)), O::Applied);
  EXPECT_EQ(Timer::LocalStartTimerStamp, static_cast<std::int32_t>(2147483000u + 6000u));
}

TEST_F(MatchEvents, RematchStartsOnceWhenBothAreReadyInAFriendRoomOnly) {
  EXPECT_EQ(Apply(Ev(6, kOpponent, json{true, false})), O::Ignored);  // a random room has no rematch
  GameMode::ChangeGameMode(GameMode::Mode::FriendMatchMode);
  User::SetCurrentOpponentUser("Friend", "", 3, 0, 0, "");
  EXPECT_EQ(Apply(Ev(6, kOpponent, json{true, false})), O::Applied);
  EXPECT_TRUE(MatchEventManager::isOppReadyForRematch);
  EXPECT_FALSE(MatchEventManager::isReadyForRematch);
  // A withdrawal takes the friend's readiness back.
  EXPECT_EQ(Apply(Ev(6, kOpponent, json{false, false})), O::Applied);
  EXPECT_FALSE(MatchEventManager::isOppReadyForRematch);
  EXPECT_EQ(Apply(Ev(6, kMe, json{true, true})), O::Applied);
  EXPECT_TRUE(MatchEventManager::isReadyForRematch);
  EXPECT_TRUE(User::CurrentOpponentUser);  // the last match's friend, until the rematch starts
  // From a friend review too, the friend's answer starts it.
  GameMode::ChangeGameMode(GameMode::Mode::FriendReviewMode);
  EXPECT_EQ(Apply(Ev(6, kOpponent, json{true, false})), O::Applied);
  EXPECT_TRUE(GameMode::IsCurrentGameMode(GameMode::Mode::FriendMatchMode));
  // Both ready: the flags are cleared for the next time, and the match view
  // waits for the friend's record of this rematch.
  EXPECT_FALSE(MatchEventManager::isOppReadyForRematch);
  EXPECT_FALSE(MatchEventManager::isReadyForRematch);
  EXPECT_FALSE(User::CurrentOpponentUser);
}

}  // namespace

namespace {

TEST(NextPuzzleStart, APublishedStartIsBelievedOnlyNearTheMomentBothHadAnswered) {
  using V = OnlineMatchGameManager::StartVerdict;
  const std::int32_t answered = 500000;
  struct Case {
    const char* what;
    json props;
    std::int32_t now;
    V::Kind kind;
  } cases[] = {
      {"published as both answered", {{"startingTime2", answered + 40}}, answered + 100, V::Start},
      {"by the other device a moment before", {{"startingTime2", answered - 2500}}, answered + 100, V::Start},
      {"by a device slow to see the last answer", {{"startingTime2", answered + 6000}}, answered + 6500, V::Start},
      {"ahead of the relay's present", {{"startingTime2", answered + 5000}}, answered + 100, V::Refuse},
      {"later than the wait", {{"startingTime2", answered + 12000}}, answered + 12500, V::Refuse},
      {"two minutes in the past", {{"startingTime2", answered - 120000}}, answered + 100, V::Refuse},
      {"far in the future", {{"startingTime2", 2000000000}}, answered + 100, V::Refuse},
      {"no stamp at all", {{"startingTime2", "soon"}}, answered + 100, V::Refuse},
      {"beyond 32 bits", {{"startingTime2", 5000000000LL}}, answered + 100, V::Refuse},
      {"not yet, within the wait", json::object(), answered + 9000, V::Wait},
      {"another puzzle's only", {{"startingTime3", answered}}, answered + 9000, V::Wait},
      {"never, after the wait", json::object(), answered + 10001, V::Refuse},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    V v = OnlineMatchGameManager::StartOfNextPuzzle(c.props, 2, answered, c.now);
    EXPECT_EQ(v.kind, c.kind);
    if (v.kind == V::Refuse) {
      EXPECT_FALSE(v.reason.empty());
    }
    if (v.kind == V::Start) {
      EXPECT_EQ(v.start, c.props["startingTime2"].get<std::int32_t>());
    }
  }
  // Across the wrap of the 32-bit clock.
  const std::int32_t late = 2147483000;
  V v = OnlineMatchGameManager::StartOfNextPuzzle({{"startingTime1", static_cast<std::int32_t>(2147483000u + 1000u)}}, 1,
                                                  late, late);
  EXPECT_EQ(v.kind, V::Start);
}

}  // namespace
