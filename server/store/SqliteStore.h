#pragma once
// Records in one SQLite file (WAL journal, so readers never wait for the
// writer). Each pooled connection keeps its prepared statements.

#include <memory>
#include <string>

#include "server/store/ConnectionPool.h"
#include "server/store/Store.h"

namespace server {

class SqliteConnection;

class SqliteStore : public Store {
 public:
  SqliteStore(const std::string& path, int poolSize);
  ~SqliteStore() override;

  bool Insert(const std::string& env, const UserRow& row) override;
  void InsertMany(const std::string& env, const std::vector<UserRow>& rows) override;
  std::optional<UserRow> Find(const std::string& env, const std::string& id) override;
  bool Update(const std::string& env, const UserRow& row, std::int64_t expectedRevision) override;
  std::vector<RankingRow> Top(const std::string& env, RankingKind kind, const std::string& term,
                              int limit) override;
  std::string Describe() const override;

 private:
  std::string path_;
  std::unique_ptr<ConnectionPool<SqliteConnection>> pool_;
};

}  // namespace server
