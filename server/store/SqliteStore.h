#pragma once
// Records in one SQLite file (WAL journal, so readers never wait for the
// writer; synchronous=FULL, so a commit that returned survives a power
// failure). Reads use a pool of connections; every write goes to one writer
// thread that commits the writes queued meanwhile together (GroupCommit.h).
// Each connection keeps its prepared statements.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/store/ConnectionPool.h"
#include "server/store/GroupCommit.h"
#include "server/store/Store.h"

namespace server {

class SqliteConnection;
class SqliteWriter;

class SqliteStore : public Store {
 public:
  SqliteStore(const std::string& path, int poolSize);
  ~SqliteStore() override;

  bool Insert(const std::string& env, const UserRow& row) override;
  void InsertMany(const std::string& env, const std::vector<UserRow>& rows) override;
  std::optional<UserRow> Find(const std::string& env, const std::string& id) override;
  bool Update(const std::string& env, const UserRow& row, std::int64_t expectedRevision) override;
  void UpdateAsync(const std::string& env, const UserRow& row, std::int64_t expectedRevision,
                   UpdateDone done) override;
  std::optional<std::int64_t> Revision(const std::string& env, const std::string& id) override;
  std::vector<RankingRow> Top(const std::string& env, RankingKind kind, const std::string& term,
                              int limit) override;
  std::string Describe() const override;

 private:
  std::string path_;
  std::unique_ptr<ConnectionPool<SqliteConnection>> pool_;
  // Empty for ":memory:", whose one connection does everything.
  std::unique_ptr<GroupCommitter<SqliteWriter>> writer_;
  // Copies the write-ahead log into the database every 200 ms.
  void Checkpoints(const std::string& path);
  std::mutex checkpointMutex_;
  std::condition_variable checkpointCv_;
  bool stopping_ = false;
  std::thread checkpointer_;
};

}  // namespace server
