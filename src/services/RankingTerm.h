#pragma once
// Texts that name the current weekly and monthly ranking terms. Weeks start
// on Monday 0:00 UTC, months on the first 0:00 UTC (9:00 in Japan).

#include <chrono>
#include <string>

class RankingTerm {
 public:
  static std::string WeeklyRankingTerm(bool withLineBreaks);
  static std::string MonthlyRankingTerm();
  // The Monday on or before `d` (Sunday goes back six days).
  static std::chrono::sys_days FirstDayOfThisWeek(std::chrono::sys_days d);
  static std::chrono::sys_seconds ChangeUTCtoJST(std::chrono::sys_seconds d);
  // The current UTC time from the engine's clock.
  static std::chrono::sys_seconds UtcNow();
};
