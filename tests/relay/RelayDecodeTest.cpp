// Events and pings are read by a short path that must give exactly what the
// JSON library gives: checked against the library on a table of awkward
// texts and on many generated ones.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "online/relay/RelayWire.h"
#include "server/relay/RelayMessage.h"

namespace {

using Json = nlohmann::json;

// What an event or ping decodes to, worked out with the library alone.
struct Expected {
  bool ok = false;
  server::RelayOp op = server::RelayOp::Unknown;
  int code = 0;
  bool toAll = false;
  // An event without data still decodes, as the text null, so an absent value and a written null
  // give the same result.
  std::string data = "null";
  std::string echo;  // ping: the echo as relayed ("" when absent)
};

// Parses with exceptions off, so broken text comes back as discarded and ok stays false, as it
// does for every other refusal. Parsing into the library's own object sorts keys and keeps the
// last of any duplicates, and the short path has to match that too.
Expected Oracle(const std::string& text) {
  Expected e;
  Json msg = Json::parse(text, nullptr, false);
  if (msg.is_discarded() || !msg.is_object() || !msg.contains("op") || !msg["op"].is_string()) return e;
  std::string op = msg["op"];
  if (op == "ping") {
    e.op = server::RelayOp::Ping;
    if (msg.contains("c")) e.echo = server::DumpJson(msg["c"]);
    // The size counted is that of the value as written out again, not as received: 1e9 comes in as
    // three characters and leaves as twelve.
    e.ok = e.echo.size() <= 64;  // a longer echo is refused
    return e;
  }
  if (op != "event") return e;
  e.op = server::RelayOp::Event;
  // A missing code becomes a null value, which fails the integer test below and so is refused.
  const Json& code = msg.contains("code") ? msg["code"] : Json();
  // The library keeps non-negative integers as unsigned and negative ones as signed, so each kind
  // is tested in its own type. Read as long long, 18446744073709551615 would turn into -1. A code
  // of 5.0 is a float and is refused.
  if (!code.is_number_integer() || (code.is_number_integer() && !code.is_number_unsigned() && code.get<long long>() < 0) ||
      (code.is_number_unsigned() && code.get<unsigned long long>() > 255) ||
      (!code.is_number_unsigned() && code.get<long long>() > 255))
    return e;
  e.code = code.get<int>();
  // Leaving "to" out means the others. A value of another type equals neither string, so it is
  // refused as well.
  if (msg.contains("to")) {
    if (msg["to"] == "all")
      e.toAll = true;
    else if (msg["to"] != "others")
      return e;
  }
  if (msg.contains("data")) e.data = server::DumpJson(msg["data"]);
  e.ok = true;
  return e;
}

// A failed ASSERT leaves only this function, so the calling loops go on to their next text.
void ExpectSame(const std::string& text) {
  SCOPED_TRACE(text);
  server::RelayOptions options;
  server::RelayDecoded d = server::DecodeRelayMessage(text, options);
  Expected e = Oracle(text);
  ASSERT_EQ(d.ok, e.ok);
  // For a refused message only the refusal has to agree; the remaining fields are not compared.
  if (!e.ok) return;
  ASSERT_EQ(d.request.op, e.op);
  EXPECT_EQ(d.request.opName, e.op == server::RelayOp::Ping ? "ping" : "event");
  EXPECT_TRUE(d.hasOp);
  if (e.op == server::RelayOp::Ping) {
    EXPECT_EQ(d.request.echo ? server::DumpJson(*d.request.echo) : std::string(), e.echo);
    return;
  }
  EXPECT_EQ(d.request.code, e.code);
  EXPECT_EQ(d.request.toAll, e.toAll);
  EXPECT_EQ(d.request.data, e.data);
}

// A random JSON value written in any of the ways a client might.
std::string RandomValue(std::mt19937& rng, int depth) {
  // Gives 0 to n - 1, so n must be above zero.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto space = [&] { return pick(6) == 0 ? std::string(pick(2) ? " " : "\n\t") : std::string(); };
  // These are spellings, not values: 18446744073709551615 is the largest unsigned 64-bit integer,
  // and the next atom, one higher, can only be held as a float.
  static const char* kAtoms[] = {"null", "true", "false", "0", "-0", "7", "-12", "255", "256", "1.0", "1e9", "-2.5E-3",
                                 "123456789012345678", "1234567890123456789", "-999999999999999999",
                                 "18446744073709551615", "18446744073709551616", "\"\"", "\"abc\"", "\"a/b\"",
                                 "\"a\\/b\"", "\"tab\\tnl\\n\"", "\"q\\\"\\\\\"", "\"\\u0041\"", "\"\\u001f\"",
                                 "\"\\b\\f\\r\"", "\"caf\xc3\xa9\"", "\"\x7f\"", "\"piece-3\""};
  // Depths 0 to 3 may open an array or object; depth 4 always yields an atom, which ends the
  // recursion.
  switch (depth > 3 ? 0 : pick(4)) {
    case 0:
    case 1: return space() + kAtoms[pick(sizeof kAtoms / sizeof *kAtoms)] + space();
    case 2: {
      std::string out = "[" + space();
      int n = pick(4);
      for (int i = 0; i < n; ++i) out += (i ? "," : "") + RandomValue(rng, depth + 1);
      return out + "]" + space();
    }
    default: {
      // "a" stands here twice to make repeated keys within one object more likely.
      static const char* kKeys[] = {"b", "a", "zz", "a"};
      std::string out = "{";
      int n = pick(3);
      for (int i = 0; i < n; ++i)
        out += std::string(i ? "," : "") + "\"" + kKeys[pick(4)] + "\":" + RandomValue(rng, depth + 1);
      return out + "}";
    }
  }
}

}  // namespace

TEST(RelayDecode, ShortPathGivesWhatTheLibraryGives) {
  const char* cases[] = {
      R"({"op":"event","code":5,"to":"all","data":[true,10423,2]})",
      R"({"code":5,"data":[true,10423,2],"op":"event","to":"all"})",
      R"(  { "op" : "event" , "code" : 0 , "data" : "x" }  )",
      R"({"op":"event","code":255})",
      R"({"op":"event","code":256,"data":1})",
      R"({"op":"event","code":-1,"data":1})",
      R"({"op":"event","code":"5","data":1})",
      R"({"op":"event","code":5.0,"data":1})",
      R"({"op":"event","code":05,"data":1})",
      R"({"op":"event","code":5,"to":"x","data":1})",
      R"({"op":"event","code":5,"to":"others","data":null})",
      R"({"op":"event","code":5,"data":[1, 2]})",
      R"({"op":"event","code":5,"data":[-0,1e9,1.50]})",
      R"({"op":"event","code":5,"data":[-0]})",
      R"({"op":"ping","c":-0})",
      R"({"op":"event","code":5,"data":{"b":1,"a":2}})",
      R"({"op":"event","code":5,"data":"\/\u0041\n"})",
      R"({"op":"event","code":5,"data":[[],[[]],""]})",
      R"({"op":"event","code":5,"code":6,"data":1})",
      R"({"op":"event","code":5,"data":1,"data":2})",
      R"({"op":"event","code":5,"extra":{"x":[1]},"data":1})",
      R"({"op":"event","code":5,"data":1}x)",
      R"({"op":"event","code":5,"data":1,})",
      R"({"op":"event","code":5,"data":[1,]})",
      R"({"op":"event","code":5,"data":tru})",
      R"({"op":"event","code":5,"data":"unterminated})",
      R"({"op":"ev\u0065nt","code":5,"data":1})",
      R"({"op":"ping","c":1234567})",
      R"({"op":"ping","c":-3})",
      R"({"op":"ping"})",
      R"({"op":"ping","c":1.5})",
      R"({"op":"ping","c":"s"})",
      R"({"op":"ping","c":18446744073709551615})",
      R"({"op":"ping","c":1,"code":2})",
      R"({"op":"pong","c":1})",
      R"({"op":5})",
      R"({})",
      R"([])",
      "{\"op\":\"event\",\"code\":5,\"data\":\"caf\xc3\xa9\"}",
      "{\"op\":\"event\",\"code\":5,\"data\":\"ctl\x01\"}",
  };
  for (const char* text : cases) ExpectSame(text);
}

TEST(RelayDecode, GeneratedEventsAndPingsMatchTheLibrary) {
  // The fixed seed lets a failing text turn up again on the next run.
  std::mt19937 rng(19);
  for (int i = 0; i < 4000; ++i) {
    std::string data = RandomValue(rng, 0);
    // Codes run from 0 to 299, so 256 and up exercise the refusal.
    std::string code = std::to_string(static_cast<int>(rng() % 300));
    std::string to = rng() % 3 == 0 ? "" : rng() % 2 ? R"(,"to":"all")" : R"(,"to":"others")";
    // Every fifth text is a ping, 800 of the 4000; long values there also reach the echo limit.
    if (i % 5 == 0) {
      ExpectSame(R"({"op":"ping","c":)" + data + "}");
    } else {
      ExpectSame(R"({"op":"event","code":)" + code + to + R"(,"data":)" + data + "}");
    }
  }
}
