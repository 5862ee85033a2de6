/*
 * Turns a time point into the names of its month and its week, both taken from the UTC day.
 */
#include "server/http/Terms.h"

#include <cstdio>

namespace server {

namespace {

std::chrono::sys_days Day(std::chrono::system_clock::time_point now) {
  return std::chrono::floor<std::chrono::days>(now);
}

}  // namespace

std::string RatingTerm(std::chrono::system_clock::time_point now) {
  std::chrono::year_month_day ymd{Day(now)};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()));
  return buf;
}

std::string SoloTerm(std::chrono::system_clock::time_point now) {
  auto day = Day(now);
  // Sunday 2026-12-27 has iso_encoding 7, so 6 days come off and the term is 2026-12-21; a Monday
  // takes off 0.
  std::chrono::weekday wd{day};
  // iso_encoding: Monday 1 ... Sunday 7.
  auto monday = day - std::chrono::days(wd.iso_encoding() - 1);
  std::chrono::year_month_day ymd{monday};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()));
  return buf;
}

}  // namespace server
