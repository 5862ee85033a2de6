/*
 * Lets the player go through the puzzles of a match again, one tab per puzzle. Start builds the
 * tabs from the statuses in Progress and opens the first; SelectTab then makes that puzzle
 * current, has it laid out and composes both players' result lines from Progress and the Timer
 * lists. The screen is reached through optional hooks, and PresentReviewTabs connects a TabRow in
 * both directions. Connect it before Start, or the first selection is not shown on the row.
 */
#include "match/review/ReviewModeGameManager.h"

#include <cmath>
#include <cstdio>

#include "engine/headless/ScriptState.h"
#include "match/AnimationManager.h"
#include "match/Timer.h"
#include "match/core/GameMode.h"
#include "platform/AnalyticsManager.h"
#include "puzzle/PuzzleData.h"
#include "puzzle/UsedBlocks.h"
#include "services/User.h"
#include "shell/GuideParts.h"
#include "shell/SoundEffect.h"
#include "shell/ScreenHelpers.h"

namespace {
// The controller whose state a script sees.
const void* g_stateOwner = nullptr;
}  // namespace

using PS = Progress::ProgressStatus;

namespace {
bool IsReviewMode() {
  return GameMode::IsCurrentGameMode(GameMode::Mode::RandomReviewMode) ||
         GameMode::IsCurrentGameMode(GameMode::Mode::FriendReviewMode);
}
std::vector<int> Times(const std::vector<std::int32_t>& list) { return {list.begin(), list.end()}; }
}  // namespace

std::string ReviewModeGameManager::TabLabel(int number) {
  return number == 6 ? "SD" : "Q." + std::to_string(number);
}

ReviewTab::Mark ReviewModeGameManager::MarkOf(PS status) {
  switch (status) {
    case PS::Clear: return ReviewTab::Mark::Maru;
    case PS::NotClear: return ReviewTab::Mark::Batsu;
    default: return ReviewTab::Mark::Hyphen;
  }
}

// Five main tabs are made in any case; a puzzle without an entry in the progress list counts as
// not yet played and gets a hyphen.
std::vector<ReviewTab> ReviewModeGameManager::MakeTabs() {
  std::vector<ReviewTab> out;
  for (int i = 0; i < 5; ++i) {
    PS status = i < static_cast<int>(Progress::myProgressArray.size())
                    ? Progress::myProgressArray[static_cast<std::size_t>(i)]
                    : PS::NotYet;
    out.push_back({TabLabel(i + 1), MarkOf(status), status});
  }
  if (Progress::IsSuddenDeath()) {
    // Any status but Clear becomes NotClear here, so the sudden-death tab carries a circle or a
    // cross, not a hyphen.
    PS status = Progress::mySuddenDeathStatus == PS::Clear ? PS::Clear : PS::NotClear;
    out.push_back({TabLabel(6), MarkOf(status), status});
  }
  return out;
}

std::string ReviewModeGameManager::ResultText(const std::string& name, PS status, int index,
                                              const std::vector<int>& times) {
  switch (status) {
    case PS::NotYet: return name + ": -";
    case PS::NotClear: return name + ": ×";
    case PS::Clear: {
      // A solved puzzle with no recorded time shows as 0.00 s. With a time of 8500 ms the line
      // ends in "8.50s".
      double ms = index >= 0 && index < static_cast<int>(times.size()) ? times[static_cast<std::size_t>(index)] : 0;
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.2f", ms / 1000.0);
      return name + ": ○（" + seconds + "s）";
    }
  }
  return "";
}

std::string ReviewModeGameManager::UpdateResultLabel(int index, bool isMyLabel, const std::vector<PS>& array,
                                                     const std::vector<int>& list) {
  const std::optional<User>& who = isMyLabel ? User::Self : User::CurrentOpponentUser;
  const std::string name = who ? who->nickname : (isMyLabel ? User::DefaultNickname : "");
  // An index beyond the list reads as not yet played, so the label shows "-" instead of reading
  // out of range.
  PS status = index >= 0 && index < static_cast<int>(array.size()) ? array[static_cast<std::size_t>(index)] : PS::NotYet;
  return ResultText(name, status, index, list);
}

AnimationManager* ReviewModeGameManager::Animations() const {
  return animationManager ? animationManager : AnimationManager::Instance();
}

void ReviewModeGameManager::Start() {
  if (!IsReviewMode()) {
    SetEnabled(false);
    return;
  }
  inCharge_ = true;
  BackgroundSpeedControl::Apply(ScrollingBackgroundSpeed);
  AnalyticsManager::StartStage(GameMode::IsCurrentGameMode(GameMode::Mode::FriendReviewMode) ? "friend_review"
                                                                                               : "random_review");
  SetCurrentGameManager();
  // Notes which controller registered last, for OnDestroy to compare. The function below captures
  // this and reads the members when it runs, so it reports the tab selected at that moment.
  g_stateOwner = this;
  ScriptState::Set("review", [this] {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& t : tabs) list.push_back({{"label", t.label}, {"mark", ProgressMarks::StatusMark(t.status)}});
    return nlohmann::json{{"tabs", list}, {"selected", selectedTab}, {"mine", myResult}, {"opponent", opponentResult}};
  });
  // The tabs have to exist first: SelectTab rejects an index outside the list, so the other order
  // would open nothing.
  tabs = MakeTabs();
  SelectTab(0);
}

// Index 5 passes the range check just when MakeTabs added the sudden-death tab. The call also
// works for the tab already selected: it lays the puzzle out afresh.
void ReviewModeGameManager::SelectTab(int index) {
  if (index < 0 || index >= static_cast<int>(tabs.size())) return;
  selectedTab = index;
  const bool suddenDeath = index == 5;
  std::shared_ptr<PuzzleData> puzzle;
  const auto& package = PuzzleData::CurrentPuzzlePackage;
  if (suddenDeath) {
    puzzle = PuzzleData::SuddenDeathPuzzleData;
    // The sixth puzzle of the package stands in when no separate sudden-death puzzle is set.
    if (!puzzle && package.size() > 5) puzzle = package[5];
  } else if (index < static_cast<int>(package.size())) {
    puzzle = package[static_cast<std::size_t>(index)];
  }
  // The layout hook is handed no puzzle, so the current one is set before it runs. Clearing
  // isCleared_ lets a new solve play the clear message again. If no puzzle was found the field
  // stays as it was, while the labels below still change.
  if (puzzle) {
    PuzzleData::SetCurrentPuzzle(puzzle);
    isCleared_ = false;
    if (layOutPuzzle) layOutPuzzle();
    UsedBlocks::Initialize();
  }
  // The sudden-death status is a single value, so it is copied into six slots; index 5 then works
  // in UpdateResultLabel as for a main puzzle, and the time comes from the sixth list entry.
  const std::vector<PS> mine = suddenDeath ? std::vector<PS>(6, Progress::mySuddenDeathStatus) : Progress::myProgressArray;
  const std::vector<PS> theirs =
      suddenDeath ? std::vector<PS>(6, Progress::opponentSuddenDeathStatus) : Progress::opponentProgressArray;
  myResult = UpdateResultLabel(index, true, mine, Times(Timer::myCompletedTimeList));
  opponentResult = UpdateResultLabel(index, false, theirs, Times(Timer::opponentCompletedTimeList));
  if (showTabs) showTabs(tabs, selectedTab);
  if (showResults) showResults(myResult, opponentResult);
}

void ReviewModeGameManager::OnDestroy() {
  // If another controller has registered since, the entry belongs to it and must stay. Otherwise
  // it has to go, as its function points to this object.
  if (inCharge_ && g_stateOwner == this) ScriptState::Remove("review");
}

void ReviewModeGameManager::ShowAnswer() {
  PlaySoundEffect(Const::SE::BattleResultPopup);
  if (moveBlocksToAnswerPosition) moveBlocksToAnswerPosition();
}

void ReviewModeGameManager::OnSolvedPuzzle() {
  // The same completion may be reported twice; the flag lets one message through until SelectTab
  // lays a puzzle out again.
  if (!inCharge_ || isCleared_) return;
  isCleared_ = true;
  // The review form of the clear message: nothing follows it.
  if (AnimationManager* a = Animations()) a->StartShowClearMessageAnimation(true);
}

// Either side may be destroyed first, so neither trusts a bare pointer: the hook holds a Ref that
// reads null once the row is gone.
void PresentReviewTabs(TabRow& row, ReviewModeGameManager& review) {
  Ref<TabRow> tabs(&row);
  review.showTabs = [tabs](const std::vector<ReviewTab>& list, int selected) {
    TabRow* r = tabs.Get();
    if (!r) return;
    // The row is rebuilt just when the number of tabs differs, as on first display. Start fixes
    // the marks, so later selections need to move the pushed state alone.
    if (r->Shown() != static_cast<int>(list.size())) {
      std::vector<TabRow::Tab> shown;
      for (const auto& t : list) shown.push_back({t.label, ProgressMarks::StatusMark(t.status)});
      r->SetTabs(shown, selected);
    } else {
      r->SetPushed(selected);
    }
  };
  // The row's handler keeps a raw pointer but checks this token first, so a press after the
  // controller's end is ignored.
  std::weak_ptr<const int> life = review.LifeToken();
  ReviewModeGameManager* target = &review;
  row.onSelect = [target, life](int index) {
    if (!life.expired()) target->SelectTab(index);
  };
}
