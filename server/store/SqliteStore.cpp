/*
 * Keeps user records in a SQLite file, with reads on pooled connections and single inserts and
 * updates grouped by one writer. Each connection caches its prepared statements, and a Bound lends
 * one out for a single use. A separate thread copies the write-ahead log into the database so that
 * commits need not do it. A ":memory:" store has neither writer nor checkpoint thread, and its
 * writes take the single pooled connection instead. Shutdown ends the writer first, then the
 * checkpoint thread, whose last pass then covers the final commits.
 */
#include "server/store/SqliteStore.h"

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string_view>

namespace server {

namespace {

// Run whenever a store opens, so each statement is IF NOT EXISTS and an existing table is left as
// it is. SQLite has no INCLUDE clause, so the carried columns are simply further key columns,
// placed after those that filter and sort.
const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS users (
  env TEXT NOT NULL,
  id TEXT NOT NULL,
  client TEXT NOT NULL,
  token_hash TEXT NOT NULL,
  revision INTEGER NOT NULL,
  nickname TEXT NOT NULL,
  icon_id TEXT NOT NULL,
  level INTEGER NOT NULL,
  rating INTEGER NOT NULL,
  rating_term TEXT NOT NULL,
  solo_term TEXT NOT NULL,
  solo_point INTEGER NOT NULL,
  point_total INTEGER NOT NULL,
  record TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (env, id)
);
-- Each ranking index also carries the listed columns, so that a ranking is
-- read from its index alone.
CREATE INDEX IF NOT EXISTS users_by_level ON users (env, level DESC, id, nickname, icon_id, rating, solo_term,
                                                   solo_point, point_total);
CREATE INDEX IF NOT EXISTS users_by_rating ON users (env, rating_term, rating DESC, id, nickname, icon_id, level,
                                                    solo_term, solo_point, point_total);
CREATE INDEX IF NOT EXISTS users_by_week ON users (env, solo_term, solo_point DESC, id, nickname, icon_id, level,
                                                  rating, point_total);
CREATE INDEX IF NOT EXISTS users_by_total ON users (env, point_total DESC, id, nickname, icon_id, level, rating,
                                                   solo_term, solo_point);
)sql";

// The parameter numbers are those BindRow uses. An existing id makes the insert a no-op with a
// change count of 0.
const char* kInsert =
    "INSERT INTO users (env, id, client, token_hash, revision, nickname, icon_id, level, rating, rating_term, "
    "solo_term, solo_point, point_total, record, created_at, updated_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16) ON CONFLICT DO NOTHING";
const char* kFind =
    "SELECT id, client, token_hash, revision, nickname, icon_id, level, rating, rating_term, solo_term, "
    "solo_point, point_total, record, created_at, updated_at FROM users WHERE env = ?1 AND id = ?2";
// Changes a row only while its revision is still ?3: with 4 expected, a stored 4 becomes 5, and a
// stored 5 matches nothing. The record-only form below keeps the same numbers and skips ?4 to ?11.
const char* kUpdate =
    "UPDATE users SET revision = ?3 + 1, nickname = ?4, icon_id = ?5, level = ?6, rating = ?7, "
    "rating_term = ?8, solo_term = ?9, solo_point = ?10, point_total = ?11, record = ?12, updated_at = ?13 "
    "WHERE env = ?1 AND id = ?2 AND revision = ?3";
// The same when no ranking column changes: SQLite rewrites the index entries
// of every column named in SET, so these are left out.
const char* kUpdateRecord =
    "UPDATE users SET revision = ?3 + 1, record = ?12, updated_at = ?13 WHERE env = ?1 AND id = ?2 AND revision = ?3";
const char* kRevision = "SELECT revision FROM users WHERE env = ?1 AND id = ?2";
const char* kTopColumns = "SELECT id, nickname, icon_id, level, rating, solo_term, solo_point, point_total FROM users ";
// The limit is ?3 in each of the four endings, even where there is no ?2, so that Top can bind it
// the same way for any ranking.
const char* kTopLevel = "WHERE env = ?1 ORDER BY level DESC, id ASC LIMIT ?3";
const char* kTopRating = "WHERE env = ?1 AND rating_term = ?2 ORDER BY rating DESC, id ASC LIMIT ?3";
const char* kTopWeekly =
    "WHERE env = ?1 AND solo_term = ?2 AND solo_point > 0 ORDER BY solo_point DESC, id ASC LIMIT ?3";
const char* kTopTotal = "WHERE env = ?1 AND point_total > 0 ORDER BY point_total DESC, id ASC LIMIT ?3";

// The message is that of the connection's latest failed call, so this must run before anything
// else uses the connection.
[[noreturn]] void Fail(sqlite3* db, const char* what) {
  throw std::runtime_error(std::string("sqlite: ") + what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

// One prepared statement in use; resets itself when the scope ends.
class Bound {
 public:
  Bound(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  // The reset ends the statement's hold on its read snapshot, which would otherwise keep the log
  // from starting over. Clearing the bindings keeps one caller's values out of the next use.
  ~Bound() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  // A copy would reset the same statement twice, perhaps while another use was under way. Use can
  // still return a Bound by value, since the object is built directly in the caller's place.
  Bound(const Bound&) = delete;
  Bound& operator=(const Bound&) = delete;

  Bound& Text(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so `v` may go as soon as this returns.
    // Parameters count from 1, while result columns count from 0.
    Check(sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Bound& Int(int i, std::int64_t v) {
    Check(sqlite3_bind_int64(stmt_, i, v));
    return *this;
  }
  // True while a row is available.
  bool Step() {
    // An insert or update does its work in this first call and gives false. Anything but a row or
    // the end, such as a lock not obtained in time, throws.
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail(db_, "step");
  }
  std::string ColText(int i) const {
    // The text is fetched before its length, as the fetch may convert the value and so change the
    // byte count. Using the length keeps embedded zero bytes; NULL becomes an empty string.
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i))) : std::string();
  }
  std::int64_t ColInt(int i) const { return sqlite3_column_int64(stmt_, i); }
  // Counts the rows of the connection's latest finished insert, update or delete, so it is read
  // straight after Step.
  int Changes() const { return sqlite3_changes(db_); }

 private:
  void Check(int rc) {
    if (rc != SQLITE_OK) Fail(db_, "bind");
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_;
};

}  // namespace

// One database handle and the statements prepared on it. It does no locking, so a single thread
// may use it at a time: the holder of a lease, the writer or the checkpoint thread.
class SqliteConnection {
 public:
  explicit SqliteConnection(const std::string& path) {
    // NOMUTEX turns off SQLite's own lock on the connection; the one-thread rule takes its place.
    int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
      std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
      // A failed open usually still yields a handle, which has to be closed. The message lives in
      // that handle, so it is copied first; closing a null handle does nothing.
      sqlite3_close(db_);
      throw std::runtime_error("sqlite: cannot open database: " + msg);
    }
    sqlite3_busy_timeout(db_, 10000);
    Exec("PRAGMA journal_mode=WAL");
    // An acknowledged write must survive a power failure.
    Exec("PRAGMA synchronous=FULL");
  }
  ~SqliteConnection() {
    // SQLite refuses to close a connection that still has unfinalized statements, so these go
    // first.
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  void Exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
      // SQLite allocated the message: it is copied, then given back with sqlite3_free before the
      // throw.
      std::string msg = err ? err : "unknown error";
      sqlite3_free(err);
      throw std::runtime_error("sqlite: " + msg);
    }
  }

  // Prepares each distinct text once per connection and reuses it. Two Bounds for the same text
  // would share one statement, so the first must be gone before the second is asked for.
  Bound Use(std::string_view sql) {
    auto it = statements_.find(sql);
    if (it == statements_.end()) {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                             nullptr) != SQLITE_OK) {
        Fail(db_, "prepare");
      }
      // The key is a copy of the text, so a caller may pass a temporary. A failed prepare throws
      // before this and leaves no entry behind.
      it = statements_.emplace(std::string(sql), stmt).first;
    }
    return Bound(db_, it->second);
  }

 private:
  sqlite3* db_ = nullptr;
  // std::less<> lets a string_view be looked up without building a string.
  std::map<std::string, sqlite3_stmt*, std::less<>> statements_;
};

// The writer's session for GroupCommitter.
class SqliteWriter {
 public:
  // The writer leaves checkpoints to the checkpoint thread, so that copying
  // the log into the database never delays a commit.
  explicit SqliteWriter(const std::string& path) : conn(path) { conn.Exec("PRAGMA wal_autocheckpoint=0"); }
  // Takes the write lock at once, so any wait for another writer happens here and not in the
  // middle of the batch.
  void Begin() { conn.Exec("BEGIN IMMEDIATE"); }
  void Commit() { conn.Exec("COMMIT"); }
  void Rollback() {
    try {
      conn.Exec("ROLLBACK");
    } catch (...) {
      // Nothing was open.
    }
  }
  // The database is a local file: there is no server session to restore.
  void Recover() {}

  SqliteConnection conn;
};

namespace {

// Binds the 16 values in the column order of kInsert; a new column needs its number in both
// places.
void BindRow(Bound& b, const std::string& env, const UserRow& row) {
  b.Text(1, env).Text(2, row.id).Text(3, row.client).Text(4, row.tokenHash).Int(5, row.revision);
  b.Text(6, row.nickname).Text(7, row.iconId).Int(8, row.level).Int(9, row.rating).Text(10, row.ratingTerm);
  b.Text(11, row.soloTerm).Int(12, row.soloPoint).Int(13, row.pointInTotal).Text(14, row.record);
  b.Int(15, row.createdAt).Int(16, row.updatedAt);
}

}  // namespace

SqliteStore::SqliteStore(const std::string& path, int poolSize) : path_(path) {
  // SQLite's allocation counters take one lock shared by every connection on
  // each allocation; nothing here reads them. Only possible before SQLite
  // starts (the first store of the process).
  static std::once_flag quiet;
  // The setting is refused once SQLite has been initialized, so this stays ahead of the first
  // open.
  std::call_once(quiet, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
  if (path != ":memory:") {
    // "data/users.db" creates "data" if needed; a bare "users.db" has no parent to create.
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent);
  } else {
    poolSize = 1;  // every connection to ":memory:" is a database of its own
  }
  pool_ = std::make_unique<ConnectionPool<SqliteConnection>>(
      [path] { return std::make_unique<SqliteConnection>(path); }, poolSize);
  {
    // The inner scope returns the lease before the writer opens its own connection, which then
    // finds the tables in place.
    auto conn = pool_->Acquire();
    conn->Exec(kSchema);
  }
  // A writer for ":memory:" would open a second, empty database, so `writer_` stays null there and
  // the write methods test for that.
  if (path != ":memory:") {
    writer_ = std::make_unique<GroupCommitter<SqliteWriter>>(std::make_unique<SqliteWriter>(path));
    checkpointer_ = std::thread([this, path] { Checkpoints(path); });
  }
}

// The writer goes first: it commits what is still queued.
SqliteStore::~SqliteStore() {
  // Done before the checkpoint thread is told to stop, so that its last pass sees these commits.
  writer_.reset();
  if (checkpointer_.joinable()) {
    {
      // The thread holds this mutex from its test of the flag until it waits, so the stop cannot
      // slip in between unnoticed.
      std::lock_guard lock(checkpointMutex_);
      stopping_ = true;
    }
    checkpointCv_.notify_one();
    checkpointer_.join();
  }
}

void SqliteStore::Checkpoints(const std::string& path) {
  // A passive checkpoint waits for nobody: it copies what readers no longer
  // need, and the log starts over once all of it has been copied.
  try {
    // Has a connection of its own, as connections are not shared between threads. An exception
    // leaving a thread would end the process, hence the outer catch.
    SqliteConnection conn(path);
    std::unique_lock lock(checkpointMutex_);
    while (!stopping_) {
      // Needs no predicate: an early wake-up costs one extra checkpoint, and the loop tests the
      // flag again under the lock.
      checkpointCv_.wait_for(lock, std::chrono::milliseconds(200));
      // Released during the copy, so the destructor can set the flag without waiting for the disk.
      lock.unlock();
      try {
        conn.Exec("PRAGMA wal_checkpoint(PASSIVE)");
      } catch (const std::exception&) {
        // Busy or failing now: the next round tries again.
      }
      lock.lock();
    }
    lock.unlock();
    // Unlike the passive rounds, this one waits for readers and writers within the busy timeout,
    // then cuts the log file to zero length.
    conn.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
  } catch (const std::exception&) {
    // A store that cannot checkpoint still works; the log only grows.
  }
}

namespace {

// False means that the id was already there. The caller supplies the transaction, if there is to
// be one.
bool RunInsert(SqliteConnection& conn, const std::string& env, const UserRow& row) {
  auto b = conn.Use(kInsert);
  BindRow(b, env, row);
  b.Step();
  return b.Changes() == 1;
}

bool RunUpdate(SqliteConnection& conn, const std::string& env, const UserRow& row, std::int64_t expectedRevision) {
  // The flag is the caller's word that no ranking column differs. If it is set, a changed
  // nickname, level or score in `row` is ignored; only the record, the time and the revision are
  // written.
  if (row.rankingUnchanged) {
    auto b = conn.Use(kUpdateRecord);
    b.Text(1, env).Text(2, row.id).Int(3, expectedRevision).Text(12, row.record).Int(13, row.updatedAt);
    b.Step();
    return b.Changes() == 1;
  }
  auto b = conn.Use(kUpdate);
  b.Text(1, env).Text(2, row.id).Int(3, expectedRevision).Text(4, row.nickname).Text(5, row.iconId);
  b.Int(6, row.level).Int(7, row.rating).Text(8, row.ratingTerm).Text(9, row.soloTerm).Int(10, row.soloPoint);
  b.Int(11, row.pointInTotal).Text(12, row.record).Int(13, row.updatedAt);
  b.Step();
  return b.Changes() == 1;
}

}  // namespace

bool SqliteStore::Insert(const std::string& env, const UserRow& row) {
  if (!writer_) {
    auto conn = pool_->Acquire();
    return RunInsert(*conn, env, row);
  }
  bool inserted = false;
  // The job writes to a local through a reference, which relies on Run returning only after the
  // job is done.
  writer_->Run([&](SqliteWriter& w) { inserted = RunInsert(w.conn, env, row); });
  return inserted;
}

void SqliteStore::InsertMany(const std::string& env, const std::vector<UserRow>& rows) {
  auto conn = pool_->Acquire();
  // Runs beside the writer on a pooled connection, so it competes for the same write lock. One
  // transaction covers the rows, which also spares a disk sync for each.
  conn->Exec("BEGIN IMMEDIATE");
  try {
    for (const auto& row : rows) {
      // Declared inside the loop so that it is reset before the next turn borrows the same
      // statement, and before the COMMIT.
      auto b = conn->Use(kInsert);
      BindRow(b, env, row);
      b.Step();
    }
    conn->Exec("COMMIT");
  } catch (...) {
    try {
      conn->Exec("ROLLBACK");
    } catch (...) {
      // The connection may still be inside a transaction, so it is not to be used again. The
      // `throw` below passes on the first error, not the one from the ROLLBACK.
      conn.MarkBroken();
    }
    throw;
  }
}

std::optional<UserRow> SqliteStore::Find(const std::string& env, const std::string& id) {
  auto conn = pool_->Acquire();
  // Declared after the lease and so destroyed before it: the statement is reset while this thread
  // still holds the connection. The other reads depend on the same order.
  auto b = conn->Use(kFind);
  b.Text(1, env).Text(2, id);
  if (!b.Step()) return std::nullopt;
  UserRow row;
  row.id = b.ColText(0);
  row.client = b.ColText(1);
  row.tokenHash = b.ColText(2);
  row.revision = b.ColInt(3);
  row.nickname = b.ColText(4);
  row.iconId = b.ColText(5);
  row.level = static_cast<int>(b.ColInt(6));
  row.rating = static_cast<int>(b.ColInt(7));
  row.ratingTerm = b.ColText(8);
  row.soloTerm = b.ColText(9);
  row.soloPoint = static_cast<int>(b.ColInt(10));
  row.pointInTotal = static_cast<int>(b.ColInt(11));
  row.record = b.ColText(12);
  row.createdAt = b.ColInt(13);
  row.updatedAt = b.ColInt(14);
  return row;
}

bool SqliteStore::Update(const std::string& env, const UserRow& row, std::int64_t expectedRevision) {
  // Without a writer the update runs alone on the pooled connection and commits by itself.
  if (!writer_) {
    auto conn = pool_->Acquire();
    return RunUpdate(*conn, env, row, expectedRevision);
  }
  bool updated = false;
  writer_->Run([&](SqliteWriter& w) { updated = RunUpdate(w.conn, env, row, expectedRevision); });
  return updated;
}

void SqliteStore::UpdateAsync(const std::string& env, const UserRow& row, std::int64_t expectedRevision,
                              UpdateDone done) {
  if (!writer_) {
    Store::UpdateAsync(env, row, expectedRevision, std::move(done));
    return;
  }
  auto updated = std::make_shared<bool>(false);
  // Copies of the env and the row go with the job, which runs after this returns. `done` gets true
  // only if a row changed and no error came; a stale revision gives false with a null error.
  writer_->Submit([env, row, expectedRevision, updated](
                      SqliteWriter& w) { *updated = RunUpdate(w.conn, env, row, expectedRevision); },
                  [updated, done = std::move(done)](std::exception_ptr error) { done(!error && *updated, error); });
}

std::optional<std::int64_t> SqliteStore::Revision(const std::string& env, const std::string& id) {
  auto conn = pool_->Acquire();
  auto b = conn->Use(kRevision);
  b.Text(1, env).Text(2, id);
  if (!b.Step()) return std::nullopt;
  return b.ColInt(0);
}

std::vector<RankingRow> SqliteStore::Top(const std::string& env, RankingKind kind, const std::string& term,
                                         int limit) {
  const char* where = kTopLevel;
  switch (kind) {
    case RankingKind::Level: where = kTopLevel; break;
    case RankingKind::Rating: where = kTopRating; break;
    case RankingKind::SoloWeekly: where = kTopWeekly; break;
    case RankingKind::SoloTotal: where = kTopTotal; break;
  }
  auto conn = pool_->Acquire();
  // The joined text is the cache key, so each ranking is prepared once per connection.
  auto b = conn->Use(std::string(kTopColumns) + where);
  b.Text(1, env).Int(3, limit);
  // The other two rankings have no ?2, so `term` is ignored for them.
  if (kind == RankingKind::Rating || kind == RankingKind::SoloWeekly) b.Text(2, term);
  std::vector<RankingRow> rows;
  while (b.Step()) {
    RankingRow r;
    r.id = b.ColText(0);
    r.nickname = b.ColText(1);
    r.iconId = b.ColText(2);
    r.level = static_cast<int>(b.ColInt(3));
    r.rating = static_cast<int>(b.ColInt(4));
    r.soloTerm = b.ColText(5);
    r.soloPoint = static_cast<int>(b.ColInt(6));
    r.pointInTotal = static_cast<int>(b.ColInt(7));
    rows.push_back(std::move(r));
  }
  return rows;
}

// Gives "sqlite:data/users.db" for that path, and "sqlite::memory:" for the in-memory store.
std::string SqliteStore::Describe() const { return "sqlite:" + path_; }

}  // namespace server
