/*
 * Keeps the string IDs in one ordered list and derives the default list, the name map, the enum
 * lookup and the player's position from it. The list order has to match the numeric values of the
 * ID enum, because NameOf uses the value as an index.
 */
#include "match/CharacterID.h"

#include <algorithm>

#include "services/User.h"

const std::vector<std::string>& CharacterID::IDList() {
  static const std::vector<std::string> list{"Amber",  "Basil", "Cobalt", "Dune",    "Ember",  "Flint",
                                             "Garnet", "Hazel", "Indigo", "Juniper", "Kestrel"};
  return list;
}

const std::vector<std::string>& CharacterID::IDList_Default() {
  // The cut is by position: the first ten entries, Amber to Juniper. Kestrel has to stay last to
  // be left out.
  static const std::vector<std::string> list(IDList().begin(), IDList().begin() + 10);
  return list;
}

const std::map<std::string, std::string>& CharacterID::OfficialNameDictionary() {
  // The display names are the IDs themselves.
  static const std::map<std::string, std::string> names = [] {
    std::map<std::string, std::string> m;
    for (const auto& id : IDList()) m[id] = id;
    return m;
  }();
  return names;
}

std::string CharacterID::NameOf(ID id) {
  // A negative value becomes a huge unsigned index, so one comparison rejects both ends.
  auto i = static_cast<std::size_t>(id);
  return i < IDList().size() ? IDList()[i] : std::string();
}

std::string CharacterID::OfficialName(const std::string& id) {
  auto it = OfficialNameDictionary().find(id);
  return it == OfficialNameDictionary().end() ? id : it->second;
}

bool CharacterID::IsKnown(const std::string& id) {
  return std::find(IDList().begin(), IDList().end(), id) != IDList().end();
}

int CharacterID::CurrentIndex() {
  if (!User::Self) return 0;
  auto it = std::find(IDList().begin(), IDList().end(), User::Self->icon_id);
  return it == IDList().end() ? 0 : static_cast<int>(it - IDList().begin());
}
