// JSON records field by field: round trip, missing fields keep defaults,
// wrong types are errors with the field's path.

#include <gtest/gtest.h>

#include "engine/JsonRecord.h"

namespace {
// Checks that structs convert to JSON and back through a MapFields template, which hands a mapper
// one key and one field reference at a time. Dump and ToJson turn a record into text or a JSON
// value; Parse fills a record that already exists and returns ok with an error string. Record
// mixes scalars, an enum, containers, an optional and nested structs, so the tests can follow
// values, defaults and error paths through several levels.
enum class Mode { Solo = 0, Random = 1, Friend = 2 };

struct Stats {
  int win = 0;
  int lose = 0;
  template <typename M>
  void MapFields(M& m) {
    m("win", win);
    m("lose", lose);
  }
};

struct Record {
  std::string name = "guest";
  int level = 1;
  std::uint8_t icon_id = 0;
  float rate = 1500;
  bool tutorial = false;
  Mode mode = Mode::Solo;
  std::vector<int> medals;
  std::optional<std::string> token;
  std::map<std::string, int> counts;
  Stats stats;
  std::vector<Stats> history;
  template <typename M>
  void MapFields(M& m) {
    m("name", name);
    m("level", level);
    m("icon_id", icon_id);
    m("rate", rate);
    m("tutorial", tutorial);
    m("mode", mode);
    m("medals", medals);
    m("token", token);
    m("counts", counts);
    m("stats", stats);
    m("history", history);
  }
};
}  // namespace

TEST(JsonRecord, RoundTripKeepsEveryField) {
  Record r;
  r.name = "あおい";
  r.level = 12;
  r.icon_id = 3;
  // 1612.5 has an exact binary form, so the trip through text cannot fail on rounding.
  r.rate = 1612.5f;
  r.tutorial = true;
  r.mode = Mode::Friend;
  r.medals = {1, 0, 2};
  r.token = "t";
  r.counts = {{"a", 1}};
  r.stats = {5, 2};
  r.history = {{1, 0}, {0, 1}};
  Record back;
  // The target starts from defaults that differ from the values set above, so a match can't come
  // from a field that was skipped.
  ASSERT_TRUE(Json::Parse(Json::Dump(r), back));
  EXPECT_EQ(Json::ToJson(back), Json::ToJson(r));
  EXPECT_EQ(Json::ToJson(r)["stats"]["win"], 5);
  // An enum is stored as its number: Friend is 2.
  EXPECT_EQ(Json::ToJson(r)["mode"], 2);
}

TEST(JsonRecord, MissingAndNullFieldsKeepTheirDefaults) {
  Record r;
  // An explicit null counts as missing, a nested object may be partial, and the unknown key
  // "extra" is ignored rather than rejected.
  ASSERT_TRUE(Json::Parse(R"({"level": 4, "name": null, "stats": {"win": 2}, "extra": [1]})", r));
  EXPECT_EQ(r.level, 4);
  EXPECT_EQ(r.name, "guest");
  EXPECT_EQ(r.stats.win, 2);
  EXPECT_EQ(r.stats.lose, 0);
  EXPECT_FALSE(r.token.has_value());
  // A number written with a fraction still fits an int if its value is whole.
  ASSERT_TRUE(Json::Parse(R"({"level": 5.0})", r));
  EXPECT_EQ(r.level, 5);
}

TEST(JsonRecord, WrongTypesAreErrorsNamingTheField) {
  struct Case {
    const char* json;
    const char* error;
  };
  // An error is the field's path, a colon and the message; array elements add [index] and nested
  // fields add a dot. At the top level the path is empty, hence the leading colon, and malformed
  // text gets no path. 300 exceeds the 255 of a uint8_t, and 99999999999 exceeds a 32-bit int.
  const Case cases[] = {
      {R"({"level": "3"})", "level: expected an integer, got string"},
      {R"({"level": 3.5})", "level: expected an integer, got number"},
      {R"({"icon_id": 300})", "icon_id: integer out of range"},
      {R"({"level": 99999999999})", "level: integer out of range"},
      {R"({"tutorial": 1})", "tutorial: expected a boolean, got number"},
      {R"({"name": 7})", "name: expected a string, got number"},
      {R"({"rate": "fast"})", "rate: expected a number, got string"},
      {R"({"medals": {"a": 1}})", "medals: expected an array, got object"},
      {R"({"medals": [1, "x"]})", "medals[1]: expected an integer, got string"},
      {R"({"stats": {"lose": false}})", "stats.lose: expected an integer, got boolean"},
      {R"({"history": [{"win": 1}, {"win": []}]})", "history[1].win: expected an integer, got array"},
      {R"({"counts": {"a": "b"}})", "counts.a: expected an integer, got string"},
      {R"([1, 2])", ": expected an object, got array"},
      {R"({"level": )", "not valid JSON"},
  };
  for (const Case& c : cases) {
    Record r;
    JsonResult res = Json::Parse(c.json, r);
    EXPECT_FALSE(res.ok) << c.json;
    EXPECT_EQ(res.error, c.error) << c.json;
  }
}
