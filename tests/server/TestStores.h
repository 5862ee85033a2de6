#pragma once
// The stores under test: a fresh SQLite file, or a fresh schema in the
// PostgreSQL database named by BF_TEST_POSTGRES_URL (scripts/test.d/postgres.sh).

#include <memory>
#include <string>

#include "server/store/Store.h"

namespace test {

enum class StoreKind { Sqlite, Postgres };

std::string StoreName(StoreKind kind);

// The PostgreSQL address for tests, or empty when none was started.
std::string PostgresUrl();

// A store that removes its data when released. Empty with a reason in
// `skipReason` when the kind is not available here.
std::shared_ptr<server::Store> MakeStore(StoreKind kind, std::string& skipReason);

// A database of its own next to the one of BF_TEST_POSTGRES_URL, for a server
// process that keeps its tables in the default schema; dropped when released.
// Throws when it cannot be made.
class ScratchPostgresDatabase {
 public:
  ScratchPostgresDatabase();
  ~ScratchPostgresDatabase();
  ScratchPostgresDatabase(const ScratchPostgresDatabase&) = delete;
  ScratchPostgresDatabase& operator=(const ScratchPostgresDatabase&) = delete;

  const std::string& Url() const { return url_; }

 private:
  std::string adminUrl_, name_, url_;
};

}  // namespace test
