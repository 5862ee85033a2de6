// Interrupted matches: the stored mark of a running match and the notice at
// the next start (lenient the first time, a lost match from then on), and
// the absences from a bot match that end it.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/StoredSettings.h"
#include "engine/headless/HeadlessBackend.h"
#include "match/bot/BotMatchGameManager.h"
#include "match/core/GameMode.h"
#include "online/PauseDetector.h"
#include "online/UnExpectedRecorder.h"
#include "services/SaveKeys.h"
#include "services/User.h"

namespace {

namespace Keys = Const::SaveKeys;

class Interruptions : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("bf-online-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    StoredSettings::ResetForTests();
    StoredSettings::SetFilePath((dir / "settings.json").string());
    User::ResetForTests();
    UnExpectedRecorder::ResetForTests();
    User self;
    self.stats.matchCount = 4;
    self.stats.loseCount = 1;
    self.stats.winningStreak = 3;
    User::Self = self;
  }
  void TearDown() override {
    StoredSettings::ResetForTests();
    UnExpectedRecorder::ResetForTests();
    User::ResetForTests();
    GameMode::ResetForTests();
    std::filesystem::remove_all(dir);
  }
  // The app is killed and started again: the mark is read afresh.
  static void Restart() { UnExpectedRecorder::ResetForTests(); }
  std::filesystem::path dir;
};

TEST_F(Interruptions, AMatchThatNeverFinishedIsForgivenOnceThenCountedAsALossOncePerMatch) {
  // A regular end leaves no notice.
  UnExpectedRecorder::RecordMatchStart();
  UnExpectedRecorder::RecordMatchFinish();
  UnExpectedRecorder::ShowUnexpectedFinish();
  EXPECT_EQ(StoredSettings::GetInt(Keys::FirstTimeUnExpectedFinishKey, 0), 0);

  // The first interrupted match: told, nothing counted.
  UnExpectedRecorder::RecordMatchStart();
  Restart();
  UnExpectedRecorder::ShowUnexpectedFinish();
  EXPECT_EQ(StoredSettings::GetInt(Keys::UnExpectedFinishKey, 9), 0);
  EXPECT_EQ(StoredSettings::GetInt(Keys::FirstTimeUnExpectedFinishKey, 0), 1);
  EXPECT_EQ(User::Self->stats.matchCount, 4);

  // The second: a lost match, once however often the record arrives, and
  // sent at once (the mark is gone, so it must not wait for a later update).
  int sent = 0;
  UnExpectedRecorder::RecordMatchStart();
  Restart();
  UnExpectedRecorder::sendRecord = [&] {
    ++sent;
    EXPECT_EQ(User::Self->stats.loseCount, 2);  // the counted loss is in what goes out
  };
  UnExpectedRecorder::ShowUnexpectedFinish();
  UnExpectedRecorder::ShowUnexpectedFinish();
  UnExpectedRecorder::sendRecord = nullptr;
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(User::Self->stats.matchCount, 5);
  EXPECT_EQ(User::Self->stats.loseCount, 2);
  EXPECT_EQ(User::Self->stats.winningStreak, 0);
  EXPECT_EQ(User::Self->stats.losingStreak, 1);
}

TEST_F(Interruptions, TheNoticeWaitsForTheHomeScreenAndAMatchOfThisRunIsNoInterruption) {
  StoredSettings::SetInt(Keys::FirstTimeUnExpectedFinishKey, 1);
  bool atHome = false;
  int sent = 0;
  auto wire = [&] {
    UnExpectedRecorder::isAtHome = [&] { return atHome; };
    UnExpectedRecorder::sendRecord = [&] { ++sent; };
  };
  // A match of this run answered while it is still marked: nothing to tell.
  wire();
  UnExpectedRecorder::RecordMatchStart();
  atHome = true;
  UnExpectedRecorder::ShowUnexpectedFinish();
  EXPECT_EQ(User::Self->stats.matchCount, 4);
  EXPECT_EQ(StoredSettings::GetInt(Keys::UnExpectedFinishKey, 0), 1);

  // Killed during it. At the next start the record arrives only once a new
  // match (and then its result) is on screen: the notice waits.
  Restart();
  wire();
  atHome = false;
  UnExpectedRecorder::ShowUnexpectedFinish();
  UnExpectedRecorder::RecordMatchStart();
  UnExpectedRecorder::ShowUnexpectedFinish();
  UnExpectedRecorder::RecordMatchFinish();
  UnExpectedRecorder::ShowUnexpectedFinish();
  EXPECT_EQ(User::Self->stats.matchCount, 4);
  EXPECT_EQ(sent, 0);
  // Back on the title: told once, the defeat counted once.
  atHome = true;
  UnExpectedRecorder::ShowUnexpectedFinish();
  UnExpectedRecorder::ShowUnexpectedFinish();
  EXPECT_EQ(User::Self->stats.matchCount, 5);
  EXPECT_EQ(User::Self->stats.loseCount, 2);
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(StoredSettings::GetInt(Keys::UnExpectedFinishKey, 9), 0);
}

class BotAbsence : public Interruptions {
 protected:
  void SetUp() override {
    Interruptions::SetUp();
    engine = std::make_unique<Engine>(backend);
    auto node = std::make_unique<Node>("Main");
    detector = node->AddComponent<PauseDetector>();
    bot = node->CreateChild("Bot")->AddComponent<BotMatchGameManager>();
    detector->botMatch = bot;
    detector->goToTitle = [this] { ++titles; };
    engine->Root()->AddChild(std::move(node));
    GameMode::ChangeGameMode(GameMode::Mode::BotMatchMode);
  }
  void TearDown() override {
    engine.reset();
    Interruptions::TearDown();
  }
  void Away(double seconds) {
    detector->OnApplicationPause(true);
    detector->OnApplicationFocus(false);
    backend.GetVirtualClock().Advance(seconds);
    detector->OnApplicationFocus(true);
    detector->OnApplicationPause(false);
  }
  HeadlessBackend backend;
  std::unique_ptr<Engine> engine;
  PauseDetector* detector = nullptr;
  BotMatchGameManager* bot = nullptr;
  int titles = 0;
};

TEST_F(BotAbsence, TenSecondsAwayEndTheBotMatchShorterAbsencesDoNot) {
  Away(9.9);
  EXPECT_FALSE(bot->isFinishGameCalled);
  EXPECT_EQ(titles, 0);
  Away(10.0);
  EXPECT_TRUE(bot->isFinishGameCalled);
  EXPECT_EQ(titles, 1);  // no dialog manager here: straight to the title
}

TEST_F(BotAbsence, AClockTurnedBackEndsTheBotMatch) {
  detector->StartPause();
  backend.GetVirtualClock().SetUtcStart(0);  // the device's clock goes back
  detector->FinishPause();
  EXPECT_TRUE(bot->isFinishGameCalled);
}

TEST_F(BotAbsence, OutsideAMatchAnAbsenceChangesNothing) {
  GameMode::ChangeGameMode(GameMode::Mode::SoloPlayMode);
  Away(60);
  EXPECT_FALSE(bot->isFinishGameCalled);
  EXPECT_EQ(titles, 0);
}

}  // namespace
