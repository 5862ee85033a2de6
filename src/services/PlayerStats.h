#pragma once
// The device-only profile: name, comment and icon index.

#include <string>

struct PlayerStats {
  std::string name = "ななし";
  std::string comment = "よろしくお願いします";
  int iconIndex = 0;
  template <typename M>
  void MapFields(M& m) {
    m("name", name);
    m("comment", comment);
    m("iconIndex", iconIndex);
  }
};
