#pragma once
// A mark in the stored settings from the start of a random, friend or bot
// match to its regular end. Still set at the next start of the app, it
// means the match never finished: the player is told, and from the second
// time on the match counts as a defeat.
//
// Only a mark found when this run of the app began tells of an interrupted
// match (a match of this run is still alive), and the notice waits for the
// home screen: it never lands in the middle of a new match or its result.

#include <functional>
#include <string>

class UnExpectedRecorder {
 public:
  static constexpr const char* FirstTimeJapanese =
      "前回の対戦が正しく終了しませんでした。\n次回以降、負けとして記録されます。\nご了承ください。";
  static constexpr const char* FirstTimeEnglish =
      "The last match was not correctly recorded.\nFrom the next time, these cases will be recorded as defeats.";
  static constexpr const char* AgainJapanese =
      "前回の対戦が正しく終了しなかったため、\n負けとして記録されます。\nご了承ください。";
  static constexpr const char* AgainEnglish = "The last match was not correctly recorded.\nIt is recorded as a defeat.";

  // Sends the player's record (set by the app). A defeat counted for an
  // unfinished match goes out at once: the mark is already cleared, so a
  // loss kept only in memory would be gone with the next kill of the app.
  static std::function<void()> sendRecord;
  // Whether the home screen is on show (set by the app; unset: always).
  static std::function<bool()> isAtHome;

  static void RecordMatchStart();
  static void RecordMatchFinish();
  static void RecordFirstUnexpectedFinish();
  // Run whenever the player's record has arrived: the notice for a match
  // that never finished (once), and from the second time a lost match in
  // the local statistics.
  static void ShowUnexpectedFinish();

  // A new start of the app: the mark is read afresh.
  static void ResetForTests();

 private:
  // Whether the mark was set when this run began and its notice is owed.
  static bool NoticeOwed();
};
