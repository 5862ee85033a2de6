// Bot strengths, ability draws, made-up profiles, nicknames and the event
// bot's offer rule.
#include <gtest/gtest.h>

#include <set>

#include "MatchTestSupport.h"
#include "ServiceTestSupport.h"
#include "engine/Random.h"
#include "match/CharacterID.h"
#include "match/MatchingCategory.h"
#include "match/bot/Bot.h"
#include "match/bot/BotMatchStart.h"
#include "match/bot/BotMatching.h"
#include "match/core/GameMode.h"
#include "puzzle/RandomMatchPuzzleData.h"
#include "match/bot/BotNames.h"
#include "match/bot/CustomBotMatching.h"
#include "services/SaveData.h"
#include "services/SaveKeys.h"

namespace {

// Gives each test a player record, a fake transport and a fixed random seed, so that draws repeat
// from run to run. Debug lines are collected in `log`, because the event bot's offer rule reports
// its reason only there.
class BotTest : public test::ServiceScene {
 protected:
  void SetUp() override {
    ServiceScene::SetUp();
    Http::SetTransport(&transport);
    Bot::ResetForTests();
    CustomBotMatching::ResetForTests();
    matchtest::ResetAll();
    Random::InitState(1234);
    User::Self = User{};
    User::Self->id = "me";
    Debug::SetSink([this](LogLevel, const std::string& line) { log.push_back(line); });
  }
  void TearDown() override {
    // The sink captures this fixture, so it is removed before anything else and later log lines
    // cannot reach a destroyed object.
    Debug::SetSink(nullptr);
    Bot::ResetForTests();
    CustomBotMatching::ResetForTests();
    matchtest::ResetAll();
    ServiceScene::TearDown();
  }
  test::FakeTransport transport;
  std::vector<std::string> log;
};

// Turns a level into a word so that a failed comparison prints "week" rather than a number. The
// final return is reached only by a value outside the enumeration.
const char* Name(BotLevel l) {
  switch (l) {
    case BotLevel::insane: return "insane";
    case BotLevel::strong: return "strong";
    case BotLevel::normal: return "normal";
    case BotLevel::week: return "week";
    case BotLevel::veryWeek: return "veryWeek";
  }
  return "?";
}

}  // namespace

// The rows sit on both sides of the level edges 7/8, 12/13 and 16/17. Within one division a longer
// streak brings a stronger bot: at level 17 and above, a streak of 0 gives week, 2 normal, 4
// strong and 5 insane.
TEST_F(BotTest, StrengthFromLevelAndWinningStreak) {
  struct Row {
    int level, winStreak;
    BotLevel expected;
  };
  using B = BotLevel;
  const Row rows[] = {
      // The examples.
      {12, 2, B::week}, {13, 2, B::week}, {17, 5, B::insane}, {17, 0, B::week},
      // Every cell of the table, at the edges of the divisions.
      {7, 0, B::veryWeek}, {1, 2, B::veryWeek}, {7, 3, B::week}, {0, 5, B::normal},
      {8, -1, B::veryWeek}, {8, 1, B::week}, {12, 4, B::normal}, {12, 99, B::strong},
      {13, 0, B::week}, {16, 1, B::week}, {16, 3, B::normal}, {13, 5, B::strong},
      {17, 0, B::week}, {99, 2, B::normal}, {17, 4, B::strong}, {500, 5, B::insane},
  };
  for (const Row& r : rows)
    EXPECT_STREQ(Name(BotMatching::GetBotLevel(r.level, r.winStreak)), Name(r.expected))
        << "level " << r.level << " streak " << r.winStreak;
}

// The losing run is checked before the table: level 17 with a streak of 5 would give insane, yet
// three losses in a row give veryWeek. Without a player record the arguments do not matter and the
// answer is normal.
TEST_F(BotTest, LosingRunsForceTheWeakestBotAndNoRecordMeetsANormalOne) {
  User::Self->stats.losingStreak = 3;
  EXPECT_EQ(BotMatching::GetBotLevel(17, 5), BotLevel::veryWeek);
  EXPECT_EQ(BotMatching::GetBotLevel(1, 0), BotLevel::veryWeek);
  User::Self->stats.losingStreak = 2;  // exactly 2 does not force it
  EXPECT_EQ(BotMatching::GetBotLevel(17, 5), BotLevel::insane);
  User::Self.reset();
  EXPECT_EQ(BotMatching::GetBotLevel(17, 5), BotLevel::normal);
}

TEST_F(BotTest, AbilityDraws) {
  const BotAbility& week = BotAbility::Of(BotLevel::week);
  int solved = 0;
  // The chance here is 50 percent, so about 2000 of 4000 draws succeed. The spread is about 32,
  // which leaves the limits of 1800 and 2200 some six spreads away.
  for (int i = 0; i < 4000; ++i) solved += week.CanSolve(2) ? 1 : 0;
  EXPECT_GT(solved, 1800);  // about half
  EXPECT_LT(solved, 2200);

  std::set<int> seconds;
  const BotAbility& insane = BotAbility::Of(BotLevel::insane);
  for (int i = 0; i < 200; ++i) seconds.insert(insane.GetSolvingTime(2));
  // Comparing the whole set checks two things at once: no draw falls outside the range, and both
  // possible seconds do turn up.
  EXPECT_EQ(seconds, (std::set<int>{18, 19}));

  const BotAbility& veryWeek = BotAbility::Of(BotLevel::veryWeek);
  // Covers the five regular puzzles and the sudden death, index 5, since a single solvable entry
  // would let this bot score.
  for (int index = 0; index <= 5; ++index)
    for (int i = 0; i < 200; ++i) ASSERT_FALSE(veryWeek.CanSolve(index));
  // Always and never at the ends of the percent range.
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(BotAbility::CalculateProbability(100));
    ASSERT_FALSE(BotAbility::CalculateProbability(0));
  }
  // The sudden-death entry is the sixth.
  EXPECT_EQ(insane.list[5].probability, 95);
  EXPECT_EQ(insane.list[5].minTime, 10);
  EXPECT_EQ(insane.list[5].maxTime, 14);
}

// A bot's level comes from the band its player is in. The weakest bot has one fixed level per
// band, 26 for a player at 30, while stronger ones are drawn from a range.
TEST_F(BotTest, ProfileFollowsThePlayersBand) {
  User::Self->level = 30;
  Bot weakest(BotLevel::veryWeek);
  EXPECT_EQ(weakest.level, 26);
  EXPECT_EQ(weakest.winStreak, 0);
  EXPECT_EQ(weakest.seText, "ゴゴゴゴ");

  std::set<int> levels, streaks, seModes;
  std::set<std::string> icons;
  // 400 bots are enough for both ends of the range of 14 levels, 26 to 39, and each of the 10
  // icons to appear.
  for (int i = 0; i < 400; ++i) {
    Bot strong(BotLevel::strong);
    levels.insert(strong.level);
    streaks.insert(strong.winStreak);
    seModes.insert(strong.seMode);
    icons.insert(strong.iconID);
    EXPECT_EQ(strong.botAbility.list[0].minTime, 12);
  }
  EXPECT_EQ(*levels.begin(), 26);
  EXPECT_EQ(*levels.rbegin(), 39);
  EXPECT_EQ(streaks, (std::set<int>{1, 2}));
  EXPECT_EQ(seModes, (std::set<int>{0, 1}));
  EXPECT_EQ(icons.size(), 10u);  // the default characters, never the event one
  EXPECT_EQ(icons.count("Kestrel"), 0u);

  struct Band {
    int playerLevel, weakest, low, high;
  };
  // Each row gives a player level, the fixed level of the weakest bot, and the lowest and highest
  // level a normal bot may draw. The neighbours 8 and 9 show a band edge: the draw goes from
  // always 1 to between 10 and 14.
  for (Band b : {Band{8, 1, 1, 1}, Band{9, 1, 10, 14}, Band{25, 16, 16, 24}, Band{41, 41, 41, 59},
                 Band{100000, 41, 41, 59}}) {
    EXPECT_EQ(Bot::ProfileLevel(BotLevel::veryWeek, b.playerLevel), b.weakest) << b.playerLevel;
    for (int i = 0; i < 100; ++i) {
      int l = Bot::ProfileLevel(BotLevel::normal, b.playerLevel);
      ASSERT_GE(l, b.low) << b.playerLevel;
      ASSERT_LE(l, b.high) << b.playerLevel;
    }
  }
  // Without a player record the player counts as level 1: a debutant.
  User::Self.reset();
  EXPECT_EQ(Bot(BotLevel::insane).level, 1);
}

// Installing a bot also fills the opponent's record, so code that shows an opponent needs no
// special case for bots. The rating is not part of the bot's profile and stands at 1500.
TEST_F(BotTest, TheCurrentBotIsTheCurrentOpponent) {
  auto bot = std::make_shared<Bot>(BotLevel::insane);
  Bot::SetCurrentBot(bot);
  EXPECT_EQ(Bot::CurrentBot, bot);
  ASSERT_TRUE(User::CurrentOpponentUser);
  const User& opp = *User::CurrentOpponentUser;
  EXPECT_EQ(opp.nickname, bot->nickname);
  EXPECT_EQ(opp.icon_id, bot->iconID);
  EXPECT_EQ(opp.level, bot->level);
  EXPECT_EQ(opp.stats.winningStreak, bot->winStreak);
  EXPECT_EQ(opp.seMode, bot->seMode);
  EXPECT_EQ(opp.seText, bot->seText);
  EXPECT_EQ(opp.rating.rating, 1500);
}

TEST_F(BotTest, HundredDistinctNicknamesDrawnUniformly) {
  std::set<std::string_view> distinct(BotNames::names.begin(), BotNames::names.end());
  EXPECT_EQ(distinct.size(), 100u);
  for (auto n : BotNames::names) EXPECT_FALSE(n.empty());
  std::set<std::string_view> drawn;
  // With 100 names, the chance that a given one is missing after 3000 even draws is 0.99^3000, far
  // below one in a billion. A name that is not seen therefore points to a skewed draw.
  for (int i = 0; i < 3000; ++i) {
    auto n = BotNames::GetRandomName();
    ASSERT_TRUE(distinct.count(n));
    drawn.insert(n);
  }
  EXPECT_EQ(drawn.size(), 100u);
}

// The pairs 8/9 and 25/26 are band edges. Levels outside the known range, such as -3 and 100000,
// are not rejected but count as the top band.
TEST_F(BotTest, LevelBands) {
  const std::pair<int, const char*> cases[] = {{8, "debutant"},    {9, "beginner"},    {20, "intermediate"},
                                               {25, "intermediate"}, {26, "advanced"}, {41, "proficient"},
                                               {99999, "proficient"}, {-3, "proficient"}, {100000, "proficient"}};
  for (auto [level, name] : cases) EXPECT_EQ(MatchingCategory::GetCategoryName(level), name) << level;
}

TEST_F(BotTest, EventBotProfileAndRewards) {
  auto bot = CustomBotMatching::KestrelBot();
  EXPECT_EQ(bot->id, CharacterID::ID::Kestrel);
  EXPECT_EQ(bot->iconID, "Kestrel");
  EXPECT_EQ(bot->nickname, "Kestrel");
  EXPECT_EQ(bot->botLevel, BotLevel::week);
  EXPECT_EQ(bot->botAbility.list[2].probability, 50);
  EXPECT_EQ(bot->level, 10);
  EXPECT_EQ(bot->winStreak, 0);
  EXPECT_EQ(bot->seMode, 0);
  EXPECT_EQ(bot->seText, "HappyNewYear!");
  EXPECT_EQ(CustomBotMatching::customBots().size(), 1u);

  std::vector<std::string> shown;
  // Replaces the dialog with a recorder that joins heading, body and button text. The last
  // argument, the callback, is ignored.
  CustomBotMatching::showRareBotModal = [&](const std::string& h, const std::string& b, const std::string& k,
                                            std::function<void()>) { shown.push_back(h + "|" + b + "|" + k); };
  matchtest::StartMatch();
  // The first string is the player's results and the second the opponent's, so this is 0-3.
  matchtest::Play("xxx", "ooo");  // a loss: nothing
  bot->onMatchFinished();
  bot->onResultShowed();
  EXPECT_FALSE(User::Self->stats.hasGotCharacter_kestrel);
  EXPECT_TRUE(shown.empty());

  matchtest::ResetAll();
  matchtest::StartMatch();
  matchtest::Play("ooo", "xxx");
  EXPECT_FALSE(CustomCharacters::IsOffered("Kestrel"));
  // The two hooks run in this order: the end of the match grants the character, and the later
  // result screen announces it. After a loss both must do nothing.
  bot->onMatchFinished();
  EXPECT_TRUE(User::Self->stats.hasGotCharacter_kestrel);
  EXPECT_TRUE(CustomCharacters::IsOffered("Kestrel"));
  EXPECT_TRUE(CustomCharacters::IsOffered("Amber"));
  bot->onResultShowed();
  EXPECT_EQ(shown, std::vector<std::string>{"NEW KOMPAN|Kestrel Joins the Battle!|OK"});
  Frames();
  // Exactly one request in the whole test also shows that the loss above sent nothing.
  ASSERT_EQ(transport.log.size(), 1u);  // the character is stored in the record
  EXPECT_NE(transport.log[0].body->find("\"hasGotCharacter_kestrel\":true"), std::string::npos);
}

// The offer depends on three stored things: how many tries have been counted, whether this try has
// been asked about yet, and whether the player already has the character. The chance grows as the
// count nears 50, where it becomes certain.
TEST_F(BotTest, EventBotOfferRule) {
  User::Self->level = 6;
  StoredSettings::SetInt(Const::SaveKeys::KestrelTryCount, 50);
  EXPECT_TRUE(CustomBotMatching::IsKestrelMatch());  // no tries left: certain
  EXPECT_NE(std::find(log.begin(), log.end(), "remainingCount0"), log.end());
  // Asking uses up the try whatever the answer, so asking again cannot give a second draw.
  EXPECT_FALSE(SaveData::GetBool(Const::SaveKeys::NewTry, true));
  EXPECT_FALSE(CustomBotMatching::IsKestrelMatch());  // the same try again
  EXPECT_EQ(log.back(), "not new try");

  // Finishing a try without getting the character adds one to the count and makes a new try
  // available.
  CustomBotMatching::UpdateKestrelTryCount(false);
  EXPECT_TRUE(SaveData::GetBool(Const::SaveKeys::NewTry, false));
  EXPECT_EQ(StoredSettings::GetInt(Const::SaveKeys::KestrelTryCount), 51);

  User::Self->level = 5;  // too low
  EXPECT_FALSE(CustomBotMatching::IsKestrelMatch());
  EXPECT_TRUE(SaveData::GetBool(Const::SaveKeys::NewTry, false));  // not spent

  // With 49 tries left the offer is a draw of 0..48 equal to 0: replay the
  // generator's next draw to know what each call must answer.
  User::Self->level = 20;
  StoredSettings::SetInt(Const::SaveKeys::KestrelTryCount, 1);
  int offered = 0;
  for (int seed = 0; seed < 60; ++seed) {
    // Each call to IsKestrelMatch uses up the try, so it has to be renewed for each seed.
    SaveData::SetBool(Const::SaveKeys::NewTry, true);
    Random::InitState(seed);
    bool expected = Random::Range(0, 49) == 0;
    // Seeding again with the same value makes the call below see the very draw that was just
    // computed.
    Random::InitState(seed);
    bool got = CustomBotMatching::IsKestrelMatch();
    ASSERT_EQ(got, expected) << seed;
    offered += got ? 1 : 0;
  }
  // Guards against an offer that always succeeds, which would also match if each expected value
  // happened to be true.
  EXPECT_LT(offered, 60);
  EXPECT_EQ(StoredSettings::GetInt(Const::SaveKeys::KestrelTryCount), 1);  // asking counts nothing

  // Owning the character ends the offer for good: even with a new try the answer is no, and the
  // count stops moving.
  User::Self->stats.hasGotCharacter_kestrel = true;
  SaveData::SetBool(Const::SaveKeys::NewTry, true);
  EXPECT_FALSE(CustomBotMatching::IsKestrelMatch());
  EXPECT_EQ(log.back(), "available");
  CustomBotMatching::UpdateKestrelTryCount(true);  // nothing counted any more
  EXPECT_EQ(StoredSettings::GetInt(Const::SaveKeys::KestrelTryCount), 1);
}

// "Kestrel" is the last of 11 names, index 10, so stepping on wraps round to index 0, "Amber". A
// missing record or an unknown icon counts as index 0 too.
TEST(CharacterID, CatalogueAndStepping) {
  User::ResetForTests();
  EXPECT_EQ(CharacterID::NameCount(), 11);
  EXPECT_EQ(CharacterID::IDList_Default().size(), 10u);
  EXPECT_EQ(CharacterID::NameOf(CharacterID::ID::Kestrel), "Kestrel");
  EXPECT_EQ(CharacterID::CurrentIndex(), 0);  // no record
  User::Self = User{};
  User::Self->icon_id = "Kestrel";
  EXPECT_EQ(CharacterID::CurrentIndex(), 10);
  EXPECT_EQ(CharacterID::NextIndex(), 0);
  EXPECT_EQ(CharacterID::NextID(), "Amber");
  User::Self->icon_id = "Nobody";
  EXPECT_EQ(CharacterID::CurrentIndex(), 0);
  User::ResetForTests();
}

TEST_F(BotTest, StartingABotMatchInstallsEverythingThenOpensTheMatchView) {
  // Starts from another mode, so that the switch to the bot match can be seen.
  GameMode::ChangeGameMode(GameMode::Mode::RandomMatchMode);
  User::Self->level = 17;
  User::Self->stats.winningStreak = 5;
  EXPECT_EQ(BotMatchStart::ChooseBotLevel(), BotLevel::insane);
  int opened = 0;
  // The callback runs inside the call, before any frame. The view it opens reads the mode, bot,
  // opponent and puzzles, so these must all be set by then.
  ASSERT_TRUE(BotMatchStart::StartBotMatch(BotLevel::strong, [&] {
    ++opened;
    // Everything is in place when the view opens.
    EXPECT_TRUE(GameMode::IsCurrentGameMode(GameMode::Mode::BotMatchMode));
  }));
  EXPECT_EQ(opened, 1);
  ASSERT_TRUE(Bot::CurrentBot);
  EXPECT_EQ(Bot::CurrentBot->botLevel, BotLevel::strong);
  ASSERT_TRUE(User::CurrentOpponentUser);
  EXPECT_EQ(User::CurrentOpponentUser->nickname, Bot::CurrentBot->nickname);
  ASSERT_EQ(PuzzleData::CurrentPuzzlePackage.size(), 5u);
  EXPECT_EQ(PuzzleData::CurrentPuzzleData, PuzzleData::CurrentPuzzlePackage.front());
  ASSERT_TRUE(PuzzleData::SuddenDeathPuzzleData);
  User::Self.reset();
  EXPECT_EQ(BotMatchStart::ChooseBotLevel(), BotLevel::normal);
  // This fixture's TearDown does not call the mode's reset itself, so the test puts it back.
  GameMode::ResetForTests();
}
