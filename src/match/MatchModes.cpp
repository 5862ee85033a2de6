/*
 * Maps a mode to its music, follow-up modes and stage name, working from the argument alone and
 * not from the current mode. Modes that no test names fall through to the last return, so a newly
 * added mode gets the tutorial music, the random review and an empty stage name.
 */
#include "match/MatchModes.h"

using Mode = GameMode::Mode;

bool MatchModes::IsMatchMode(Mode mode) {
  return mode == Mode::RandomMatchMode || mode == Mode::FriendMatchMode || mode == Mode::BotMatchMode;
}

std::string MatchModes::BackgroundMusic(Mode mode) {
  if (IsMatchMode(mode)) return "Main_Random";
  if (mode == Mode::SoloPlayMode) return "Main_ChallengeMode";
  return "Tutorial";
}

Mode MatchModes::ReviewModeAfter(Mode mode) {
  return mode == Mode::FriendMatchMode ? Mode::FriendReviewMode : Mode::RandomReviewMode;
}

Mode MatchModes::PlayAgainModeAfter(Mode mode) {
  return mode == Mode::FriendMatchMode ? Mode::FriendMatchMode : Mode::RandomMatchMode;
}

std::string MatchModes::StageName(Mode mode) {
  switch (mode) {
    case Mode::RandomMatchMode:
      return "random_match";
    case Mode::FriendMatchMode:
      return "friend_match";
    case Mode::BotMatchMode:
      return "bot_match";
    default:
      return "";
  }
}
