// Fuzzing target: the check of a record sent by a client. Whatever the text,
// the check either refuses it with RecordError or returns a record that the
// rest of the service can use: one that passes the check again unchanged,
// fills a store row, and survives the turn of the terms.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "server/http/UserRecord.h"

namespace {

using server::Json;

void Expect(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_record: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Json sent;
  try {
    sent = Json::parse(data, data + size);
  } catch (const Json::exception&) {
    return 0;  // the service answers 400 before the check
  }
  server::RecordLimits limits;
  Json checked;
  try {
    checked = server::UserRecord::Check(sent, limits);
  } catch (const server::RecordError&) {
    return 0;
  }
  // What the check lets through is a fixed point of the check.
  Json again;
  try {
    again = server::UserRecord::Check(checked, limits);
  } catch (const server::RecordError& e) {
    std::fprintf(stderr, "fuzz_record: a checked record fails the check: %s\n", e.what());
    std::abort();
  }
  Expect(again == checked, "the check changes a checked record");
  // As the service stores it: terms turned, row filled, text parsed back.
  Json record = checked;
  server::UserRecord::TurnTerms(record, "2026-12", "2026-12-21");
  server::UserRow row;
  server::UserRecord::FillRow(record, row);
  Expect(Json::parse(row.record) == record, "the stored text is not the record");
  Expect(row.ratingTerm == "2026-12" && row.soloTerm == "2026-12-21", "the terms were not turned");
  Expect(!server::UserRecord::ForOthers(record).contains("salt"), "the salt is shown to others");
  return 0;
}
