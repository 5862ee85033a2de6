#pragma once
// What the screens read from the mode: the main screen's music and whether
// it shows both players' records (and reserves an interstitial and notes the
// match start for interruptions), and where the result screen's buttons
// lead. A bot match is reviewed and replayed as a random match.

#include <string>

#include "match/core/GameMode.h"

class MatchModes {
 public:
  // "Main_Random" for the three match modes, "Main_ChallengeMode" for solo,
  // "Tutorial" for the rest.
  static std::string BackgroundMusic(GameMode::Mode mode);
  // Random, friend and bot matches.
  static bool IsMatchMode(GameMode::Mode mode);
  // FriendReviewMode after a friend match, RandomReviewMode otherwise.
  static GameMode::Mode ReviewModeAfter(GameMode::Mode mode);
  // Random and bot matches go back to random matching; a friend match stays.
  static GameMode::Mode PlayAgainModeAfter(GameMode::Mode mode);
  // The analytics stage name of a match controller's mode ("" for the
  // others, whose names are built by their controllers).
  static std::string StageName(GameMode::Mode mode);
};
