#pragma once
// The notice shown once per solo season: the term last announced is kept in
// the stored settings, and a term that differs from it is a new season.

#include <functional>
#include <string>

class NewSeasonMessage {
 public:
  static constexpr const char* seasonKey = "ChallengeSeasonKeyE";
  // The stored term; empty when none was stored.
  static std::string GetSeason();
  static bool IsNewSeason(const std::string& term);
  static void UpdateSeason(const std::string& term);
  // "Challenge" / "New Season has Started!" with the week's term; closing
  // it closes every dialog (the screen's waiting dialog too).
  static void ShowNewSeasonMessage();
  // The notice's body for the week's term.
  static std::string Body();
};
