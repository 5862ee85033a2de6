#pragma once
// The catalogue of the eleven characters. An ID's name is the character's
// string ID in the player record and in resource paths. Kestrel is the event
// character, missing from the default list that every player (and every
// bot) picks from.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CharacterID {
 public:
  enum class ID : std::int32_t {
    Amber = 0,
    Basil = 1,
    Cobalt = 2,
    Dune = 3,
    Ember = 4,
    Flint = 5,
    Garnet = 6,
    Hazel = 7,
    Indigo = 8,
    Juniper = 9,
    Kestrel = 10,
  };

  static const std::vector<std::string>& IDList();
  static const std::vector<std::string>& IDList_Default();
  static const std::map<std::string, std::string>& OfficialNameDictionary();
  static std::string NameOf(ID id);
  // The display name of a string ID; the ID itself when it is unknown.
  static std::string OfficialName(const std::string& id);
  static bool IsKnown(const std::string& id);

  static int NameCount() { return static_cast<int>(IDList().size()); }
  // Index of the player's icon ID in IDList; 0 without a record or for an
  // unknown ID.
  static int CurrentIndex();
  static int NextIndex() { return (CurrentIndex() + 1) % NameCount(); }
  static std::string CurrentID() { return IDList()[CurrentIndex()]; }
  static std::string NextID() { return IDList()[NextIndex()]; }
};
