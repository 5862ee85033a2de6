#pragma once
// Runs a whole match against the current bot on the device alone: the same
// five puzzles (and sudden death) on the same clock as an online match, with
// the opponent's results simulated. Per puzzle the bot either solves at a
// drawn second or not at all; meanwhile its pieces show up one by one on the
// opponent's used-piece list.
//
// The controller knows no screen. The main screen hands it the sequencer
// (AnimationManager) and two hooks: lay the current puzzle out on the field,
// and show the result once the match is over. The clock is the engine's UTC
// wall clock, so a virtual clock runs a match in milliseconds.

#include <functional>
#include <vector>

#include "match/MatchEnding.h"
#include "match/core/GameManager.h"

class AnimationManager;

// One of the bot's answer pieces of the current puzzle.
struct BotPiece {
  int index = 0;        // position in the current puzzle's piece list
  bool isUsed = false;  // shown as put down
  int timeToUse = 0;    // second at which it goes down

  // A whole second from 1 to maxTime - 1 (1 when that range is empty).
  BotPiece(int index, int maxTime);
  void SetIsUse() { isUsed = true; }
  void SetTimeToUse(int time) { timeToUse = time; }
};

class BotMatchGameManager : public GameManager {
 public:
  static constexpr const char* StageName = "bot_match";
  static constexpr float ScrollingBackgroundSpeed = 0.32f;
  static constexpr int NotSolvingSecond = 60;

  bool isFinishGameCalled = false;
  bool isCompletedPuzzleOrTimeUp = false;
  float ms_elapsedTime = 0;
  int botAnsweringTime = 9999;
  // Whether the bot's plan for the current puzzle has a solve at all. A bot
  // without one is never cleared, even when a last chance runs past its
  // nominal second.
  bool botCanSolve = false;
  bool isBotAnsweredOrTimeUp = false;
  bool isRetire = false;
  std::vector<BotPiece> botPieces;

  // --- Supplied by the main screen before the first frame -----------------
  // The sequencer; AnimationManager::Instance() when left empty.
  AnimationManager* animationManager = nullptr;
  // Lays PuzzleData::CurrentPuzzleData out: field, the player's pieces and
  // the opponent's pieces.
  std::function<void()> layOutPuzzle;
  // The match is over and the record updated: open the result (the
  // outcome carries what the EXP gauge needs) and note the match as
  // finished for the interruption handling.
  std::function<void(const MatchEnding::Outcome&)> onMatchFinished;

  // GameManager
  void OnSolvedPuzzle() override;
  void FinishGame() override;

  void OnBotSolvedPuzzle();
  void OnBotTimeUp();
  void OnTimeUp();
  void ResetBotCondition();
  void ResetTimer();
  void SetIsRetire(bool isRetire);
  void UpdateBotPieces(bool canSolve, int answeringTime);
  // The bot's plan for the current puzzle: whether and at which second it
  // solves, and its pieces going down before that.
  void PlanBot(bool canSolve, int answeringTime);

  // The engine's calls. Taking charge happens at Start, after the screen
  // has filled in the fields above.
  void Start() override;
  void Update() override;

  // Whether this controller took charge of the match.
  bool IsInCharge() const { return inCharge_; }

 private:
  AnimationManager* Animations() const;
  void NextPuzzle();
  bool inCharge_ = false;
};
