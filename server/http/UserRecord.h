#pragma once
// The player record as the game sends and receives it: creation of a new
// record, the check of a record sent by a client, and the turn of the terms.
// Fields keep the order the game declares them in.

#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "server/store/Store.h"

namespace server {

using Json = nlohmann::ordered_json;

struct RecordLimits {
  std::size_t nicknameMax = 20;   // characters (code points)
  std::size_t seTextMax = 20;     // characters
  std::size_t iconIdMax = 32;     // characters
  std::size_t matchLogsMax = 100;
  std::size_t puzzleLogsMax = 6;
  std::size_t stageRecordsMax = 5000;
  std::size_t answersPerStageMax = 16;
  std::size_t answerCellsMax = 64;  // an 8 x 8 field
};

// A record the client sent that does not have the form of a player record.
class RecordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct UserRecord {
  static constexpr const char* kDefaultNickname = "ななし";
  static constexpr const char* kDefaultSeText = "ゴゴゴゴ";
  static constexpr int kDefaultRating = 1500;

  // A new record with the service's id, salt and terms.
  static Json Create(const std::string& id, const std::string& salt, const std::string& ratingTerm,
                     const std::string& soloTerm);
  // Solo progress at the start of a week.
  static Json FreshSoloProgress(const std::string& soloTerm);
  // Checks every field of a sent record (types, ranges, lengths) and returns
  // it with the known fields only. Throws RecordError naming the first fault.
  static Json Check(const Json& sent, const RecordLimits& limits);
  // Moves the record to the current terms: the rating keeps its value under
  // the new month; a new week starts the solo progress afresh (pointInTotal
  // stays). True when anything changed.
  static bool TurnTerms(Json& record, const std::string& ratingTerm, const std::string& soloTerm);
  // The record without what only its owner may see.
  static Json ForOthers(const Json& record);
  // Copies the ranking columns and the JSON text of `record` into `row`.
  static void FillRow(const Json& record, UserRow& row);
};

}  // namespace server
