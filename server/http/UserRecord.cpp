#include "server/http/UserRecord.h"

#include <cstdint>
#include <limits>
#include <optional>

#include "protocol/TextRules.h"

namespace server {

namespace {

// Held as 64-bit values so that Integer compares without narrowing; the 32-bit bounds let FillRow
// read point and pointInTotal with get<int>().
constexpr std::int64_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kIntMin = std::numeric_limits<std::int32_t>::min();

// Number of code points; RecordError for characters that must not reach
// other players' screens (the rule every client applies to what it shows).
// The JSON reader has already refused malformed UTF-8.
std::size_t CountCharacters(const std::string& text, const std::string& field) {
  std::optional<std::size_t> count = TextRules::CountShownCharacters(text);
  if (!count) throw RecordError(field + " contains a control character");
  return *count;
}

// The reference points into `obj`, so it is good only while that object lives. `path` is the
// prefix for messages, with its dot.
const Json& Member(const Json& obj, const char* key, const std::string& path) {
  auto it = obj.find(key);
  if (it == obj.end()) throw RecordError(path + key + " is missing");
  return *it;
}

// A null counts as empty text, while an absent key is an error. The limit is in code points, so
// three kana of three bytes each count as 3.
std::string Text(const Json& obj, const char* key, std::size_t maxChars, const std::string& path) {
  const Json& v = Member(obj, key, path);
  if (v.is_null()) return "";
  if (!v.is_string()) throw RecordError(path + key + " must be a string");
  const auto& s = v.get_ref<const std::string&>();
  if (CountCharacters(s, path + key) > maxChars) {
    throw RecordError(path + key + " is longer than " + std::to_string(maxChars) + " characters");
  }
  return s;
}

std::int64_t Integer(const Json& v, std::int64_t min, std::int64_t max, const std::string& name) {
  // A number written as 5.0 is parsed as floating point and refused, although its value is whole.
  if (!v.is_number_integer()) throw RecordError(name + " must be an integer");
  // Unsigned values are tested before the conversion below: 18446744073709551615 would turn into
  // -1, which a range starting at -1 would let through. The cast relies on `max` not being
  // negative.
  if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(max)) {
    throw RecordError(name + " is out of range");
  }
  auto n = v.get<std::int64_t>();
  if (n < min || n > max) throw RecordError(name + " is out of range");
  return n;
}

std::int64_t Int(const Json& obj, const char* key, std::int64_t min, std::int64_t max, const std::string& path) {
  return Integer(Member(obj, key, path), min, max, path + key);
}

bool Bool(const Json& obj, const char* key, const std::string& path) {
  const Json& v = Member(obj, key, path);
  if (!v.is_boolean()) throw RecordError(path + key + " must be true or false");
  return v.get<bool>();
}

const Json& Object(const Json& obj, const char* key, const std::string& path) {
  const Json& v = Member(obj, key, path);
  if (!v.is_object()) throw RecordError(path + key + " must be an object");
  return v;
}

const Json& Array(const Json& obj, const char* key, std::size_t maxSize, const std::string& path) {
  const Json& v = Member(obj, key, path);
  if (!v.is_array()) throw RecordError(path + key + " must be a list");
  // The size is tested before a caller walks the entries, so an overlong list is refused early.
  if (v.size() > maxSize) throw RecordError(path + key + " has more than " + std::to_string(maxSize) + " entries");
  return v;
}

Json CheckMatchLog(const Json& log, const RecordLimits& limits, const std::string& path) {
  if (!log.is_object()) throw RecordError(path + " must be an object");
  Json out = Json::object();
  Json list = Json::array();
  for (const auto& p : Array(log, "puzzleDataLogs", limits.puzzleLogsMax, path + ".")) {
    if (!p.is_object()) throw RecordError(path + ".puzzleDataLogs entries must be objects");
    // The [] in a path stands for some entry of the list; messages do not tell which one.
    std::string at = path + ".puzzleDataLogs[].";
    Json entry = Json::object();
    entry["pieceCount"] = Int(p, "pieceCount", 0, kIntMax, at);
    entry["result"] = Int(p, "result", kIntMin, kIntMax, at);
    entry["time"] = Int(p, "time", kIntMin, kIntMax, at);
    list.push_back(std::move(entry));
  }
  out["puzzleDataLogs"] = std::move(list);
  return out;
}

Json CheckAnswerMap(const Json& map, const RecordLimits& limits, const std::string& path) {
  if (!map.is_object()) throw RecordError(path + " must be an object");
  // The lower bound of 1 keeps the modulo below from dividing by zero.
  auto colCount = Int(map, "colCount", 1, static_cast<std::int64_t>(limits.answerCellsMax), path + ".");
  const Json& cells = Array(map, "linerAnswerMap", limits.answerCellsMax, path + ".");
  // With colCount 8, 16 cells pass and 60 are refused, since 60 % 8 is 4. An empty list needs its
  // own test because 0 % 8 is 0.
  if (cells.empty() || cells.size() % static_cast<std::size_t>(colCount) != 0) {
    throw RecordError(path + ".linerAnswerMap must fill whole rows of colCount cells");
  }
  Json list = Json::array();
  for (const auto& c : cells) list.push_back(Integer(c, -1, 1023, path + ".linerAnswerMap[]"));
  Json out = Json::object();
  out["colCount"] = colCount;
  out["linerAnswerMap"] = std::move(list);
  return out;
}

Json CheckSoloProgress(const Json& stats, const RecordLimits& limits) {
  // The key itself must be present, if only as null. Either way the result is an object with
  // rankingTerm and point, which FillRow reads without further tests.
  const Json& v = Member(stats, "soloModeProgress", "stats.");
  // A record that never played the solo mode may carry no progress at all.
  if (v.is_null()) return UserRecord::FreshSoloProgress("");
  if (!v.is_object()) throw RecordError("stats.soloModeProgress must be an object");
  const std::string path = "stats.soloModeProgress.";
  Json out = Json::object();
  out["rankingTerm"] = Text(v, "rankingTerm", 32, path);
  out["point"] = Int(v, "point", 0, kIntMax, path);
  Json stages = Json::array();
  // The limits multiply: by default 5000 stages of 16 answers of 64 cells let through up to
  // 5,120,000 cells.
  for (const auto& s : Array(v, "soloModeStageRecordList", limits.stageRecordsMax, path)) {
    std::string at = path + "soloModeStageRecordList[]";
    if (!s.is_object()) throw RecordError(at + " must be an object");
    Json stage = Json::object();
    stage["level"] = Int(s, "level", 1, 1000000, at + ".");
    Json answers = Json::array();
    for (const auto& a : Array(s, "serializableAnswerMapList", limits.answersPerStageMax, at + ".")) {
      answers.push_back(CheckAnswerMap(a, limits, at + ".serializableAnswerMapList[]"));
    }
    stage["serializableAnswerMapList"] = std::move(answers);
    stages.push_back(std::move(stage));
  }
  out["soloModeStageRecordList"] = std::move(stages);
  return out;
}

// The counters are read in groups around matchLogs and soloModeProgress because ordered_json keeps
// the order of insertion; a single loop over them would move keys.
Json CheckStats(const Json& record, const RecordLimits& limits) {
  const Json& s = Object(record, "stats", "");
  const std::string p = "stats.";
  Json out = Json::object();
  for (const char* key : {"matchCount", "winCount", "loseCount", "winningStreak", "maxWinningStreak", "losingStreak"}) {
    out[key] = Int(s, key, 0, kIntMax, p);
  }
  Json logs = Json::array();
  for (const auto& log : Array(s, "matchLogs", limits.matchLogsMax, p)) {
    logs.push_back(CheckMatchLog(log, limits, "stats.matchLogs[]"));
  }
  out["matchLogs"] = std::move(logs);
  for (const char* key : {"triedPuzzleCount", "solvedPuzzleCount", "averageAnswerTime",
                          "averageAnswerTimeForLast10Matches", "triedPuzzlePackageCount"}) {
    out[key] = Int(s, key, 0, kIntMax, p);
  }
  out["soloModeProgress"] = CheckSoloProgress(s, limits);
  for (const char* key : {"pointInTotal", "friendMatchCount", "friendMatchWinCount", "friendMatchLoseCount"}) {
    out[key] = Int(s, key, 0, kIntMax, p);
  }
  out["hasGotCharacter_kestrel"] = Bool(s, "hasGotCharacter_kestrel", p);
  return out;
}

// Has to match CheckStats in keys and order: that check demands each key, so a counter added to
// one belongs in the other too.
Json NewStats(const std::string& soloTerm) {
  Json s = Json::object();
  for (const char* key : {"matchCount", "winCount", "loseCount", "winningStreak", "maxWinningStreak", "losingStreak"}) {
    s[key] = 0;
  }
  s["matchLogs"] = Json::array();
  for (const char* key : {"triedPuzzleCount", "solvedPuzzleCount", "averageAnswerTime",
                          "averageAnswerTimeForLast10Matches", "triedPuzzlePackageCount"}) {
    s[key] = 0;
  }
  s["soloModeProgress"] = UserRecord::FreshSoloProgress(soloTerm);
  for (const char* key : {"pointInTotal", "friendMatchCount", "friendMatchWinCount", "friendMatchLoseCount"}) {
    s[key] = 0;
  }
  s["hasGotCharacter_kestrel"] = false;
  return s;
}

}  // namespace

Json UserRecord::FreshSoloProgress(const std::string& soloTerm) {
  Json p = Json::object();
  p["rankingTerm"] = soloTerm;
  p["point"] = 0;
  p["soloModeStageRecordList"] = Json::array();
  return p;
}

// The id is part of the JSON, so a caller that has to change it builds the record again.
Json UserRecord::Create(const std::string& id, const std::string& salt, const std::string& ratingTerm,
                        const std::string& soloTerm) {
  Json u = Json::object();
  u["id"] = id;
  u["nickname"] = kDefaultNickname;
  u["icon_id"] = "";
  u["level"] = 1;
  u["exp"] = 0;
  u["rating"] = Json{{"rankingTerm", ratingTerm}, {"rating", kDefaultRating}};
  u["stats"] = NewStats(soloTerm);
  u["salt"] = salt;
  u["seMode"] = 0;
  u["seText"] = kDefaultSeText;
  u["rank"] = 0;
  u["boardID"] = 0;
  u["isCVMember"] = false;
  return u;
}

// The result is not ready to be stored: PatchAttempt still puts the stored id, salt, rank and
// isCVMember over it. Setting the last three here gives their keys a place in the order.
Json UserRecord::Check(const Json& sent, const RecordLimits& limits) {
  if (!sent.is_object()) throw RecordError("the record must be a JSON object");
  Json u = Json::object();
  u["id"] = Text(sent, "id", 64, "");
  u["nickname"] = Text(sent, "nickname", limits.nicknameMax, "");
  u["icon_id"] = Text(sent, "icon_id", limits.iconIdMax, "");
  u["level"] = Int(sent, "level", 1, 1000000, "");
  u["exp"] = Int(sent, "exp", 0, kIntMax, "");
  const Json& rating = Object(sent, "rating", "");
  u["rating"] = Json{{"rankingTerm", Text(rating, "rankingTerm", 32, "rating.")},
                     {"rating", Int(rating, "rating", 1, 99999, "rating.")}};
  u["stats"] = CheckStats(sent, limits);
  // salt, rank and isCVMember belong to the service: whatever was sent is
  // replaced by the stored values, so they are not required here.
  u["salt"] = "";
  u["seMode"] = Int(sent, "seMode", 0, 255, "");
  u["seText"] = Text(sent, "seText", limits.seTextMax, "");
  u["rank"] = 0;
  u["boardID"] = Int(sent, "boardID", 0, 255, "");
  u["isCVMember"] = false;
  return u;
}

// Changes the record in place and needs its `rating` and `stats` objects to exist, because [] on a
// missing key adds a null member instead of failing. Load writes the record back only when this
// returns true.
bool UserRecord::TurnTerms(Json& record, const std::string& ratingTerm, const std::string& soloTerm) {
  bool changed = false;
  Json& rating = record["rating"];
  if (rating["rankingTerm"] != ratingTerm) {
    rating["rankingTerm"] = ratingTerm;
    changed = true;
  }
  Json& progress = record["stats"]["soloModeProgress"];
  // The type is tested first because [] with a key throws on a string or number and would turn a
  // null into an object.
  if (!progress.is_object() || progress["rankingTerm"] != soloTerm) {
    progress = FreshSoloProgress(soloTerm);
    changed = true;
  }
  return changed;
}

Json UserRecord::ForOthers(const Json& record) {
  // The copy leaves the caller's record with its salt.
  Json copy = record;
  copy.erase("salt");
  return copy;
}

// Call this after the last change to the record: the text is dumped here and has to agree with the
// columns. The id, client, token hash, times and revision of the row are left to the caller.
void UserRecord::FillRow(const Json& record, UserRow& row) {
  row.nickname = record.at("nickname").get<std::string>();
  row.iconId = record.at("icon_id").get<std::string>();
  row.level = record.at("level").get<int>();
  row.rating = record.at("rating").at("rating").get<int>();
  row.ratingTerm = record.at("rating").at("rankingTerm").get<std::string>();
  const Json& progress = record.at("stats").at("soloModeProgress");
  row.soloTerm = progress.at("rankingTerm").get<std::string>();
  row.soloPoint = progress.at("point").get<int>();
  row.pointInTotal = record.at("stats").at("pointInTotal").get<int>();
  row.record = record.dump();
}

}  // namespace server
