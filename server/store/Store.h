#pragma once
// Storage of player records behind one interface, with an SQLite and a
// PostgreSQL implementation. A record is kept whole as JSON text; the columns
// beside it are copies of the fields that rankings sort and filter by.
// Every record belongs to one environment ("stg" or "prod"), so the two
// environments never see each other's data.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace server {

struct UserRow {
  std::string id;
  std::string client;      // device id issued with the token
  std::string tokenHash;   // SHA-256 of the access token; the token itself is never stored
  std::int64_t revision = 0;
  std::string nickname;
  std::string iconId;
  int level = 1;
  int rating = 0;
  std::string ratingTerm;
  std::string soloTerm;
  int soloPoint = 0;
  int pointInTotal = 0;
  std::string record;      // the whole record as JSON text
  std::int64_t createdAt = 0;  // unix seconds
  std::int64_t updatedAt = 0;
  // For an update: the ranking columns (nickname to pointInTotal) are those
  // stored at the expected revision, so only the record text changes and
  // the ranking indexes need no change (a hint; the update stays
  // conditional on the revision).
  bool rankingUnchanged = false;
};

enum class RankingKind { Level, Rating, SoloWeekly, SoloTotal };

struct RankingRow {
  std::string id;
  std::string nickname;
  std::string iconId;
  int level = 0;
  int rating = 0;
  std::string soloTerm;
  int soloPoint = 0;
  int pointInTotal = 0;
};

class Store {
 public:
  virtual ~Store() = default;

  // Adds a new record; false when its id is already taken.
  virtual bool Insert(const std::string& env, const UserRow& row) = 0;
  // Adds many records in one transaction (seeding, benchmarks).
  virtual void InsertMany(const std::string& env, const std::vector<UserRow>& rows) = 0;
  virtual std::optional<UserRow> Find(const std::string& env, const std::string& id) = 0;
  // Replaces the record when its stored revision is still `expectedRevision`;
  // the stored revision becomes expectedRevision + 1. False when the record is
  // missing or was changed in between (the caller reads again and retries).
  virtual bool Update(const std::string& env, const UserRow& row, std::int64_t expectedRevision) = 0;
  // The same update, reported through `done` (perhaps on another thread)
  // once it is durable; `error` is set when it failed. Stores that group
  // writes into one commit do so here without holding the caller's thread.
  using UpdateDone = std::function<void(bool updated, std::exception_ptr error)>;
  virtual void UpdateAsync(const std::string& env, const UserRow& row, std::int64_t expectedRevision,
                           UpdateDone done) {
    bool updated = false;
    try {
      updated = Update(env, row, expectedRevision);
    } catch (...) {
      done(false, std::current_exception());
      return;
    }
    done(updated, nullptr);
  }
  // Revision() reported through `done` (perhaps on another thread); stores
  // with slow round trips answer many such checks with one query.
  using RevisionDone = std::function<void(std::optional<std::int64_t> revision, std::exception_ptr error)>;
  virtual void RevisionAsync(const std::string& env, const std::string& id, RevisionDone done) {
    std::optional<std::int64_t> revision;
    try {
      revision = Revision(env, id);
    } catch (...) {
      done(std::nullopt, std::current_exception());
      return;
    }
    done(revision, nullptr);
  }
  // The stored revision of a record (a cheap check of a cached copy); empty
  // when the record is missing.
  virtual std::optional<std::int64_t> Revision(const std::string& env, const std::string& id) {
    auto row = Find(env, id);
    if (!row) return std::nullopt;
    return row->revision;
  }
  // The best `limit` entries of one ranking, best first, ties by id. `term`
  // filters the rating and weekly rankings; the solo rankings list only
  // players with points.
  virtual std::vector<RankingRow> Top(const std::string& env, RankingKind kind, const std::string& term,
                                      int limit) = 0;
  // Where the data lives, without credentials (for the start-up log).
  virtual std::string Describe() const = 0;
};

struct StoreOptions {
  // "postgresql://..." / "postgres://..." for PostgreSQL; anything else is an
  // SQLite file path (relative paths are taken inside dataDir).
  std::string database;
  std::string dataDir = "data";
  int poolSize = 4;
  // PostgreSQL schema that holds the tables (tests use one schema each).
  std::string schema = "public";
};

std::unique_ptr<Store> OpenStore(const StoreOptions& options);

// True for names made of [a-z0-9_] starting with a letter or '_', at most 63
// characters: the only schema names accepted, since a name cannot be a query
// parameter.
bool IsPlainIdentifier(const std::string& name);

}  // namespace server
