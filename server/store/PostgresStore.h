#pragma once
// Records in PostgreSQL through libpqxx, with a pool of connections that each
// prepare the statements once. Updates go to a few writer connections (by
// record id), each committing the updates queued meanwhile in one
// transaction (GroupCommit.h); alone, an update is one statement that
// commits by itself.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/store/ConnectionPool.h"
#include "server/store/GroupCommit.h"
#include "server/store/Store.h"

namespace server {

class PostgresConnection;
class PostgresWriter;

class PostgresStore : public Store {
 public:
  // `url` is a libpq connection URI; `schema` must be a plain identifier.
  PostgresStore(const std::string& url, const std::string& schema, int poolSize);
  ~PostgresStore() override;

  bool Insert(const std::string& env, const UserRow& row) override;
  void InsertMany(const std::string& env, const std::vector<UserRow>& rows) override;
  std::optional<UserRow> Find(const std::string& env, const std::string& id) override;
  bool Update(const std::string& env, const UserRow& row, std::int64_t expectedRevision) override;
  void UpdateAsync(const std::string& env, const UserRow& row, std::int64_t expectedRevision,
                   UpdateDone done) override;
  std::optional<std::int64_t> Revision(const std::string& env, const std::string& id) override;
  void RevisionAsync(const std::string& env, const std::string& id, RevisionDone done) override;
  std::vector<RankingRow> Top(const std::string& env, RankingKind kind, const std::string& term,
                              int limit) override;
  std::string Describe() const override;

  // Drops the schema with everything in it (tests clean up after themselves).
  void DropSchema();

 private:
  template <typename F>
  auto WithConnection(F&& f);

  std::string url_;
  std::string described_;
  std::string schema_;
  std::unique_ptr<ConnectionPool<PostgresConnection>> pool_;
  GroupCommitter<PostgresWriter>& WriterOf(const std::string& id);
  std::vector<std::unique_ptr<GroupCommitter<PostgresWriter>>> writers_;
  // Revision checks asked on a loop thread go out on that loop's own
  // connection (PostgresLoopReader), kept by the loop under this number.
  std::uint64_t instance_ = NextInstance();
  static std::uint64_t NextInstance();
};

}  // namespace server
