#pragma once
// The game's web service: the user, ranking and version routes under "/stg"
// and "/prod" (each with its own data), plus "/health" for monitors.
//
//   POST  /{env}/user                          new record; token headers issued
//   GET   /{env}/user?id=ID                    a record (whole for its owner)
//   PATCH /{env}/user                          the owner's whole record
//   GET   /{env}/match/level                   level ranking
//   GET   /{env}/match/rating?term=T           rating ranking of a month
//   GET   /{env}/challenge/weekly?term=T       solo points of a week
//   GET   /{env}/challenge/total               solo points over all weeks
//   GET   /{env}/info/version?id=brick-field   the version record
//
// Every answer is JSON; failures are {"error": text} with the fitting status.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/http/AppProof.h"
#include "server/http/RateLimiter.h"
#include "server/http/UserRecord.h"
#include "server/net/Listener.h"
#include "server/store/Store.h"

namespace server {

using Clock = std::function<std::chrono::system_clock::time_point()>;

struct WebServiceOptions {
  // Key of the app proof; the service refuses to run without one.
  std::string appProofKey;
  // The version record of each environment ("stg", "prod").
  std::map<std::string, Json> versions;
  // Record creation per client address.
  double createPerMinute = 10;
  double createBurst = 20;
  int rankingSize = 200;
  // How long a ranking answer may be served again before the store is asked
  // anew (measured on `clock`); zero asks the store every time.
  std::chrono::milliseconds rankingCacheAge{0};
  RecordLimits limits;
  // Proofs remembered to refuse repeats (see ProofLedger).
  std::size_t proofLedgerEntries = 1000000;
  // Owners' records kept to answer their own GET and PATCH without reading
  // the whole record (each use checks the stored revision); 0: none.
  std::size_t ownerCacheEntries = 10000;
  // Addresses of the reverse proxies in front of the service: for requests
  // from them, the client is the last address in X-Forwarded-For.
  std::vector<std::string> trustedProxies;
  // Receives one line per request (no secrets in it); empty for none.
  std::function<void(const std::string&)> log;
  // The service's idea of now; empty for the system clock. Tests move it to
  // cross term boundaries; nothing reachable over HTTP can change it.
  Clock clock;
};

class WebService {
 public:
  static constexpr const char* kAppId = "brick-field";

  WebService(std::shared_ptr<Store> store, WebServiceOptions options);

  // The HTTP handler for the listener: answers through `reply`, at once or,
  // for writes, once the store has made them durable.
  void HandleAsync(const Request& request, const tcp::endpoint& remote, Reply reply);
  // The same, waiting for the answer.
  Response Handle(const Request& request, const tcp::endpoint& remote);

 private:
  struct Target;
  struct OwnerEntry;
  class OwnerCache;

  // Empty when the answer goes out through `reply` later.
  std::optional<Response> Route(const Request& request, const std::string& client, const Reply& reply);
  Response CreateUser(const Request& request, const std::string& env, const std::string& client);
  // The client's address: the peer, or what a trusted proxy says it is.
  std::string ClientAddress(const Request& request, const tcp::endpoint& remote) const;
  // Empty when the answer goes out through `reply` later.
  std::optional<Response> GetUser(const Request& request, const std::string& env, const Target& target,
                                  const Reply& reply);
  // A record read (and moved to the current terms) from the store.
  Response LoadUser(const Request& request, const std::string& env, const std::string& id);
  void PatchUser(const Request& request, const std::string& env, const Reply& reply);
  // One conditional write of a PATCH; on a lost race reads the record again
  // and tries anew (from the store's thread).
  void PatchAttempt(const Request& request, const std::string& env, const Json& checked,
                    std::shared_ptr<const OwnerEntry> base, int attempt, const Reply& reply);
  // A cache entry of the owner's record; null when the request's token
  // headers are not those of a cached record.
  std::shared_ptr<const OwnerEntry> CachedOwner(const Request& request, const std::string& env);
  // Keeps the owner's record (its text: `text`, or record.dump()).
  std::shared_ptr<const OwnerEntry> Remember(const std::string& env, const UserRow& row, const Json& record,
                                             const std::string* text = nullptr);
  Response GetRanking(const Request& request, const std::string& env, RankingKind kind, const Target& target);
  Response GetVersion(const Request& request, const std::string& env, const Target& target);

  // Whether the request's token headers are those of `row`.
  static bool Owns(const Request& request, const UserRow& row);
  static bool Owns(const Request& request, const std::string& id, const std::string& client,
                   const std::string& tokenHash);
  // Reads a record and moves it to the current terms, storing the turn.
  std::optional<std::pair<UserRow, Json>> Load(const std::string& env, const std::string& id);
  std::chrono::system_clock::time_point Now() const;

  std::shared_ptr<Store> store_;
  WebServiceOptions options_;
  RateLimiter createLimiter_;
  ProofLedger proofLedger_;

  struct CachedRanking {
    std::chrono::system_clock::time_point madeAt;
    std::string body;
  };
  std::mutex rankingMutex_;
  std::map<std::string, CachedRanking> rankingCache_;
  std::unique_ptr<OwnerCache> ownerCache_;

 public:
  ~WebService();
};

}  // namespace server
