// The in-match sequences on their own, and the character view's rules.
#include <gtest/gtest.h>

#include "MatchTestSupport.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/StoredSettings.h"
#include "engine/headless/HeadlessBackend.h"
#include "match/AnimationManager.h"
#include "match/core/GameMode.h"
#include "services/User.h"

using namespace matchtest;
using Kind = AnimationCue::Kind;

namespace {

// Runs AnimationManager alone on a headless engine and records its two outputs: the cues it hands
// to `present`, and a short word for each finish event. Tests start an animation, advance virtual
// time, then check the order and content of both lists.
class AnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    AnimationManager::ResetForTests();
    User::ResetForTests();
    StartMatch();
    engine = std::make_unique<Engine>(backend);
    auto node = std::make_unique<Node>("Main");
    anim = node->AddComponent<AnimationManager>();
    // The hooks are set before the node joins the engine's tree, so nothing the component does
    // once frames run can go unrecorded.
    anim->present = [this](const AnimationCue& c) { cues.push_back(c); };
    anim->OnStartAnimationFinished += [this] { events.push_back("start"); };
    anim->OnShowClearMessageFinished += [this] { events.push_back("clear"); };
    anim->OnBothPlayersAnswered += [this] { events.push_back("both"); };
    anim->OnOnGoingStatusAnimationFinished += [this] { events.push_back("next"); };
    engine->Root()->AddChild(std::move(node));
  }
  void TearDown() override {
    // The engine owns the node tree, so it goes first and the components are gone before the
    // static state is reset. `anim` points into that tree and is not valid after this.
    engine.reset();
    AnimationManager::ResetForTests();
    GameMode::ResetForTests();
    User::ResetForTests();
    ResetAll();
  }
  double Now() { return backend.GetVirtualClock().RealtimeSeconds(); }
  // Runs until an event arrives; answers the seconds it took.
  double SecondsUntil(const std::string& event) {
    double from = Now();
    // Events recorded before the call are skipped, so an earlier event of the same name cannot end
    // the wait at once.
    std::size_t seen = events.size();
    backend.RunUntil(*engine, [&] {
      for (std::size_t i = seen; i < events.size(); ++i)
        if (events[i] == event) return true;
      return false;
    }, 60);
    return Now() - from;
  }

  HeadlessBackend backend;
  std::unique_ptr<Engine> engine;
  AnimationManager* anim = nullptr;
  std::vector<AnimationCue> cues;
  std::vector<std::string> events;
};

}  // namespace

TEST_F(AnimationTest, OpeningCountdownLastsSixAndAHalfSeconds) {
  EXPECT_EQ(AnimationManager::Instance(), anim);
  anim->StartOpeningCountDownAnimation();
  EXPECT_TRUE(anim->IsInterval);
  EXPECT_TRUE(AnimationManager::IsIntervalNow());
  EXPECT_NEAR(SecondsUntil("start"), 6.5, 0.05);
  EXPECT_FALSE(anim->IsInterval);
  EXPECT_EQ(cues.back().kind, Kind::HideOpeningPanel);
  // The hide cue comes last, so the waiting text is the one just before it.
  EXPECT_EQ(cues[cues.size() - 2].text, "Waiting for the opponent...");
}

// Walks one puzzle's ending in order: the clear message, the wait for the opponent's result, then
// the countdown to the next puzzle.
TEST_F(AnimationTest, ClearMessageThenStatusThenNextCountdown) {
  Progress::AddMyProgress(PS::Clear);
  anim->StartShowClearMessageAnimation(false);
  anim->StartOnGoingStatusAnimation();  // while the clear message runs: ignored
  EXPECT_NEAR(SecondsUntil("clear"), 1.0, 0.05);
  // Had the status call been accepted, it would not have been dropped in favour of the running
  // message; no "both" event shows that it was.
  EXPECT_TRUE(std::find(events.begin(), events.end(), "both") == events.end());

  // Emptying the list limits the scan below to the cues of the status animation.
  cues.clear();
  anim->StartOnGoingStatusAnimation();
  backend.RunFrames(*engine, 30);
  EXPECT_TRUE(events.back() == "clear");  // waits for the opponent
  Progress::AddOpponentProgress(PS::NotClear);
  double took = SecondsUntil("next");
  EXPECT_NEAR(took, 4.0, 0.1);  // 3, 2, 1, START!! after both results
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[events.size() - 2], "both");
  // The flags prove that the cues were seen at all; without them the checks inside the loop would
  // pass on an empty list.
  bool clearSound = false, states = false;
  for (const auto& c : cues) {
    clearSound |= c.kind == Kind::PlaySE && c.text == "Clear";
    if (c.kind == Kind::CharacterStates) {
      states = true;
      EXPECT_EQ(c.myState, CHARACTER_STATE::Glad);
      EXPECT_EQ(c.opponentState, CHARACTER_STATE::Sad);
    }
  }
  EXPECT_TRUE(clearSound);
  EXPECT_TRUE(states);
  // The panel is hidden only after the "next" event, so a couple of frames are needed before the
  // last cue can be checked.
  backend.RunFrames(*engine, 2);
  EXPECT_EQ(cues.back().kind, Kind::HideStatusPanel);
}

// Passing true selects the review form. It runs past the message's 1 s without raising "clear",
// and no interval is left set.
TEST_F(AnimationTest, ReviewClearMessageRaisesNothing) {
  anim->StartShowClearMessageAnimation(true);
  backend.RunSeconds(*engine, 1.5);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(anim->IsInterval);
}

// Two puzzles from Play plus one more make it 3-0. Eight seconds would be enough for the 4 s
// countdown, so a missing "next" event means that none was started.
TEST_F(AnimationTest, DecidedMatchEndsTheStatusWithoutCountdown) {
  Play("oo", "xx");
  Progress::AddMyProgress(PS::Clear);
  Progress::AddOpponentProgress(PS::NotClear);  // 3-0
  anim->StartOnGoingStatusAnimation();
  backend.RunSeconds(*engine, 8);
  EXPECT_EQ(events, std::vector<std::string>{"both"});
  for (const auto& c : cues) EXPECT_NE(c.text, "Next match!");
}

// With both players in the room the opponent has 10 s to report: nothing is sent at 9.9 s, and
// puzzle index 0 is sent by 10.1 s.
TEST_F(AnimationTest, OnlineWatchdogDeclaresASilentOpponent) {
  GameMode::ChangeGameMode(GameMode::Mode::RandomMatchMode);
  std::vector<int> sent;
  int players = 2;
  anim->roomPlayerCount = [&] { return players; };
  anim->sendOpponentTimeUp = [&](int index) {
    sent.push_back(index);
    // The callback also records the result, as the opponent's report would, so the status
    // animation can go on.
    Progress::AddOpponentProgress(PS::NotClear);
  };
  Progress::AddMyProgress(PS::NotClear);
  anim->StartOnGoingStatusAnimation();
  backend.RunSeconds(*engine, 9.9);
  EXPECT_TRUE(sent.empty());
  backend.RunSeconds(*engine, 0.2);
  EXPECT_EQ(sent, std::vector<int>{0});

  // A departed opponent is given 5 seconds.
  backend.RunSeconds(*engine, 6);
  // Moving the index on makes the next report carry 1, which tells the second time-up apart from
  // the first.
  Progress::MoveToNextPuzzleIndex();
  players = 1;
  Progress::AddMyProgress(PS::Clear);
  backend.RunSeconds(*engine, 0.1);
  anim->StartOnGoingStatusAnimation();
  backend.RunSeconds(*engine, 5.2);
  EXPECT_EQ(sent, (std::vector<int>{0, 1}));
}

// Pictures live under "Characters/", then the character's name, then a picture name. With no user
// record, `charaName` picks the character; once `User::Self` exists, its icon wins over "Basil". A
// view without `isKompan` follows the opponent's icon instead, and falls back to "Amber" when
// there is no opponent or the icon is unknown.
TEST(CharacterControl, PicturesByStateAndFallbackIDs) {
  User::ResetForTests();
  CharacterControl mine;
  mine.isKompan = true;
  mine.charaName = "Basil";
  auto p = mine.ChageImageAndStates(CHARACTER_STATE::Glad);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->path, "Characters/Basil/glad");
  EXPECT_EQ(p->trigger, "Glad");
  EXPECT_EQ(mine.currentState, CHARACTER_STATE::Glad);
  // Loading has no picture of its own and shares "basic" with Idle.
  EXPECT_EQ(mine.ChageImageAndStates(CHARACTER_STATE::Loading)->path, "Characters/Basil/basic");
  EXPECT_FALSE(mine.ChageImageAndStates(static_cast<CHARACTER_STATE>(7)));  // keeps the previous picture

  // With records: the player's icon, the opponent's icon or the first ID.
  User::Self = User{};
  User::Self->icon_id = "Cobalt";
  EXPECT_EQ(mine.ChageImageAndStates(CHARACTER_STATE::Sad)->path, "Characters/Cobalt/sad");
  CharacterControl theirs;
  EXPECT_EQ(theirs.ChageImageAndStates(CHARACTER_STATE::Idle)->path, "Characters/Amber/basic");
  User::SetCurrentOpponentUser("ぽんず", "Kestrel", 10, 0, 0, "HappyNewYear!");
  EXPECT_EQ(theirs.ChageImageAndStates(CHARACTER_STATE::Idle)->path, "Characters/Kestrel/basic");
  User::CurrentOpponentUser->icon_id = "Nobody";
  EXPECT_EQ(theirs.ChageImageAndStates(CHARACTER_STATE::Idle)->path, "Characters/Amber/basic");
  EXPECT_EQ(AnimationManager::GetCurrentCharacterState(PS::NotYet), CHARACTER_STATE::Sad);
  User::ResetForTests();
}

TEST_F(AnimationTest, HurryUpTicksEveryQuarterSecondWhileTimeIsLeft) {
  Timer::RemainingTime = 3;
  int ticks = 0;
  SequenceHandle h = anim->StartSequence(HurryUpRules::Ticks([&] { ++ticks; }));
  // StartSequence runs the first step itself, before any frame, so the count is already 1.
  EXPECT_EQ(ticks, 1);  // the first at once
  backend.RunSeconds(*engine, 0.6);
  EXPECT_EQ(ticks, 3);  // 0, 0.25, 0.5
  // After 0.6 s the next tick would come at 0.75 s. It finds no time left, so the sequence ends
  // instead of ticking again.
  Timer::RemainingTime = 0;
  backend.RunSeconds(*engine, 0.5);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(anim->IsSequenceRunning(h));
}
