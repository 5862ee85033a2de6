/*
 * Builds the term texts from the engine's clock, cut down to the UTC day. The boundaries are
 * computed in UTC for both languages; the Japanese texts name the same instants as 9:00 JST, so
 * their dates need no shift.
 */
#include "services/RankingTerm.h"

#include "engine/DeviceInfo.h"
#include "engine/Time.h"

using namespace std::chrono;

namespace {

// Month and day are not padded: 4 March 2024 gives "2024/3/4".
std::string Ymd(sys_days d) {
  year_month_day ymd{d};
  return std::to_string(static_cast<int>(ymd.year())) + "/" + std::to_string(static_cast<unsigned>(ymd.month())) +
         "/" + std::to_string(static_cast<unsigned>(ymd.day()));
}

}  // namespace

// The division drops the milliseconds.
sys_seconds RankingTerm::UtcNow() { return sys_seconds(seconds(Time::UtcNowMilliseconds() / 1000)); }

sys_days RankingTerm::FirstDayOfThisWeek(sys_days d) {
  // A Wednesday encodes as 3 and so goes back two days; a Monday stays where it is.
  weekday wd{d};
  // iso_encoding: Monday 1 ... Sunday 7.
  return d - days(wd.iso_encoding() - 1);
}

sys_seconds RankingTerm::ChangeUTCtoJST(sys_seconds d) { return d + hours(9); }

std::string RankingTerm::WeeklyRankingTerm(bool withLineBreaks) {
  sys_days today = floor<days>(UtcNow());
  sys_days first = FirstDayOfThisWeek(today);
  // The end shown is the start of the next week, so consecutive terms meet without a gap.
  sys_days next = first + days(7);
  if (DeviceInfo::IsJapanese()) {
    return Ymd(first) + " 9:00" + (withLineBreaks ? "\n- " : " - ") + Ymd(next) + " 9:00（JST）";
  }
  return Ymd(first) + " 0:00" + (withLineBreaks ? "\n- " : " - ") + Ymd(next) + " 0:00（UTC）";
}

std::string RankingTerm::MonthlyRankingTerm() {
  year_month_day today{floor<days>(UtcNow())};
  int y = static_cast<int>(today.year());
  unsigned m = static_cast<unsigned>(today.month());
  if (DeviceInfo::IsJapanese()) {
    // December rolls over into the next year: 2024/12 ends at 2025/1.
    int ny = m == 12 ? y + 1 : y;
    unsigned nm = m == 12 ? 1 : m + 1;
    return std::to_string(y) + "/" + std::to_string(m) + "/1 9:00 - " + std::to_string(ny) + "/" +
           std::to_string(nm) + "/1 9:00（JST）";
  }
  return std::to_string(y) + "/" + std::to_string(m) + "（UTC）";
}
