/*
 * Plays script commands against the running game and prints a JSON line for each result. RunText
 * and RunStream parse lines and hand the commands to Run, which calls Execute and turns a thrown
 * Failure into an error line and exit code 1. Gestures are injected input followed by Frame(), and
 * waits are loops over Frame() on the host's clock. Frames can change the scene, so the piece
 * commands fetch their Block again through PieceAt after running some.
 */
#include "app/script/ScriptRunner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <istream>
#include <ostream>
#include <sstream>

#include "app/script/KeyNames.h"
#include "app/script/SceneQuery.h"
#include "app/script/StateProviders.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/headless/ScriptState.h"
#include "playfield/BasePanel.h"
#include "playfield/Block.h"
#include "playfield/StageManager.h"
#include "puzzle/PuzzleData.h"
#include "puzzle/StageSolver.h"
#include "shell/IView.h"
#include "shell/ViewManager.h"
#include "shell/ViewTransition.h"

using nlohmann::json;

namespace {

// After a tap turns a piece: its quarter turn and the move back to the
// slot's centre take 0.1 s each.
constexpr double kTurnSettleSeconds = 0.2;
// A refused or dropped-off piece travels back to its slot in 0.25 s.
constexpr double kReturnSettleSeconds = 0.35;
// One move per frame in equal steps: a drag from x 0 to x 50 passes 5, 10, 15 and so on up to 50.
constexpr int kDragSteps = 10;
// How long a tap waits for its target to come out from under a cover.
constexpr double kTapSettleSeconds = 1.0;

// Empty when there is no current view or it has no origin node.
std::string CurrentViewName() {
  IView* view = ViewManager::CurrentView();
  return view && view->Origin() ? view->Origin()->Name() : "";
}

// The view change has ended: the transition's cover lets touches through.
bool ViewSettled() {
  ViewTransition* transition = ViewManager::GetViewTransition();
  return !transition || !transition->fadeImage || !transition->fadeImage->blocksRaycasts;
}

// A VALUE argument: a quoted word is a string ("1" is the text 1); else JSON
// when it reads as JSON (1, true, null, [], {"a":1}), else the word itself.
json JsonArgument(const std::string& text, bool quoted) {
  if (quoted) return text;
  // The false makes parse return a discarded value on bad input instead of throwing.
  json value = json::parse(text, nullptr, false);
  return value.is_discarded() ? json(text) : value;
}

// Keeps milliseconds: 1.23456 becomes 1235 / 1000 = 1.235.
json Rounded(double seconds) { return std::round(seconds * 1000.0) / 1000.0; }

std::string SecondsText(double seconds) {
  char buf[32];
  // %g drops trailing zeros, so messages say "10 s" or "2.5 s".
  std::snprintf(buf, sizeof buf, "%g", seconds);
  return buf;
}

}  // namespace

ScriptRunner::ScriptRunner(Engine& engine, ScriptHost host, std::ostream& out, std::ostream& err)
    : engine_(engine), host_(std::move(host)), out_(out), err_(err) {
  // Done before any command can run, so the providers are in place when a command calls
  // ScriptState::Collect().
  StateProviders::Install(engine_);
}

// dump() without an indent escapes line breaks inside strings, so each result is exactly one line.
// The flush lets a program reading the output see it before the next command starts.
void ScriptRunner::Print(const json& line) { out_ << line.dump() << '\n' << std::flush; }

// The result has no "command" or "time", since the line never became a command.
void ScriptRunner::ReportParseError(int line, const std::string& text, const std::string& error) {
  Print({{"line", line}, {"ok", false}, {"error", error}});
  err_ << "brickfield: script line " << line << " (" << text << "): " << error << '\n' << std::flush;
}

// Parses the whole script before running any of it, so a typo in the last line stops the script
// before its first command. Returns 0 at the end or on quit, 1 on the first parse error or failed
// command.
int ScriptRunner::RunText(const std::string& script) {
  std::vector<ScriptCommand> commands;
  std::istringstream in(script);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ScriptParse p = ScriptParser::ParseLine(line, ++number);
    if (!p.ok()) {
      ReportParseError(number, line, p.error);
      return 1;
    }
    if (p.command) commands.push_back(std::move(*p.command));
  }
  for (const auto& c : commands) {
    auto next = Run(c);
    if (!next) return 1;
    if (*next == Next::Quit) return 0;
  }
  return 0;
}

// Runs each line as it is read, so a caller can choose the next command from the last result.
// Commands before a line that does not parse have already run.
int ScriptRunner::RunStream(std::istream& in) {
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ScriptParse p = ScriptParser::ParseLine(line, ++number);
    if (!p.ok()) {
      ReportParseError(number, line, p.error);
      return 1;
    }
    if (!p.command) continue;
    auto next = Run(*p.command);
    if (!next) return 1;
    if (*next == Next::Quit) return 0;
  }
  return 0;
}

// Returns nullopt when the command failed; the failure has then been printed to both streams.
std::optional<ScriptRunner::Next> ScriptRunner::Run(const ScriptCommand& command) {
  json result = {{"line", command.line}, {"command", command.name}};
  try {
    // Execute fills result as it goes, so fields set before a Failure, such as the node of a tap,
    // are still printed with the error.
    Next next = Execute(command, result);
    result["ok"] = true;
    result["time"] = Rounded(host_.seconds());
    Print(result);
    return next;
  } catch (const Failure& f) {
    result["ok"] = false;
    result["time"] = Rounded(host_.seconds());
    result["error"] = f.message;
    Print(result);
    err_ << "brickfield: script line " << command.line << " (" << command.text << "): " << f.message << '\n'
         << std::flush;
    return std::nullopt;
  }
}

// --- Frames and gestures ---------------------------------------------------

void ScriptRunner::Frame() {
  host_.frame();
  // Checked after every frame, so a game that quits in the middle of a wait or gesture ends the
  // command as failed instead of leaving it to loop. The throw unwinds to Run.
  if (engine_.QuitRequested()) throw Failure{"the game quit before the script ended"};
}

void ScriptRunner::RunFor(double seconds) {
  // The small slack absorbs rounding: 0.2 s at 60 frames a second is 12 frames, and a sum ending a
  // hair under 0.2 would otherwise cost a thirteenth. With 0 seconds no frame runs.
  const double end = host_.seconds() + seconds - 1e-9;
  while (host_.seconds() < end) Frame();
}

// Tests the condition before the first frame and again after each one, so a condition that already
// holds costs no time and a timeout of 0 means a single test. When it returns false, the condition
// has just been evaluated, and callers rely on the values it left behind for their messages.
template <typename F>
bool ScriptRunner::RunUntil(F&& condition, double timeout) {
  const double end = host_.seconds() + timeout;
  while (!condition()) {
    if (host_.seconds() >= end) return false;
    Frame();
  }
  return true;
}

// Press and release are both injected before one frame, unlike a drag, which gives the press a
// frame of its own.
void ScriptRunner::TapAt(Vec2 point) {
  host_.inject(InputEvent::Pointer(InputEvent::Type::PointerDown, point));
  host_.inject(InputEvent::Pointer(InputEvent::Type::PointerUp, point));
  Frame();
}

// Takes 12 frames: one for the press, ten for the moves, one for the release. The last move
// already lands on `to`, so the release happens where the pointer rests.
void ScriptRunner::DragFromTo(Vec2 from, Vec2 to) {
  host_.inject(InputEvent::Pointer(InputEvent::Type::PointerDown, from));
  Frame();
  for (int i = 1; i <= kDragSteps; ++i) {
    host_.inject(InputEvent::Pointer(InputEvent::Type::PointerMove,
                                     Vec2::Lerp(from, to, static_cast<float>(i) / kDragSteps)));
    Frame();
  }
  host_.inject(InputEvent::Pointer(InputEvent::Type::PointerUp, to));
  Frame();
}

std::string ScriptRunner::OnScreenSummary() const {
  json texts = SceneQuery::VisibleTextValues(engine_);
  std::string s = texts.dump();
  // 297 bytes and three dots keep the list of texts at 300.
  if (s.size() > 300) s = s.substr(0, 297) + "...";
  std::string view = CurrentViewName();
  return "view " + (view.empty() ? std::string("none") : view) + ", texts " + s;
}

// --- Pieces ----------------------------------------------------------------

Block* ScriptRunner::PieceAt(int index) {
  // Looks everything up anew and throws when there is no puzzle or no such piece, so callers never
  // get an index out of range.
  StageManager* field = StageManager::Instance();
  if (!field || !PuzzleData::CurrentPuzzleData || StageManager::blockList.empty())
    throw Failure{"no puzzle on screen"};
  if (index < 0 || index >= static_cast<int>(StageManager::blockList.size()))
    throw Failure{"there is no piece " + std::to_string(index) + " (pieces 0 to " +
                  std::to_string(StageManager::blockList.size() - 1) + ")"};
  return StageManager::blockList[static_cast<std::size_t>(index)];
}

void ScriptRunner::WaitUncovered(int index) {
  // A finger on a piece under a dialog (or under one still fading out)
  // presses the dialog: the piece gets the moment a player waits, then the
  // script says what covers it instead of reporting a refused drop.
  Node* cover = nullptr;
  auto uncovered = [&] {
    Node* node = PieceAt(index)->GetNode();
    Node* hit = engine_.Events().RaycastTop(node->WorldPosition());
    // Uncovered means that the raycast hits nothing, the piece itself or something inside it.
    cover = hit && hit != node && !hit->IsChildOf(node) ? hit : nullptr;
    return cover == nullptr;
  };
  // cover is set here, because the last test before a timeout found one.
  if (!RunUntil(uncovered, kTapSettleSeconds))
    throw Failure{"piece " + std::to_string(index) + " is covered by " + cover->Path()};
}

// Drags a placed piece back to its slot and throws when it is not on the field before, or still is
// after.
void ScriptRunner::DropOff(int index) {
  Block* b = PieceAt(index);
  if (!b->isPlacedOnField) throw Failure{"piece " + std::to_string(index) + " is not on the field"};
  WaitUncovered(index);
  // The wait may have run frames, so the piece is fetched again before its position is read.
  b = PieceAt(index);
  // The parent node marks the slot; without a parent the piece's initial position is used.
  Vec2 slot = b->GetNode()->Parent() ? b->GetNode()->Parent()->WorldPosition() : b->initPos;
  DragFromTo(b->GetNode()->WorldPosition(), slot);
  RunFor(kReturnSettleSeconds);
  b = PieceAt(index);
  if (b->isPlacedOnField) throw Failure{"piece " + std::to_string(index) + " stayed on the field"};
}

// Taps until the piece has the wanted number of quarter turns: from 0 to 2 takes two taps, and a
// piece already at `turns` is not touched. It must be in the stock and uncovered, which callers
// see to first.
void ScriptRunner::TurnTo(Block* b, int index, int turns) {
  // A piece in the stock turns a quarter with every tap.
  for (int taps = 0; b->degree != turns; ++taps) {
    // Four quarter turns make a full circle, so a position not met by then would not come with
    // more taps.
    if (taps >= 4) throw Failure{"piece " + std::to_string(index) + " does not reach " + std::to_string(turns) +
                                 " quarter turns by tapping"};
    const int before = b->degree;
    TapAt(b->GetNode()->WorldPosition());
    RunFor(kTurnSettleSeconds);
    b = PieceAt(index);
    // Compared only after the settle time, when the tap has had its effect. An unchanged degree
    // means that the tap did not turn the piece, and tapping on would not explain why.
    if (b->degree == before)
      throw Failure{"piece " + std::to_string(index) + " did not turn when tapped (something covers it)"};
  }
}

// Returns true when the piece ends on the wanted cell and false when the drop is refused or lands
// elsewhere. Requests that cannot be tried, such as a cell outside the field, throw instead.
bool ScriptRunner::PlacePiece(int index, int row, int col, int turns) {
  Block* b = PieceAt(index);
  StageManager* field = StageManager::Instance();
  if (row >= field->RowCount() || col >= field->ColCount())
    throw Failure{"row " + std::to_string(row) + " col " + std::to_string(col) + " is outside the field (" +
                  std::to_string(field->RowCount()) + " rows, " + std::to_string(field->ColCount()) + " cols)"};
  BasePanel* panel = field->PanelAt(row, col);
  if (!panel) throw Failure{"row " + std::to_string(row) + " col " + std::to_string(col) + " is not a cell"};
  // position holds column first: row 2, col 5 is compared as (5, 2). A piece already there with
  // the right turn needs no gesture.
  if (b->isPlacedOnField && b->position == std::make_pair(col, row) && b->degree == turns) return true;
  // Turning works by tapping in the stock, so a placed piece has to come off the field first.
  if (b->isPlacedOnField) DropOff(index);
  WaitUncovered(index);
  b = PieceAt(index);
  TurnTo(b, index, turns);
  b = PieceAt(index);
  // The panel is looked up again, since the taps and waits above ran frames.
  DragFromTo(b->GetNode()->WorldPosition(), field->PanelAt(row, col)->GetNode()->WorldPosition());
  b = PieceAt(index);
  if (b->isPlacedOnField) return b->position == std::make_pair(col, row);
  // Gives a refused piece time to travel back, so that the next command finds it in its slot.
  RunFor(kReturnSettleSeconds);
  return false;
}

// Brings the pieces to the chosen answer with the same gestures as `place` and `drop-off`. It
// builds a target for each piece, clears misplaced ones off the field, places the rest, and then
// checks that the field reports itself cleared.
json ScriptRunner::Solve(int answerIndex) {
  // Called only for its check: it throws when no puzzle is on screen.
  PieceAt(0);
  const auto data = PuzzleData::CurrentPuzzleData;
  struct Place {
    int row = -1, col = -1, turns = 0;
    bool used = false;
  };
  // A puzzle made without its answers (the tutorial's fixed ones) is solved
  // here first; its pieces are left as they are.
  std::vector<Answer> solved;
  const auto& package = data->PiecePackage;
  const auto k = static_cast<std::size_t>(answerIndex);
  // Answers[k] of all pieces together make up answer k, so the first piece's count stands for the
  // puzzle.
  std::size_t answerCount = package.empty() ? 0 : package.front()->Answers.size();
  if (std::all_of(package.begin(), package.end(), [](const auto& piece) { return piece->Answers.empty(); }) &&
      data->BombDistributionTable) {
    StageSolver solver(package, data->BombDistributionTable);
    solver.SolvePuzzle();
    answerCount = solver.answers.size();
    // solved is indexed by pieceID below, so this relies on the solver listing its placed pieces
    // in the order of the package.
    if (k < solver.answers.size())
      for (const PlacedPiece& placed : solver.answers[k]) solved.push_back(Answer(placed.direction, placed.x, placed.y));
  }
  if (k >= answerCount)
    throw Failure{"the puzzle on screen has " + std::to_string(answerCount) + " answer" +
                  (answerCount == 1 ? "" : "s") + ", there is no answer " + std::to_string(answerIndex)};
  std::vector<Place> places;
  // places runs parallel to blockList: places[i] is the target of piece i. A block whose pieceID
  // is outside the package keeps an unused place.
  for (const Block* b : StageManager::blockList) {
    Place p;
    if (b->pieceID >= 0 && b->pieceID < static_cast<int>(package.size())) {
      const auto i = static_cast<std::size_t>(b->pieceID);
      const auto& answers = package[i]->Answers;
      const Answer* first = k < answers.size() ? &answers[k] : i < solved.size() ? &solved[i] : nullptr;
      // An answer's x is the row and its y the column, the reverse of Block::position: x 2, y 5
      // means row 2, col 5, which the block reports as (5, 2).
      if (first && !first->IsUnused())
        p = {first->x, first->y, StateProviders::TurnsOfDirection(first->direction), true};
    }
    places.push_back(p);
  }
  // Without this check an answer that uses no piece would merely sweep the field empty before
  // failing.
  if (std::none_of(places.begin(), places.end(), [](const Place& p) { return p.used; }))
    throw Failure{"the puzzle on screen has no answer"};
  int moves = 0;
  // First clear the way: every piece that is not where the answer has it.
  for (std::size_t i = 0; i < places.size(); ++i) {
    Block* b = PieceAt(static_cast<int>(i));
    const Place& p = places[i];
    if (!b->isPlacedOnField) continue;
    if (p.used && b->position == std::make_pair(p.col, p.row) && b->degree == p.turns) continue;
    // All misplaced pieces leave before any is placed, because one of them may occupy a cell that
    // another piece needs.
    DropOff(static_cast<int>(i));
    ++moves;
  }
  for (std::size_t i = 0; i < places.size(); ++i) {
    const Place& p = places[i];
    // After the first pass a piece still on the field is at its answer's place, so only those in
    // the stock are left to move.
    if (!p.used || PieceAt(static_cast<int>(i))->isPlacedOnField) continue;
    if (!PlacePiece(static_cast<int>(i), p.row, p.col, p.turns))
      throw Failure{"piece " + std::to_string(i) + " was refused at its answer's place (row " +
                    std::to_string(p.row) + " col " + std::to_string(p.col) + ")"};
    // A piece taken from a wrong cell to its right one counts as two moves, the drop-off and the
    // placement.
    ++moves;
  }
  RunFor(0.1);
  StageManager* field = StageManager::Instance();
  if (!field || !field->IsCleared()) throw Failure{"every piece is at its answer's place but the field is not clear"};
  return {{"moves", moves}, {"cleared", true}};
}

// --- Commands ----------------------------------------------------------------

ScriptRunner::Next ScriptRunner::Execute(const ScriptCommand& c, json& result) {
  // ParseLine has checked the number and kind of the arguments, so the indexing and the
  // dereferenced optionals below rely on commands that came through it.
  const auto& a = c.args;
  auto seconds = [&](std::size_t i, double fallback) {
    return i < a.size() ? *ScriptParser::Number(a[i]) : fallback;
  };
  const std::string& name = c.name;
  if (name == "wait") {
    RunFor(seconds(0, 0));
  } else if (name == "frames") {
    // `frames 0` runs none.
    for (int i = *ScriptParser::Integer(a[0]); i > 0; --i) Frame();
  } else if (name == "until") {
    const double timeout = seconds(1, ScriptParser::DefaultTimeoutSeconds);
    const double start = host_.seconds();
    if (!RunUntil([&] { return SceneQuery::ShowsText(engine_, a[0]); }, timeout))
      throw Failure{"'" + a[0] + "' did not appear within " + SecondsText(timeout) + " s (" + OnScreenSummary() + ")"};
    result["waited"] = Rounded(host_.seconds() - start);
  } else if (name == "until-view") {
    const double timeout = seconds(1, ScriptParser::DefaultTimeoutSeconds);
    const double start = host_.seconds();
    // The name alone is not enough: the view can be current while the transition's cover still
    // blocks touches.
    if (!RunUntil([&] { return CurrentViewName() == a[0] && ViewSettled(); }, timeout))
      throw Failure{"view '" + a[0] + "' did not open within " + SecondsText(timeout) + " s (" +
                    OnScreenSummary() + ")"};
    result["waited"] = Rounded(host_.seconds() - start);
  } else if (name == "until-state") {
    const double timeout = seconds(2, ScriptParser::DefaultTimeoutSeconds);
    const double start = host_.seconds();
    const json wanted = JsonArgument(a[1], c.quoted[1]);
    const json::json_pointer pointer(a[0]);
    json got;
    auto holds = [&] {
      // The state is collected anew for each test; got keeps the last value for the timeout
      // message, or null when the pointer leads nowhere.
      json state = ScriptState::Collect();
      got = state.contains(pointer) ? state.at(pointer) : json();
      // contains() tells a missing value from a real null, so waiting for null does not succeed on
      // a path that is absent.
      return state.contains(pointer) && got == wanted;
    };
    if (!RunUntil(holds, timeout))
      throw Failure{"until-state " + a[0] + ": " + wanted.dump() + " did not come within " + SecondsText(timeout) +
                    " s (last: " + got.dump() + ")"};
    result["waited"] = Rounded(host_.seconds() - start);
  } else if (name == "tap") {
    Node* node = SceneQuery::FindTarget(engine_, a[0]);
    if (!node) throw Failure{"nothing on screen is labelled or named '" + a[0] + "' (" + OnScreenSummary() + ")"};
    // A player's finger lands on whatever is on top there: a dialog over the
    // button takes the tap. What is still fading in (a dialog's panel) gets
    // a moment, as a player waits for it; then the script says what covers it.
    Node* cover = nullptr;
    auto uncovered = [&] {
      // Searched again each frame, as the target may move or be replaced while waiting. A target
      // that vanishes ends the wait as well and is reported after it.
      node = SceneQuery::FindTarget(engine_, a[0]);
      if (!node) return true;
      Node* hit = engine_.Events().RaycastTop(SceneQuery::CenterOf(node));
      // A hit on an ancestor is fine too: for a label inside a button the raycast may return the
      // button, which is what the tap is meant for.
      cover = hit && hit != node && !hit->IsChildOf(node) && !node->IsChildOf(hit) ? hit : nullptr;
      return cover == nullptr;
    };
    if (!RunUntil(uncovered, kTapSettleSeconds)) throw Failure{"'" + a[0] + "' is covered by " + cover->Path()};
    if (!node) throw Failure{"'" + a[0] + "' went away before it could be tapped"};
    // Read before the tap, whose frame may remove the node.
    result["node"] = node->Path();
    TapAt(SceneQuery::CenterOf(node));
  } else if (name == "drag") {
    std::string error;
    auto from = SceneQuery::ResolvePoint(engine_, a[0], &error);
    if (!from) throw Failure{error};
    // Both ends are fixed before the press, so a target that moves during the drag is not
    // followed.
    auto to = SceneQuery::ResolvePoint(engine_, a[1], &error);
    if (!to) throw Failure{error};
    result["from"] = {from->x, from->y};
    result["to"] = {to->x, to->y};
    DragFromTo(*from, *to);
  } else if (name == "type") {
    host_.inject(InputEvent::Text(InputEvent::Type::TextInput, a[0]));
    Frame();
  } else if (name == "key") {
    // Press and release get a frame each, so the key is down for one whole frame.
    Key key = *KeyNames::Parse(a[0]);
    host_.inject(InputEvent::KeyEvent(InputEvent::Type::KeyDown, key));
    Frame();
    host_.inject(InputEvent::KeyEvent(InputEvent::Type::KeyUp, key));
    Frame();
  } else if (name == "pause" || name == "resume") {
    // To the background: focus goes first, then the pause; back: the reverse.
    const bool pause = name == "pause";
    InputEvent focus, paused;
    focus.type = InputEvent::Type::Focus;
    focus.flag = !pause;
    paused.type = InputEvent::Type::Pause;
    paused.flag = pause;
    // pause injects focus false and then pause true; resume injects pause false and then focus
    // true. Both events go in before the one frame.
    host_.inject(pause ? focus : paused);
    host_.inject(pause ? paused : focus);
    Frame();
  } else if (name == "solve") {
    // Merges "moves" and "cleared" into the result line.
    result.update(Solve(a.empty() ? 0 : *ScriptParser::Integer(a[0])));
  } else if (name == "place") {
    int index = *ScriptParser::Integer(a[0]);
    // A refused drop is not a failure: the command still reports ok, with "placed" false, and the
    // script goes on.
    result["placed"] = PlacePiece(index, *ScriptParser::Integer(a[1]), *ScriptParser::Integer(a[2]),
                                  *ScriptParser::Integer(a[3]));
    result["cleared"] = StageManager::Instance() && StageManager::Instance()->IsCleared();
  } else if (name == "drop-off") {
    DropOff(*ScriptParser::Integer(a[0]));
  } else if (name == "state") {
    result["state"] = ScriptState::Collect();
  } else if (name == "expect") {
    // Looks once, without running a frame; `until` is the command that waits.
    if (!SceneQuery::ShowsText(engine_, a[0]))
      throw Failure{"expected '" + a[0] + "' on screen (" + OnScreenSummary() + ")"};
  } else if (name == "expect-state") {
    const json wanted = JsonArgument(a[1], c.quoted[1]);
    json state = ScriptState::Collect();
    json::json_pointer pointer(a[0]);
    // Tested first because at() throws on a missing path, and so that the message can tell nothing
    // there from a wrong value.
    if (!state.contains(pointer))
      throw Failure{"expect-state " + a[0] + ": expected " + wanted.dump() + ", the state has nothing there"};
    const json& got = state.at(pointer);
    if (got != wanted) throw Failure{"expect-state " + a[0] + ": expected " + wanted.dump() + ", got " + got.dump()};
  } else if (name == "screenshot") {
    std::filesystem::path path(a[0]);
    // Absolute paths are kept; relative ones go below the screenshot folder when one is set.
    if (path.is_relative() && !screenshotFolder_.empty()) path = std::filesystem::path(screenshotFolder_) / path;
    // An empty std::function would throw when called, so a host without screenshots is reported as
    // a failed save.
    if (!host_.screenshot || !host_.screenshot(path.string()))
      throw Failure{"the screenshot could not be saved to " + path.string()};
    result["file"] = path.string();
  } else if (name == "quit") {
    // Runs no frame and does not touch the game. Run still prints the ok line, and the script then
    // ends with 0.
    return Next::Quit;
  } else {
    // Reached when a command is in the parser's table but has no branch here.
    throw Failure{"unknown command '" + name + "'"};
  }
  return Next::Continue;
}
