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
#include "online/RoomManager.h"
#include "puzzle/PuzzleData.h"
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

class MatchEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    MatchEventManager::ResetForTests();
    RoomManager::ResetForTests();
    User::ResetForTests();
    Timer::ResetForTests();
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
  EXPECT_EQ(Apply(Ev(1, kOpponent, json{false, 1000, 0})), O::Ignored);
  EXPECT_EQ(Progress::OpponentCurrentStatus(), PS::NotYet);
  MatchEventManager::BeginRoom();
  EXPECT_EQ(Apply(Ev(1, kOpponent, json{false, 1000, 0})), O::Applied);
  EXPECT_EQ(Progress::OpponentCurrentStatus(), PS::Clear);
}

TEST_F(MatchEvents, TheSenderIsTheRelaysStampNotThePayloadsFlag) {
  // The opponent claims to be the master (this device is): still the opponent's clear.
  EXPECT_EQ(Apply(Ev(1, kOpponent, json{true, 2500, 0})), O::Applied);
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
  EXPECT_EQ(Apply(Ev(1, kOpponent, json{false, 3000, 0})), O::Ignored);  // time-up came first
  EXPECT_EQ(Progress::OpponentCurrentStatus(), PS::NotClear);
  EXPECT_EQ(Timer::CurrentTimerMode, Timer::TimerMode::Normal);  // a time-up does not touch the clock
  EXPECT_EQ(Apply(Ev(1, kMe, json{true, 4000, 3})), O::Ignored);  // not the puzzle being played
  EXPECT_EQ(Progress::MyCurrentStatus(), PS::NotYet);
  // The sudden death can't be settled by the opponent's declaration.
  EXPECT_EQ(Apply(Ev(7, kOpponent, json{false, 5})), O::Ignored);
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
