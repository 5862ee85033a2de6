/*
 * Keeps user records in PostgreSQL and routes each kind of work to its own sort of connection.
 * Reads, inserts and schema work lease a pooled connection through WithConnection, while updates
 * go by record id to one of several GroupCommitter queues, whose PostgresWriter sends them singly
 * or as a pipelined batch. An update names the revision it expects, and its outcome comes back
 * through a shared flag that counts only once the commit has succeeded. The constructor creates
 * the tables before it opens the connections that prepare statements, and the destructor ends the
 * writers before the pool goes.
 */
#include "server/store/PostgresStore.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <vector>
#include <pqxx/pqxx>
#include <stdexcept>

#include "server/net/LoopThread.h"
#include "server/store/PostgresLoopReader.h"

namespace server {

namespace {

// Run at each start, so every statement is IF NOT EXISTS; a table that is already there is not
// altered by an edit here. Each index begins with the columns its ranking compares for equality,
// then the score descending, then id, so that rows come out in ORDER BY order without a sort. The
// JSON type keeps the record's text exactly as written.
const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS users (
  env TEXT NOT NULL,
  id TEXT NOT NULL,
  client TEXT NOT NULL,
  token_hash TEXT NOT NULL,
  revision BIGINT NOT NULL,
  nickname TEXT NOT NULL,
  icon_id TEXT NOT NULL,
  level INTEGER NOT NULL,
  rating INTEGER NOT NULL,
  rating_term TEXT NOT NULL,
  solo_term TEXT NOT NULL,
  solo_point INTEGER NOT NULL,
  point_total INTEGER NOT NULL,
  record JSON NOT NULL,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  PRIMARY KEY (env, id)
) WITH (fillfactor = 80);  -- room on each page for updates that need no index change
-- Each ranking index also carries the listed columns, so that a ranking can
-- be read from its index alone.
CREATE INDEX IF NOT EXISTS users_by_level ON users (env, level DESC, id)
  INCLUDE (nickname, icon_id, rating, solo_term, solo_point, point_total);
CREATE INDEX IF NOT EXISTS users_by_rating ON users (env, rating_term, rating DESC, id)
  INCLUDE (nickname, icon_id, level, solo_term, solo_point, point_total);
CREATE INDEX IF NOT EXISTS users_by_week ON users (env, solo_term, solo_point DESC, id)
  INCLUDE (nickname, icon_id, level, rating, point_total);
CREATE INDEX IF NOT EXISTS users_by_total ON users (env, point_total DESC, id)
  INCLUDE (nickname, icon_id, level, rating, solo_term, solo_point);
)sql";

// Top reads these columns by position. A column added here must also go into the four ranking
// indexes, or the rankings fall back to reading the table itself.
const char* kTopColumns = "SELECT id, nickname, icon_id, level, rating, solo_term, solo_point, point_total FROM users ";

// Text without the password of a connection URI, for logs.
std::string WithoutPassword(const std::string& url) {
  auto scheme = url.find("://");
  if (scheme == std::string::npos) return "postgresql";
  auto at = url.find('@', scheme + 3);
  std::string hostPart = at == std::string::npos ? url.substr(scheme + 3) : url.substr(at + 1);
  auto query = hostPart.find('?');
  if (query != std::string::npos) hostPart = hostPart.substr(0, query);
  return "postgresql://" + hostPart;
}

}  // namespace

// One session with its search path set and its statements prepared. These belong to the server
// session, so a replacement connection has to be built through this class to have them.
class PostgresConnection {
 public:
  PostgresConnection(const std::string& url, const std::string& schema) : conn(url) {
    {
      // Outside a transaction block the SET lasts for the whole session. It has to come before the
      // prepares, which name the users table without its schema.
      pqxx::nontransaction tx(conn);
      tx.exec("SET search_path TO " + tx.quote_name(schema));
    }
    // An id already present in the env is no error: the row is skipped and the affected row count
    // is 0.
    conn.prepare("insert",
                 "INSERT INTO users (env, id, client, token_hash, revision, nickname, icon_id, level, rating, "
                 "rating_term, solo_term, solo_point, point_total, record, created_at, updated_at) "
                 "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16) "
                 "ON CONFLICT DO NOTHING");
    // Find reads these columns by position, so the two lists change together.
    conn.prepare("find",
                 "SELECT id, client, token_hash, revision, nickname, icon_id, level, rating, rating_term, solo_term, "
                 "solo_point, point_total, record, created_at, updated_at FROM users WHERE env = $1 AND id = $2");
    // The revision test makes this a compare-and-swap: with $3 = 7, a row still at 7 moves to 8
    // and returns one row, while a row already at 8 is left alone and returns none. The size of
    // the result is therefore the answer.
    conn.prepare("update",
                 "UPDATE users SET revision = $3 + 1, nickname = $4, icon_id = $5, level = $6, rating = $7, "
                 "rating_term = $8, solo_term = $9, solo_point = $10, point_total = $11, record = $12, "
                 "updated_at = $13 WHERE env = $1 AND id = $2 AND revision = $3 RETURNING revision");
    conn.prepare("revision", "SELECT revision FROM users WHERE env = $1 AND id = $2");
    conn.prepare("top_level", std::string(kTopColumns) + "WHERE env = $1 ORDER BY level DESC, id ASC LIMIT $2");
    conn.prepare("top_rating", std::string(kTopColumns) +
                                   "WHERE env = $1 AND rating_term = $2 ORDER BY rating DESC, id ASC LIMIT $3");
    // Users without points are left out, so a weekly ranking may have fewer rows than the limit.
    conn.prepare("top_weekly",
                 std::string(kTopColumns) +
                     "WHERE env = $1 AND solo_term = $2 AND solo_point > 0 ORDER BY solo_point DESC, id ASC LIMIT $3");
    conn.prepare("top_total", std::string(kTopColumns) +
                                  "WHERE env = $1 AND point_total > 0 ORDER BY point_total DESC, id ASC LIMIT $2");
  }

  pqxx::connection conn;
};

// The writer's session for GroupCommitter: a transaction per batch, or a
// statement on its own.
class PostgresWriter {
 public:
  // Connects at once, so a failure to connect comes out of the constructor.
  PostgresWriter(std::string url, std::string schema)
      : url_(std::move(url)), schema_(std::move(schema)), conn_(std::make_unique<PostgresConnection>(url_, schema_)) {}
  void Begin() {
    // libpqxx allows one open transaction object per connection, so the one left from single
    // updates must go before the batch begins.
    single_.reset();
    batch_.emplace(conn_->conn);
    pipeline_.emplace(*batch_);
  }
  void Commit() {
    // The batch's statements went out without waiting for each answer.
    pipeline_->complete();
    // Reading a result throws if its statement failed, which leaves the batch uncommitted. The
    // flags are set before the commit, so a caller may trust them only if the commit then
    // succeeds.
    for (auto& [id, updated] : pending_) *updated = pipeline_->retrieve(id).size() == 1;
    pending_.clear();
    // An open pipeline keeps its transaction busy; it has to be gone before the commit can be
    // sent.
    pipeline_.reset();
    batch_->commit();
    batch_.reset();
  }
  // Works from any state, with or without a batch open, and swallows errors because the connection
  // may be the very thing that failed. The pipeline is dropped before the transaction it refers
  // to.
  void Rollback() {
    pending_.clear();
    try {
      if (pipeline_) pipeline_->cancel();
    } catch (...) {
    }
    pipeline_.reset();
    try {
      if (batch_) batch_->abort();
    } catch (...) {
    }
    batch_.reset();
  }
  void Recover() {
    Rollback();
    // Both transaction objects refer to the connection, so they are destroyed before it is
    // replaced. A connection that is still open is kept, with its prepared statements.
    single_.reset();
    if (!conn_->conn.is_open()) conn_ = std::make_unique<PostgresConnection>(url_, schema_);
  }

  // One conditional update; `updated` is set once its answer is in (at
  // once alone, at the commit in a batch).
  void Update(const std::string& env, const UserRow& row, std::int64_t expectedRevision,
              const std::shared_ptr<bool>& updated) {
    if (!batch_) {
      // Kept open between single updates; a nontransaction sends no BEGIN or COMMIT, so each
      // statement commits by itself in one round trip. Begin removes it.
      if (!single_) single_.emplace(conn_->conn);
      auto r = single_->exec_prepared("update", env, row.id, expectedRevision, row.nickname, row.iconId, row.level,
                                      row.rating, row.ratingTerm, row.soloTerm, row.soloPoint, row.pointInTotal,
                                      row.record, row.updatedAt);
      *updated = r.size() == 1;
      return;
    }
    // A pipeline takes query text only: every value is quoted by the library.
    pqxx::work& tx = *batch_;
    // For an expected revision of 7 the text holds "revision = 7 + 1" and "revision = 7".
    std::string expected = std::to_string(expectedRevision);
    // The same update as the prepared one, written out as text: a column added to one must be
    // added to the other, or the result would depend on whether an update ran alone or in a batch.
    std::string sql = "UPDATE users SET revision = " + expected + " + 1, nickname = " + tx.quote(row.nickname) +
                      ", icon_id = " + tx.quote(row.iconId) + ", level = " + std::to_string(row.level) +
                      ", rating = " + std::to_string(row.rating) + ", rating_term = " + tx.quote(row.ratingTerm) +
                      ", solo_term = " + tx.quote(row.soloTerm) + ", solo_point = " + std::to_string(row.soloPoint) +
                      ", point_total = " + std::to_string(row.pointInTotal) + ", record = " + tx.quote(row.record) +
                      ", updated_at = " + std::to_string(row.updatedAt) + " WHERE env = " + tx.quote(env) +
                      " AND id = " + tx.quote(row.id) + " AND revision = " + expected + " RETURNING revision";
    // No answer is awaited here. The flag is kept beside the query's id until Commit collects the
    // result; the shared pointer keeps it alive until then.
    pending_.emplace_back(pipeline_->insert(sql), updated);
  }

 private:
  std::string url_, schema_;
  // The order of these members matters: they are destroyed from the last to the first, so the
  // transactions go before the connection and the pipeline before its batch.
  std::unique_ptr<PostgresConnection> conn_;
  std::optional<pqxx::work> batch_;
  std::optional<pqxx::pipeline> pipeline_;
  std::vector<std::pair<pqxx::pipeline::query_id, std::shared_ptr<bool>>> pending_;
  std::optional<pqxx::nontransaction> single_;
};

namespace {

pqxx::result InsertRow(pqxx::work& tx, const std::string& env, const UserRow& r) {
  // The values follow the column list of "insert" by position. The caller commits.
  return tx.exec_prepared("insert", env, r.id, r.client, r.tokenHash, r.revision, r.nickname, r.iconId, r.level,
                          r.rating, r.ratingTerm, r.soloTerm, r.soloPoint, r.pointInTotal, r.record, r.createdAt,
                          r.updatedAt);
}

}  // namespace

// Runs `f` on a leased connection and returns its result. After a lost connection, or a commit
// whose outcome is unknown, the lease is marked broken before the error goes on to the caller.
// Other errors, such as a failed statement, leave the mark unset, since the session itself still
// works.
template <typename F>
auto PostgresStore::WithConnection(F&& f) {
  auto lease = pool_->Acquire();
  try {
    return f(lease->conn);
  } catch (const pqxx::broken_connection&) {
    lease.MarkBroken();
    throw;
  } catch (const pqxx::in_doubt_error&) {
    lease.MarkBroken();
    throw;
  }
}

PostgresStore::PostgresStore(const std::string& url, const std::string& schema, int poolSize)
    : url_(url), described_(WithoutPassword(url)), schema_(schema) {
  if (!IsPlainIdentifier(schema)) throw std::runtime_error("postgresql: schema name must be a plain identifier");
  {
    // The schema and tables must exist before the pooled connections prepare
    // their statements.
    pqxx::connection setup(url);
    // SET LOCAL ends with this transaction, so the schema, the path and the tables are made
    // together or not at all.
    pqxx::work tx(setup);
    tx.exec("CREATE SCHEMA IF NOT EXISTS " + tx.quote_name(schema));
    tx.exec("SET LOCAL search_path TO " + tx.quote_name(schema));
    tx.exec(kSchema);
    tx.commit();
  }
  pool_ = std::make_unique<ConnectionPool<PostgresConnection>>(
      [url, schema] { return std::make_unique<PostgresConnection>(url, schema); }, poolSize);
  // PostgreSQL runs each connection's statements on one process: a few
  // writers in parallel, each grouping its share of the updates (a record
  // always goes to the same writer).
  for (int i = 0; i < std::clamp(poolSize, 1, 8); ++i) {
    // Each writer opens a connection beyond those of the pool. The clamp gives 1 writer for a pool
    // size of 0, 4 for 4 and 8 for 20; at least one is needed, as WriterOf divides by their
    // number.
    writers_.push_back(
        std::make_unique<GroupCommitter<PostgresWriter>>(std::make_unique<PostgresWriter>(url, schema)));
  }
}

// The writer goes first: it commits what is still queued.
PostgresStore::~PostgresStore() { writers_.clear(); }

// True if the row was added, false if the id was already taken in this env; the existing row then
// stays as it was.
bool PostgresStore::Insert(const std::string& env, const UserRow& row) {
  return WithConnection([&](pqxx::connection& c) {
    pqxx::work tx(c);
    auto r = InsertRow(tx, env, row);
    tx.commit();
    return r.affected_rows() == 1;
  });
}

void PostgresStore::InsertMany(const std::string& env, const std::vector<UserRow>& rows) {
  WithConnection([&](pqxx::connection& c) {
    // One transaction for the whole load: an error on any row undoes the others, while rows whose
    // id exists are skipped silently.
    pqxx::work tx(c);
    for (const auto& row : rows) InsertRow(tx, env, row);
    tx.commit();
    // Fresh statistics and visibility map, so that rankings keep their
    // index-only plans after bulk loads.
    pqxx::nontransaction analyze(c);
    // PostgreSQL refuses VACUUM inside a transaction block, hence the nontransaction, opened only
    // after the rows are committed.
    analyze.exec("VACUUM (ANALYZE) users");
    return 0;
  });
}

std::optional<UserRow> PostgresStore::Find(const std::string& env, const std::string& id) {
  return WithConnection([&](pqxx::connection& c) -> std::optional<UserRow> {
    // One statement: no transaction round trips around it.
    pqxx::nontransaction tx(c);
    auto r = tx.exec_prepared("find", env, id);
    if (r.empty()) return std::nullopt;
    const auto& f = r[0];
    UserRow row;
    // Positions follow the select list of "find". The table's columns are NOT NULL, so no
    // conversion here meets a null.
    row.id = f[0].as<std::string>();
    row.client = f[1].as<std::string>();
    row.tokenHash = f[2].as<std::string>();
    row.revision = f[3].as<std::int64_t>();
    row.nickname = f[4].as<std::string>();
    row.iconId = f[5].as<std::string>();
    row.level = f[6].as<int>();
    row.rating = f[7].as<int>();
    row.ratingTerm = f[8].as<std::string>();
    row.soloTerm = f[9].as<std::string>();
    row.soloPoint = f[10].as<int>();
    row.pointInTotal = f[11].as<int>();
    row.record = f[12].as<std::string>();
    row.createdAt = f[13].as<std::int64_t>();
    row.updatedAt = f[14].as<std::int64_t>();
    return row;
  });
}

// The number of writers is fixed after construction, so an id keeps its writer and its updates
// stay in one queue. With 4 writers a hash of 10 gives writer 2. The env is not hashed: the same
// id in two envs merely shares a queue.
GroupCommitter<PostgresWriter>& PostgresStore::WriterOf(const std::string& id) {
  return *writers_[std::hash<std::string>{}(id) % writers_.size()];
}

bool PostgresStore::Update(const std::string& env, const UserRow& row, std::int64_t expectedRevision) {
  // Shared rather than a plain local, because a batching writer holds on to the flag until its
  // commit. False afterwards means that the row is missing or at another revision.
  auto updated = std::make_shared<bool>(false);
  WriterOf(row.id).Run([&](PostgresWriter& w) { w.Update(env, row, expectedRevision, updated); });
  return *updated;
}

void PostgresStore::UpdateAsync(const std::string& env, const UserRow& row, std::int64_t expectedRevision,
                                UpdateDone done) {
  auto updated = std::make_shared<bool>(false);
  // The job outlives this call, so it holds copies of the env and the row. The flag is cleared at
  // the start of each run, so that an answer from an earlier run which did not commit cannot
  // remain.
  WriterOf(row.id).Submit([env, row, expectedRevision, updated](PostgresWriter& w) {
    *updated = false;
    w.Update(env, row, expectedRevision, updated);
  },
                  [updated, done = std::move(done)](std::exception_ptr error) { done(!error && *updated, error); });
}

// Numbers rise from 1 and differ between the stores of a process. Unlike an address, a number is
// not taken over by a later store, which could otherwise be handed a reader made for an earlier
// one.
std::uint64_t PostgresStore::NextInstance() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

void PostgresStore::RevisionAsync(const std::string& env, const std::string& id, RevisionDone done) {
  // On a server's loop thread the check waits on that loop; elsewhere it is
  // made at once. Either way it is sent after the writes acknowledged before
  // it was asked, so it sees them.
  if (LoopThread* loop = LoopThread::Current()) {
    // The number keys the reader, so two stores used on one loop keep separate connections.
    loop->Local<PostgresLoopReader>(instance_, [&] {
          return std::make_unique<PostgresLoopReader>(loop->Context(), url_, schema_);
        }).Check(env, id, std::move(done));
    return;
  }
  Store::RevisionAsync(env, id, std::move(done));
}

// An unknown id gives an empty optional, distinct from a stored revision of 0.
std::optional<std::int64_t> PostgresStore::Revision(const std::string& env, const std::string& id) {
  return WithConnection([&](pqxx::connection& c) -> std::optional<std::int64_t> {
    pqxx::nontransaction tx(c);
    auto r = tx.exec_prepared("revision", env, id);
    if (r.empty()) return std::nullopt;
    return r[0][0].as<std::int64_t>();
  });
}

std::vector<RankingRow> PostgresStore::Top(const std::string& env, RankingKind kind, const std::string& term,
                                           int limit) {
  return WithConnection([&](pqxx::connection& c) {
    pqxx::nontransaction tx(c);
    pqxx::result r;
    // `term` matters to Rating and SoloWeekly alone: rows from another term are left out. Equal
    // scores are ordered by id, so of "a" and "b" both at level 30, "a" comes first.
    switch (kind) {
      case RankingKind::Level: r = tx.exec_prepared("top_level", env, limit); break;
      case RankingKind::Rating: r = tx.exec_prepared("top_rating", env, term, limit); break;
      case RankingKind::SoloWeekly: r = tx.exec_prepared("top_weekly", env, term, limit); break;
      case RankingKind::SoloTotal: r = tx.exec_prepared("top_total", env, limit); break;
    }
    std::vector<RankingRow> rows;
    rows.reserve(r.size());
    for (const auto& f : r) {
      RankingRow row;
      // Positions follow kTopColumns, which the four statements share.
      row.id = f[0].as<std::string>();
      row.nickname = f[1].as<std::string>();
      row.iconId = f[2].as<std::string>();
      row.level = f[3].as<int>();
      row.rating = f[4].as<int>();
      row.soloTerm = f[5].as<std::string>();
      row.soloPoint = f[6].as<int>();
      row.pointInTotal = f[7].as<int>();
      rows.push_back(std::move(row));
    }
    return rows;
  });
}

std::string PostgresStore::Describe() const { return described_ + " (schema " + schema_ + ")"; }

// CASCADE removes the tables and indexes too. Only the constructor creates them, so the store's
// other statements fail after this.
void PostgresStore::DropSchema() {
  WithConnection([&](pqxx::connection& c) {
    pqxx::work tx(c);
    tx.exec("DROP SCHEMA IF EXISTS " + tx.quote_name(schema_) + " CASCADE");
    tx.commit();
    return 0;
  });
}

}  // namespace server
