// What the screens read from the mode.
#include <gtest/gtest.h>

#include "match/MatchModes.h"

// Bot matches share the random match's review and play-again modes, so the player is led on to a
// random match. Only the friend match has its own pair; modes that are not matches fall back to
// the random ones.
TEST(MatchModes, MusicReviewAndPlayAgainByMode) {
  using M = GameMode::Mode;
  struct Row {
    M mode;
    const char* music;
    bool match;
    M review, again;
  };
  const Row rows[] = {
      {M::RandomMatchMode, "Main_Random", true, M::RandomReviewMode, M::RandomMatchMode},
      {M::FriendMatchMode, "Main_Random", true, M::FriendReviewMode, M::FriendMatchMode},
      {M::BotMatchMode, "Main_Random", true, M::RandomReviewMode, M::RandomMatchMode},
      {M::SoloPlayMode, "Main_ChallengeMode", false, M::RandomReviewMode, M::RandomMatchMode},
      {M::TutorialMode, "Tutorial", false, M::RandomReviewMode, M::RandomMatchMode},
      {M::RandomReviewMode, "Tutorial", false, M::RandomReviewMode, M::RandomMatchMode},
      {M::None, "Tutorial", false, M::RandomReviewMode, M::RandomMatchMode},
  };
  for (const Row& r : rows) {
    // Names the mode's number in a failure, since all rows run through the same checks.
    SCOPED_TRACE(static_cast<int>(r.mode));
    EXPECT_EQ(MatchModes::BackgroundMusic(r.mode), r.music);
    EXPECT_EQ(MatchModes::IsMatchMode(r.mode), r.match);
    EXPECT_EQ(MatchModes::ReviewModeAfter(r.mode), r.review);
    EXPECT_EQ(MatchModes::PlayAgainModeAfter(r.mode), r.again);
  }
  // A mode without a stage name gives an empty string, as solo play does here.
  EXPECT_EQ(MatchModes::StageName(M::BotMatchMode), "bot_match");
  EXPECT_EQ(MatchModes::StageName(M::SoloPlayMode), "");
}
