#pragma once
// The results of a match, for both players: one entry per main puzzle and
// one for the sudden-death puzzle. Written by the bot controller and the
// online event handlers; read every frame by the match controllers to decide
// when the match is over, and after the match by the result, statistics and
// review. Everything derived is recomputed on demand, nothing is cached.

#include <cstdint>
#include <string>
#include <vector>

class Progress {
 public:
  enum class ProgressStatus : std::int32_t {
    Clear = 0,     // solved
    NotClear = 1,  // not solved in time
    NotYet = 2,    // no result yet
  };

  // Index of the main puzzle being played; stays at the last main puzzle
  // during the sudden death (which is 5 only on the wire).
  static int CurrentPuzzleIndex;
  static std::vector<ProgressStatus> myProgressArray;
  static std::vector<ProgressStatus> opponentProgressArray;
  static ProgressStatus mySuddenDeathStatus;
  static ProgressStatus opponentSuddenDeathStatus;

  // Index 0, both arrays as long as the current puzzle package and all
  // NotYet, both sudden-death statuses NotYet. Also lets the rating read the
  // outcome of the match from here.
  static void Initialize();

  // The result of one side on the puzzle being played; the first result
  // stands. In sudden death the player's result counts only while the
  // opponent has none (the bot match records both sides this way).
  static void AddMyProgress(ProgressStatus status);
  static void AddOpponentProgress(ProgressStatus status);
  // Sudden-death results by order of arrival (online): the first clear wins
  // and makes the other side lose at once.
  static void SetMySuddenDeathStatus(ProgressStatus status);
  static void SetOpponentSuddenDeathStatus(ProgressStatus status);

  // To the first puzzle without the player's result; stays when there is none.
  static void MoveToNextPuzzleIndex();

  static bool IsWinnerDecided();
  static bool IsSuddenDeath();
  // Makes the puzzle being played current: the package's puzzle at the
  // current index, or the sudden-death puzzle once the match is in it.
  static void SetCurrentPuzzle();
  static bool IsSuddenDeathFinished();
  static bool IsWin();

  // About the puzzle at CurrentPuzzleIndex (false when there is none).
  static bool HasBothPlayerNotYetAnswered();
  static bool HasOnlyOpponentAnswered();
  static bool HasOnlyOpponentNotYetAnswered();

  static int MyCorrectAnswerCount();
  static int OpponentCorrectAnswerCount();
  static int GetSolvedPuzzleCount();
  static int GetTriedPuzzleCount();

  // The player's / the opponent's entry at CurrentPuzzleIndex (NotYet when
  // the index is outside the arrays).
  static ProgressStatus MyCurrentStatus();
  static ProgressStatus OpponentCurrentStatus();

  // Back to the state at process start: empty arrays, index 0, NotYet.
  static void ResetForTests();
};

// What the progress displays show for a status: the table cell's mark ("○",
// "×", "-", empty for any other value) and the header image (0 cleared, 1 not
// cleared, 2 anything else).
namespace ProgressMarks {
std::string StatusMark(Progress::ProgressStatus status);
int HeaderImageIndex(Progress::ProgressStatus status);
}  // namespace ProgressMarks
