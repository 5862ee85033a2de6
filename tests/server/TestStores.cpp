#include "TestStores.h"

#include <cstdlib>
#include <filesystem>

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
    return std::shared_ptr<server::Store>(store, [holder](server::Store* s) { delete s; });
  }
  std::string url = PostgresUrl();
  if (url.empty()) {
    skipReason = "BF_TEST_POSTGRES_URL is not set (scripts/test.d/postgres.sh starts PostgreSQL)";
    return nullptr;
  }
  auto* store = new server::PostgresStore(url, "t_" + server::crypto::RandomHex(8), 4);
  return std::shared_ptr<server::Store>(store, [](server::Store* s) {
    static_cast<server::PostgresStore*>(s)->DropSchema();
    delete s;
  });
}

}  // namespace test
