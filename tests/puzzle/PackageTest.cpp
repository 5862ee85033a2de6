/*
 * Tests how match puzzles are generated, sent as JSON texts, checked and installed. The fixture's
 * Make fixes the clock and asks for a package of six texts, five main puzzles followed by the
 * sudden death. The tests then parse those texts, compare them with the package parameters, or
 * hand them to CastReceivedPuzzlePackage, which fills the static members of PuzzleData. Because
 * clock, catalogue and installed puzzles are shared static state, the fixture resets around each
 * of its tests. The PackageHelpers tests need no generated package and exercise the table, piece
 * and answer conversions directly.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/Random.h"
#include "puzzle/PieceCatalogue.h"
#include "puzzle/PuzzleCheck.h"
#include "puzzle/RandomMatchPuzzleData.h"

namespace {

using Json = nlohmann::ordered_json;

class Package : public ::testing::Test {
 protected:
  void SetUp() override { PuzzleData::ResetForTests(); }
  void TearDown() override {
    RandomMatchPuzzleData::ResetForTests();
    PuzzleData::ResetForTests();
  }
  static std::vector<std::string> Make(std::int32_t ms) {
    // The lambda holds ms by value, so the clock stays usable after Make returns and until it is
    // replaced or reset.
    RandomMatchPuzzleData::SetTimeOfDayClock([ms] { return ms; });
    return RandomMatchPuzzleData::CreatePuzzlePackageToSend();
  }
};

// A text with one member replaced.
std::string With(const std::string& text, const char* member, Json value) {
  Json json = Json::parse(text);
  // In an ordered_json, assigning to an existing member keeps its position, so the altered text
  // differs from the original in that value alone.
  json[member] = std::move(value);
  return json.dump();
}

}  // namespace

TEST_F(Package, FourPackagesDifferOnlyInSizesAndTheSuddenDeath) {
  const auto& list = RandomMatchPuzzleData::puzzlePackageList;
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0], &RandomMatchPuzzleData::goodQuestionForest);
  EXPECT_EQ(list[3], &RandomMatchPuzzleData::biggerIsBetter_Hard);
  // Smallest and largest piece size per package: the first two share 3 to 5 blocks, the last two 5
  // to 6.
  const int sizes[4][2] = {{3, 5}, {3, 5}, {5, 6}, {5, 6}};
  const int suddenDeathPieces[4] = {3, 4, 3, 4};
  const int mainPieces[5] = {3, 3, 4, 4, 5}, mainDecoys[5] = {0, 1, 0, 1, 0};
  for (int k = 0; k < 4; ++k) {
    auto all = list[static_cast<std::size_t>(k)]->MainAndSuddenDeathParameters();
    ASSERT_EQ(all.size(), 6u);
    for (int i = 0; i < 6; ++i) {
      const PuzzleParameter& p = all[static_cast<std::size_t>(i)];
      // Index 5 is the sudden death, whose piece count depends on the package and which has one
      // decoy. For k = 1 and i = 5 the expected value is PuzzleParameter(8, 8, 4, 3, 5, 2, 1).
      int pieces = i < 5 ? mainPieces[i] : suddenDeathPieces[k];
      int decoys = i < 5 ? mainDecoys[i] : 1;
      EXPECT_EQ(p, PuzzleParameter(8, 8, pieces, sizes[k][0], sizes[k][1], 2, decoys)) << k << " " << i;
    }
  }
}

TEST_F(Package, SixValidTextsWithTheSixMembersInOrder) {
  // The first millisecond of a day, one in between, and the last (24 * 3600 * 1000 - 1).
  for (std::int32_t ms : {0, 12'345'678, 86'399'999}) {
    auto texts = Make(ms);
    ASSERT_EQ(texts.size(), 6u);
    // The package is the one the seeded generator's first draw names.
    Random::InitState(ms);
    // This draw has to come straight after the reseeding, since any earlier draw would shift the
    // sequence and name another package.
    const PuzzlePackage& package = *RandomMatchPuzzleData::puzzlePackageList[static_cast<std::size_t>(Random::Range(0, 4))];
    auto parameters = package.MainAndSuddenDeathParameters();
    for (std::size_t i = 0; i < 6; ++i) {
      Json json = Json::parse(texts[i]);
      std::vector<std::string> keys;
      // ordered_json iterates in text order; the default json type sorts its keys, which would
      // hide a wrong member order.
      for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
      EXPECT_EQ(keys, (std::vector<std::string>{"maxRow", "maxCol", "panelTypeArray", "mineDistributionArray",
                                                "pieceNumberArray", "answersArray"}));
      PuzzleDataToSend flat = PuzzleDataToSend::FromJson(texts[i]);
      // Decoys are sent along with the real pieces, so the second main puzzle lists 3 + 1 = 4
      // numbers.
      EXPECT_EQ(static_cast<int>(flat.pieceNumberArray.size()), parameters[i].PieceNumber + parameters[i].DummyPieceNumber);
      auto puzzle = flat.ToPuzzle();
      PuzzleCheckResult check = CheckPuzzle(*puzzle);
      EXPECT_TRUE(check.Ok()) << (check.problems.empty() ? "" : check.problems[0]);
      EXPECT_GE(check.answerCount, 1);  // match puzzles may have a single answer
      EXPECT_LE(check.answerCount, 4);
    }
  }
}

TEST_F(Package, TheSameMillisecondGivesTheSamePackage) {
  auto a = Make(40'000'123);
  auto b = Make(40'000'123);
  for (std::size_t i = 0; i < 6; ++i) {
    PuzzleDataToSend fa = PuzzleDataToSend::FromJson(a[i]), fb = PuzzleDataToSend::FromJson(b[i]);
    EXPECT_EQ(fa.panelTypeArray, fb.panelTypeArray);
    EXPECT_EQ(fa.mineDistributionArray, fb.mineDistributionArray);
    // Sorting makes this a comparison of which pieces occur, not of their order, so two runs may
    // list the same pieces differently and still pass.
    std::sort(fa.pieceNumberArray.begin(), fa.pieceNumberArray.end());
    std::sort(fb.pieceNumberArray.begin(), fb.pieceNumberArray.end());
    EXPECT_EQ(fa.pieceNumberArray, fb.pieceNumberArray);
  }
  auto c = Make(40'000'124);
  // Fails only if the mine tables of both puzzle 1 and puzzle 5 match a millisecond later; one
  // chance match is tolerated.
  EXPECT_NE(PuzzleDataToSend::FromJson(a[0]).mineDistributionArray == PuzzleDataToSend::FromJson(c[0]).mineDistributionArray &&
                PuzzleDataToSend::FromJson(a[4]).mineDistributionArray == PuzzleDataToSend::FromJson(c[4]).mineDistributionArray,
            true);
}

TEST_F(Package, ReceivedPackageRoundTripsAndInstallsCopiesAndTheSuddenDeath) {
  auto texts = Make(1'000'000);
  auto main = RandomMatchPuzzleData::CastReceivedPuzzlePackage(texts);
  ASSERT_EQ(main.size(), 5u);
  EXPECT_EQ(PuzzleData::CurrentPuzzlePackage, main);
  ASSERT_TRUE(PuzzleData::SuddenDeathPuzzleData);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(PuzzleDataToSend::FromPuzzle(*main[i]).ToJson(), texts[i]);
    // Main puzzles must own copies of their pieces, because answers are stored in the piece and a
    // shared catalogue piece would be overwritten.
    for (const auto& piece : main[i]->PiecePackage) EXPECT_NE(piece.get(), FindCataloguePiece(piece->pieceType));
  }
  const auto& suddenDeath = *PuzzleData::SuddenDeathPuzzleData;
  EXPECT_EQ(PuzzleDataToSend::FromPuzzle(suddenDeath).ToJson(), texts[5]);
  // The sudden death, in contrast, points at the catalogue pieces themselves, so its answers last
  // only until something rewrites the catalogue.
  for (const auto& piece : suddenDeath.PiecePackage) EXPECT_EQ(piece.get(), FindCataloguePiece(piece->pieceType));

  // A later generation rewrites the catalogue, not the stored main puzzles.
  auto firstTexts = texts;
  Make(2'000'000);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(PuzzleDataToSend::FromPuzzle(*main[i]).ToJson(), firstTexts[i]);
}

TEST_F(Package, ABadPackageInstallsNothing) {
  auto good = Make(3'000'000);
  auto main = RandomMatchPuzzleData::CastReceivedPuzzlePackage(good);
  auto suddenDeath = PuzzleData::SuddenDeathPuzzleData;
  // The pointer alone would not reveal changed answers inside the shared catalogue pieces, so the
  // content is kept as text too.
  const std::string suddenDeathText = PuzzleDataToSend::FromPuzzle(*suddenDeath).ToJson();

  const std::string& t = good[2];
  // Taken from the text itself, so the short bool table below is exactly one entry short: 63 for
  // an 8 x 8 field.
  const int cells = Json::parse(t)["maxRow"].get<int>() * Json::parse(t)["maxCol"].get<int>();
  std::vector<std::pair<const char*, std::string>> bad{
      {"not JSON", "{\"maxRow\":"},
      {"not an object", "[1,2,3]"},
      {"missing member", [&] { Json j = Json::parse(t); j.erase("pieceNumberArray"); return j.dump(); }()},
      {"short table", With(t, "mineDistributionArray", Json::array({0, 1}))},
      {"short bool table", With(t, "panelTypeArray", Json(std::vector<bool>(static_cast<std::size_t>(cells - 1), true)))},
      {"too large", With(With(t, "maxRow", 9), "maxCol", 9)},
      {"zero size", With(t, "maxRow", 0)},
      {"unknown piece", With(t, "pieceNumberArray", Json::array({88}))},
      {"piece twice", With(t, "pieceNumberArray", Json::array({5, 5}))},
      {"answers off the field", [&] {
         Json j = Json::parse(t);
         // Answers are flat triples, so element 1 is the second int of the first piece's first
         // answer.
         j["answersArray"][1] = 40;
         return j.dump();
       }()},
      {"answers not three per piece", [&] {
         Json j = Json::parse(t);
         // One extra int breaks the grouping into triples.
         j["answersArray"].push_back(0);
         return j.dump();
       }()},
      {"wrong type", With(t, "maxCol", "8")},
  };
  // One bad text in the middle, and a package of the wrong length.
  for (const auto& [what, text] : bad) {
    SCOPED_TRACE(what);
    auto texts = good;
    // The two texts before this one are valid, so a receiver that installed puzzles while still
    // reading would be caught below.
    texts[2] = text;
    try {
      RandomMatchPuzzleData::CastReceivedPuzzlePackage(texts);
      ADD_FAILURE() << "accepted";
    } catch (const PuzzleFormatError& e) {
      // The message counts from 1, so index 2 is "puzzle 3".
      EXPECT_NE(std::string(e.what()).find("puzzle 3"), std::string::npos) << e.what();
    }
    EXPECT_EQ(PuzzleData::CurrentPuzzlePackage, main);
    EXPECT_EQ(PuzzleData::SuddenDeathPuzzleData, suddenDeath);
    // Nothing was rebuilt either: the catalogue pieces kept the sudden death's answers.
    EXPECT_EQ(PuzzleDataToSend::FromPuzzle(*suddenDeath).ToJson(), suddenDeathText);
  }
  auto five = good;
  five.pop_back();
  EXPECT_THROW(RandomMatchPuzzleData::CastReceivedPuzzlePackage(five), PuzzleFormatError);
  EXPECT_EQ(PuzzleData::CurrentPuzzlePackage, main);
}

TEST(PackageHelpers, FlattenAndExtendRowByRow) {
  // Unequal sides make swapped rows and columns show up.
  IntTable table(7, 5);
  BoolTable panel(7, 5);
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 5; ++c) table(r, c) = r * 10 + c, panel(r, c) = (r + c) % 3 != 0;
  auto flat = RandomMatchPuzzleData::ReduceIntMatrixDimension(table);
  ASSERT_EQ(flat.size(), 35u);
  // Row 1, column 3 sits at index 8 and holds 1 * 10 + 3 = 13; a column-by-column layout would
  // have 11 there.
  EXPECT_EQ(flat[1 * 5 + 3], 13);
  EXPECT_EQ(RandomMatchPuzzleData::ExtendIntArrayDimension(7, 5, flat), table);
  auto flatPanel = RandomMatchPuzzleData::ReduceBoolMatrixDimension(panel);
  EXPECT_EQ(RandomMatchPuzzleData::ExtendBoolArrayDimension(7, 5, flatPanel), panel);
  flat.pop_back();
  EXPECT_THROW(RandomMatchPuzzleData::ExtendIntArrayDimension(7, 5, flat), PuzzleFormatError);
}

TEST(PackageHelpers, PiecesAndAnswersTravelAsInts) {
  // Numbers without a piece are dropped rather than refused: 0 and 87 stay, 99 and -1 go.
  EXPECT_EQ(RandomMatchPuzzleData::ChangeIntToPieceType({0, 99, -1, 87}).size(), 2u);
  PieceList pieces = RandomMatchPuzzleData::ChangeIntToPieceType({6, 0, 27, 12});
  EXPECT_EQ(RandomMatchPuzzleData::ChangePieceTypeToInt(pieces), (std::vector<int>{6, 0, 27, 12}));
  // Four pieces, three answers; piece 3 is a decoy.
  PuzzleData puzzle(nullptr, nullptr, PieceList{});
  // Copies, so that setting answers below does not write into the pieces the conversion returned.
  for (const auto& p : pieces) puzzle.PiecePackage.push_back(std::make_shared<Piece>(*p));
  // Grouped by piece, then by answer, three ints each: 4 * 3 * 3 = 36. Answer 2 of piece 1 starts
  // at (1 * 3 + 2) * 3 = 15 and reads 2, 1, 3.
  std::vector<int> array;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) {
      if (i == 3) {
        // A piece left out of an answer still takes up its triple, with -1 for both coordinates,
        // so that the offsets of the others hold.
        array.insert(array.end(), {0, -1, -1});
      } else {
        array.insert(array.end(), {j, i, j + 1});
      }
    }
  ASSERT_EQ(array.size(), 36u);
  RandomMatchPuzzleData::SetAnswersListToPuzzlePackage(array, puzzle);
  EXPECT_EQ(puzzle.PiecePackage[1]->Answers, (std::vector<Answer>{{0, 1, 1}, {1, 1, 2}, {2, 1, 3}}));
  EXPECT_EQ(puzzle.PiecePackage[3]->Answers[2], Answer(0, -1, -1));
  EXPECT_EQ(RandomMatchPuzzleData::ChangeAnswersListToInt(puzzle.PiecePackage), array);
  // Too few ints per piece clears the answers; no pieces, nothing happens.
  RandomMatchPuzzleData::SetAnswersListToPuzzlePackage({1, 2, 3, 4}, puzzle);
  EXPECT_TRUE(puzzle.PiecePackage[0]->Answers.empty());
  PuzzleData empty(nullptr, nullptr, PieceList{});
  // There are no pieces to share the 36 ints among, so the call just has to return.
  RandomMatchPuzzleData::SetAnswersListToPuzzlePackage(array, empty);
}
