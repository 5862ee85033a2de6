/*
 * Answers the game's HTTP requests for two environments, stg and prod, over one Store: creating,
 * reading and patching player records, the rankings, and the app version. HandleAsync wraps the
 * caller's reply with logging and hands the request to Route, which finds the route, checks the
 * app proof and then calls one handler. A handler either returns its Response or yields nullopt
 * and answers later through the reply. Writes are optimistic: each update names the revision it
 * was built on and is tried again from a fresh read when that revision has moved. Request threads
 * share the owner cache, the ranking cache, the create limiter and the proof ledger.
 */
#include "server/http/WebService.h"

#include <algorithm>
#include <array>
#include <future>
#include <unordered_map>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <set>

#include "server/http/AppProof.h"
#include "server/http/Crypto.h"
#include "server/http/Terms.h"
#include "server/net/LoopThread.h"
#include "server/net/ClientAddress.h"

namespace server {

namespace {

// Counted in bytes and tested before an id is used as a cache key or handed to the store.
constexpr std::size_t kIdMax = 64;
constexpr std::size_t kTermMax = 32;
// Shared by Load and PatchAttempt: the number of times a write is tried against a moving revision
// before the request fails with an internal error.
constexpr int kWriteTries = 5;
constexpr std::size_t kRankingCacheEntries = 64;

// CreateUser hands out the credentials under these three names, and Owns expects them back under
// the same ones.
const char* kTokenHeader = "access-token";
const char* kClientHeader = "client";
const char* kUidHeader = "uid";

// Returns -1 for anything that is not a hex digit, which Decode uses to tell a real escape from a
// stray percent sign.
int FromHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes one query name or value. A broken escape is kept as it stands instead of being refused:
// "%41" becomes "A" (4 * 16 + 1 = 65), while "%4" and "%zz" pass through unchanged.
std::string Decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && FromHex(text[i + 1]) >= 0 && FromHex(text[i + 2]) >= 0) {
      out += static_cast<char>(FromHex(text[i + 1]) * 16 + FromHex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Well-formed UTF-8 without control characters: the only query parameter
// and id text that reaches a store (PostgreSQL refuses malformed UTF-8 and
// NUL, SQLite keeps them; both must answer alike).
bool PlainText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7f) return false;
      ++i;
      continue;
    }
    std::size_t extra = 0;
    std::uint32_t cp = 0;
    // Lead bytes 0xc0 and 0xc1 are left out because they could only start an overlong form of an
    // ASCII character.
    if (c >= 0xc2 && c <= 0xdf) {
      extra = 1;
      cp = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
      extra = 2;
      cp = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // The sequence must end inside the text. A lone 0xc3 at the end gives i + 1 >= size and is
    // refused before the loop below would read past the end.
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      auto d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xc0) != 0x80) return false;
      cp = cp << 6 | (d & 0x3f);
    }
    // Refuses what the lead byte alone cannot rule out: overlong forms (e0 80 80 gives cp 0, below
    // 0x800), values beyond U+10FFFF, surrogates, and the control characters U+0080 to U+009F.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10ffff)) ||
        (cp >= 0xd800 && cp <= 0xdfff) || (cp >= 0x80 && cp <= 0x9f)) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

// Text that is safe on one log line.
std::string Printable(std::string_view text, std::size_t max) {
  std::string out;
  for (char c : text.substr(0, max)) {
    auto u = static_cast<unsigned char>(c);
    out += (u < 0x20 || u == 0x7f || u >= 0x80) ? '?' : c;
  }
  if (text.size() > max) out += "...";
  return out;
}

std::string UtcStamp(std::chrono::system_clock::time_point t) {
  std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  // gmtime_r fills the caller's own tm, so threads that log at the same time do not share a buffer
  // as they would with gmtime.
  gmtime_r(&secs, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// Takes a body that is already JSON text, so that kept record text and cached rankings can be sent
// without being parsed and written again.
Response JsonText(const Request& request, std::string body) {
  Response res{http::status::ok, request.version()};
  res.set(http::field::content_type, "application/json");
  res.set(http::field::cache_control, "no-store");
  res.keep_alive(request.keep_alive());
  res.body() = std::move(body);
  // Must come after the body is set, because it derives the Content-Length from it.
  res.prepare_payload();
  return res;
}

Response JsonOk(const Request& request, const Json& body) { return JsonText(request, body.dump()); }

Response Fail(const Request& request, http::status status, const std::string& message) {
  Response res = JsonError(request.version(), request.keep_alive(), status, message);
  res.set(http::field::cache_control, "no-store");
  return res;
}

// An absent header gives an empty string, so callers cannot tell it from a header sent empty and
// treat both as missing.
std::string Header(const Request& request, const char* name) { return std::string(request[name]); }

// Copies nothing: the result points into the request and must not outlive it.
std::string_view View(boost::beast::string_view v) { return {v.data(), v.size()}; }

std::int64_t UnixSeconds(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

}  // namespace

// The request target split into path and decoded parameters. The path is left undecoded, so an
// escaped character in it simply matches no route.
struct WebService::Target {
  std::string path;
  std::map<std::string, std::string> query;
  bool plain = true;  // every parameter name and value is PlainText

  explicit Target(std::string_view target) {
    auto q = target.find('?');
    path = std::string(target.substr(0, q));
    if (q == std::string_view::npos) return;
    std::string_view rest = target.substr(q + 1);
    // Walks the pairs between ampersands. An empty pair, as in "a=1&&b=2", is entered under an
    // empty name and does no harm to the pairs around it.
    while (!rest.empty()) {
      auto amp = rest.find('&');
      std::string_view pair = rest.substr(0, amp);
      auto eq = pair.find('=');
      std::string key = Decode(pair.substr(0, eq));
      std::string value = eq == std::string_view::npos ? "" : Decode(pair.substr(eq + 1));
      // Tested after decoding, so that an escaped control character such as %00 is caught too. The
      // flag covers repeated parameters as well, even those dropped below.
      if (!PlainText(key) || !PlainText(value)) plain = false;
      // emplace keeps the entry that is already there, so the first of two equal names wins:
      // "id=1&id=2" yields 1.
      query.emplace(std::move(key), std::move(value));
      if (amp == std::string_view::npos) break;
      rest = rest.substr(amp + 1);
    }
  }
  // Returns nullptr when the name was not sent, but a pointer to an empty string for "id=" or a
  // bare "id". The pointer is good for as long as this Target lives.
  const std::string* Param(const char* key) const {
    auto it = query.find(key);
    return it == query.end() ? nullptr : &it->second;
  }
};

// What the service keeps of an owner's record: enough to check the token
// headers, to send the record as stored, and to fill in the fields the
// service owns on a PATCH.
struct WebService::OwnerEntry {
  std::string id;
  // The store revision the entry was taken at. It is what a PATCH expects to find, and what
  // GetUser compares before it sends the kept text.
  std::int64_t revision = 0;
  std::string client;
  std::string tokenHash;
  std::string ratingTerm;
  std::string soloTerm;
  std::string record;  // JSON text as this service writes it (Json::dump)
  Json owned;          // id, salt, rank, isCVMember as stored
  // The ranking columns at this revision; empty when unknown.
  std::optional<UserRow> columns;
};

namespace {

// Compares the same eight columns that Remember copies. A column added to one must be added to the
// other, or a changed ranking value could be reported to the store as unchanged.
bool SameRankingColumns(const UserRow& a, const UserRow& b) {
  return a.nickname == b.nickname && a.iconId == b.iconId && a.level == b.level && a.rating == b.rating &&
         a.ratingTerm == b.ratingTerm && a.soloTerm == b.soloTerm && a.soloPoint == b.soloPoint &&
         a.pointInTotal == b.pointInTotal;
}

}  // namespace

// A bounded map of entries in shards, so that request threads seldom meet
// on one lock. A full shard forgets an arbitrary entry.
class WebService::OwnerCache {
 public:
  // The division rounds down and each shard holds at least one entry: 100 entries give 6 per
  // shard, 96 in all, while 5 still give 1 per shard, up to 16 in all.
  explicit OwnerCache(std::size_t maxEntries) : perShard_(std::max<std::size_t>(1, maxEntries / kShards)) {}

  // Hands out shared ownership, so a caller can go on using the entry after the lock is released,
  // even if it is replaced or dropped meanwhile.
  std::shared_ptr<const OwnerEntry> Get(const std::string& key) {
    Shard& shard = ShardOf(key);
    std::lock_guard lock(shard.mutex);
    auto it = shard.map.find(key);
    return it == shard.map.end() ? nullptr : it->second;
  }
  void Put(const std::string& key, std::shared_ptr<const OwnerEntry> entry) {
    Shard& shard = ShardOf(key);
    std::lock_guard lock(shard.mutex);
    auto it = shard.map.find(key);
    if (it != shard.map.end()) {
      // A slower writer must not put back an older revision.
      if (it->second->revision <= entry->revision) it->second = std::move(entry);
      return;
    }
    // perShard_ is at least 1, so a full shard has an entry to erase and begin() is valid here.
    if (shard.map.size() >= perShard_) shard.map.erase(shard.map.begin());
    shard.map.emplace(key, std::move(entry));
  }

 private:
  static constexpr std::size_t kShards = 16;
  struct Shard {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<const OwnerEntry>> map;
  };
  Shard& ShardOf(const std::string& key) { return shards_[std::hash<std::string>{}(key) % kShards]; }

  std::size_t perShard_;
  std::array<Shard, kShards> shards_;
};

// Defined here because OwnerCache is a complete type only in this file, and deleting what
// ownerCache_ holds needs the complete type.
WebService::~WebService() = default;

// The limiter and the ledger are built from options_, since the parameter has been moved from by
// then. This relies on options_ being declared before them in the class.
WebService::WebService(std::shared_ptr<Store> store, WebServiceOptions options)
    : store_(std::move(store)),
      options_(std::move(options)),
      createLimiter_(options_.createPerMinute, options_.createBurst),
      proofLedger_(options_.proofLedgerEntries) {
  if (options_.appProofKey.size() < 16) throw std::invalid_argument("the app proof key must have at least 16 bytes");
  // With zero entries ownerCache_ stays null. Remember and CachedOwner then return nullptr, and
  // each caller has a way to go on without the cache.
  if (options_.ownerCacheEntries > 0) ownerCache_ = std::make_unique<OwnerCache>(options_.ownerCacheEntries);
}

// Terms, proofs, limits and record times all go by this clock, so a clock set in the options moves
// them together. Log stamps use the system clock directly.
std::chrono::system_clock::time_point WebService::Now() const {
  return options_.clock ? options_.clock() : std::chrono::system_clock::now();
}

std::string WebService::ClientAddress(const Request& request, const tcp::endpoint& remote) const {
  return ClientAddressOf(request, remote, options_.trustedProxies);
}

// Answers through reply, either before returning or later from a store callback. Those callbacks
// hold the request by reference, so the caller must keep it alive until reply has been called.
void WebService::HandleAsync(const Request& request, const tcp::endpoint& remote, Reply reply) {
  auto started = std::chrono::steady_clock::now();
  std::string client = ClientAddress(request, remote);
  // The request line is copied for the log: the request itself is gone once
  // the answer has been handed on.
  Reply logged = [this, started, client, reply = std::move(reply),
                  method = options_.log ? Printable(View(request.method_string()), 16) : std::string(),
                  target = options_.log ? Printable(View(request.target()), 200) : std::string()](Response response) {
    if (options_.log) {
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
      char took[32];
      std::snprintf(took, sizeof took, "%.1fms", ms);
      options_.log(UtcStamp(std::chrono::system_clock::now()) + " " + client + " " + method + " " + target + " " +
                   std::to_string(response.result_int()) + " " + took);
    }
    reply(std::move(response));
  };
  std::optional<Response> response;
  try {
    // An empty result means that a handler has taken over the reply, so nothing may be sent below
    // in that case.
    response = Route(request, client, logged);
  } catch (const std::exception& e) {
    // The operator sees what failed (cut short: it may quote the request);
    // the client learns nothing about it.
    std::cerr << "request failed: " << Printable(View(request.target()), 200) << ": " << Printable(e.what(), 300)
              << std::endl;
    response = Fail(request, http::status::internal_server_error, "internal error");
  }
  if (response) logged(std::move(*response));
}

// The blocking form of HandleAsync. The promise lives on this stack and is captured by reference,
// which holds because get() does not return before the reply has set it.
Response WebService::Handle(const Request& request, const tcp::endpoint& remote) {
  std::promise<Response> promise;
  auto answer = promise.get_future();
  // Nothing may wait for a turn of the loop this call is blocking.
  LoopThread::Aside waiting;
  HandleAsync(request, remote, [&promise](Response response) { promise.set_value(std::move(response)); });
  return answer.get();
}

// The order of the checks decides the answer: an unknown route is 404 before the parameters are
// looked at, and bad parameter text is 400 before a proof is checked or spent. Returns nullopt
// when the answer comes through reply.
std::optional<Response> WebService::Route(const Request& request, const std::string& client, const Reply& reply) {
  Target target(View(request.target()));
  const std::string& path = target.path;
  // Answered ahead of the environment and proof checks, so a health probe needs neither.
  if (path == "/health") {
    if (request.method() != http::verb::get) return Fail(request, http::status::method_not_allowed, "use GET");
    return JsonOk(request, Json{{"status", "ok"}});
  }

  std::string env;
  std::string route;
  // Splits "/stg/match/level" into env "stg" and route "match/level". A path without the slash
  // after the environment, such as "/stg", leaves env empty and ends as 404.
  for (const char* e : {"stg", "prod"}) {
    std::string prefix = std::string("/") + e + "/";
    if (path.rfind(prefix, 0) == 0) {
      env = e;
      route = path.substr(prefix.size());
    }
  }
  static const std::set<std::string> kGetRoutes = {"match/level", "match/rating", "challenge/weekly",
                                                   "challenge/total", "info/version"};
  if (env.empty() || (route != "user" && !kGetRoutes.count(route))) {
    return Fail(request, http::status::not_found, "no such route");
  }
  if (!target.plain) {
    return Fail(request, http::status::bad_request, "a query parameter is not valid UTF-8 text");
  }

  // Requests that change something (a body, or any method but GET: the
  // creation of a record too) must prove that they come from the app; a
  // proof sent on any other request must be right too.
  bool changes = !request.body().empty() || request.method() != http::verb::get;
  std::string proof = Header(request, AppProof::kProofHeader);
  if (changes || !proof.empty()) {
    // One reading of the clock serves both the check of the proof and the ledger, so the two judge
    // its age at the same moment.
    auto now = Now();
    std::int64_t proofSeconds = 0;
    auto result = AppProof::Verify(options_.appProofKey, std::string(request.method_string()),
                                   std::string(request.target()), Header(request, AppProof::kTimestampHeader),
                                   request.body(), proof, now, &proofSeconds, Header(request, AppProof::kNonceHeader));
    switch (result) {
      case AppProof::Result::Ok:
        // A proof is good for one request: a captured one cannot be sent again.
        switch (proofLedger_.Record(proof, proofSeconds, UnixSeconds(now))) {
          // The proof is spent from here on, even if the handler then refuses the request, so a
          // client that tries again needs a new proof.
          case ProofLedger::Use::First: break;
          case ProofLedger::Use::Repeated: return Fail(request, http::status::unauthorized, "app proof already used");
          case ProofLedger::Use::TooOld: return Fail(request, http::status::unauthorized, "app proof expired");
        }
        break;
      case AppProof::Result::Missing: return Fail(request, http::status::unauthorized, "app proof missing");
      case AppProof::Result::Stale: return Fail(request, http::status::unauthorized, "app proof expired");
      case AppProof::Result::Wrong: return Fail(request, http::status::unauthorized, "app proof invalid");
    }
  }

  if (route == "user") {
    switch (request.method()) {
      case http::verb::post: return CreateUser(request, env, client);
      case http::verb::get: return GetUser(request, env, target, reply);
      // PatchUser sends its own answer on each of its paths. If it throws instead, the exception
      // reaches HandleAsync, which answers with a 500.
      case http::verb::patch: PatchUser(request, env, reply); return std::nullopt;
      default: {
        auto res = Fail(request, http::status::method_not_allowed, "use GET, POST or PATCH");
        res.set(http::field::allow, "GET, POST, PATCH");
        return res;
      }
    }
  }
  if (request.method() != http::verb::get) {
    auto res = Fail(request, http::status::method_not_allowed, "use GET");
    res.set(http::field::allow, "GET");
    return res;
  }
  if (route == "match/level") return GetRanking(request, env, RankingKind::Level, target);
  if (route == "match/rating") return GetRanking(request, env, RankingKind::Rating, target);
  if (route == "challenge/weekly") return GetRanking(request, env, RankingKind::SoloWeekly, target);
  if (route == "challenge/total") return GetRanking(request, env, RankingKind::SoloTotal, target);
  // The route was matched against the known set above, so what is left here can only be
  // info/version.
  return GetVersion(request, env, target);
}

// Needs no token headers, since the caller has none yet; the limiter, keyed by client address,
// bounds how many records it can create.
Response WebService::CreateUser(const Request& request, const std::string& env, const std::string& client) {
  auto now = Now();
  if (!createLimiter_.Allow(client, now)) {
    return Fail(request, http::status::too_many_requests, "too many new records from this address; try later");
  }
  std::string token = crypto::RandomToken(32);
  // The row gets only the hash of the token. The token itself leaves in the response header and
  // cannot be read back from the store later.
  UserRow row;
  row.client = crypto::RandomHex(16);
  row.tokenHash = crypto::Sha256Hex(token);
  row.createdAt = row.updatedAt = UnixSeconds(now);
  Json record;
  // Insert returning false is taken as an id already in use, so each turn draws a new id and salt
  // and fills the row again. Attempts 0 to 3 make four inserts before it gives up.
  for (int attempt = 0;; ++attempt) {
    row.id = crypto::RandomUuid();
    record = UserRecord::Create(row.id, crypto::RandomHex(16), RatingTerm(now), SoloTerm(now));
    UserRecord::FillRow(record, row);
    if (store_->Insert(env, row)) break;
    if (attempt >= 3) throw std::runtime_error("could not find a free record id");
  }
  // The new owner's next request is its own GET or PATCH.
  auto entry = Remember(env, row, record, &row.record);
  // The kept text is already JSON and is placed into the envelope as it is; without a cache the
  // record is written out here.
  Response res = JsonText(request, entry ? "{\"user\":" + entry->record + "}" : Json{{"user", record}}.dump());
  res.set(kTokenHeader, token);
  res.set(kClientHeader, row.client);
  res.set(kUidHeader, row.id);
  return res;
}

bool WebService::Owns(const Request& request, const UserRow& row) {
  return Owns(request, row.id, row.client, row.tokenHash);
}

// Serves stored rows and cache entries alike. The id is compared plainly, as rankings publish it,
// while the client value and the token hash go through the constant-time comparison.
bool WebService::Owns(const Request& request, const std::string& id, const std::string& rowClient,
                      const std::string& tokenHash) {
  std::string uid = Header(request, kUidHeader);
  std::string client = Header(request, kClientHeader);
  std::string token = Header(request, kTokenHeader);
  // Empty headers are refused outright, so a row whose client or hash were empty could not be
  // matched by leaving a header out.
  if (uid.empty() || client.empty() || token.empty() || uid != id) return false;
  bool clientOk = crypto::ConstantTimeEquals(rowClient, client);
  bool tokenOk = crypto::ConstantTimeEquals(tokenHash, crypto::Sha256Hex(token));
  // Both comparisons have run by now, so the time taken does not show which of the two failed.
  return clientOk && tokenOk;
}

// Builds an entry from a row and its record, caches it and returns it, or returns nullptr when
// there is no cache. `text`, when given, must be the dump of `record`; it saves writing the JSON a
// second time. The caller gets its own entry even if the cache already holds a newer revision.
std::shared_ptr<const WebService::OwnerEntry> WebService::Remember(const std::string& env, const UserRow& row,
                                                                   const Json& record, const std::string* text) {
  if (!ownerCache_) return nullptr;
  auto entry = std::make_shared<OwnerEntry>();
  entry->id = row.id;
  entry->revision = row.revision;
  entry->client = row.client;
  entry->tokenHash = row.tokenHash;
  entry->ratingTerm = row.ratingTerm;
  entry->soloTerm = row.soloTerm;
  entry->record = text ? *text : record.dump();
  entry->owned = Json::object();
  // at() throws if a field is missing, so a record without one of these four fails the request
  // instead of being cached incomplete.
  for (const char* owned : {"id", "salt", "rank", "isCVMember"}) entry->owned[owned] = record.at(owned);
  // Copied column by column so that the entry does not hold the record text a second time.
  UserRow columns;
  columns.nickname = row.nickname;
  columns.iconId = row.iconId;
  columns.level = row.level;
  columns.rating = row.rating;
  columns.ratingTerm = row.ratingTerm;
  columns.soloTerm = row.soloTerm;
  columns.soloPoint = row.soloPoint;
  columns.pointInTotal = row.pointInTotal;
  entry->columns = std::move(columns);
  // The environment is part of the key, which keeps equal ids in stg and prod apart. CachedOwner
  // must build the key in the same way.
  ownerCache_->Put(env + "\n" + row.id, entry);
  return entry;
}

// Returns an entry only when the token headers match it. A null result can mean no cache, no entry
// or wrong headers, so callers turn to the store before refusing. The entry may be behind the
// store, and its revision has to be checked before it is relied on.
std::shared_ptr<const WebService::OwnerEntry> WebService::CachedOwner(const Request& request, const std::string& env) {
  if (!ownerCache_) return nullptr;
  auto uid = View(request[kUidHeader]);
  if (uid.empty() || uid.size() > kIdMax) return nullptr;
  auto entry = ownerCache_->Get(env + "\n" + std::string(uid));
  if (!entry) return nullptr;
  return Owns(request, entry->id, entry->client, entry->tokenHash) ? entry : nullptr;
}

// Reads a record and, if a term has turned since it was written, stores the turned form before
// returning it. If two readers find revision 7, one writes 8; the other's update fails, and it
// reads again, finds the terms current and returns without writing.
std::optional<std::pair<UserRow, Json>> WebService::Load(const std::string& env, const std::string& id) {
  for (int attempt = 0; attempt < kWriteTries; ++attempt) {
    auto row = store_->Find(env, id);
    if (!row) return std::nullopt;
    Json record = Json::parse(row->record);
    auto now = Now();
    if (!UserRecord::TurnTerms(record, RatingTerm(now), SoloTerm(now))) return std::make_pair(*row, record);
    // Kept before the write, because the store accepts the row only while it is still at this
    // revision.
    std::int64_t expected = row->revision;
    UserRecord::FillRow(record, *row);
    row->updatedAt = UnixSeconds(now);
    if (store_->Update(env, *row, expected)) {
      // The row was read before the write, so its revision is brought into step with the store;
      // Remember would otherwise cache an outdated one.
      row->revision = expected + 1;
      return std::make_pair(*row, record);
    }
  }
  throw std::runtime_error("record kept changing while its terms were turned");
}

std::optional<Response> WebService::GetUser(const Request& request, const std::string& env, const Target& target,
                                            const Reply& reply) {
  const std::string* id = target.Param("id");
  if (!id || id->empty()) return Fail(request, http::status::bad_request, "id is missing");
  // Answered like an unknown id, without asking the store.
  if (id->size() > kIdMax) return Fail(request, http::status::not_found, "no such record");
  // The owner asking for its own record, as the game does at every start:
  // the kept text is sent when the stored revision is still the kept one
  // and no term has turned since.
  if (auto entry = CachedOwner(request, env); entry && entry->id == *id) {
    auto now = Now();
    if (entry->ratingTerm == RatingTerm(now) && entry->soloTerm == SoloTerm(now)) {
      // The callback owns a share of the entry, so the text survives even if the cache drops it.
      // An empty revision, for a record that is gone, does not equal the kept one and leads to
      // LoadUser, which answers 404.
      store_->RevisionAsync(env, *id, [this, &request, env, entry, reply](std::optional<std::int64_t> revision,
                                                                         std::exception_ptr error) {
        // This may run after HandleAsync has returned, where its catch no longer helps, so
        // failures have to be turned into an answer here.
        try {
          if (error) std::rethrow_exception(error);
          if (revision == std::optional<std::int64_t>(entry->revision)) {
            reply(JsonText(request, "{\"user\":" + entry->record + "}"));
          } else {
            reply(LoadUser(request, env, entry->id));
          }
        } catch (const std::exception& e) {
          std::cerr << "request failed: GET /" << env << "/user: " << Printable(e.what(), 300) << std::endl;
          reply(Fail(request, http::status::internal_server_error, "internal error"));
        }
      });
      return std::nullopt;
    }
  }
  return LoadUser(request, env, *id);
}

// Anyone may read a record, but without matching token headers it goes through ForOthers first.
// For the owner it also refreshes the cache, so the next GET can take the short way.
Response WebService::LoadUser(const Request& request, const std::string& env, const std::string& id) {
  auto loaded = Load(env, id);
  if (!loaded) return Fail(request, http::status::not_found, "no such record");
  bool own = Owns(request, loaded->first);
  if (own) {
    if (auto entry = Remember(env, loaded->first, loaded->second)) {
      return JsonText(request, "{\"user\":" + entry->record + "}");
    }
  }
  return JsonOk(request, Json{{"user", own ? loaded->second : UserRecord::ForOthers(loaded->second)}});
}

// Settles who is asking before it parses the body. The base entry gives the expected revision and
// the fields the service owns; it comes from the cache or, failing that, from the store.
void WebService::PatchUser(const Request& request, const std::string& env, const Reply& reply) {
  auto base = CachedOwner(request, env);
  if (!base) {
    std::string uid = Header(request, kUidHeader);
    std::optional<UserRow> row;
    // The uid comes from a header, which the parameter check in Route does not cover, so its
    // length and text are tested before it reaches the store.
    if (!uid.empty() && uid.size() <= kIdMax && PlainText(uid)) row = store_->Find(env, uid);
    // An unknown record and a wrong token get the same answer, so the reply does not reveal
    // whether the id exists.
    if (!row || !Owns(request, *row)) {
      reply(Fail(request, http::status::unauthorized, "not authorised: token headers missing or wrong"));
      return;
    }
    Json stored = Json::parse(row->record);
    base = Remember(env, *row, stored);
    if (!base) {
      // Without a cache only what PatchAttempt reads is filled in. The columns stay empty, so the
      // ranking counts as possibly changed.
      auto entry = std::make_shared<OwnerEntry>();
      entry->id = row->id;
      entry->revision = row->revision;
      entry->owned = Json::object();
      for (const char* owned : {"id", "salt", "rank", "isCVMember"}) entry->owned[owned] = stored.at(owned);
      base = entry;
    }
  }
  Json sent;
  try {
    sent = Json::parse(request.body());
  } catch (const Json::exception&) {
    // Malformed text, or a number beyond what a double holds.
    reply(Fail(request, http::status::bad_request, "the body is not JSON"));
    return;
  }
  Json checked;
  try {
    checked = UserRecord::Check(sent, options_.limits);
  } catch (const RecordError& e) {
    reply(Fail(request, http::status::bad_request, e.what()));
    return;
  }
  // The headers proved ownership of base->id, so the body must name that same record.
  if (checked["id"] != base->id) {
    reply(Fail(request, http::status::unauthorized, "not authorised: a record can be changed only by its owner"));
    return;
  }
  PatchAttempt(request, env, checked, std::move(base), 0, reply);
}

// Makes one try at the update and calls itself from the store callback when the revision has
// moved. `checked` is left untouched, so each try starts from what the client sent.
void WebService::PatchAttempt(const Request& request, const std::string& env, const Json& checked,
                              std::shared_ptr<const OwnerEntry> base, int attempt, const Reply& reply) {
  Json record = checked;
  // Whatever the client sent for these four fields is replaced by the stored values.
  for (const char* owned : {"id", "salt", "rank", "isCVMember"}) record[owned] = base->owned.at(owned);
  // Progress sent under another week than the current one is last week's:
  // the new week starts afresh.
  auto now = Now();
  UserRecord::TurnTerms(record, RatingTerm(now), SoloTerm(now));
  auto row = std::make_shared<UserRow>();
  row->id = base->id;
  UserRecord::FillRow(record, *row);
  row->updatedAt = UnixSeconds(now);
  // Tells the store that the ranking columns match those of the base revision. This stays true at
  // the commit because the update succeeds only against that same revision.
  row->rankingUnchanged = base->columns && SameRankingColumns(*base->columns, *row);
  std::int64_t expected = base->revision;
  // Runs where the store reports the commit (its writer thread, or here).
  store_->UpdateAsync(env, *row, expected, [this, &request, env, checked, record, row, expected, attempt, reply](
                                               bool updated, std::exception_ptr error) {
    try {
      if (error) std::rethrow_exception(error);
      if (updated) {
        row->revision = expected + 1;
        // The cache keeps what the token check needs from the entry it had.
        if (auto cached = CachedOwner(request, env)) {
          // The row was built from the record, which carries no credentials, so they are taken
          // over before Remember caches it. If the entry has been dropped meanwhile, the caching
          // is skipped and the next request reads the store.
          row->client = cached->client;
          row->tokenHash = cached->tokenHash;
          Remember(env, *row, record, &row->record);
        }
        reply(JsonText(request, "{\"user\":" + row->record + "}"));
        return;
      }
      // Changed in between (or the kept revision was old): read it again.
      if (attempt + 1 >= kWriteTries) throw std::runtime_error("record kept changing while it was updated");
      // Ownership is checked again on the fresh row, and a new base is made from it, since its
      // revision and owned fields may differ.
      auto fresh = store_->Find(env, row->id);
      if (!fresh) {
        reply(Fail(request, http::status::not_found, "no such record"));
        return;
      }
      if (!Owns(request, *fresh)) {
        reply(Fail(request, http::status::unauthorized, "not authorised: token headers missing or wrong"));
        return;
      }
      Json stored = Json::parse(fresh->record);
      auto entry = Remember(env, *fresh, stored);
      if (!entry) {
        auto plain = std::make_shared<OwnerEntry>();
        plain->id = fresh->id;
        plain->revision = fresh->revision;
        plain->owned = Json::object();
        for (const char* owned : {"id", "salt", "rank", "isCVMember"}) plain->owned[owned] = stored.at(owned);
        entry = plain;
      }
      // Nothing is merged: the same sent record is laid over the newer one, so the last writer
      // wins in all but the owned fields. Attempts 0 to 4 make five tries.
      PatchAttempt(request, env, checked, entry, attempt + 1, reply);
    } catch (const std::exception& e) {
      std::cerr << "request failed: PATCH /" << env << "/user: " << Printable(e.what(), 300) << std::endl;
      reply(Fail(request, http::status::internal_server_error, "internal error"));
    }
  });
}

// The rows must come from the store already ordered by the ranked value, because places are given
// by position. Level and total rankings leave the term empty, so a term sent with them is ignored
// and they share one cache entry per environment.
Response WebService::GetRanking(const Request& request, const std::string& env, RankingKind kind,
                                const Target& target) {
  auto now = Now();
  std::string currentWeek = SoloTerm(now);
  std::string term;
  if (kind == RankingKind::Rating || kind == RankingKind::SoloWeekly) {
    const std::string* sent = target.Param("term");
    // An empty term counts as not sent and falls back to the current month or week.
    term = sent && !sent->empty() ? *sent : (kind == RankingKind::Rating ? RatingTerm(now) : currentWeek);
    if (term.size() > kTermMax) return Fail(request, http::status::bad_request, "term is too long");
  }
  // Terms come from clients, so the cache is kept small whatever they send.
  std::string cacheKey = env + "|" + std::to_string(static_cast<int>(kind)) + "|" + term;
  if (options_.rankingCacheAge.count() > 0) {
    std::lock_guard lock(rankingMutex_);
    auto it = rankingCache_.find(cacheKey);
    // The first time test guards against a clock set back: the age would be negative, thus below
    // the limit, and the entry would be served until the clock caught up.
    if (it != rankingCache_.end() && now >= it->second.madeAt && now - it->second.madeAt < options_.rankingCacheAge) {
      return JsonText(request, it->second.body);
    }
  }
  auto rows = store_->Top(env, kind, term, options_.rankingSize);
  Json users = Json::array();
  int rank = 0;
  long long previous = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    // A row keeps its old week until its record is next turned or patched, so outside the weekly
    // ranking its points count as 0 unless that week is the current one. In the weekly ranking the
    // points belong to the week asked for.
    int point = r.soloTerm == currentWeek || kind == RankingKind::SoloWeekly ? r.soloPoint : 0;
    long long value = 0;
    switch (kind) {
      case RankingKind::Level: value = r.level; break;
      case RankingKind::Rating: value = r.rating; break;
      case RankingKind::SoloWeekly: value = r.soloPoint; break;
      case RankingKind::SoloTotal: value = r.pointInTotal; break;
    }
    // Equal values share the place of the first of them (1, 2, 2, 4).
    if (i == 0 || value != previous) rank = static_cast<int>(i) + 1;
    previous = value;
    Json u = Json::object();
    u["id"] = r.id;
    u["icon_id"] = r.iconId;
    u["nickname"] = r.nickname;
    u["rating"] = r.rating;
    u["level"] = r.level;
    u["point"] = point;
    u["pointInTotal"] = r.pointInTotal;
    u["rank"] = rank;
    users.push_back(std::move(u));
  }
  std::string body = Json{{"users", std::move(users)}}.dump();
  if (options_.rankingCacheAge.count() > 0) {
    std::lock_guard lock(rankingMutex_);
    // At the limit the whole cache is dropped rather than one entry; each ranking is then built
    // again when it is next asked for.
    if (rankingCache_.size() >= kRankingCacheEntries) rankingCache_.clear();
    // The age counts from before the store was read, so an entry is never taken for fresher than
    // its data.
    rankingCache_[cacheKey] = CachedRanking{now, body};
  }
  return JsonText(request, std::move(body));
}

// An unknown app id and an environment without a configured version get the same 404.
Response WebService::GetVersion(const Request& request, const std::string& env, const Target& target) {
  const std::string* id = target.Param("id");
  if (!id || id->empty()) return Fail(request, http::status::bad_request, "id is missing");
  auto it = options_.versions.find(env);
  if (*id != kAppId || it == options_.versions.end()) return Fail(request, http::status::not_found, "no such app");
  return JsonOk(request, it->second);
}

}  // namespace server
