/*
 * Hands out throwaway storage and ties its removal to the release of what was handed out: a SQLite
 * file in a temporary folder, a PostgreSQL schema, or a whole PostgreSQL database. Random hex in
 * the names keeps runs apart on a shared machine or server.
 */
#include "TestStores.h"

#include <cstdlib>
#include <filesystem>
#include <pqxx/pqxx>
#include <stdexcept>

#include "server/http/Crypto.h"
#include "server/store/PostgresStore.h"
#include "server/store/SqliteStore.h"

namespace test {

namespace {

// Owns the store and removes what it left behind.
class SqliteHolder {
 public:
  explicit SqliteHolder(std::filesystem::path dir) : dir_(std::move(dir)) {}
  ~SqliteHolder() {
    std::error_code ec;
    // The error_code form reports failure without throwing, which a destructor must not do.
    std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path dir_;
};

}  // namespace

std::string StoreName(StoreKind kind) { return kind == StoreKind::Sqlite ? "Sqlite" : "Postgres"; }

std::string PostgresUrl() {
  const char* url = std::getenv("BF_TEST_POSTGRES_URL");
  return url ? url : "";
}

std::shared_ptr<server::Store> MakeStore(StoreKind kind, std::string& skipReason) {
  if (kind == StoreKind::Sqlite) {
    auto dir = std::filesystem::temp_directory_path() / ("bf-store-" + server::crypto::RandomHex(8));
    std::filesystem::create_directories(dir);
    auto holder = std::make_shared<SqliteHolder>(dir);
    auto* store = new server::SqliteStore((dir / "test.sqlite3").string(), 4);
    // The deleter's copy of the holder keeps the folder until the store is deleted, so the
    // database file is removed after its user.
    return std::shared_ptr<server::Store>(store, [holder](server::Store* s) { delete s; });
  }
  std::string url = PostgresUrl();
  if (url.empty()) {
    skipReason = "BF_TEST_POSTGRES_URL is not set (scripts/test.d/postgres.sh starts PostgreSQL)";
    return nullptr;
  }
  auto* store = new server::PostgresStore(url, "t_" + server::crypto::RandomHex(8), 4);
  return std::shared_ptr<server::Store>(store, [](server::Store* s) {
    // The schema is dropped through the store, so this must come before the delete.
    static_cast<server::PostgresStore*>(s)->DropSchema();
    delete s;
  });
}

ScratchPostgresDatabase::ScratchPostgresDatabase() : adminUrl_(PostgresUrl()) {
  // The address's last path segment names the database; query parameters are
  // not used by the test set-up.
  auto slash = adminUrl_.rfind('/');
  if (adminUrl_.empty() || slash == std::string::npos || adminUrl_.find('?') != std::string::npos)
    throw std::runtime_error("BF_TEST_POSTGRES_URL is not a plain postgresql://.../database address");
  name_ = "bf_scratch_" + server::crypto::RandomHex(8);
  pqxx::connection conn(adminUrl_);
  // PostgreSQL refuses CREATE DATABASE inside a transaction block.
  pqxx::nontransaction tx(conn);
  tx.exec("CREATE DATABASE " + tx.quote_name(name_));
  url_ = adminUrl_.substr(0, slash + 1) + name_;
}

ScratchPostgresDatabase::~ScratchPostgresDatabase() {
  try {
    pqxx::connection conn(adminUrl_);
    pqxx::nontransaction tx(conn);
    // FORCE ends sessions still open on the database, which would otherwise make the drop fail.
    tx.exec("DROP DATABASE IF EXISTS " + tx.quote_name(name_) + " WITH (FORCE)");
  } catch (const std::exception&) {
    // Left behind for the next cluster reset; never fails a test on its own.
  }
}

}  // namespace test
