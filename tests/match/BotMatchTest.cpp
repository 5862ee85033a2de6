// Whole bot matches on a headless scene with a virtual clock: the opening
// countdown, the bot's plan per puzzle, last chances, time-ups, the early
// decision, the sudden death, the retire, and the record that is sent.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "MatchTestSupport.h"
#include "ServiceTestSupport.h"
#include "engine/Random.h"
#include "match/AnimationManager.h"
#include "match/core/GameManager.h"
#include "match/core/GameMode.h"
#include "match/bot/Bot.h"
#include "match/bot/BotMatchGameManager.h"
#include "platform/AnalyticsManager.h"
#include "puzzle/UsedBlocks.h"

using namespace matchtest;

namespace {

// Flattens each analytics event into one text line, the name followed by its string parameters in
// the order sent, so a test can compare whole events such as "level_start level_name=bot_match".
class RecordingSink : public AnalyticsSink {
 public:
  void Send(const std::string& name, const std::vector<AnalyticsParameter>& parameters) override {
    std::string line = name;
    // Parameters holding another type yield null here and are dropped, so the expected lines in
    // the tests list string parameters only.
    for (const auto& p : parameters)
      if (const auto* s = std::get_if<std::string>(&p.value)) line += " " + p.name + "=" + *s;
    lines.push_back(line);
  }
  std::vector<std::string> lines;
};

// One puzzle: when the player solves (seconds after the puzzle's clock
// started; negative: never) and when the bot does (whole seconds; negative:
// it cannot).
struct Plan {
  double player;
  int bot;
};

// Fixture that plays a match frame by frame on virtual time. OpenMainScreen builds the screen,
// PuzzleStarted imposes the bot's half of the current Plan, and Run reports the player's solve
// when its time comes. The cues, layouts, outcomes and sent requests gathered on the way are what
// the tests check. Much of the game state is static, so it is reset both before and after each
// test.
class BotMatchTest : public test::ServiceScene {
 protected:
  void SetUp() override {
    ServiceScene::SetUp();
    Http::SetTransport(&transport);
    ResetAll();
    Bot::ResetForTests();
    AnimationManager::ResetForTests();
    GameManager::ResetForTests();
    UsedBlocks::Initialize();
    sink = std::make_shared<RecordingSink>();
    AnalyticsManager::SetSink(sink);
    // A fixed seed makes the bot's random draws the same in each run.
    Random::InitState(99);

    // The sizes feed the EXP sums in the tests: the first three add up to 14 and all five to 26.
    // The fourth puzzle's 6 pieces include 2 decoys, which leaves 4 in its answer.
    std::vector<PuzzleDataPtr> package{MakePuzzle(4), MakePuzzle(5), MakePuzzle(5), MakePuzzle(6, 2), MakePuzzle(6)};
    PuzzleData::SetPuzzlePackage(package);
    PuzzleData::SetSuddenDeathPuzzle(MakePuzzle(7));
    PuzzleData::SetCurrentPuzzle(package.front());
    // The mode has to be set before the screen opens, because the controller takes charge only in
    // its own mode.
    GameMode::ChangeGameMode(GameMode::Mode::BotMatchMode);
    User::Self = User{};
    User::Self->id = "me";
    User::Self->nickname = "わたし";
    Bot::SetCurrentBot(std::make_shared<Bot>(BotLevel::normal));
  }
  void TearDown() override {
    // The node goes first, with frames run to complete its removal, while the managers it uses are
    // still set up. The static resets follow, and the base scene closes last.
    if (mainNode) mainNode->Destroy();
    Frames();
    AnalyticsManager::ResetForTests();
    GameMode::ResetForTests();
    GameManager::ResetForTests();
    AnimationManager::ResetForTests();
    Bot::ResetForTests();
    ResetAll();
    ServiceScene::TearDown();
  }

  // Builds the main screen's match objects, the way the screen will.
  void OpenMainScreen() {
    auto node = std::make_unique<Node>("Main");
    anim = node->AddComponent<AnimationManager>();
    ctrl = node->AddComponent<BotMatchGameManager>();
    // The links and callbacks are in place before the node joins the scene, so the first layout
    // and the opening cues are already recorded.
    ctrl->animationManager = anim;
    ctrl->layOutPuzzle = [this] { layouts.push_back(PuzzleData::CurrentPuzzleData); };
    ctrl->onMatchFinished = [this](const MatchEnding::Outcome& o) { outcomes.push_back(o); };
    anim->present = [this](const AnimationCue& c) {
      cues.push_back(c);
      if (c.kind == AnimationCue::Kind::MessageLabel && c.text == AnimationManager::NextMatchMessage) ++countdowns;
    };
    // The raw pointer is taken before the move; from the next line on the scene's root owns the
    // node.
    mainNode = node.get();
    Engine::Current()->Root()->AddChild(std::move(node));
    Frames();  // the controller takes charge and subscribes
    // Added after the controller's handlers, so they run after its own
    // plan for the puzzle has been drawn.
    anim->OnStartAnimationFinished += [this] { PuzzleStarted(); };
    // This event also fires after the puzzle that decides the match. Without the check, `puzzle`
    // would count one that never starts.
    anim->OnOnGoingStatusAnimationFinished += [this] {
      if (!Progress::IsWinnerDecided()) PuzzleStarted();
    };
  }

  // Runs as each puzzle's clock starts and replaces the bot's drawn plan with the test's. The last
  // Plan repeats once the list runs out: with a single entry, puzzle 3 gives min(2, 0) = 0, so
  // {{10, -1}} covers the whole match.
  void PuzzleStarted() {
    ++puzzle;
    startedAt = Clock();
    // With no plans the bot keeps what it drew from its own ability.
    if (plans.empty()) return;
    const Plan& p = plans[std::min<std::size_t>(static_cast<std::size_t>(puzzle - 1), plans.size() - 1)];
    if (p.bot >= 0) {
      ctrl->PlanBot(true, p.bot);
    } else {
      ctrl->PlanBot(false, BotMatchGameManager::NotSolvingSecond);
    }
  }

  double Clock() { return Backend().GetVirtualClock().RealtimeSeconds(); }

  // Runs frames, solving for the player as planned, until the match is
  // finished, `until` holds, or `maxSeconds` pass.
  void Run(double maxSeconds, const std::function<bool()>& until = {}) {
    // The limit counts from now, not from the start of the match, so successive calls add up. An
    // outcome ends the loop at once, and `until` is checked before each frame.
    double end = Clock() + maxSeconds;
    while (Clock() < end && outcomes.empty()) {
      if (until && until()) return;
      // Before the first puzzle the index puzzle - 1 would wrap round to a huge value and pick the
      // last plan. The completed flag keeps a solve from being reported again on the following
      // frames.
      if (puzzle >= 1 && !plans.empty() && Timer::LocalStartDateTime && !ctrl->isCompletedPuzzleOrTimeUp) {
        const Plan& p = plans[std::min<std::size_t>(static_cast<std::size_t>(puzzle - 1), plans.size() - 1)];
        // The time is compared once per frame, so a solve planned at 10 s is recorded at 10000 ms
        // or slightly later. The tests allow for that with ranges instead of exact times.
        if (p.player >= 0 && ctrl->ms_elapsedTime >= p.player * 1000) ctrl->OnSolvedPuzzle();
      }
      Frames();
    }
  }
  void PlayMatch(std::vector<Plan> p, double maxSeconds = 600) {
    // The plans must be set before the screen runs, since PuzzleStarted reads them when the first
    // clock starts.
    plans = std::move(p);
    OpenMainScreen();
    Run(maxSeconds);
  }

  // Returns the body of the newest PATCH, after running frames so that a pending request can go
  // out. If there is none, the failure is noted and a null value returned, and the test carries
  // on.
  nlohmann::json SentRecord() {
    Frames();
    for (auto it = transport.log.rbegin(); it != transport.log.rend(); ++it)
      if (it->method == "PATCH" && it->body) return nlohmann::json::parse(*it->body);
    ADD_FAILURE() << "no record was sent";
    return {};
  }

  // Counts the current puzzle's pieces that have a place in its first answer. A negative x marks a
  // decoy, so the fourth puzzle gives 4, not 6.
  int AnswerPieces() const {
    int n = 0;
    for (const auto& piece : PuzzleData::CurrentPuzzleData->PiecePackage) n += piece->Answers[0].x >= 0 ? 1 : 0;
    return n;
  }

  test::FakeTransport transport;
  std::shared_ptr<RecordingSink> sink;
  Node* mainNode = nullptr;
  AnimationManager* anim = nullptr;
  BotMatchGameManager* ctrl = nullptr;
  std::vector<Plan> plans;
  std::vector<PuzzleDataPtr> layouts;
  std::vector<MatchEnding::Outcome> outcomes;
  std::vector<AnimationCue> cues;
  int countdowns = 0;
  // Number of the puzzle being played, from 1; it stays 0 during the opening countdown, and the
  // sudden death is 6.
  int puzzle = 0;
  double startedAt = 0;
};

}  // namespace

TEST_F(BotMatchTest, OpeningCountdownThenTheFirstClock) {
  OpenMainScreen();
  EXPECT_EQ(GameManager::CurrentGameManager(), ctrl);
  EXPECT_TRUE(anim->IsInterval);
  EXPECT_EQ(layouts.size(), 1u);
  EXPECT_FALSE(Timer::LocalStartDateTime);  // no clock during the countdown
  // With no plans Run only lets time pass. The two calls bracket the end of the opening: still
  // counting down after 6.4 s, started 0.2 s later.
  Run(6.4);
  EXPECT_EQ(puzzle, 0);
  EXPECT_FLOAT_EQ(Timer::RemainingTime, 60);
  Run(0.2);
  EXPECT_EQ(puzzle, 1);
  EXPECT_FALSE(anim->IsInterval);
  ASSERT_TRUE(Timer::LocalStartDateTime);
  std::vector<std::string> opening;
  for (const auto& c : cues)
    if (c.kind == AnimationCue::Kind::OpeningText) opening.push_back(c.text);
  EXPECT_EQ(opening, (std::vector<std::string>{"", "3", "2", "1", "START!!"}));
  EXPECT_EQ(sink->lines.front(), "level_start level_name=bot_match");
}

TEST_F(BotMatchTest, WalkOffWinThreeNil) {
  PlayMatch({{10, -1}});
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(outcomes[0].isWin);
  EXPECT_EQ(outcomes[0].totalEXP, 450);  // 100 + 5 * (4 + 5 + 5) + 150 + 80 + 50
  EXPECT_EQ(Progress::myProgressArray, (std::vector<PS>{PS::Clear, PS::Clear, PS::Clear, PS::NotYet, PS::NotYet}));
  EXPECT_EQ(Progress::opponentProgressArray[2], PS::NotClear);  // timed out in the player's last chance
  // A puzzle that was not solved is entered as -1, so the list still has one entry per puzzle
  // played.
  EXPECT_EQ(Timer::opponentCompletedTimeList, (std::vector<std::int32_t>{-1, -1, -1}));
  EXPECT_EQ(layouts.size(), 3u);
  EXPECT_EQ(countdowns, 2);  // none after the deciding puzzle
  nlohmann::json user = SentRecord();
  EXPECT_EQ(user["exp"], 450);
  EXPECT_EQ(user["level"], 4);
  EXPECT_EQ(user["rating"]["rating"], 1516);
  EXPECT_EQ(user["stats"]["winCount"], 1);
  EXPECT_EQ(user["stats"]["solvedPuzzleCount"], 3);
  EXPECT_EQ(user["stats"]["triedPuzzleCount"], 3);
  EXPECT_GE(user["stats"]["averageAnswerTime"], 10000);
  EXPECT_LT(user["stats"]["averageAnswerTime"], 10050);
  EXPECT_EQ(sink->lines.back(), "level_end level_name=bot_match success=win");
  // Nothing more happens once finished.
  std::size_t sent = transport.log.size();
  // The backend is driven directly because Run returns at once when an outcome exists.
  Backend().RunSeconds(*Engine::Current(), 120);
  EXPECT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(transport.log.size(), sent);
  EXPECT_EQ(Timer::myCompletedTimeList.size(), 3u);
}

TEST_F(BotMatchTest, LossNilThreeWhenTheBotIsFaster) {
  PlayMatch({{-1, 11}});
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_FALSE(outcomes[0].isWin);
  // A loss without a solved puzzle earns the base 100 alone.
  EXPECT_EQ(outcomes[0].totalEXP, 100);
  EXPECT_EQ(Timer::myCompletedTimeList, (std::vector<std::int32_t>{-1, -1, -1}));
  ASSERT_EQ(Timer::opponentCompletedTimeList.size(), 3u);
  for (int t : Timer::opponentCompletedTimeList) {
    EXPECT_GT(t, 11000);
    EXPECT_LT(t, 11050);
  }
  nlohmann::json user = SentRecord();
  EXPECT_EQ(user["rating"]["rating"], 1484);
  EXPECT_EQ(user["stats"]["losingStreak"], 1);
  EXPECT_EQ(sink->lines.back(), "level_end level_name=bot_match success=lose");
}

TEST_F(BotMatchTest, BotSolvesInsideThePlayersLastChance) {
  // The solve at 8.2 s opens a last chance of 5 s, up to 13.2 s, so the bot's 11 s falls inside
  // it.
  plans = {{8.2, 11}};
  OpenMainScreen();
  // Stops just short of the bot's second, when all its pieces but the last are down.
  Run(30, [&] { return puzzle == 1 && ctrl->ms_elapsedTime > 10900; });
  EXPECT_EQ(Timer::CurrentTimerMode, Timer::TimerMode::LastChance);  // opened by the solve at 8.2 s
  EXPECT_EQ(static_cast<int>(UsedBlocks::OpponentUsedBlocksList.size()), AnswerPieces() - 1);
  Run(1, [&] { return Progress::opponentProgressArray[0] != PS::NotYet; });
  EXPECT_EQ(Progress::myProgressArray[0], PS::Clear);
  EXPECT_EQ(Progress::opponentProgressArray[0], PS::Clear);
  ASSERT_EQ(Timer::opponentCompletedTimeList.size(), 1u);
  EXPECT_GT(Timer::opponentCompletedTimeList[0], 11000);
  EXPECT_LT(Timer::opponentCompletedTimeList[0], 11050);
  EXPECT_EQ(static_cast<int>(UsedBlocks::OpponentUsedBlocksList.size()), AnswerPieces());  // the last piece went down
}

TEST_F(BotMatchTest, LastChanceRunsOutBeforeASlowBot) {
  plans = {{20, 40}};
  OpenMainScreen();
  Run(40, [&] { return puzzle == 1 && Progress::opponentProgressArray[0] != PS::NotYet; });
  EXPECT_EQ(Progress::opponentProgressArray[0], PS::NotClear);
  // 20 s plus the 5 s last chance, well before the bot's planned 40 s.
  EXPECT_NEAR(ctrl->ms_elapsedTime, 25000, 40);
  ASSERT_FALSE(ctrl->botPieces.empty());
  for (const BotPiece& p : ctrl->botPieces) {
    // The piece timed at the solving second is the one that would complete the answer.
    if (p.timeToUse == 40) {
      EXPECT_FALSE(p.isUsed);  // the last piece never shows
    }
  }
  EXPECT_LT(static_cast<int>(UsedBlocks::OpponentUsedBlocksList.size()), AnswerPieces());
}

TEST_F(BotMatchTest, ABotThatCannotSolveIsNotClearedWhenALastChanceRunsPastSixtySeconds) {
  // The player solves in the last seconds: the last chance runs to 62.17 s,
  // past the nominal second (60) of a bot without a solve.
  plans = {{57.17, -1}};
  OpenMainScreen();
  Run(90, [&] { return puzzle == 1 && Progress::opponentProgressArray[0] != PS::NotYet; });
  EXPECT_EQ(Progress::myProgressArray[0], PS::Clear);
  EXPECT_EQ(Progress::opponentProgressArray[0], PS::NotClear);
  EXPECT_EQ(Timer::opponentCompletedTimeList, (std::vector<std::int32_t>{-1}));
  EXPECT_NEAR(ctrl->ms_elapsedTime, 62170, 40);  // at the end of the last chance, not at 60 s
  EXPECT_LT(static_cast<int>(UsedBlocks::OpponentUsedBlocksList.size()), AnswerPieces());
}

TEST_F(BotMatchTest, WeakestBotShowsAllButOnePieceAndTimesOutEveryPuzzle) {
  Bot::SetCurrentBot(std::make_shared<Bot>(BotLevel::veryWeek));
  OpenMainScreen();  // no plan: the bot's own draws
  Run(30, [&] { return puzzle == 1; });
  Run(60, [&] { return ctrl->ms_elapsedTime >= 59900; });
  EXPECT_EQ(static_cast<int>(UsedBlocks::OpponentUsedBlocksList.size()), AnswerPieces() - 1);
  for (const BotPiece& p : ctrl->botPieces) EXPECT_LT(p.timeToUse, 60);
  // Puzzle 4 has two decoys: the bot never shows them.
  Run(400, [&] { return puzzle == 4 && ctrl->ms_elapsedTime >= 59900; });
  // Of 6 pieces 2 are decoys, and one of the remaining 4 is held back. The decoys come last, so
  // each index shown is below 4.
  EXPECT_EQ(static_cast<int>(UsedBlocks::OpponentUsedBlocksList.size()), 3);
  for (int i : UsedBlocks::OpponentUsedBlocksList) EXPECT_LT(i, 4);
  // 0-0 after five, then both time out in the sudden death, the bot first:
  // the player keeps no result and loses.
  Run(400);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(Progress::opponentProgressArray, std::vector<PS>(5, PS::NotClear));
  EXPECT_EQ(Progress::myProgressArray, std::vector<PS>(5, PS::NotClear));
  EXPECT_EQ(Progress::opponentSuddenDeathStatus, PS::NotClear);
  // The bot's time-up already ends the match, before a result for the player is entered.
  EXPECT_EQ(Progress::mySuddenDeathStatus, PS::NotYet);
  EXPECT_FALSE(outcomes[0].isWin);
  // The sudden death counts as tried although the player has no result in it.
  EXPECT_EQ(Progress::GetTriedPuzzleCount(), 6);
}

TEST_F(BotMatchTest, TieGoesToSuddenDeathWhichTheFirstClearWins) {
  // The bot's 12 s lies within each last chance (10 + 5 s), so both clear all five puzzles and
  // stand at 5-5. The sixth entry is for the sudden death.
  PlayMatch({{10, 12}, {10, 12}, {10, 12}, {10, 12}, {10, 12}, {5, 8}});
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(outcomes[0].isWin);
  EXPECT_EQ(Progress::mySuddenDeathStatus, PS::Clear);
  // No last chance follows in the sudden death: the player's clear at 5 s ends it before the bot's
  // 8 s.
  EXPECT_EQ(Progress::opponentSuddenDeathStatus, PS::NotYet);
  // 465 in all; the 80 that the 3-0 win receives is not part of it.
  EXPECT_EQ(outcomes[0].totalEXP, 100 + 5 * 26 + 5 * 7 + 150 + 50);
  EXPECT_EQ(layouts.size(), 6u);
  EXPECT_EQ(layouts.back(), PuzzleData::SuddenDeathPuzzleData);
  EXPECT_EQ(Timer::myCompletedTimeList.size(), 6u);
  // The announcement before the sudden-death puzzle.
  bool music = false, header = false;
  // The flags gather over all cues, so neither the order nor the number of these two matters.
  for (const auto& c : cues) {
    music |= c.kind == AnimationCue::Kind::PlayBGM && c.text == "Main_SuddenDeath";
    header |= c.kind == AnimationCue::Kind::HideHeader;
  }
  EXPECT_TRUE(music);
  EXPECT_TRUE(header);
  nlohmann::json user = SentRecord();
  EXPECT_EQ(user["stats"]["solvedPuzzleCount"], 6);
  EXPECT_EQ(user["stats"]["triedPuzzleCount"], 6);
  // The clear message and status panel still run out on the screen; no new
  // puzzle starts from them.
  Backend().RunSeconds(*Engine::Current(), 20);
  EXPECT_EQ(layouts.size(), 6u);
  EXPECT_EQ(Timer::myCompletedTimeList.size(), 6u);
  EXPECT_EQ(outcomes.size(), 1u);
}

TEST_F(BotMatchTest, SuddenDeathUsesTheSixthAbilityEntry) {
  auto bot = std::make_shared<Bot>(BotLevel::veryWeek);
  // Index 5 follows the five regular puzzles. No plans are set here, as PlanBot would override
  // this ability.
  bot->botAbility.list[5] = {100, 3, 4};  // only the sudden death is solved, at 3 s
  Bot::SetCurrentBot(bot);
  OpenMainScreen();
  Run(600);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(Progress::opponentSuddenDeathStatus, PS::Clear);
  EXPECT_FALSE(outcomes[0].isWin);
  ASSERT_EQ(Timer::opponentCompletedTimeList.size(), 6u);
  EXPECT_GT(Timer::opponentCompletedTimeList.back(), 3000);
  EXPECT_LT(Timer::opponentCompletedTimeList.back(), 3050);
}

TEST_F(BotMatchTest, RetireStopsTheMatchAndCountsALossForTheRatingToo) {
  // A streak above zero, so that its reset by the retire shows in the record.
  User::Self->stats.winningStreak = 3;
  // The first three puzzles bring the score to 2-1, and the fourth is left open for the retire.
  plans = {{10, -1}, {10, -1}, {-1, 12}, {-1, -1}};
  OpenMainScreen();
  Run(400, [&] { return puzzle == 4 && ctrl->ms_elapsedTime > 5000; });
  ASSERT_EQ(Progress::MyCorrectAnswerCount(), 2);
  ASSERT_EQ(Progress::OpponentCorrectAnswerCount(), 1);
  // What the retire button does.
  ctrl->SetIsRetire(true);
  MatchEnding::RetireRandomOrBotMatch();
  EXPECT_EQ(sink->lines.back(), "level_end level_name=bot_match success=retire");
  // Longer than the puzzle's 60 s, so a clock still running would have entered a time-up.
  Run(120);
  EXPECT_TRUE(outcomes.empty());  // no finish
  EXPECT_EQ(Progress::myProgressArray[3], PS::NotYet);  // no time-up either
  EXPECT_EQ(Progress::opponentProgressArray[3], PS::NotYet);
  nlohmann::json user = SentRecord();
  EXPECT_EQ(user["stats"]["loseCount"], 1);
  EXPECT_EQ(user["stats"]["winningStreak"], 0);
  EXPECT_EQ(user["stats"]["losingStreak"], 1);
  EXPECT_EQ(user["rating"]["rating"], 1484);  // leading 2-1, yet a loss
  // Even the base 100 of a match lost to the end is not given.
  EXPECT_EQ(user["exp"], 0);
}

TEST_F(BotMatchTest, RepeatedSolveReportsCountOnce) {
  // Neither side solves by plan, so the two calls below are the only reports.
  plans = {{-1, -1}};
  OpenMainScreen();
  Run(30, [&] { return puzzle == 1 && ctrl->ms_elapsedTime > 3000; });
  ctrl->OnSolvedPuzzle();
  ctrl->OnSolvedPuzzle();  // the field's delayed judgement
  Frames();
  EXPECT_EQ(Timer::myCompletedTimeList.size(), 1u);
  EXPECT_EQ(Progress::myProgressArray[0], PS::Clear);
  EXPECT_TRUE(anim->IsInterval);  // the clear message
}

TEST_F(BotMatchTest, AnotherModeLeavesTheControllerOut) {
  for (GameMode::Mode mode : {GameMode::Mode::RandomMatchMode, GameMode::Mode::None}) {
    GameMode::ChangeGameMode(mode);
    OpenMainScreen();
    Frames(2);
    // The controller declines the mode and its node is switched off, so nothing is laid out and no
    // event is sent.
    EXPECT_FALSE(ctrl->IsInCharge());
    EXPECT_FALSE(mainNode->ActiveSelf());
    EXPECT_EQ(GameManager::CurrentGameManager(), nullptr);
    EXPECT_TRUE(layouts.empty());
    EXPECT_TRUE(sink->lines.empty());
    mainNode->Destroy();
    Frames();
    // Cleared so that TearDown does not destroy the node a second time.
    mainNode = nullptr;
  }
}
