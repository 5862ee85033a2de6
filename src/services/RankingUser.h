/*
 * Holds one ranking row as plain values and passes them by name to a mapper in MapFields; a field
 * left out there is not mapped.
 */
#pragma once

#include <string>
#include <vector>

// One entry of a ranking.
struct RankingUser {
  std::string id;
  std::string icon_id;
  std::string nickname;
  int rating = 0;
  int level = 0;
  int point = 0;
  int pointInTotal = 0;
  int rank = 0;
  template <typename M>
  void MapFields(M& m) {
    m("id", id);
    m("icon_id", icon_id);
    m("nickname", nickname);
    m("rating", rating);
    m("level", level);
    m("point", point);
    m("pointInTotal", pointInTotal);
    m("rank", rank);
  }
};
