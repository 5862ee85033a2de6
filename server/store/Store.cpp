/*
 * Chooses the storage backend from the text of the database option, and checks names that have to
 * go into SQL as plain text.
 */
#include "server/store/Store.h"

#include "server/store/PostgresStore.h"
#include "server/store/SqliteStore.h"

namespace server {

bool IsPlainIdentifier(const std::string& name) {
  if (name.empty() || name.size() > 63) return false;
  if (!(name[0] == '_' || (name[0] >= 'a' && name[0] <= 'z'))) return false;
  for (char c : name) {
    if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

std::unique_ptr<Store> OpenStore(const StoreOptions& options) {
  const std::string& db = options.database;
  if (db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0) {
    return std::make_unique<PostgresStore>(db, options.schema, options.poolSize);
  }
  std::string path = db.empty() ? "brickfield.sqlite3" : db;
  if (path.rfind("sqlite:", 0) == 0) path = path.substr(7);
  // Relative names go under dataDir: "sqlite:a.db" with dataDir "data" becomes "data/a.db". An
  // absolute path and ":memory:" stay as they are.
  if (!path.empty() && path[0] != '/' && path != ":memory:") path = options.dataDir + "/" + path;
  return std::make_unique<SqliteStore>(path, options.poolSize);
}

}  // namespace server
