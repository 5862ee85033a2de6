// The script runner of `brickfield --script` on the real client scene
// (headless, fake transport), its language, and the client's command line.

#include <algorithm>
#include <sstream>

#include "ClientSceneFixture.h"
#include "app/ClientOptions.h"
#include "app/script/ScriptParser.h"
#include "app/script/ScriptRunner.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/Text.h"
#include "engine/headless/ScriptState.h"
#include "match/core/GameManager.h"
#include "match/core/GameMode.h"
#include "playfield/Block.h"
#include "playfield/StageManager.h"
#include "puzzle/PuzzleData.h"
#include "screens/practice/PracticeView.h"
#include "shell/Modals.h"

namespace {

using nlohmann::json;

// --- The language ------------------------------------------------------------

TEST(ScriptLanguage, LinesAreCheckedBeforeTheyRun) {
  // A row is read in one of three ways. A non-empty `error` means the line must be refused; an
  // empty `error` with an empty `name` means it is accepted but holds nothing to run; otherwise
  // name and arguments must match exactly.
  struct Case {
    const char* line;
    const char* name;                     // "" for a line without a command
    std::vector<std::string> args;
    const char* error;                    // part of the error, "" when none
  };
  const Case cases[] = {
      {"", "", {}, ""},
      {"   # a comment", "", {}, ""},
      {"wait 1.5", "wait", {"1.5"}, ""},
      {"  tap   Practice   # the launcher", "tap", {"Practice"}, ""},
      {R"(tap "Solo stage 1")", "tap", {"Solo stage 1"}, ""},
      {R"(type "say \"hi\" \\o/")", "type", {R"(say "hi" \o/)"}, ""},
      {"until clear", "until", {"clear"}, ""},
      {"until clear 2", "until", {"clear", "2"}, ""},
      {"until-view Practice 0.5", "until-view", {"Practice", "0.5"}, ""},
      {R"(expect-state /record/level 3)", "expect-state", {"/record/level", "3"}, ""},
      {"place 0 1 2 3", "place", {"0", "1", "2", "3"}, ""},
      {"solve", "solve", {}, ""},
      {"solve 1", "solve", {"1"}, ""},
      {"solve first", "", {}, "'first' is not a whole number from 0"},
      {"solve 1 2", "", {}, "solve takes 0 or 1 argument, got 2"},
      {"key Return", "key", {"Return"}, ""},
      {"key F12", "key", {"F12"}, ""},
      {"drag 0,0 Practice/Header/Back", "drag", {"0,0", "Practice/Header/Back"}, ""},
      {"fly", "", {}, "unknown command 'fly'"},
      {"wait", "", {}, "wait takes 1 argument, got 0"},
      {"tap Solo stage 1", "", {}, "tap takes 1 argument, got 3"},
      {"until clear 2 3", "", {}, "until takes 1 or 2 arguments"},
      {"wait -1", "", {}, "'-1' is not a number of seconds"},
      {"wait soon", "", {}, "'soon' is not a number of seconds"},
      {"frames 1.5", "", {}, "'1.5' is not a whole number"},
      {"place 0 1 2 4", "", {}, "'4' is not a number of quarter turns"},
      {"key hyper", "", {}, "'hyper' is not a key name"},
      {"expect-state record/level 3", "", {}, "is not a JSON pointer"},
      {R"(tap "Practice)", "", {}, "a quote is not closed"},
      {R"(tap "Prac"tice)", "", {}, "a closing quote must be followed by a blank"},
      {R"(tap "")", "", {}, "an empty argument"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The 7 is an arbitrary line number; the parser has to carry it into the command, since later
    // error messages quote it.
    ScriptParse p = ScriptParser::ParseLine(c.line, 7);
    // `*c.error` looks at the first character, so "" counts as no error. For a refused line the
    // row's empty name and args are not compared.
    if (*c.error) {
      EXPECT_FALSE(p.ok());
      // A substring is enough, so a row can leave out the rest of the message, such as the list of
      // what would have been accepted.
      EXPECT_NE(p.error.find(c.error), std::string::npos) << p.error;
      continue;
    }
    ASSERT_TRUE(p.ok()) << p.error;
    // Blank and comment lines parse without error and without a command. They have to be handled
    // before the checks below, which dereference `p.command`.
    if (!*c.name) {
      EXPECT_FALSE(p.command);
      continue;
    }
    ASSERT_TRUE(p.command);
    EXPECT_EQ(p.command->name, c.name);
    EXPECT_EQ(p.command->args, c.args);
    EXPECT_EQ(p.command->line, 7);
  }
}

// Quotes decide the type of an expected value: "1" in quotes is text and does not equal the number
// 1. The parser strips the quotes from the argument, so `quoted` keeps that fact, one flag for
// each argument.
TEST(ScriptLanguage, QuotedValuesAreText) {
  ScriptParse p = ScriptParser::ParseLine(R"(expect-state /record/level "1")", 1);
  ASSERT_TRUE(p.ok() && p.command);
  EXPECT_EQ(p.command->quoted, (std::vector<bool>{false, true}));
  // Quotes count as argument quotes at the start of an argument. Here the argument starts with a
  // bracket, so the inner quotes stay in place and the JSON array arrives intact, marked as not
  // quoted.
  p = ScriptParser::ParseLine(R"(expect-state /dialogs/0/texts ["Error","OK"])", 1);
  ASSERT_TRUE(p.ok() && p.command);
  EXPECT_EQ(p.command->args[1], R"(["Error","OK"])");
  EXPECT_EQ(p.command->quoted, (std::vector<bool>{false, false}));
}

TEST(ClientCommandLine, OptionsAndTheirMistakes) {
  // The lambda's parameter type lets the calls below pass plain braced lists. The list starts with
  // the first option, without a program name.
  auto parse = [](std::vector<std::string> args) { return ClientCommandLine::Parse(args); };
  // Values that begin with a dash must still be taken as values: "-" for the script and "-12" for
  // the seed are not mistaken for options.
  ClientOptionsParse p = parse({"--headless", "--script", "-", "--data-dir", "d", "--config", "c.json", "--language",
                                "ja", "--seed", "-12", "--clock", "2027-03-23T12:00:00Z"});
  ASSERT_TRUE(p.ok()) << p.error;
  EXPECT_TRUE(p.options.headless);
  EXPECT_EQ(p.options.script, "-");
  EXPECT_EQ(p.options.dataDir, "d");
  EXPECT_EQ(p.options.configFile, "c.json");
  EXPECT_EQ(p.options.language, SystemLanguage::Japanese);
  EXPECT_EQ(p.options.seed, -12);
  // Milliseconds since 1970 in UTC: 20900 days * 86400 s = 1805760000 s, plus 43200 s for noon,
  // times 1000.
  EXPECT_EQ(p.options.clockUtcMilliseconds, 1805803200000LL);

  // Each row breaks one rule. 4294967296 is 2^32, one more than a 32-bit integer can hold, and 30
  // February has the right form but does not exist. A script decides its own length, so it
  // excludes --frames, and --frames excludes --seconds.
  const std::vector<std::pair<std::vector<std::string>, const char*>> bad = {
      {{"--language", "fr"}, "--language is ja or en"},
      {{"--seed", "4294967296"}, "--seed needs a whole number"},
      {{"--clock", "2027-02-30"}, "--clock needs a UTC time"},
      {{"--frames", "-1"}, "--frames needs a non-negative number"},
      {{"--script"}, "--script needs a value"},
      {{"--script", "s.txt", "--frames", "3"}, "leave out --frames and --seconds"},
      {{"--frames", "3", "--seconds", "1"}, "not both"},
      {{"--fullscreen"}, "unknown argument '--fullscreen'"},
  };
  for (const auto& [args, error] : bad) {
    ClientOptionsParse b = parse(args);
    // A mistaken command line that parsed would leave `error` without the expected text, so the
    // search also catches options that are wrongly accepted.
    EXPECT_NE(b.error.find(error), std::string::npos) << args.front() << ": " << b.error;
  }
}

TEST(ClientCommandLine, UtcTimes) {
  // `nullopt` marks a text that must be refused. An offset is subtracted to reach UTC: 09:00+09:00
  // is midnight, so 0, while 00:00-00:30 is half an hour later, 1800 s or 1800000 ms. Hour 24, a
  // one-digit month, trailing letters and 29 February outside a leap year are refused.
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"1970-01-01", 0},
      {"1970-01-01T00:00:01Z", 1000},
      {"1970-01-01T00:00:01.25Z", 1250},
      {"1970-01-01T09:00+09:00", 0},
      {"1970-01-01T00:00:00-00:30", 1800000},
      {"2024-02-29T23:59:59Z", 1709251199000},
      {"2023-02-29", std::nullopt},
      {"2027-03-23T24:00:00Z", std::nullopt},
      {"2027-03-23T12:00:00Zulu", std::nullopt},
      {"2027-3-23", std::nullopt},
      {"now", std::nullopt},
  };
  for (const auto& [text, ms] : cases) EXPECT_EQ(ClientCommandLine::ParseUtc(text), ms) << text;
}

// --- The runner on the client scene ---------------------------------------------

struct PauseProbe : Component {
  // Calls are kept in order, so a test can check both the values and that nothing was sent twice.
  std::vector<bool> pauses, focuses;
  void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
  void OnApplicationFocus(bool focused) override { focuses.push_back(focused); }
};

// What one script left behind: the runner's status (0 for success, 1 for failure), its output with
// one JSON object for each command reported, and its error lines as plain text.
struct ScriptRun {
  // Neither of the values the tests expect, so a run that was not carried out cannot pass for
  // either.
  int status = -1;
  std::vector<json> lines;
  std::vector<std::string> errors;
};

struct ScriptTest : apptest::ClientScene {
  // The catalog is static, so it is emptied first and holds the practice screen by the time the
  // base SetUp runs. The server's answer comes between two short runs: the client starts, receives
  // its record, then settles. A dialog left open would cover the buttons the scripts tap, hence
  // the last check.
  void SetUp() override {
    ViewCatalog::ResetForTests();
    ViewCatalog::AddScreen<PracticeView>("Practice", &PracticeView::Build);
    apptest::ClientScene::SetUp();
    Run(0.1);
    transport.Answer(200, apptest::Envelope("script-user"));
    Run(0.9);
    ASSERT_FALSE(ModalManager::IsOpened());
  }
  // The scene is taken down before the static state its objects use is reset. Entries a test adds
  // with ScriptState::Set are static too and would otherwise reach the next test.
  void TearDown() override {
    apptest::ClientScene::TearDown();
    ScriptState::ResetForTests();
    PuzzleData::ResetForTests();
    GameMode::ResetForTests();
    GameManager::ResetForTests();
    Block::ResetForTests();
    StageManager::ResetForTests();
  }

  // Runs one script to its end and collects what it printed. Each call makes a new runner, but the
  // scene stays as it is, so a second call in the same test goes on from the screen, dialogs and
  // puzzle the first one left.
  ScriptRun RunScript(const std::string& script, bool withScreenshots = false) {
    ScriptHost host;
    // One frame for each call: the runner decides how many to run and can look at the scene
    // between them.
    host.frame = [this] { backend.RunFrames(*engine, 1); };
    host.inject = [this](const InputEvent& e) { backend.Inject(e); };
    // Virtual time, which advances with the frames, so a scripted wait of several seconds costs no
    // real waiting.
    host.seconds = [this] { return backend.GetVirtualClock().RealtimeSeconds(); };
    if (withScreenshots) host.screenshot = [this](const std::string& path) {
      shots.push_back(path);
      return true;
    };
    std::ostringstream out, err;
    ScriptRunner runner(*engine, host, out, err);
    runner.SetScreenshotFolder(folder.string());
    ScriptRun run;
    run.status = runner.RunText(script);
    std::istringstream lines(out.str()), errors(err.str());
    // `json::parse` throws on text that is not JSON, so a stray message in the output fails the
    // test here.
    for (std::string l; std::getline(lines, l);) run.lines.push_back(json::parse(l));
    for (std::string l; std::getline(errors, l);) run.errors.push_back(l);
    return run;
  }
  std::vector<std::string> shots;
};

// Three commands, so in a script that starts with this the next command reports at index 3. The
// closing newline lets more commands be appended directly.
constexpr const char* kToPractice = "tap Practice\nuntil-view Practice\ntap Generate\n";

TEST_F(ScriptTest, SolveDragsEveryPieceToTheFirstAnswer) {
  int clicks = 0, drags = 0;
  Block::OnClickEvent += [&clicks] { ++clicks; };
  Block::OnDragEvent += [&drags] { ++drags; };
  ScriptRun run = RunScript(std::string(kToPractice) + "solve\nexpect clear\nstate\n");
  ASSERT_EQ(run.status, 0) << (run.errors.empty() ? "" : run.errors[0]);
  // Three lines from kToPractice, then solve at 3, expect at 4 and state at 5; the indexes below
  // depend on this order.
  ASSERT_EQ(run.lines.size(), 6u);
  EXPECT_TRUE(run.errors.empty());
  // `tap Practice` matched the visible text, so the node reported is the button's label and not
  // the button itself.
  EXPECT_EQ(run.lines[0]["node"], "Client/ViewManager/MainWrapper/ShellView/Screens/Practice/Label");
  // Real gestures: one drag per piece the answer uses, taps to turn them.
  const json& puzzle = run.lines[5]["state"]["puzzle"];
  // A null answer marks a piece this answer leaves in the stock. Only the others are dragged, and
  // `moves` counts those drags without the taps that turn pieces.
  int used = 0;
  for (const auto& a : puzzle["answer"]) used += a.is_null() ? 0 : 1;
  EXPECT_EQ(drags, used);
  EXPECT_EQ(run.lines[3]["moves"], used);
  EXPECT_EQ(puzzle["cleared"], true);
  for (std::size_t i = 0; i < puzzle["pieces"].size(); ++i) {
    const json& piece = puzzle["pieces"][i];
    const json& answer = puzzle["answer"][i];
    if (answer.is_null()) continue;
    EXPECT_EQ(piece["row"], answer["row"]);
    EXPECT_EQ(piece["col"], answer["col"]);
    EXPECT_EQ(piece["turns"], answer["turns"]);
  }
  EXPECT_GE(clicks, 0);
  // Checks the game's own objects as well, so the script's report of a cleared puzzle is not taken
  // on its word.
  auto* manager = dynamic_cast<PracticeGameManager*>(GameManager::CurrentGameManager());
  ASSERT_TRUE(manager);
  EXPECT_TRUE(manager->isCleared);
}

TEST_F(ScriptTest, SolveTakesTheAnswerAskedForAndNamesWhatCoversAPiece) {
  ScriptRun first = RunScript(std::string(kToPractice) + "state\n");
  ASSERT_EQ(first.status, 0);
  const auto& package = PuzzleData::CurrentPuzzleData->PiecePackage;
  // Answers are numbered from 0, so `count` is the first number that does not exist and `count -
  // 1` the last that does. With 3 answers, `solve 2` works and `solve 3` is refused.
  const std::size_t count = package.front()->Answers.size();
  ASSERT_GE(count, 1u);
  // The last answer: every piece where that answer has it.
  const int last = static_cast<int>(count) - 1;
  ScriptRun run = RunScript("solve " + std::to_string(last) + "\nstate\n");
  ASSERT_EQ(run.status, 0) << (run.errors.empty() ? "" : run.errors[0]);
  const json& pieces = run.lines[1]["state"]["puzzle"]["pieces"];
  for (std::size_t i = 0; i < StageManager::blockList.size(); ++i) {
    const Block* b = StageManager::blockList[i];
    // The order of blockList need not be that of the package, so the answer is looked up by the
    // block's `pieceID`, while `i` stays the index in the state.
    const Answer& a = package[static_cast<std::size_t>(b->pieceID)]->Answers[static_cast<std::size_t>(last)];
    EXPECT_EQ(pieces[i]["placed"], !a.IsUnused()) << i;
    if (a.IsUnused()) continue;
    // In an Answer `x` is the row and `y` the column.
    EXPECT_EQ(pieces[i]["row"], a.x) << i;
    EXPECT_EQ(pieces[i]["col"], a.y) << i;
  }
  ScriptRun missing = RunScript("solve " + std::to_string(count) + "\n");
  EXPECT_EQ(missing.status, 1);
  ASSERT_EQ(missing.errors.size(), 1u);
  EXPECT_NE(missing.errors[0].find("there is no answer " + std::to_string(count)), std::string::npos)
      << missing.errors[0];
  // A dialog over the pieces: the drag would land on it, so the script says so.
  ASSERT_EQ(RunScript(std::string(kToPractice)).status, 0);
  // Opened from code and not by a command, so the dialog is already there when the next script
  // starts.
  ASSERT_TRUE(ModalManager::Open<MessageModal>());
  ScriptRun covered = RunScript("solve\n");
  EXPECT_EQ(covered.status, 1);
  ASSERT_EQ(covered.errors.size(), 1u);
  EXPECT_NE(covered.errors[0].find("is covered by Client/ModalManager/MessageModal"), std::string::npos)
      << covered.errors[0];
}

TEST_F(ScriptTest, PlaceAndDropOffMovePiecesAsAPlayerWould) {
  ScriptRun first = RunScript(std::string(kToPractice) + "state\n");
  ASSERT_EQ(first.status, 0);
  const json answer = first.lines.back()["state"]["puzzle"]["answer"];
  // Looks for the first piece the answer uses; a null entry has no cell to place it on.
  int piece = 0;
  while (answer[piece].is_null()) ++piece;
  const json& a = answer[piece];
  const std::string p = std::to_string(piece);
  // The order is piece, row, column, quarter turns. Piece 0 at row 2, column 3 with one turn gives
  // "place 0 2 3 1".
  const std::string place = "place " + p + " " + a["row"].dump() + " " + a["col"].dump() + " " + a["turns"].dump();
  // Five commands, so the first `place` reports at index 0 and the second at index 4. The puzzle
  // is generated, so cell 0 0 may or may not fit; a piece that goes back to its slot is reported
  // as not placed and does not fail the script.
  ScriptRun run = RunScript(place + "\nexpect-state /puzzle/pieces/" + p + "/placed true\n" + "drop-off " + p +
                            "\nexpect-state /puzzle/pieces/" + p + "/placed false\n" +
                            // A cell outside the answer's shape: refused, back to the stock.
                            "place " + p + " 0 0 " + a["turns"].dump() + "\n");
  ASSERT_EQ(run.status, 0) << (run.errors.empty() ? "" : run.errors[0]);
  EXPECT_EQ(run.lines[0]["placed"], true);
  // One piece is on the field and the puzzle is still open, so the answer needs more than one.
  EXPECT_EQ(run.lines[0]["cleared"], false);
  EXPECT_EQ(StageManager::blockList[static_cast<std::size_t>(piece)]->isPlacedOnField,
            run.lines[4]["placed"].get<bool>());

  ScriptRun wrong = RunScript("drop-off " + p + "\n");
  // Had the last `place` succeeded, the piece would be on the field and `drop-off` would rightly
  // work, so the error is expected only when it is in the stock.
  if (!StageManager::blockList[static_cast<std::size_t>(piece)]->isPlacedOnField) {
    EXPECT_EQ(wrong.status, 1);
    ASSERT_EQ(wrong.errors.size(), 1u);
    EXPECT_NE(wrong.errors[0].find("piece " + p + " is not on the field"), std::string::npos) << wrong.errors[0];
  }
  // Row 40 and piece 99 are well-formed numbers, so the parser lets them through; only the running
  // puzzle can tell that they do not exist. Unlike a cell that does not fit, these end the script
  // with status 1.
  ScriptRun outside = RunScript("place 0 40 0 0\n");
  EXPECT_EQ(outside.status, 1);
  ASSERT_EQ(outside.errors.size(), 1u);
  EXPECT_NE(outside.errors[0].find("outside the field"), std::string::npos) << outside.errors[0];
  ScriptRun missing = RunScript("place 99 0 0 0\n");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.errors.at(0).find("there is no piece 99"), std::string::npos);
}

TEST_F(ScriptTest, StateHasTheShellsKeysAndThoseOfLaterLayers) {
  int calls = 0;
  // Returns a higher number at each reading. `until-state` can therefore reach 5 only by building
  // the state anew while it waits; a value read once would time out.
  ScriptState::Set("match", [&calls] { return json{{"puzzleIndex", ++calls}}; });
  // A source that throws must not spoil the whole state: its message appears under its own key and
  // the other keys stay readable.
  ScriptState::Set("broken", []() -> json { throw std::runtime_error("no record yet"); });
  ScriptRun run = RunScript("tap Message\nuntil Error\nstate\nuntil-state /match/puzzleIndex 5\n");
  ASSERT_EQ(run.status, 0) << (run.errors.empty() ? "" : run.errors[0]);
  const json& state = run.lines[2]["state"];
  for (const char* key : {"view", "dialogs", "texts", "mode", "record", "puzzle", "match", "broken"})
    EXPECT_TRUE(state.contains(key)) << key;
  EXPECT_EQ(state["view"], "ShellView");
  EXPECT_EQ(state["record"]["id"], "script-user");
  // The state is printed to the output, so the record is shown without this field.
  EXPECT_FALSE(state["record"].contains("salt"));
  // Without a puzzle the key is still present, with null as its value, so a script can test for
  // it.
  EXPECT_EQ(state["puzzle"], nullptr);
  EXPECT_EQ(state["broken"], (json{{"error", "no record yet"}}));
  ASSERT_EQ(state["dialogs"].size(), 1u);
  EXPECT_EQ(state["dialogs"][0]["name"], "MessageModal");
  EXPECT_EQ(state["dialogs"][0]["texts"][0], "Error");
  EXPECT_EQ(state["dialogs"][0]["texts"][1], "No Internet Connection");
  const json& texts = state["texts"];
  // The top-level list covers the whole screen, so the dialog's text appears there as well as
  // under its dialog.
  EXPECT_NE(std::find(texts.begin(), texts.end(), json("No Internet Connection")), texts.end());
  EXPECT_GE(calls, 5);

  // The source refers to the local `calls`, so it is taken out while that still exists. Afterwards
  // the key is gone altogether, not null.
  ScriptState::Remove("match");
  ScriptRun later = RunScript("state\n");
  EXPECT_FALSE(later.lines[0]["state"].contains("match"));
}

TEST_F(ScriptTest, ATapOnACoveredButtonFailsWithWhatCoversIt) {
  ScriptRun run = RunScript("tap Message\nuntil Error\ntap Practice\nwait 5\n");
  EXPECT_EQ(run.status, 1);
  // Two commands that worked and the tap that failed; `wait 5` left no line because the first
  // failure ends the script.
  ASSERT_EQ(run.lines.size(), 3u);
  EXPECT_EQ(run.lines[2]["ok"], false);
  ASSERT_EQ(run.errors.size(), 1u);
  EXPECT_NE(run.errors[0].find("brickfield: script line 3 (tap Practice): 'Practice' is covered by "
                               "Client/ModalManager/MessageModal"),
            std::string::npos)
      << run.errors[0];
  // The dialog's own button is on top: tapping it by its label closes it.
  ScriptRun close = RunScript("tap OK\nuntil-state /dialogs []\ntap Practice\nuntil-view Practice\n");
  EXPECT_EQ(close.status, 0) << (close.errors.empty() ? "" : close.errors[0]);
}

TEST_F(ScriptTest, FailedExpectationsNameTheMismatch) {
  struct Case {
    const char* script;
    const char* error;
  };
  // A bare word such as ShellSecondView is compared as text and a bare 1 as a number. The commands
  // that wait carry short limits, so the failure comes soon.
  const Case cases[] = {
      {"expect-state /view ShellSecondView", "expect-state /view: expected \"ShellSecondView\", got \"ShellView\""},
      {"expect-state /record/level \"1\"", "expected \"1\", got 1"},
      {"expect-state /record/nothing 1", "the state has nothing there"},
      {"expect Nowhere", "expected 'Nowhere' on screen (view ShellView, texts [\"BRICK FIELD\""},
      {"until Nowhere 0.25", "'Nowhere' did not appear within 0.25 s"},
      {"until-view Practice 0.5", "view 'Practice' did not open within 0.5 s"},
      {"until-state /view \"Practice\" 0.5", "until-state /view: \"Practice\" did not come within 0.5 s (last: \"ShellView\")"},
      {"screenshot shot.png", "the screenshot could not be saved"},
      {"tap Nowhere", "nothing on screen is labelled or named 'Nowhere'"},
      {"drag Nowhere 0,0", "nothing on screen is labelled or named 'Nowhere'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // Taken anew for each case because all of them share one scene and its clock. At 60 frames a
    // second the 1000 frames would add about 16.7 s, far over the 2 s allowed below.
    const double before = backend.GetVirtualClock().RealtimeSeconds();
    ScriptRun run = RunScript(std::string("expect-state /record/level 1\n") + c.script + "\nframes 1000\n");
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_NE(run.errors[0].find(c.error), std::string::npos) << run.errors[0];
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_EQ(run.lines[0]["ok"], true);
    EXPECT_EQ(run.lines[1]["ok"], false);
    EXPECT_EQ(run.lines[1]["line"], 2);
    // The same message goes to both streams, so a program reading the JSON needs no access to the
    // error text.
    EXPECT_NE(run.lines[1]["error"].get<std::string>().find(c.error), std::string::npos);
    // The run ended there: the thousand frames after it never ran.
    EXPECT_LT(backend.GetVirtualClock().RealtimeSeconds() - before, 2.0);
  }
}

TEST_F(ScriptTest, ABadLineStopsTheScriptBeforeAnythingRuns) {
  const double before = backend.GetVirtualClock().RealtimeSeconds();
  ScriptRun run = RunScript("wait 3\ntap Practice\nwiat 1\n");
  EXPECT_EQ(run.status, 1);
  ASSERT_EQ(run.lines.size(), 1u);
  EXPECT_EQ(run.lines[0]["line"], 3);
  ASSERT_EQ(run.errors.size(), 1u);
  EXPECT_NE(run.errors[0].find("brickfield: script line 3 (wiat 1): unknown command 'wiat'"), std::string::npos);
  // Exact equality is right here, since not a single frame may have run.
  EXPECT_EQ(backend.GetVirtualClock().RealtimeSeconds(), before);
}

TEST_F(ScriptTest, TimeInputPauseAndQuit) {
  auto* probe = engine->Root()->CreateChild("Probe")->AddComponent<PauseProbe>();
  // A text field on top of everything.
  Node* fieldNode = engine->Root()->CreateChild("NameField");
  fieldNode->SetSizeDelta({400, 100});
  fieldNode->AddComponent<Image>();
  Node* shown = fieldNode->CreateChild("Text");
  shown->Stretch();
  auto* field = fieldNode->AddComponent<InputField>();
  // The field shows its text through this component, on a child stretched over the field.
  field->textComponent = shown->AddComponent<Text>("", 36);
  std::vector<std::string> edits;
  // Collects the text at the end of an edit, not at each key, so one entry is expected for the
  // whole typing.
  field->onEndEdit += [&edits](const std::string& t) { edits.push_back(t); };

  const double before = backend.GetVirtualClock().RealtimeSeconds();
  // The typed text ends in "!", which backspace removes, and return ends the edit. `quit` stands
  // before a long wait to show that nothing after it runs.
  ScriptRun run = RunScript(
      "wait 0.5\nframes 30\npause\nresume\ntap NameField\ntype ぶろっく!\nkey backspace\nkey return\n"
      "screenshot a.png\nscreenshot /elsewhere/b.png\nquit\nwait 100\n",
      true);
  ASSERT_EQ(run.status, 0) << (run.errors.empty() ? "" : run.errors[0]);
  // Twelve commands are written and eleven report: `quit` is the last, and it ends the script with
  // status 0.
  ASSERT_EQ(run.lines.size(), 11u);
  EXPECT_NEAR(run.lines[0]["time"].get<double>() - before, 0.5, 1e-3);
  // 30 frames take the same 0.5 s as the wait before them, so the virtual clock runs at 60 frames
  // a second.
  EXPECT_NEAR(run.lines[1]["time"].get<double>() - run.lines[0]["time"].get<double>(), 0.5, 1e-3);
  EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false}));
  // Focus mirrors pause: it is lost on `pause` and comes back on `resume`.
  EXPECT_EQ(probe->focuses, (std::vector<bool>{false, true}));
  EXPECT_EQ(edits, (std::vector<std::string>{"ぶろっく"}));
  // A relative path is put under the screenshot folder, while an absolute one is used as written.
  EXPECT_EQ(shots, (std::vector<std::string>{(folder / "a.png").string(), "/elsewhere/b.png"}));
  EXPECT_EQ(run.lines.back()["command"], "quit");
  EXPECT_LT(backend.GetVirtualClock().RealtimeSeconds() - before, 10.0);
}

}  // namespace
