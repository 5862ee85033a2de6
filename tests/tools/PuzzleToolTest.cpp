/*
 * Runs the built brickfield-puzzle program as a child process and checks its exit status, standard
 * output and standard error. The fixture gives each test a scratch directory; Run quotes the
 * arguments, redirects the three streams to files there and reads the results back. Most puzzles
 * used as input come from the tool's own generate command with a fixed seed. They are then parsed
 * or altered through PuzzleDataToSend and fed to solve, exact-cover or check. Some tests also call
 * the puzzle and hash code in this process and compare it with what the tool printed.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "match/XXHash.h"
#include "puzzle/PuzzleDataToSend.h"
#include "puzzle/RandomMatchPuzzleData.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

struct Result {
  // Stays -1 unless the command ended by a normal exit, so a crash cannot be mistaken for one of
  // the statuses 0, 1 or 2.
  int status = -1;
  std::string out;
  std::string err;
  // Counts newline characters, so a message without a final newline counts as 0 lines, and the
  // tests for exactly 1 also prove that the message is terminated.
  int ErrLines() const { return static_cast<int>(std::count(err.begin(), err.end(), '\n')); }
};

// Reads in binary mode so that the bytes compare exactly as written. A file that cannot be opened
// gives an empty string, not an error.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Single quotes make the POSIX shell take the argument literally. A quote inside closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An empty argument
// becomes '' and so still reaches the tool as an argument.
std::string Quote(const std::string& arg) {
  std::string q = "'";
  for (char ch : arg) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return q + "'";
}

class PuzzleTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests apart when several run at the same time, since
    // each one deletes its whole directory at the end.
    dir_ = fs::temp_directory_path() / ("bf-tool-test-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the tool with `args`, feeding `input` on standard input.
  Result Run(const std::vector<std::string>& args, const std::string& input = "") {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the shell opens it. The file is written even for empty input, so a command that
    // reads standard input meets end of file and does not wait on a terminal.
    std::ofstream(dir_ / "in") << input;
    std::string command = Quote(BF_PUZZLE_TOOL);
    for (const auto& a : args) command += " " + Quote(a);
    command += " < " + Quote((dir_ / "in").string()) + " > " + Quote((dir_ / "out").string()) + " 2> " +
               Quote((dir_ / "err").string());
    Result r;
    int raw = std::system(command.c_str());
    // std::system returns a wait status and not the exit code itself; on Linux an exit with 2
    // arrives as 512, so the code has to be extracted.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = Slurp(dir_ / "out");
    r.err = Slurp(dir_ / "err");
    return r;
  }
  // Puts text in the scratch directory and returns its path, for commands that take a FILE
  // argument. TearDown removes it with the directory.
  std::string File(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
    return (dir_ / name).string();
  }
  // A final newline adds no empty entry: "a\nb\n" gives two lines, which lets tests compare the
  // size with the number of puzzles printed.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // One generated puzzle line.
  std::string Generated(int seed, const std::string& params = "8,8,4,3,5,2,1") {
    Result r = Run({"generate", "--params", params, "--seed", std::to_string(seed)});
    // This function returns a value, so the ASSERT macros cannot be used in it. After a failed run
    // without output, at(0) throws and ends the test there.
    EXPECT_EQ(r.status, 0) << r.err;
    return Lines(r.out).at(0);
  }

  fs::path dir_;
};

// Lets two piece lists compare equal whatever their order, while duplicates still count.
std::vector<int> Sorted(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace

TEST_F(PuzzleTool, HelpAndUsageErrors) {
  Result top = Run({"--help"});
  EXPECT_EQ(top.status, 0);
  for (const char* name : {"catalogue", "solve", "exact-cover", "generate", "package", "stage", "hash", "check", "demo"}) {
    EXPECT_NE(top.out.find(name), std::string::npos) << name;
    Result help = Run({name, "--help"});
    EXPECT_EQ(help.status, 0) << name;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(help.out.rfind(std::string("usage: brickfield-puzzle ") + name, 0), 0u) << name;
  }
  // Each row is a whole argument list that must exit with 2. The rows fail at different points:
  // "8,8,3" has three values where seven are needed, while 99999999999 has only digits and an
  // accepted length of 11 but lies beyond the 32-bit range.
  const std::vector<std::vector<std::string>> usage{
      {},
      {"no-such-command"},
      {"catalogue", "extra"},
      {"solve", "a", "b"},
      {"exact-cover", "a", "b"},
      {"generate"},
      {"generate", "--params", "8,8,3"},
      {"generate", "--params", "8,8,3,3,5,2,x"},
      {"generate", "--params", "8,8,3,3,5,2,0", "--count", "0"},
      {"generate", "--params", "8,8,3,3,5,2,0", "--seed", "1.5"},
      {"generate", "--params", "8,8,3,3,5,2,0", "--bogus"},
      // Values out of their ranges.
      {"generate", "--params", "9,8,3,3,5,2,0"},
      {"generate", "--params", "8,0,3,3,5,2,0"},
      {"generate", "--params", "8,8,3,6,5,2,0"},
      {"generate", "--params", "8,8,3,3,7,2,0"},
      {"generate", "--params", "8,8,0,3,5,2,0"},
      {"generate", "--params", "8,8,33,2,2,1,0"},
      {"generate", "--params", "8,8,3,3,5,0,0"},
      {"generate", "--params", "8,8,3,3,5,2,-1"},
      {"package", "--seed-ms", "86400000"},
      {"package", "--seed-ms", "-1"},
      {"demo", "--seed-ms", "86400000"},
      {"stage", "--term", "season", "--level", "1"},
      {"stage", "--term", "202419", "--level", "0"},
      {"stage", "--term", "202419", "--level", "first"},
      {"package", "--seed-ms", "soon"},
      {"package", "extra"},
      {"stage", "--level", "3"},
      {"stage", "--term", "1", "--level", "3", "x"},
      {"hash", "1"},
      {"hash", "1", "two"},
      {"hash", "99999999999", "1"},
      {"check", "a", "b"},
      {"demo", "extra"},
  };
  for (const auto& args : usage) {
    Result r = Run(args);
    // The first row has no arguments at all, so args[0] may be read only after the check for
    // empty.
    EXPECT_EQ(r.status, 2) << (args.empty() ? "(none)" : args[0]) << " " << args.size();
    EXPECT_FALSE(r.err.empty());
  }
}

TEST_F(PuzzleTool, BadInputIsOneLineAndExitOne) {
  const std::string good = Generated(1);
  Json tooBig = Json::parse(good);
  // Only maxRow changes, so the arrays keep the length that fits the smaller field and no longer
  // agree with it.
  tooBig["maxRow"] = 9;
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"solve"}, "{not json"},
      {{"solve", (dir_ / "missing.json").string()}, ""},
      {{"exact-cover"}, "[]"},
      {{"check"}, tooBig.dump()},
      {{"check"}, "{\"maxRow\":1}"},
  };
  for (const auto& [args, input] : cases) {
    Result r = Run(args, input);
    EXPECT_EQ(r.status, 1) << args[0] << " " << input;
    EXPECT_EQ(r.ErrLines(), 1) << r.err;
    EXPECT_EQ(r.err.rfind("brickfield-puzzle: ", 0), 0u) << r.err;
  }
}

TEST_F(PuzzleTool, ImpossibleGenerateParametersAreRefusedBeforeAnyAttempt) {
  // Each refusal is one English line naming the reason; none starts the
  // attempts (a 1 x 1 field used to run all 1000 and end in Japanese).
  const std::vector<std::pair<std::string, std::string>> cases{
      {"1,1,1,2,2,1,0", "too small for one piece of 2 cells"},
      {"2,1,1,3,3,1,0", "too small for one piece of 3 cells"},
      {"2,2,3,2,2,1,0", "3 pieces of at least 2 cells need 6 cells"},
      {"8,8,20,4,6,2,0", "20 pieces of at least 4 cells need 80 cells"},
      {"8,8,2,2,2,1,0", "there is only 1 shape of 2 cells"},
      {"8,8,3,2,3,1,1", "3 pieces and 1 decoy must all be different shapes, but there are only 3 shapes of 2 to 3 cells"},
  };
  // The expected reasons follow from the numbers: 20 pieces of at least 4 cells need 80 cells
  // where an 8 by 8 field has 64, and 3 pieces plus 1 decoy need 4 different shapes where only 3
  // exist.
  for (const auto& [params, reason] : cases) {
    Result r = Run({"generate", "--params", params, "--seed", "1"});
    EXPECT_EQ(r.status, 1) << params;
    EXPECT_EQ(r.ErrLines(), 1) << r.err;
    EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
    // The cast matters where char is signed: a byte such as 0xE3 would be negative there and would
    // pass as less than 0x80.
    EXPECT_TRUE(std::all_of(r.err.begin(), r.err.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; }))
        << r.err;
    EXPECT_TRUE(r.out.empty());
  }
  // Possible parameters that never give an accepted puzzle (one domino has
  // one answer, and a single answer is not accepted) still run the attempts,
  // and say so in English.
  Result r = Run({"generate", "--params", "8,8,1,2,2,1,0", "--seed", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.ErrLines(), 1) << r.err;
  EXPECT_NE(r.err.find("no candidate was accepted in 1000 attempts"), std::string::npos) << r.err;
}

TEST_F(PuzzleTool, APuzzleWithoutPlayableCellsIsBadInput) {
  // All four cells are -1, and RequirePlayableCells looks for a value of at least 0. The object is
  // left open on purpose: the loop closes it with a brace, or first adds the answersArray that
  // check reads.
  const std::string empty =
      R"({"maxRow":2,"maxCol":2,"panelTypeArray":[false,false,false,false],"mineDistributionArray":[-1,-1,-1,-1],)"
      R"("pieceNumberArray":[0])";
  for (std::string command : {"solve", "exact-cover", "check"}) {
    Result r = Run({command}, empty + (command == "check" ? R"(,"answersArray":[0,-1,-1]})" : "}"));
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_EQ(r.err, "brickfield-puzzle: the puzzle has no playable cells\n") << command;
    EXPECT_TRUE(r.out.empty()) << command;
  }
}

TEST_F(PuzzleTool, CatalogueSolveAndExactCover) {
  Result cat = Run({"catalogue"});
  ASSERT_EQ(cat.status, 0);
  EXPECT_EQ(Json::parse(cat.out).size(), 88u);

  const std::string puzzle = Generated(2);
  Result solved = Run({"solve", File("p.json", puzzle)});
  ASSERT_EQ(solved.status, 0) << solved.err;
  PuzzleDataToSend flat = PuzzleDataToSend::FromJson(puzzle);
  // The flat list holds three numbers per piece and answer. With 4 pieces and 1 decoy, two answers
  // take 30 numbers, and 30 / 5 / 3 gives 2 again.
  const std::size_t answers = flat.answersArray.size() / flat.pieceNumberArray.size() / 3;
  EXPECT_EQ(Json::parse(solved.out)["count"].get<std::size_t>(), answers);

  Result cover = Run({"exact-cover"}, puzzle);
  ASSERT_EQ(cover.status, 0) << cover.err;
  EXPECT_NE(Lines(cover.out).at(0).find('|'), std::string::npos);
}

TEST_F(PuzzleTool, GenerateIsReproducibleForASeed) {
  // The two runs are separate processes, so equal puzzles can come only from the seed and the
  // parameters and not from state left in memory.
  Result a = Run({"generate", "--params", "8,8,5,3,6,1,1", "--seed", "77", "--count", "3"});
  Result b = Run({"generate", "--params", "8,8,5,3,6,1,1", "--seed", "77", "--count", "3"});
  ASSERT_EQ(a.status, 0) << a.err;
  auto la = Lines(a.out), lb = Lines(b.out);
  ASSERT_EQ(la.size(), 3u);
  ASSERT_EQ(lb.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    PuzzleDataToSend fa = PuzzleDataToSend::FromJson(la[i]), fb = PuzzleDataToSend::FromJson(lb[i]);
    EXPECT_EQ(fa.mineDistributionArray, fb.mineDistributionArray);
    EXPECT_EQ(Sorted(fa.pieceNumberArray), Sorted(fb.pieceNumberArray));
    // 5 pieces and 1 decoy make 6 entries; two answers of three numbers for each entry make the 36
    // required below.
    EXPECT_EQ(fa.pieceNumberArray.size(), 6u);
    EXPECT_GE(fa.answersArray.size(), 6u * 3 * 2);  // solo-like: at least two answers
  }
  // The seed is set once before the first puzzle, so the second one continues the random sequence
  // and must not repeat the first.
  EXPECT_NE(la[0], la[1]);
}

TEST_F(PuzzleTool, PackageAndDemoMakeAMatchPackage) {
  Result a = Run({"package", "--seed-ms", "45000000"});
  ASSERT_EQ(a.status, 0) << a.err;
  Json array = Json::parse(a.out);
  ASSERT_TRUE(array.is_array());
  ASSERT_EQ(array.size(), 6u);
  std::vector<std::string> texts = array.get<std::vector<std::string>>();
  EXPECT_EQ(RandomMatchPuzzleData::CastReceivedPuzzlePackage(texts).size(), 5u);

  // The same time of day must give the same package in a second process. The demo command prints
  // the six texts bare, one per line, where package wraps them in an array, so line i is compared
  // with string i.
  Result demo = Run({"demo", "--seed-ms", "45000000"});
  ASSERT_EQ(demo.status, 0) << demo.err;
  auto lines = Lines(demo.out);
  ASSERT_EQ(lines.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    PuzzleDataToSend d = PuzzleDataToSend::FromJson(lines[i]), p = PuzzleDataToSend::FromJson(texts[i]);
    EXPECT_EQ(d.mineDistributionArray, p.mineDistributionArray);
    EXPECT_EQ(Sorted(d.pieceNumberArray), Sorted(p.pieceNumberArray));
  }
  // Without --seed-ms the real clock supplies the seed and the puzzles vary, so only the exit
  // status can be checked.
  EXPECT_EQ(Run({"demo"}).status, 0);
}

TEST_F(PuzzleTool, StageAndHash) {
  // Both spellings of the term must lead to the same stage.
  Result a = Run({"stage", "--term", "2024-W19", "--level", "12"});
  Result b = Run({"stage", "--term", "202419", "--level", "12"});
  ASSERT_EQ(a.status, 0) << a.err;
  PuzzleDataToSend fa = PuzzleDataToSend::FromJson(a.out), fb = PuzzleDataToSend::FromJson(b.out);
  EXPECT_EQ(fa.mineDistributionArray, fb.mineDistributionArray);
  EXPECT_EQ(Sorted(fa.pieceNumberArray), Sorted(fb.pieceNumberArray));
  EXPECT_EQ(fa.pieceNumberArray.size(), 4u);  // stage 12: four pieces, no decoy

  EXPECT_EQ(Run({"hash", "0", "0"}).out, "148298089\n");  // 0x08D6D969
  // The hash is printed as a signed number: 0xEA951E9A is 3935641242, and taking away 4294967296
  // gives -359326054.
  EXPECT_EQ(Run({"hash", "1", "1"}).out, "-359326054\n");  // 0xEA951E9A
  // Also shows that a negative LEVEL is read as a number and not as an option.
  EXPECT_EQ(Run({"hash", "202419", "-7"}).out, std::to_string(XXHash::GetHash(202419, -7)) + "\n");
}

TEST_F(PuzzleTool, CheckFindsWrongAndMissingAnswers) {
  const std::string puzzle = Generated(3, "8,8,4,3,6,1,0");
  Result ok = Run({"check"}, puzzle);
  ASSERT_EQ(ok.status, 0) << ok.err;
  Json report = Json::parse(ok.out);
  EXPECT_TRUE(report["allAnswers"].get<bool>());
  EXPECT_EQ(report["answerCount"], report["solverAnswerCount"]);

  PuzzleDataToSend flat = PuzzleDataToSend::FromJson(puzzle);
  const std::size_t pieces = flat.pieceNumberArray.size();
  // The list is grouped by piece, then by answer, so perPiece is 3 times the number of answers: 9
  // for three answers.
  const std::size_t perPiece = flat.answersArray.size() / pieces;
  // Drop the last answer: the list is no longer complete.
  PuzzleDataToSend fewer = flat;
  fewer.answersArray.clear();
  // Dropping one answer means cutting the last three numbers from the block of every piece. With
  // perPiece 9, each block keeps its numbers 0 to 5; cutting only the end of the whole list would
  // break the grouping.
  for (std::size_t i = 0; i < pieces; ++i)
    fewer.answersArray.insert(fewer.answersArray.end(), flat.answersArray.begin() + static_cast<long>(i * perPiece),
                              flat.answersArray.begin() + static_cast<long>((i + 1) * perPiece - 3));
  Result missing = Run({"check"}, fewer.ToJson());
  EXPECT_EQ(missing.status, 1);
  EXPECT_FALSE(Json::parse(missing.out)["allAnswers"].get<bool>());
  EXPECT_TRUE(Json::parse(missing.out)["legalCoverings"].get<bool>());
  // Standard error carries only the first problem, while the JSON report on standard output holds
  // the full list.
  EXPECT_EQ(missing.ErrLines(), 1);

  // Answer 1 repeated as answer 2: the same covering listed twice.
  PuzzleDataToSend twice = flat;
  // Writing at offsets 3 to 5 of each block needs a second answer. The puzzle was generated
  // without --permit-single, so it has at least two.
  for (std::size_t i = 0; i < pieces; ++i)
    for (int k = 0; k < 3; ++k) twice.answersArray[i * perPiece + 3 + static_cast<std::size_t>(k)] = flat.answersArray[i * perPiece + static_cast<std::size_t>(k)];
  Result repeated = Run({"check"}, twice.ToJson());
  EXPECT_EQ(repeated.status, 1);
  EXPECT_NE(repeated.err.find("same covering"), std::string::npos) << repeated.err;

  // Numbers changed under a piece: the listed answers break the number rule.
  PuzzleDataToSend renumbered = flat;
  // Each value of 1 or more changes: 1 becomes 2 and anything higher becomes 1. Values of 0 and -1
  // stay, so the set of playable cells is the same and the numbers alone are wrong.
  for (int& v : renumbered.mineDistributionArray)
    if (v >= 1) v = v == 1 ? 2 : 1;
  Result numbers = Run({"check"}, renumbered.ToJson());
  EXPECT_EQ(numbers.status, 1);
  EXPECT_FALSE(Json::parse(numbers.out)["numbersMatch"].get<bool>());
}
