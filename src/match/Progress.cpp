/*
 * Keeps both players' results in static state and derives the course of the match by counting
 * entries. Initialize sizes both arrays from the puzzle package, so the package has to be in place
 * before it runs. Results passed to the Add methods land in the entry at CurrentPuzzleIndex until
 * both arrays are full with equal clears; from then on they go to the sudden-death statuses.
 * MoveToNextPuzzleIndex and then SetCurrentPuzzle pick the next puzzle from these records, so the
 * latest result must be recorded first.
 */
#include "match/Progress.h"

#include <algorithm>

#include "puzzle/PuzzleData.h"

using PS = Progress::ProgressStatus;

int Progress::CurrentPuzzleIndex = 0;
std::vector<PS> Progress::myProgressArray;
std::vector<PS> Progress::opponentProgressArray;
PS Progress::mySuddenDeathStatus = PS::NotYet;
PS Progress::opponentSuddenDeathStatus = PS::NotYet;

namespace {

int CountOf(const std::vector<PS>& array, PS status) {
  return static_cast<int>(std::count(array.begin(), array.end(), status));
}

// False for any index while the arrays are empty, as they are until Initialize runs.
bool InRange(const std::vector<PS>& array, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < array.size();
}

}  // namespace

void Progress::Initialize() {
  CurrentPuzzleIndex = 0;
  std::size_t n = PuzzleData::CurrentPuzzlePackage.size();
  myProgressArray.assign(n, PS::NotYet);
  opponentProgressArray.assign(n, PS::NotYet);
  mySuddenDeathStatus = PS::NotYet;
  opponentSuddenDeathStatus = PS::NotYet;
}

void Progress::AddMyProgress(ProgressStatus status) {
  if (IsSuddenDeath()) {
    if (opponentSuddenDeathStatus == PS::NotYet) mySuddenDeathStatus = status;
    return;
  }
  // The result that completes a tie still lands here, because IsSuddenDeath was false before the
  // write; only the following call goes to the sudden-death status.
  if (InRange(myProgressArray, CurrentPuzzleIndex) && myProgressArray[CurrentPuzzleIndex] == PS::NotYet)
    myProgressArray[CurrentPuzzleIndex] = status;
}

void Progress::AddOpponentProgress(ProgressStatus status) {
  if (IsSuddenDeath()) {
    if (opponentSuddenDeathStatus == PS::NotYet) opponentSuddenDeathStatus = status;
    return;
  }
  if (InRange(opponentProgressArray, CurrentPuzzleIndex) && opponentProgressArray[CurrentPuzzleIndex] == PS::NotYet)
    opponentProgressArray[CurrentPuzzleIndex] = status;
}

// If the opponent clears first, this side is already NotClear, and a Clear arriving here later
// takes the else branch and stays NotClear. A NotClear from this side leaves the opponent's status
// alone, so the opponent can still clear.
void Progress::SetMySuddenDeathStatus(ProgressStatus status) {
  if (opponentSuddenDeathStatus != PS::Clear) {
    mySuddenDeathStatus = status;
    if (status == PS::Clear) opponentSuddenDeathStatus = PS::NotClear;
  } else {
    mySuddenDeathStatus = PS::NotClear;
  }
}

void Progress::SetOpponentSuddenDeathStatus(ProgressStatus status) {
  if (mySuddenDeathStatus != PS::Clear) {
    opponentSuddenDeathStatus = status;
    if (status == PS::Clear) mySuddenDeathStatus = PS::NotClear;
  } else {
    opponentSuddenDeathStatus = PS::NotClear;
  }
}

void Progress::MoveToNextPuzzleIndex() {
  // Only the player's own entries are searched: Clear, NotClear, NotYet gives index 2. Called
  // before the current result is stored, it would find the same puzzle again.
  auto it = std::find(myProgressArray.begin(), myProgressArray.end(), PS::NotYet);
  if (it != myProgressArray.end()) CurrentPuzzleIndex = static_cast<int>(it - myProgressArray.begin());
}

bool Progress::IsWinnerDecided() {
  int l1 = CountOf(myProgressArray, PS::NotYet);
  int l2 = CountOf(opponentProgressArray, PS::NotYet);
  int c1 = MyCorrectAnswerCount();
  int c2 = OpponentCorrectAnswerCount();
  // A side has lost when clearing all its open puzzles would still leave it behind: with 2 open
  // each and clears 0 to 3, 0 + 2 < 3 decides it, while 1 to 3 does not. Unequal open counts mean
  // one side still owes a result, so the decision waits.
  return l1 == l2 && (c1 + l1 < c2 || c2 + l2 < c1);
}

bool Progress::IsSuddenDeath() {
  // Empty arrays satisfy this too, with 0 clears on each side and nothing open.
  return MyCorrectAnswerCount() == OpponentCorrectAnswerCount() && CountOf(myProgressArray, PS::NotYet) == 0 &&
         CountOf(opponentProgressArray, PS::NotYet) == 0;
}

bool Progress::IsSuddenDeathFinished() {
  return mySuddenDeathStatus != PS::NotYet || opponentSuddenDeathStatus != PS::NotYet;
}

bool Progress::IsWin() {
  if (MyCorrectAnswerCount() > OpponentCorrectAnswerCount()) return true;
  // Reached when the player is level or behind on main clears, so on a tie the sudden death alone
  // decides.
  return mySuddenDeathStatus == PS::Clear;
}

PS Progress::MyCurrentStatus() {
  return InRange(myProgressArray, CurrentPuzzleIndex) ? myProgressArray[CurrentPuzzleIndex] : PS::NotYet;
}

PS Progress::OpponentCurrentStatus() {
  return InRange(opponentProgressArray, CurrentPuzzleIndex) ? opponentProgressArray[CurrentPuzzleIndex] : PS::NotYet;
}

bool Progress::HasBothPlayerNotYetAnswered() {
  // Outside the arrays both status getters answer NotYet, which would pass for a puzzle nobody has
  // answered; the range test prevents that.
  if (!InRange(myProgressArray, CurrentPuzzleIndex) || !InRange(opponentProgressArray, CurrentPuzzleIndex))
    return false;
  return MyCurrentStatus() == PS::NotYet && OpponentCurrentStatus() == PS::NotYet;
}

bool Progress::HasOnlyOpponentAnswered() {
  if (!InRange(myProgressArray, CurrentPuzzleIndex) || !InRange(opponentProgressArray, CurrentPuzzleIndex))
    return false;
  return MyCurrentStatus() == PS::NotYet && OpponentCurrentStatus() != PS::NotYet;
}

bool Progress::HasOnlyOpponentNotYetAnswered() {
  if (!InRange(myProgressArray, CurrentPuzzleIndex) || !InRange(opponentProgressArray, CurrentPuzzleIndex))
    return false;
  return MyCurrentStatus() != PS::NotYet && OpponentCurrentStatus() == PS::NotYet;
}

int Progress::MyCorrectAnswerCount() { return CountOf(myProgressArray, PS::Clear); }
int Progress::OpponentCorrectAnswerCount() { return CountOf(opponentProgressArray, PS::Clear); }

int Progress::GetSolvedPuzzleCount() { return MyCorrectAnswerCount() + (mySuddenDeathStatus == PS::Clear ? 1 : 0); }

int Progress::GetTriedPuzzleCount() {
  int tried = static_cast<int>(myProgressArray.size()) - CountOf(myProgressArray, PS::NotYet);
  // A result from either side counts the sudden death as tried, once: 5 main results plus a sudden
  // death the opponent won make 6.
  if (mySuddenDeathStatus != PS::NotYet || opponentSuddenDeathStatus != PS::NotYet) ++tried;
  return tried;
}

void Progress::ResetForTests() {
  CurrentPuzzleIndex = 0;
  myProgressArray.clear();
  opponentProgressArray.clear();
  mySuddenDeathStatus = PS::NotYet;
  opponentSuddenDeathStatus = PS::NotYet;
}

namespace ProgressMarks {

std::string StatusMark(Progress::ProgressStatus status) {
  switch (status) {
    case PS::Clear:
      return "○";
    case PS::NotClear:
      return "×";
    case PS::NotYet:
      return "-";
  }
  // Reached only by a value cast to the enum that matches none of its three names.
  return "";
}

int HeaderImageIndex(Progress::ProgressStatus status) {
  switch (status) {
    case PS::Clear:
      return 0;
    case PS::NotClear:
      return 1;
    default:
      return 2;
  }
}

}  // namespace ProgressMarks

void Progress::SetCurrentPuzzle() {
  if (IsSuddenDeath()) {
    PuzzleData::SetCurrentPuzzle(PuzzleData::SuddenDeathPuzzleData);
    return;
  }
  const auto& package = PuzzleData::CurrentPuzzlePackage;
  // A negative index turns into a huge unsigned value and fails the size test below, so the
  // current puzzle stays as it was.
  auto i = static_cast<std::size_t>(CurrentPuzzleIndex);
  if (i < package.size()) PuzzleData::SetCurrentPuzzle(package[i]);
}
