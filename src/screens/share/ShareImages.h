#pragma once
// The pictures a player shares: a match result (ResultShareImage) or a
// cleared solo stage (ChallengeShareImage), each laid out under the
// off-screen ScreenShotCanvas and rendered to a 1419 x 800 PNG, handed to
// the platform's share sheet (SharePlatform) with a subject and a text.
//
//   ShareImages::ShareMatchResult(...);   // the result screen's share button
//   ShareImages::ShareChallenge();        // the stage clear dialog's share button

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/SingletonComponent.h"
#include "match/Progress.h"
#include "match/core/GameMode.h"
#include "platform/SharePlatform.h"

class Board;
class Image;
class Node;
class PuzzleData;
class Text;

// Where share layouts are placed: a canvas-sized area far off the screen.
class ScreenShotCanvas : public SingletonComponent<ScreenShotCanvas> {
 public:
  // Adds the area under `sceneRoot` (once per scene).
  static ScreenShotCanvas* Install(Node* sceneRoot);
};

class ShareObject : public Component {
 public:
  enum class ContentType { MatchResult = 0, Challenge = 1 };
  static constexpr int imageWidth = 1419;
  static constexpr int imageHeight = 800;

  std::string subject;
  std::string body;
  ContentType contentType = ContentType::MatchResult;
  std::map<ContentType, std::string> titleDictionary;
  std::map<ContentType, std::string> textDictionary;
  // What the last share did (for the notice and for tests).
  ShareOutcome outcome;
  bool finished = false;
  // Runs when the share has been handed over (or failed).
  std::function<void(const ShareOutcome&)> onShared;

  void Awake() override;
  void SetText(ContentType type);
  void StartShare();
  StepSequence Share();
  // The store address at the end of the texts (configured short link, else
  // the platform's store page).
  static std::string StoreLink();
};

class ResultShareImage : public ShareObject {
 public:
  Text* matchLabel = nullptr;
  Text* winningStreakLabel = nullptr;
  Text* myNameLabel = nullptr;
  Text* oppNameLabel = nullptr;
  Text* myNameLabelInScoreBoard = nullptr;
  Text* oppNameLabelInScoreBoard = nullptr;
  Image* kompan = nullptr;
  Image* oppBro = nullptr;
  std::array<Image*, 6> myScore{};
  std::array<Image*, 6> oppScore{};
  std::array<Text*, 6> myScoreMarks{};
  std::array<Text*, 6> oppScoreMarks{};

  void SetValue(GameMode::Mode gameMode, int winningStreak, bool isWin,
                const std::vector<Progress::ProgressStatus>& myProgress,
                const std::vector<Progress::ProgressStatus>& oppProgress,
                Progress::ProgressStatus mySuddenDeathStatus, Progress::ProgressStatus oppSuddenDeathStatus,
                const std::string& myName, const std::string& myIcon, const std::string& oppName,
                const std::string& oppIcon);
  static std::unique_ptr<Node> Build();
};

class ChallengeShareImage : public ShareObject {
 public:
  Image* kompan = nullptr;
  Text* myNameLabel = nullptr;
  Text* stageNumberLabel = nullptr;
  Text* weeklyPointLabel = nullptr;
  Text* totalPointLabel = nullptr;
  Text* termLabel = nullptr;
  Node* field = nullptr;
  Node* pieceArea = nullptr;
  Image* background = nullptr;
  Image* background_skin = nullptr;
  Image* background_shader = nullptr;

  // From the player record, the tried stage and the current puzzle.
  void SetValue();
  static std::unique_ptr<Node> Build();

 private:
  void DrawField(const PuzzleData& puzzle, const Board& board);
  void DrawPieces(const PuzzleData& puzzle);
};

namespace ShareImages {
// A fresh result picture from the match records (Progress, User::Self and
// the opponent), shared at once; returns the layout (kept until the next share).
ResultShareImage* ShareMatchResult(bool isWin);
ChallengeShareImage* ShareChallenge();
// A text alone (the friend room's invitation) the same way, with the notice.
ShareOutcome ShareText(const std::string& subject, const std::string& body);
// The share notice: where the picture went (with a button that opens its
// folder with the system's handler), or why it did not.
void ShowOutcome(const ShareOutcome& outcome);
// The folder the picture (or the text) of a share went to; "" for none.
std::string SharedFolder(const ShareOutcome& outcome);
// A character's picture path with the first character for an unknown ID.
std::string CharacterPicture(const std::string& icon_id, const char* mood);
}  // namespace ShareImages

// The store review, asked once per installation after a winning streak.
class Review {
 public:
  // Asks when not asked before; called by the result animation when the
  // player has a winning streak and more than two matches.
  static void RequestReview();
  // The record's rule for asking: a streak above 0 and more than 2 matches.
  static bool ShouldAsk();
  static void ReviewConfirm();
  static void OpenReviewPage();
  static std::string ReviewPageURL();
};
