// The found-answer judgement on answer maps: equal pieces swapped are the
// same answer, points 1 and 9 then nothing, the dialog texts of every case
// in both languages, the playable count, and the stage name for analytics.

#include "SingleFixture.h"
#include "match/SoloPlayDataBase.h"
#include "shell/Strings.h"

using namespace single;

namespace {

// A 2 x 3 field covered by three pieces, as [x, y] maps.
IntTable Map(std::initializer_list<std::initializer_list<int>> columns) {
  // The outer list holds the columns and each inner list runs down one of them. {{0, 0, 1}, {2, 2,
  // 1}} gives t(0, 2) = 1 and t(1, 0) = 2. At least one column is needed, and all must be as long
  // as the first, from which the height is taken.
  const int cols = static_cast<int>(columns.size());
  const int rows = static_cast<int>(columns.begin()->size());
  IntTable t(cols, rows, -1);
  int x = 0;
  for (const auto& col : columns) {
    int y = 0;
    for (int v : col) t(x, y++) = v;
    ++x;
  }
  return t;
}

// Judges a map without any field: the map is put where a solved stage would leave it, and the
// judgement reads it from there. The progress carries over between calls within one test, so their
// order matters.
struct SoloRecordsTest : SingleFixture {
  StageClearResult Judge(const IntTable& map) {
    SoloPlayDataBase::s_currentAnswerMap = map;
    return SoloRecords::JudgeCurrentAnswer();
  }
};

TEST_F(SoloRecordsTest, FirstSecondSwappedAndThirdAnswers) {
  // The judgement files the answer under the tried level, so this comes before the first call. The
  // medal checks at the end ask for the same level 3.
  SoloPlayDataBase::SetTriedLevel(3);
  // Piece 1 lies across the last row, with 0 and 2 upright in the columns beside each other.
  const IntTable a = Map({{0, 0, 1}, {2, 2, 1}});
  // The same shape as a, with 0 renamed to 2, 1 to 0 and 2 to 1.
  const IntTable aSwapped = Map({{2, 2, 0}, {1, 1, 0}});
  // Here piece 0 lies across the first row instead, so the regions differ from those of a whatever
  // the numbering.
  const IntTable b = Map({{0, 1, 1}, {0, 2, 2}});
  // Two pieces, each filling a whole column: a third division of the field.
  const IntTable c = Map({{0, 0, 0}, {1, 1, 1}});

  StageClearResult r = Judge(a);
  EXPECT_TRUE(r.isNewAnswer && r.isFirstAnswer && !r.isSecondAnswer);
  EXPECT_EQ(SoloRecords::Progress().point, 1);
  // The count follows the number of stages with an answer, not the highest level: one answer on
  // stage 3 gives 1 + 1 = 2.
  EXPECT_EQ(SoloRecords::Progress().PlayableStageCount(), 2);  // one record, with an answer

  // The same regions with the pieces numbered otherwise.
  r = Judge(aSwapped);
  EXPECT_FALSE(r.isNewAnswer);
  EXPECT_EQ(r.foundCount, 1);
  EXPECT_EQ(SoloRecords::Progress().point, 1);
  EXPECT_EQ(SoloRecords::ClearBody(r).en, std::string("Already Found."));
  // Both repeat texts read the same in English, so the address tells which one was chosen. This
  // one is for a single found answer and still invites the player to look for another.
  EXPECT_EQ(&SoloRecords::ClearBody(r), &Str::AlreadyFoundOneBody);

  r = Judge(b);
  EXPECT_TRUE(r.isNewAnswer && r.isSecondAnswer);
  // 1 for the first answer and 9 for the second.
  EXPECT_EQ(SoloRecords::Progress().point, 10);
  EXPECT_EQ(&SoloRecords::ClearBody(r), &Str::SecondAnswerBody);

  r = Judge(b);
  EXPECT_FALSE(r.isNewAnswer);
  // With two answers found, the repeat gets the text without the invitation.
  EXPECT_EQ(&SoloRecords::ClearBody(r), &Str::AlreadyFoundBody);

  r = Judge(c);
  EXPECT_TRUE(r.isNewAnswer);
  EXPECT_EQ(r.foundCount, 3);
  // A third answer is new and is counted, but adds no points.
  EXPECT_EQ(SoloRecords::Progress().point, 10);
  EXPECT_EQ(SoloRecords::ClearBody(r).en, std::string("New Answer!!"));
  EXPECT_TRUE(SoloRecords::HasFirstMedal(3));
  EXPECT_TRUE(SoloRecords::HasSecondMedal(3));
  // Medals belong to one stage: the answers on stage 3 give nothing to stage 2.
  EXPECT_FALSE(SoloRecords::HasFirstMedal(2));
}

TEST_F(SoloRecordsTest, DialogTextsInBothLanguages) {
  struct Case {
    // The values stand for new answer, first answer, second answer and the number found. In a
    // repeat the first or second flag can still be set, as in the fourth case, and then picks
    // between the two repeat texts.
    StageClearResult r;
    const char* jp;
    const char* en;
  } cases[] = {
      {{true, true, false, 1}, "次のステージが開放されました！\nもうひとつの答えを見つけたら高得点！",
       "Next Stage is Open! Find Another Answer to Get High Score!"},
      {{true, false, true, 2}, "新しい答えを見つけました!!\n次のステージへ進みましょう！", "New Answer!!\nYou Got High Score!!"},
      {{true, false, false, 4}, "新しい答えを見つけました!!\n次のステージへ進みましょう！", "New Answer!!"},
      {{false, true, false, 1}, "すでに見つけた答えです。\nもうひとつの答えを見つけましょう！", "Already Found."},
      {{false, false, true, 2}, "すでに見つけた答えです。", "Already Found."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SoloRecords::ClearBody(c.r).Get(true), c.jp);
    EXPECT_EQ(SoloRecords::ClearBody(c.r).Get(false), c.en);
  }
}

TEST_F(SoloRecordsTest, StageNameAndTermFromTheRecord) {
  EXPECT_EQ(SoloRecords::StageName(4), "4");
  // No player is set yet, so the name is the bare level and the term is 0.
  EXPECT_EQ(SoloRecords::TermNumber(), 0);
  User::Self = User{};
  User::Self->stats.soloModeProgress.rankingTerm = "2026-12-21";
  EXPECT_EQ(SoloRecords::StageName(4), "4-2026-12-21");
  // The dashes are dropped before the term is read as a number, while the stage name above keeps
  // them.
  EXPECT_EQ(SoloRecords::TermNumber(), 20261221);
  // The points go into the player's record and its total.
  SoloPlayDataBase::SetTriedLevel(1);
  SoloPlayDataBase::s_currentAnswerMap = Map({{0, 0}, {1, 1}});
  // Unlike the plain judgement above, this call also has to add to the player's total and send the
  // record.
  EXPECT_TRUE(SoloRecords::RegisterAnswerMap());
  EXPECT_EQ(User::Self->stats.soloModeProgress.point, 1);
  EXPECT_EQ(User::Self->stats.pointInTotal, 1);
  // The request may still be waiting or may already be in the log, and either one counts.
  EXPECT_EQ(transport.waiting.size() + transport.log.size() > 0, true);
}

}  // namespace
