/*
 * Answers the script's state keys by reading the running game and packing what it finds into JSON.
 * The two install functions register functions, not values, so a result shows the game as it
 * stands when its function runs. The data comes from shared statics such as the open dialogs, the
 * block list and the match progress, and a view, user or puzzle that is not there gives JSON null.
 * The engine given to Install must outlive the registration, because one provider keeps a pointer
 * to it.
 */
#include "app/script/StateProviders.h"

#include <chrono>
#include <cstdio>

#include "app/script/SceneQuery.h"
#include "engine/Engine.h"
#include "engine/JsonRecord.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/Time.h"
#include "engine/headless/ScriptState.h"
#include "match/AnimationManager.h"
#include "match/Progress.h"
#include "match/Timer.h"
#include "match/core/GameMode.h"
#include "playfield/Block.h"
#include "playfield/StageManager.h"
#include "puzzle/PuzzleData.h"
#include "services/User.h"
#include "shell/ModalManager.h"
#include "shell/ViewManager.h"

using nlohmann::json;

namespace StateProviders {
namespace {

// The switch has no default, so a compiler can warn when a new mode lacks a name; the return after
// it covers values outside the enum.
const char* ModeName(GameMode::Mode mode) {
  switch (mode) {
    case GameMode::Mode::RandomMatchMode: return "RandomMatchMode";
    case GameMode::Mode::FriendMatchMode: return "FriendMatchMode";
    case GameMode::Mode::RandomReviewMode: return "RandomReviewMode";
    case GameMode::Mode::FriendReviewMode: return "FriendReviewMode";
    case GameMode::Mode::SoloPlayMode: return "SoloPlayMode";
    case GameMode::Mode::TutorialMode: return "TutorialMode";
    case GameMode::Mode::BotMatchMode: return "BotMatchMode";
    case GameMode::Mode::None: return "None";
  }
  return "None";
}

json View() {
  IView* view = ViewManager::CurrentView();
  if (!view || !view->Origin()) return nullptr;
  return view->Origin()->Name();
}

json Dialogs() {
  json list = json::array();
  for (const auto& ref : ModalManager::openedModals) {
    // The reference can come back null, so it is tested before the modal's node is used.
    BaseModal* modal = ref.Get();
    // One that is closing is on its way out: the player can no longer use it.
    if (!modal || !modal->GetNode() || modal->IsClosing()) continue;
    json texts = json::array();
    // Empty texts are dropped, so a position in this list is not the position of the Text
    // component in the dialog.
    for (Text* t : modal->GetNode()->GetComponentsInChildren<Text>())
      if (!t->text.empty()) texts.push_back(t->text);
    list.push_back({{"name", modal->GetNode()->Name()}, {"texts", texts}});
  }
  return list;
}

json Record() {
  if (!User::Self) return nullptr;
  const User& u = *User::Self;
  // The salt stays out: it is the record owner's secret.
  return {{"id", u.id},
          {"nickname", u.nickname},
          {"level", u.level},
          {"exp", u.exp},
          {"rating", Json::ToJson(u.rating)},
          {"stats", Json::ToJson(u.stats)},
          {"soloProgress", Json::ToJson(u.stats.soloModeProgress)},
          {"boardID", u.boardID}};
}

// Builds two parallel lists over blockList: entry i of "answer" belongs to entry i of "pieces".
// Without a field, puzzle data or blocks the whole key is null.
json Puzzle() {
  StageManager* field = StageManager::Instance();
  const auto& data = PuzzleData::CurrentPuzzleData;
  if (!field || !data || StageManager::blockList.empty()) return nullptr;
  json pieces = json::array(), answer = json::array();
  for (std::size_t i = 0; i < StageManager::blockList.size(); ++i) {
    const Block* b = StageManager::blockList[i];
    json p = {{"index", i}, {"type", std::string(PieceTypeName(b->pieceType))}, {"placed", b->isPlacedOnField},
              {"turns", b->degree}};
    // A block's position is (column, row), so the row is its second member. A piece off the field
    // gets null for both, which keeps it apart from one at row 0, column 0.
    p["row"] = b->isPlacedOnField ? json(b->position.second) : json(nullptr);
    p["col"] = b->isPlacedOnField ? json(b->position.first) : json(nullptr);
    pieces.push_back(p);
    const auto& package = data->PiecePackage;
    const Answer* a = nullptr;
    // pieceID indexes the puzzle's package and may differ from i. An id outside the package, or a
    // piece without answers, leaves `a` null.
    if (b->pieceID >= 0 && b->pieceID < static_cast<int>(package.size()) &&
        !package[static_cast<std::size_t>(b->pieceID)]->Answers.empty())
      a = &package[static_cast<std::size_t>(b->pieceID)]->Answers.front();
    if (a && !a->IsUnused()) {
      // An answer holds its row in x and its column in y, the reverse of a block's position pair
      // above.
      answer.push_back({{"row", a->x}, {"col", a->y}, {"turns", TurnsOfDirection(a->direction)}});
    } else {
      // The null keeps both lists the same length; skipping the entry would shift the answers of
      // later pieces.
      answer.push_back(nullptr);
    }
  }
  return {{"rows", field->RowCount()}, {"cols", field->ColCount()}, {"cleared", field->IsCleared()},
          {"pieces", pieces}, {"answer", answer}};
}

const char* StatusName(Progress::ProgressStatus s) {
  switch (s) {
    case Progress::ProgressStatus::Clear: return "Clear";
    case Progress::ProgressStatus::NotClear: return "NotClear";
    case Progress::ProgressStatus::NotYet: return "NotYet";
  }
  return "NotYet";
}

// The match records: they stay after a match for the result and review.
json Match() {
  // Turns a progress array into names in the same order, so an index still means the same puzzle.
  auto statuses = [](const std::vector<Progress::ProgressStatus>& list) {
    json out = json::array();
    for (auto s : list) out.push_back(StatusName(s));
    return out;
  };
  return {{"puzzleIndex", Progress::CurrentPuzzleIndex},
          {"suddenDeath", Progress::IsSuddenDeath()},
          {"myProgress", statuses(Progress::myProgressArray)},
          {"opponentProgress", statuses(Progress::opponentProgressArray)},
          {"mySuddenDeath", StatusName(Progress::mySuddenDeathStatus)},
          {"opponentSuddenDeath", StatusName(Progress::opponentSuddenDeathStatus)},
          {"decided", Progress::IsWinnerDecided() || Progress::IsSuddenDeathFinished()},
          // True while the in-match sequences run (countdowns, status panel).
          {"interval", AnimationManager::IsIntervalNow()},
          {"remainingTime", Timer::RemainingTime},
          {"timerMode", Timer::CurrentTimerMode == Timer::TimerMode::LastChance ? "LastChance" : "Normal"}};
}

json Opponent() {
  if (!User::CurrentOpponentUser) return nullptr;
  return {{"nickname", User::CurrentOpponentUser->nickname}, {"level", User::CurrentOpponentUser->level}};
}

// The game's wall clock (the virtual one headless, moved by --clock).
json Clock() {
  using namespace std::chrono;
  const std::int64_t ms = Time::UtcNowMilliseconds();
  const sys_time<milliseconds> t{milliseconds(ms)};
  // Rounding down, not towards zero, keeps the time of day non-negative before 1970: -1 ms falls
  // on 1969-12-31 with 86,399,999 ms left over, printed as 23:59:59.999.
  const auto day = floor<days>(t);
  const year_month_day date(day);
  const hh_mm_ss<milliseconds> time(t - day);
  // A four-digit year takes 24 characters and the terminator, which fits with room to spare.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
  return buf;
}

}  // namespace

// Direction 1 is no turn, 2 is one, 3 is two, and both 0 and 4 are three. The added 4 and second
// remainder bring negative directions into 0 to 3, since % keeps the sign: -4 gives -1, then 3.
int TurnsOfDirection(int direction) { return ((direction + 3) % 4 + 4) % 4; }

void Install(const Engine& engine) {
  const Engine* e = &engine;
  ScriptState::Set("clock", &Clock);
  ScriptState::Set("view", &View);
  ScriptState::Set("dialogs", &Dialogs);
  // Captures the pointer by value; capturing the local `e` by reference would dangle once Install
  // returns.
  ScriptState::Set("texts", [e] { return json(SceneQuery::VisibleTextValues(*e)); });
  ScriptState::Set("mode", [] { return json(ModeName(GameMode::CurrentGameMode)); });
  ScriptState::Set("record", &Record);
  ScriptState::Set("puzzle", &Puzzle);
}

void InstallMatchKeys() {
  ScriptState::Set("match", &Match);
  ScriptState::Set("opponent", &Opponent);
}

}  // namespace StateProviders
