// The records and helpers without requests: level curve, rating, statistics,
// solo progress, JSON mapping, ranking texts, term texts, stored-settings
// keys, the bad-word filter and the version comparison.
#include <gtest/gtest.h>

#include "engine/Clock.h"
#include "engine/DeviceInfo.h"
#include "engine/JsonRecord.h"
#include "engine/Time.h"
#include "services/AppEnvironment.h"
#include "services/BadWordFilter.h"
#include "services/Level.h"
#include "services/RankingReceivedData.h"
#include "services/RankingTerm.h"
#include "services/SaveKeys.h"
#include "services/User.h"
#include "services/Version.h"

namespace {

// Level n's cost is the experience needed to pass from n to n + 1, and LevelOfExp takes these
// costs off in turn. With 70 for level 1 and 140 for level 2, level 2 begins at 70 and level 3 at
// 210, so the cases sit on both sides of each threshold.
TEST(Level, CurveAndLevelOfExperience) {
  EXPECT_EQ(Level::CalculateRequiredEXPForNextLevel(1), 70);
  EXPECT_EQ(Level::CalculateRequiredEXPForNextLevel(50), 3500);
  EXPECT_EQ(Level::CalculateRequiredEXPForNextLevel(100), 5250);
  EXPECT_EQ(Level::CalculateRequiredEXPForNextLevel(101), 5250 + 17);
  EXPECT_EQ(Level::CalculateRequiredEXPForNextLevel(350), 6850);
  // The cost stops growing by level 350: level 5000 asks for the same 6850.
  EXPECT_EQ(Level::CalculateRequiredEXPForNextLevel(5000), 6850);
  struct Case {
    long long exp;
    int level;
  };
  for (Case c : {Case{0, 1}, {69, 1}, {70, 2}, {209, 2}, {210, 3}}) EXPECT_EQ(Level::LevelOfExp(c.exp), c.level) << c.exp;
  // Far past level 350 every level costs 6850.
  long long below351 = 0;
  // Adds the costs of levels 1 to 350, which is exactly the experience at which level 351 begins.
  for (int l = 1; l < 351; ++l) below351 += Level::CalculateRequiredEXPForNextLevel(l);
  EXPECT_EQ(Level::LevelOfExp(below351), 351);
  // Ten more levels at 6850 each lead to 361. The one extra point is not enough for another level.
  EXPECT_EQ(Level::LevelOfExp(below351 + 6850 * 10 + 1), 361);
  // Level 3 begins at 210, so a total of 250 is 40 points into it.
  EXPECT_FLOAT_EQ(Level::CumulativeEXPInLevel(250, 3), 40);
}

// Between equal ratings a result moves the rating by 16 either way, 1500 to 1516 or 1484. Results
// are held within 1 to 99999, so a loss at the bottom and a win at the top change nothing.
TEST(Rating, EloStepWithCeilingAndRange) {
  EXPECT_EQ(Rating::Calculate(1500, 1500, true), 1516);
  EXPECT_EQ(Rating::Calculate(1500, 1500, false), 1484);
  EXPECT_EQ(Rating::Calculate(1, 1500, false), 1);
  EXPECT_EQ(Rating::Calculate(99999, 1, true), 99999);
  EXPECT_EQ(Rating::AdjustRatingToRange(-5), 1);
  EXPECT_EQ(Rating::AdjustRatingToRange(100000), 99999);
}

TEST(Stats, CountsStreaksAndAverage) {
  Stats s;
  s.averageAnswerTime = 20000;
  s.solvedPuzzleCount = 4;
  // The average is updated before the solved count, so solvedPuzzleCount is still 4 during this
  // call.
  s.UpdateAverageAnswerTime(10000, 2);
  s.UpdateSolvedPuzzleCount(2);
  EXPECT_EQ(s.averageAnswerTime, 15000);
  // A count of zero new puzzles leaves the average alone, whatever time is passed.
  s.UpdateAverageAnswerTime(123, 0);
  EXPECT_EQ(s.averageAnswerTime, 15000);
  s.UpdateWinningStreak(true);
  s.UpdateWinningStreak(true);
  // The loss ends the run of two wins: the current streak drops to 0, the longest one stays at 2
  // and a losing streak of 1 begins.
  s.UpdateWinningStreak(false);
  EXPECT_EQ(s.winningStreak, 0);
  EXPECT_EQ(s.maxWinningStreak, 2);
  EXPECT_EQ(s.losingStreak, 1);
  s.UpdateMatchCount(false);
  // Friend matches have counters of their own. This win leaves matchCount at the 1 that came from
  // the ordinary loss above.
  s.UpdateFriendMatchCount(true);
  EXPECT_EQ(s.loseCount, 1);
  EXPECT_EQ(s.matchCount, 1);
  EXPECT_EQ(s.friendMatchWinCount, 1);
}

// Builds a table from nested braces, row by row. The first row sets the column count, so there
// must be at least one row and the others must have the same length.
IntTable Map(std::initializer_list<std::initializer_list<int>> rows) {
  IntTable t(static_cast<int>(rows.size()), static_cast<int>(rows.begin()->size()));
  int r = 0;
  for (auto& row : rows) {
    int c = 0;
    for (int v : row) t(r, c++) = v;
    ++r;
  }
  return t;
}

TEST(SoloModeProgress, AnswersStagesAndPoints) {
  User::ResetForTests();
  // AddPoint also adds to the total of User::Self, so a player has to exist even though p itself
  // belongs to no user.
  User::Self = User{};
  SoloModeProgress p;
  EXPECT_EQ(p.PlayableStageCount(), 1);
  IntTable a = Map({{0, 0, 1}, {2, 2, 1}});
  IntTable swapped = Map({{2, 2, 1}, {0, 0, 1}});  // the two equal pieces exchanged
  IntTable other = Map({{0, 1, 1}, {2, 2, 1}});
  p.RegisterSoloModeStageRecord(1, a);
  p.AddPoint(1);
  // One stage is open from the start, and an answer to stage 1 opens the second.
  EXPECT_EQ(p.PlayableStageCount(), 2);
  // Answers are compared by the shape of their pieces, not by their numbers. Renaming 0 to 5, 1 to
  // 7 and 2 to 3 turns the stored map into this one, so it is the same answer.
  EXPECT_TRUE(p.RecordOf(1)->HasSameAnswerMap(Map({{5, 5, 7}, {3, 3, 7}})));
  EXPECT_FALSE(p.RecordOf(1)->HasSameAnswerMap(other));
  EXPECT_TRUE(SoloModeStageRecord::IsEquivalentAnswer(Map({{0, 0}, {1, 1}}), Map({{1, 1}, {0, 0}})));
  // The renaming must be one to one: two pieces cannot both become piece 0.
  EXPECT_FALSE(SoloModeStageRecord::IsEquivalentAnswer(Map({{0, 0}, {1, 1}}), Map({{0, 0}, {0, 0}})));
  (void)swapped;
  p.RegisterSoloModeStageRecord(1, other);
  // The argument is not the number of points itself: calls with 1, 2 and 3 give 10 in total, not
  // 6.
  p.AddPoint(2);
  p.AddPoint(3);
  EXPECT_EQ(p.point, 10);
  EXPECT_EQ(User::Self->stats.pointInTotal, 10);
  // Both maps belong to stage 1, so the count is of different answers, not of stages.
  EXPECT_EQ(p.GetAnswerCount(), 2);
  EXPECT_EQ(p.RecordOf(1)->GetAnswerMap(1), other);
  // Map indexes start at 0. With two answers stored, index 2 is past the end and gives an empty
  // table.
  EXPECT_EQ(p.RecordOf(1)->GetAnswerMap(2), IntTable());
  User::ResetForTests();
}

TEST(UserJson, MapsByFieldNameWithDefaultsAndRefusesWrongTypes) {
  User u;
  u.id = "x";
  u.stats.soloModeProgress.RegisterSoloModeStageRecord(3, Map({{0, 1}, {0, 1}}));
  nlohmann::json j = Json::ToJson(u);
  for (const char* key : {"id", "nickname", "icon_id", "level", "exp", "rating", "stats", "salt", "seMode", "seText",
                          "rank", "boardID", "isCVMember"})
    EXPECT_TRUE(j.contains(key)) << key;
  // The table is stored as its column count and one flat list, row after row. The list of stages
  // holds only the recorded ones, so stage 3 is at index 0 here.
  EXPECT_EQ(j["stats"]["soloModeProgress"]["soloModeStageRecordList"][0]["serializableAnswerMapList"][0],
            nlohmann::json::parse(R"({"colCount":2,"linerAnswerMap":[0,1,0,1]})"));
  User back;
  ASSERT_TRUE(Json::FromJson(j, back));
  // The two records are compared through their JSON, so a field lost on the way in would show up
  // here.
  EXPECT_EQ(Json::ToJson(back), j);

  User sparse;
  // Absent fields keep their defaults, and a null object is accepted in the same way.
  ASSERT_TRUE(Json::Parse(R"({"id":"y","stats":{"soloModeProgress":null}})", sparse));
  EXPECT_EQ(sparse.nickname, "ななし");
  EXPECT_EQ(sparse.seText, "ゴゴゴゴ");
  EXPECT_EQ(sparse.rating.rating, 1500);

  // Each text has one value of the wrong kind: a string or a fraction for an integer, an object
  // for a list, a number for a boolean, an integer above the 32-bit limit of 2147483647, and a
  // list in place of the record.
  for (const char* bad : {R"({"level":"1"})", R"({"rating":{"rating":1.5}})", R"({"stats":{"matchLogs":{}}})",
                          R"({"isCVMember":1})", R"({"exp":3000000000})", "[1]"}) {
    User u2;
    EXPECT_FALSE(Json::Parse(bad, u2)) << bad;
  }
}

TEST(RankingReceivedData, TextsOfEntriesAndOfTheOwnLine) {
  User::ResetForTests();
  RankingReceivedData empty;
  // With no player signed in, the own rank is empty and the own status is a dash.
  EXPECT_EQ(empty.GetSelfOrder(), "");
  EXPECT_EQ(RankingReceivedData::GetSelfStatus(RankingType::Level), "-");
  User::Self = User{};
  User::Self->id = "me";
  User::Self->level = 12;
  User::Self->stats.pointInTotal = 33;
  RankingReceivedData d;
  ASSERT_TRUE(Json::Parse(R"({"users":[{"id":"a","nickname":"A","icon_id":"amber","rating":1600,"level":40,
                                        "point":19,"pointInTotal":50,"rank":1},
                                       {"id":"b","rank":1}]})",
                          d));
  EXPECT_EQ(d.UsersCount(), 2);
  // The player "me" is not among the received entries, which is shown as "200+".
  EXPECT_EQ(d.GetSelfOrder(), "200+");
  EXPECT_EQ(d.GetNicknameAt(0), "A");
  EXPECT_EQ(d.GetIconIDAt(0), "amber");
  // The rank comes from the entry, not from its position: the second entry shares rank 1 with the
  // first.
  EXPECT_EQ(d.GetRankAt(1), "1");
  EXPECT_EQ(d.GetStatusAt(RankingType::Level, 0), "Level 40");
  EXPECT_EQ(d.GetStatusAt(RankingType::Rating, 0), "1600");
  EXPECT_EQ(d.GetStatusAt(RankingType::SoloModeWeeklyAchievement, 0), "19 pt");
  EXPECT_EQ(d.GetStatusAt(RankingType::SoloModeCumulativeAchievement, 0), "50 pt");
  EXPECT_EQ(d.GetStatusAt(static_cast<RankingType>(9), 0), "");
  // These are the nearest indexes outside a list of two. The getters answer them with an empty
  // text instead of failing.
  for (int bad : {-1, 2}) {
    EXPECT_FALSE(d.ExistsInCurrentList(bad));
    EXPECT_EQ(d.GetNicknameAt(bad), "");
    EXPECT_EQ(d.GetRankAt(bad), "");
    EXPECT_EQ(d.GetStatusAt(RankingType::Level, bad), "");
  }
  // The own status is read from User::Self, so it has a value even when the player is not in the
  // list.
  EXPECT_EQ(RankingReceivedData::GetSelfStatus(RankingType::Level), "Level 12");
  EXPECT_EQ(RankingReceivedData::GetSelfStatus(RankingType::SoloModeCumulativeAchievement), "33 pt");
  EXPECT_EQ(RankingReceivedData::GetSelfStatus(static_cast<RankingType>(9)), "-");
  d.users[1].id = "me";
  EXPECT_EQ(d.GetSelfOrder(), "1");
  User::ResetForTests();
}

// Milliseconds since the Unix epoch for a UTC date, with h hours counted from its midnight.
std::int64_t UtcMs(int y, unsigned m, unsigned d, int h = 0) {
  using namespace std::chrono;
  auto days = sys_days(year(y) / month(m) / day(d));
  return duration_cast<milliseconds>(days.time_since_epoch() + hours(h)).count();
}

TEST(RankingTerm, WeeklyAndMonthlyTexts) {
  // In Japan it is already Monday 8:00, but weeks turn at Monday 0:00 UTC, which is 9:00 there.
  // The term is therefore still the one that began on the 21st.
  VirtualClock clock(UtcMs(2026, 12, 27, 23));  // a Sunday
  Time::SetClock(&clock);
  DeviceInfo::systemLanguage = SystemLanguage::Japanese;
  EXPECT_EQ(RankingTerm::WeeklyRankingTerm(false), "2026/12/21 9:00 - 2026/12/28 9:00（JST）");
  EXPECT_EQ(RankingTerm::WeeklyRankingTerm(true), "2026/12/21 9:00\n- 2026/12/28 9:00（JST）");
  EXPECT_EQ(RankingTerm::MonthlyRankingTerm(), "2026/12/1 9:00 - 2027/1/1 9:00（JST）");
  // Exactly at the turn the new week counts, so the start of a term belongs to it and the end does
  // not.
  clock.SetUtcStart(UtcMs(2026, 12, 28));  // the Monday after
  DeviceInfo::systemLanguage = SystemLanguage::English;
  EXPECT_EQ(RankingTerm::WeeklyRankingTerm(false), "2026/12/28 0:00 - 2027/1/4 0:00（UTC）");
  EXPECT_EQ(RankingTerm::MonthlyRankingTerm(), "2026/12（UTC）");
  // Time was given the address of a local clock, so it must let go of it before the test returns.
  Time::SetClock(nullptr);
  DeviceInfo::ResetForTests();
}

TEST(SaveKeys, EnvironmentNamedKeysShareOnlyTheVolume) {
  AppEnvironment::Set(Const::Environment::Develop);
  EXPECT_EQ(Const::SaveKeys::Stats(), "Develop-Stats");
  // The volume key has the Production prefix in each environment, so a level set in one build is
  // heard in the others.
  EXPECT_EQ(Const::SaveKeys::AudioVolume(), "Production-AudioVolume");
  EXPECT_EQ(Const::SaveKeys::ServiceTokens(), "Develop-ServiceTokens");
  EXPECT_EQ(Const::SaveKeys::UserID(), "Develop-UserIDSaveKey");
  AppEnvironment::Set(Const::Environment::Staging);
  EXPECT_EQ(Const::SaveKeys::UserID(), "Staging-UserIDSaveKey");
  EXPECT_EQ(Const::SaveKeys::IsReviewed(), "Staging-IsReviewed");
  AppEnvironment::Set(Const::Environment::Production);
  EXPECT_EQ(Const::SaveKeys::Stats(), "Production-Stats");
  EXPECT_EQ(Const::SaveKeys::AudioVolume(), "Production-AudioVolume");
  AppEnvironment::ResetForTests();
}

TEST(BadWordFilter, WholeWordsInLatinTextAndEverySubstringInJapanese) {
  BadWordList list;
  ASSERT_TRUE(list.LoadFile(BadWordFilter::WordListFolder() + "/en.txt"));
  ASSERT_TRUE(list.LoadFile(BadWordFilter::WordListFolder() + "/ja.txt"));
  struct Case {
    const char* in;
    const char* out;
  };
  // Latin words are masked whatever their case, but only when they stand alone, so "idiotic"
  // stays. Japanese has no spaces between words, so a match inside a sentence counts. In "バカidiot"
  // the Japanese text ends one word and starts the other: 2 + 5 stars.
  for (Case c : {Case{"you Idiot!", "you *****!"}, Case{"idiotic player", "idiotic player"},
                 Case{"Scunthorpe", "Scunthorpe"}, Case{"おまえはばかだ", "おまえは**だ"},
                 Case{"バカidiot", "*******"}, Case{"ばかばか", "****"}, Case{"こんにちは", "こんにちは"},
                 Case{"", ""}}) {
    EXPECT_EQ(BadWordFilter::FilterText(list, c.in), c.out) << c.in;
  }
  // The length in characters stays the same.
  EXPECT_EQ(list.ReplaceBadWords("馬鹿"), "**");
}

TEST(Version, MajorAndMinorDecide) {
  struct Case {
    const char* app;
    const char* latest;
    bool current;
  };
  // Parts are compared as numbers, so 1.10 is newer than 1.9, and a higher major part outweighs a
  // lower minor one. Anything after the second part is ignored. An app version that cannot be read
  // counts as current.
  for (Case c : {Case{"1.4", "1.4.2", true}, Case{"1.3", "1.4", false}, Case{"2.0", "1.5", true},
                 Case{"1.10", "1.9", true}, Case{"0.9.9", "1.0", false}, Case{"1.4.0.7", "1.4", true},
                 Case{"garbage", "1.4", true}}) {
    EXPECT_EQ(Version::IsCurrent(c.app, c.latest), c.current) << c.app << " vs " << c.latest;
  }
}

}  // namespace
