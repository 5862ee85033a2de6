/*
 * Drives a bot match from two sides: sequencer events and the frame update. When the start
 * animation finishes, the clock starts and the bot's plan for the puzzle is drawn; Update then
 * measures the elapsed time, puts bot pieces down and records solves or time-ups in Progress and
 * the Timer lists. The end of the status animation leads to NextPuzzle, which repeats the cycle.
 * Two flags, one per side, keep each puzzle to a single result per side. Once Progress reports a
 * decision, Update calls FinishGame.
 */
#include "match/bot/BotMatchGameManager.h"

#include "engine/Node.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "match/AnimationManager.h"
#include "match/Progress.h"
#include "match/Timer.h"
#include "match/bot/Bot.h"
#include "match/core/GameMode.h"
#include "platform/AnalyticsManager.h"
#include "puzzle/PuzzleData.h"
#include "puzzle/UsedBlocks.h"
#include "shell/ScreenHelpers.h"

using PS = Progress::ProgressStatus;

BotPiece::BotPiece(int index_, int maxTime) : index(index_), timeToUse(maxTime > 2 ? Random::Range(1, maxTime) : 1) {}

AnimationManager* BotMatchGameManager::Animations() const {
  return animationManager ? animationManager : AnimationManager::Instance();
}

void BotMatchGameManager::Start() {
  // In another mode the node is switched off and inCharge_ stays false, which also makes Update
  // and OnSolvedPuzzle do nothing.
  if (!GameMode::IsCurrentGameMode(GameMode::Mode::BotMatchMode)) {
    if (GetNode()) GetNode()->SetActive(false);
    return;
  }
  inCharge_ = true;
  SetCurrentGameManager();
  BackgroundSpeedControl::Apply(ScrollingBackgroundSpeed);
  AnalyticsManager::StartStage(StageName);

  if (AnimationManager* a = Animations()) {
    // The sequencer may outlive this controller by a frame: the handlers
    // check that it still exists before acting.
    std::weak_ptr<const int> life = LifeToken();
    // Once the match is over or given up no new puzzle starts, even if the
    // screen still runs a sequence before it closes.
    a->OnShowClearMessageFinished += [this, life] {
      if (!life.expired() && !isRetire && !isFinishGameCalled) Animations()->StartOnGoingStatusAnimation();
    };
    a->OnStartAnimationFinished += [this, life] {
      if (life.expired() || isRetire || isFinishGameCalled) return;
      ResetTimer();
      ResetBotCondition();
    };
    a->OnOnGoingStatusAnimationFinished += [this, life] {
      if (!life.expired() && !isRetire && !isFinishGameCalled) NextPuzzle();
    };
    a->OnBothPlayersAnswered += [life] {
      if (!life.expired()) Progress::MoveToNextPuzzleIndex();
    };
  }

  isFinishGameCalled = false;
  Timer::Initialize();
  Timer::ResetLocalStartTimerStamp(0);
  // An empty start time holds the clock: Update returns early on it, so no time passes during the
  // opening countdown. ResetTimer sets it once the start animation has finished.
  Timer::ResetLocalStartDateTime(std::nullopt);
  Timer::SetTimerMode(Timer::TimerMode::Normal);
  Progress::Initialize();

  if (AnimationManager* a = Animations()) a->StartOpeningCountDownAnimation();
  if (layOutPuzzle) layOutPuzzle();
  UsedBlocks::Initialize();
}

void BotMatchGameManager::Update() {
  if (!inCharge_ || !GameMode::IsCurrentGameMode(GameMode::Mode::BotMatchMode) || isFinishGameCalled || isRetire)
    return;
  // Checked ahead of the clock, so a match decided since the last frame ends here without another
  // time-up or bot move.
  if (Progress::IsWinnerDecided() || Progress::IsSuddenDeathFinished()) {
    FinishGame();
    return;
  }
  if (!Timer::LocalStartDateTime) return;

  ms_elapsedTime = static_cast<float>(Time::UtcNowMilliseconds() - *Timer::LocalStartDateTime);
  Timer::UpdateTimer(static_cast<std::int32_t>(ms_elapsedTime));

  // IsExpired answers true just once per puzzle, so both sides are handled in this one branch. The
  // bot goes first, so its result is on record before OnTimeUp starts the status animation.
  // Example: the player solves at 20 s, which leaves 5 s; a bot planned for 30 s is closed as not
  // solved at about 25 s.
  if (Timer::IsExpired()) {
    if (!isBotAnsweredOrTimeUp) OnBotTimeUp();
    if (!(Animations() && Animations()->IsInterval) && !isFinishGameCalled)
      OnTimeUp();
  }

  float elapsedSeconds = ms_elapsedTime / 1000.0f;
  bool changed = false;
  for (BotPiece& piece : botPieces) {
    if (!piece.isUsed && elapsedSeconds >= static_cast<float>(piece.timeToUse)) {
      piece.SetIsUse();
      changed = true;
    }
  }
  // The opponent's list is handed over whole, not as additions, and just on frames where a piece
  // went down.
  if (changed) {
    std::vector<int> used;
    for (const BotPiece& piece : botPieces)
      if (piece.isUsed) used.push_back(piece.index);
    UsedBlocks::UpdateOpponentUsedBlockList(used);
  }

  // Strictly later than the planned second, while pieces go down at it (>=) and are handled above,
  // so the last piece is listed before the solve counts. The condition stays true on later frames;
  // the guard in OnBotSolvedPuzzle absorbs the repeats.
  if (botCanSolve && elapsedSeconds > static_cast<float>(botAnsweringTime)) OnBotSolvedPuzzle();
}

void BotMatchGameManager::OnSolvedPuzzle() {
  if (!inCharge_ || isCompletedPuzzleOrTimeUp || isFinishGameCalled || isRetire) return;
  isCompletedPuzzleOrTimeUp = true;
  // The solve time is the one measured by the latest Update, not a new clock reading. The same
  // stamp marks the start of the last chance.
  auto ms = static_cast<std::int32_t>(ms_elapsedTime);
  Timer::myCompletedTimeList.push_back(ms);
  Progress::AddMyProgress(PS::Clear);
  Timer::SetLastChanceStartTimerStamp(ms);
  Timer::SetTimerMode(Timer::TimerMode::LastChance);
  if (AnimationManager* a = Animations()) a->StartShowClearMessageAnimation(false);
}

// Does nothing for a player who has already solved. The -1 keeps one list entry per puzzle. The
// status animation starts directly here, whereas after a solve it waits for the clear message to
// finish.
void BotMatchGameManager::OnTimeUp() {
  if (isCompletedPuzzleOrTimeUp) return;
  isCompletedPuzzleOrTimeUp = true;
  Timer::myCompletedTimeList.push_back(-1);
  Progress::AddMyProgress(PS::NotClear);
  if (AnimationManager* a = Animations()) a->StartOnGoingStatusAnimation();
}

// Unlike the player's solve this starts no animation: the player goes on with the puzzle, now
// against the last-chance limit.
void BotMatchGameManager::OnBotSolvedPuzzle() {
  if (isBotAnsweredOrTimeUp) return;
  isBotAnsweredOrTimeUp = true;
  auto ms = static_cast<std::int32_t>(ms_elapsedTime);
  Timer::opponentCompletedTimeList.push_back(ms);
  Progress::AddOpponentProgress(PS::Clear);
  Timer::SetLastChanceStartTimerStamp(ms);
  Timer::SetTimerMode(Timer::TimerMode::LastChance);
}

void BotMatchGameManager::OnBotTimeUp() {
  if (isBotAnsweredOrTimeUp) return;
  isBotAnsweredOrTimeUp = true;
  Timer::opponentCompletedTimeList.push_back(-1);
  Progress::AddOpponentProgress(PS::NotClear);
}

void BotMatchGameManager::ResetTimer() {
  // Cleared at once, so a solve reported before the next Update cannot record the previous
  // puzzle's time.
  ms_elapsedTime = 0;
  Timer::ResetLocalStartTimerStamp(0);
  Timer::ResetLocalStartDateTime(Time::UtcNowMilliseconds());
}

void BotMatchGameManager::ResetBotCondition() {
  isBotAnsweredOrTimeUp = false;
  int index = Progress::IsSuddenDeath() ? BotAbility::SuddenDeathIndex : Progress::CurrentPuzzleIndex;
  // A match always has a current bot; should one be missing, it plays as the
  // strength met without a player record.
  const BotAbility& ability = Bot::CurrentBot ? Bot::CurrentBot->botAbility : BotAbility::Of(BotLevel::normal);
  bool canSolve = ability.CanSolve(index);
  // A bot that will not solve still gets a nominal second, 60, so its pieces are spread over
  // seconds 1 to 59.
  PlanBot(canSolve, canSolve ? ability.GetSolvingTime(index) : NotSolvingSecond);
}

void BotMatchGameManager::PlanBot(bool canSolve, int answeringTime) {
  botCanSolve = canSolve;
  botAnsweringTime = answeringTime;
  UpdateBotPieces(canSolve, answeringTime);
}

// Turns the plan into visible moves. With four real pieces and a solve at 20, each draws a second
// from 1 to 19, then a random one is moved to 20. Without a solve one of the four is dropped, and
// three appear.
void BotMatchGameManager::UpdateBotPieces(bool canSolve, int answeringTime) {
  botPieces.clear();
  if (PuzzleData::CurrentPuzzleData) {
    const PieceList& pieces = PuzzleData::CurrentPuzzleData->PiecePackage;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      // Decoys carry a negative position in the answer.
      if (pieces[i] && !pieces[i]->Answers.empty() && pieces[i]->Answers[0].x >= 0 && pieces[i]->Answers[0].y >= 0)
        botPieces.emplace_back(static_cast<int>(i), answeringTime);
    }
  }
  // Without this return the draw below would pick an element of an empty list.
  if (botPieces.empty()) return;
  auto chosen = static_cast<std::size_t>(Random::Range(0, static_cast<int>(botPieces.size())));
  if (canSolve)
    botPieces[chosen].SetTimeToUse(answeringTime);  // the last piece goes down as it solves
  else
    botPieces.erase(botPieces.begin() + static_cast<std::ptrdiff_t>(chosen));  // never a complete set
}

// The new puzzle must be current before the layout hook and ResetBotCondition run, as both work
// from PuzzleData::CurrentPuzzleData. The mode goes back to Normal so the last chance does not
// carry over.
void BotMatchGameManager::NextPuzzle() {
  if (Progress::IsWinnerDecided()) return;
  isCompletedPuzzleOrTimeUp = false;
  Progress::SetCurrentPuzzle();
  if (layOutPuzzle) layOutPuzzle();
  UsedBlocks::Initialize();
  Timer::SetTimerMode(Timer::TimerMode::Normal);
  ResetTimer();
  ResetBotCondition();
}

void BotMatchGameManager::FinishGame() {
  if (isFinishGameCalled) return;
  // Set before the callbacks, so a call back into FinishGame returns at once and the match is
  // recorded one time.
  isFinishGameCalled = true;
  MatchEnding::Outcome outcome = MatchEnding::FinishRandomOrBotMatch();
  AnalyticsManager::EndStage(StageName, outcome.isWin ? "win" : "lose");
  if (Bot::CurrentBot && Bot::CurrentBot->onMatchFinished) Bot::CurrentBot->onMatchFinished();
  if (onMatchFinished) onMatchFinished(outcome);
}

void BotMatchGameManager::SetIsRetire(bool isRetire_) {
  // With the flag set, Update no longer reaches FinishGame, and late sequencer events start no
  // further puzzle.
  isRetire = isRetire_;
  AnalyticsManager::EndStage(StageName, "retire");
}
