// Load benchmark of the web service on loopback: GET own record, PATCH, each
// ranking with many stored players, on SQLite and (when a PostgreSQL address
// is given) PostgreSQL; a constant route gives the ceiling of this machine.
// Every run is bounded in time; nothing leaves 127.0.0.1.
//
//   server_load [--players N] [--duration SECONDS] [--connections N]
//               [--server-threads N] [--client-threads N] [--postgres URL]
//               [--stores sqlite,postgres] [--ranking-cache-ms MS]
//               [--client wrk|builtin|auto]
// The load comes from wrk when it is installed (it reads large answers far
// faster than the small built-in client, which remains as a fallback).
// The PostgreSQL address defaults to BF_TEST_POSTGRES_URL.

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <thread>

#include "server/http/AppProof.h"
#include "server/http/Crypto.h"
#include "server/http/Terms.h"
#include "server/http/UserRecord.h"
#include "server/http/WebService.h"
#include "server/net/Listener.h"
#include "server/net/ServerThreads.h"
#include "server/store/PostgresStore.h"
#include "server/store/SqliteStore.h"

namespace {

using namespace server;

// Numeric defaults apply only when main sees no matching option; given values are clamped there,
// so --players 0 becomes 1. An empty `postgres` means there is no address, and that store is then
// skipped. `stores` is searched for the store names as substrings, not split at commas.
struct Settings {
  int players = 100000;
  double duration = 5;
  int connections = 32;
  int serverThreads = 4;
  int clientThreads = 4;
  std::string postgres;
  std::string stores = "sqlite,postgres";
  int rankingCacheMs = 1000;  // as the server's default
  std::string client = "auto";  // "wrk", "builtin" or "auto" (wrk when installed)
};

// Quotes `text` as a Lua string literal for the wrk script. Quotes and backslashes get a
// backslash; control bytes and bytes from 0x7f up become decimal escapes. The loop takes unsigned
// char so that bytes above 127 compare as 128 to 255 and not as negative values.
std::string LuaString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      // Always three digits: Lua reads up to three after the backslash, so a newline followed by
      // "1" must be \0101, since \101 would be the letter A.
      std::snprintf(buf, sizeof buf, "\\%03u", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The shell's `command -v` exits with 0 only when it finds wrk on the PATH; its output is thrown
// away.
bool HaveWrk() { return std::system("command -v wrk >/dev/null 2>&1") == 0; }

// MakeRequest signs with this key and RunStore hands the same one to the service; the two must
// stay equal or the signed requests no longer match.
const char* kKey = "load-benchmark-app-proof-key";

// One keep-alive connection that sends its request again and again until the
// deadline, timing each answer.
class Worker : public std::enable_shared_from_this<Worker> {
 public:
  // `make` gives the n-th request of this connection.
  Worker(asio::io_context& ioc, unsigned short port, std::function<Request(std::uint64_t)> make,
         std::chrono::steady_clock::time_point deadline)
      : stream_(asio::make_strand(ioc)), port_(port), make_(std::move(make)), deadline_(deadline) {}

  // The pending handler holds a shared_ptr to the worker, so a Worker must be owned by one before
  // Start is called. From then on the chain of handlers keeps it alive until the deadline or the
  // first connection error.
  void Start() {
    stream_.expires_after(std::chrono::seconds(10));
    stream_.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_),
                          [self = shared_from_this()](beast::error_code ec) {
                            if (ec) {
                              // A failed connect, write or read ends this connection for the rest
                              // of the run: it is counted once and not tried again.
                              ++self->errors;
                              return;
                            }
                            self->Next();
                          });
  }

  // Filled by the handlers without a lock; RunScenario reads it only after joining the threads
  // that run them.
  std::vector<double> latencies;  // milliseconds
  // Transport failures plus answers other than 200. Such an answer also has its time in
  // `latencies`, so it counts towards the rate as well.
  std::size_t errors = 0;

 private:
  // Sends one request and calls itself again once the answer is in, so a connection has at most
  // one request in flight. The deadline is looked at only here: a request begun just before it is
  // still finished and counted.
  void Next() {
    if (std::chrono::steady_clock::now() >= deadline_) {
      beast::error_code ec;
      // The error code is taken only so that shutdown does not throw. With no new operation
      // started, the io_context runs out of work and its threads return.
      stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
      return;
    }
    // Kept in a member because async_write works on it by reference until its handler runs.
    request_ = make_(sent_++);
    // Taken after the request is built, so building and signing are not part of the latency,
    // though they do lower the rate a connection can reach.
    started_ = std::chrono::steady_clock::now();
    // One limit of 10 seconds for the write and the read of the answer together, set anew for each
    // request.
    stream_.expires_after(std::chrono::seconds(10));
    http::async_write(stream_, request_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) {
        ++self->errors;
        return;
      }
      // Start from an empty message, so that nothing of the previous answer's headers or body
      // remains.
      self->response_ = {};
      http::async_read(self->stream_, self->buffer_, self->response_,
                       [self](beast::error_code ec2, std::size_t) {
                         if (ec2) {
                           ++self->errors;
                           return;
                         }
                         if (self->response_.result_int() != 200) ++self->errors;
                         self->latencies.push_back(
                             std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                       self->started_)
                                 .count());
                         self->Next();
                       });
    });
  }

  // Its strand keeps the handlers of one worker from running at the same time, although several
  // threads run the same io_context.
  beast::tcp_stream stream_;
  unsigned short port_;
  std::function<Request(std::uint64_t)> make_;
  std::uint64_t sent_ = 0;
  Request request_;
  std::chrono::steady_clock::time_point deadline_;
  std::chrono::steady_clock::time_point started_;
  // Lives as long as the connection: a read may take in bytes beyond the current answer, and the
  // next read must find them here.
  beast::flat_buffer buffer_;
  Response response_;
};

// Builds an HTTP/1.1 request. A GET without a body goes out unsigned; any other method, or any
// body, gets the proof headers. A signed request is therefore good for one sending, while a plain
// GET can be repeated.
Request MakeRequest(http::verb method, const std::string& target, const std::map<std::string, std::string>& headers,
                    const std::string& body = "") {
  Request req{method, target, 11};
  req.set(http::field::host, "127.0.0.1");
  for (const auto& [k, v] : headers) req.set(k, v);
  if (!body.empty() || method != http::verb::get) {
    // Signed as the game signs: a fresh nonce for every request.
    static std::atomic<std::uint64_t> nonces{0};
    // 16 hex digits of process id and 16 of a counter, plus the terminator, make 33. The counter
    // is atomic because the client threads build requests at the same time.
    char nonce[33];
    std::snprintf(nonce, sizeof nonce, "%016llx%016llx", static_cast<unsigned long long>(::getpid()),
                  static_cast<unsigned long long>(++nonces));
    std::string ts = std::to_string(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    req.set(AppProof::kTimestampHeader, ts);
    req.set(AppProof::kNonceHeader, nonce);
    // The proof covers method, target, timestamp, body and nonce, so none of these may be changed
    // once it is set.
    req.set(AppProof::kProofHeader, AppProof::Sign(kKey, std::string(http::to_string(method)), target, ts, body, nonce));
  }
  if (!body.empty()) {
    req.set(http::field::content_type, "application/json");
    req.body() = body;
  }
  req.keep_alive(true);
  // Derives Content-Length from the body, so it has to come after the body is set.
  req.prepare_payload();
  return req;
}

// Synchronous one-off request (set-up only).
Response Once(unsigned short port, const Request& req) {
  asio::io_context ioc;
  beast::tcp_stream stream(ioc);
  // The calls here block and throw on failure, as no error code is passed.
  stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  http::write(stream, req);
  beast::flat_buffer buffer;
  Response res;
  http::read(stream, buffer, res);
  return res;
}

// What the service gave one created player: `tokens` holds the answer's access-token, client and
// uid headers, sent back as they are with each request, and `user` is the record used as the PATCH
// body.
struct Device {
  std::map<std::string, std::string> tokens;
  Json user;
};

// Stores `players` made-up records in batches, so that only one batch is in memory at a time:
// 25000 players go in as 10000, 10000 and 5000.
void Seed(Store& store, int players) {
  // A fixed seed gives the same levels and ratings on every run, so runs can be compared. The
  // draws share one sequence: adding or reordering one shifts all that follow. Ids and tokens come
  // from `crypto` instead.
  std::mt19937 rng(12345);
  auto now = std::chrono::system_clock::now();
  std::string month = RatingTerm(now), week = SoloTerm(now);
  const int batch = 10000;
  for (int start = 0; start < players; start += batch) {
    std::vector<UserRow> rows;
    for (int i = start; i < std::min(players, start + batch); ++i) {
      UserRow row;
      row.id = crypto::RandomUuid();
      row.client = crypto::RandomHex(16);
      row.tokenHash = crypto::Sha256Hex(row.id);
      Json rec = UserRecord::Create(row.id, crypto::RandomHex(16), month, week);
      rec["nickname"] = "player" + std::to_string(i);
      rec["icon_id"] = "Icon" + std::to_string(i % 10);
      rec["level"] = 1 + static_cast<int>(rng() % 300);
      rec["exp"] = static_cast<int>(rng() % 1000000);
      rec["rating"]["rating"] = 1000 + static_cast<int>(rng() % 1500);
      // About one record in ten carries a long past rating term, so the rating query has rows of
      // another term to pass over.
      if (rng() % 10 == 0) rec["rating"]["rankingTerm"] = "2000-01";
      // About two records in three have no points in the weekly challenge.
      rec["stats"]["soloModeProgress"]["point"] = rng() % 3 == 0 ? static_cast<int>(rng() % 500) : 0;
      rec["stats"]["pointInTotal"] = static_cast<int>(rng() % 5000);
      // The row is filled from the finished record, so every change to `rec` must come before
      // this.
      UserRecord::FillRow(rec, row);
      row.createdAt = row.updatedAt = 0;
      rows.push_back(std::move(row));
    }
    store.InsertMany("prod", rows);
  }
}

// The functions made in RunStore refer to its local devices and terms, so a Scenario must not
// outlive that call.
struct Scenario {
  std::string name;
  // The n-th request of a connection.
  std::function<Request(int connection, std::uint64_t n)> request;
  // Every request must differ (each carries a new app proof, which the
  // service takes once): only the built-in client can make them.
  bool fresh = false;
};

// The constant route's rate for each client, measured first: the ceiling
// printed beside every figure.
std::map<std::string, double> ceilings;

double PrintRow(const std::string& storeName, const std::string& scenario, const std::string& client, double rps,
                double p50, double p90, double p99, double max, std::size_t errors) {
  // While a client has no ceiling yet, the row being printed is that ceiling and shows 100 %.
  // Afterwards, 12500 requests a second against a ceiling of 50000 show 25 %.
  double ceiling = ceilings.count(client) ? ceilings[client] : rps;
  std::printf("%-9s %-22s %-7s %10.0f %8.2f %8.2f %8.2f %8.2f %7zu %10.0f %6.0f%%\n", storeName.c_str(),
              scenario.c_str(), client.c_str(), rps, p50, p90, p99, max, errors, ceiling,
              ceiling > 0 ? 100 * rps / ceiling : 0.0);
  std::fflush(stdout);
  return rps;
}

// wrk's figure with its unit ("1.23ms", "870.00us", "1.02s") in milliseconds.
double WrkMs(const std::string& text) {
  double v = std::atof(text.c_str());
  // The order of the tests matters: "ms" also contains an 'm' and would be read as minutes if that
  // came first. So "870.00us" gives 0.87, "1.02s" gives 1020 and "1.50m" gives 90000.
  if (text.find("us") != std::string::npos) return v / 1000;
  if (text.find("ms") != std::string::npos) return v;
  if (text.find('m') != std::string::npos) return v * 60000;
  return v * 1000;
}

// Runs wrk (bounded by --duration) with one request per connection's device,
// taken in turn.
double RunWithWrk(const std::string& storeName, const Scenario& s, unsigned short port, const Settings& settings) {
  auto script = std::filesystem::temp_directory_path() / ("bf-load-" + crypto::RandomHex(6) + ".lua");
  {
    std::FILE* f = std::fopen(script.c_str(), "w");
    std::fprintf(f, "local reqs = {}\nlocal i = 0\ninit = function(args)\n");
    for (int c = 0; c < settings.connections; ++c) {
      // Each request is built once and then repeated by wrk for the whole run, which is why
      // scenarios marked `fresh` must not come this way.
      Request req = s.request(c, 0);
      std::string headers = "{";
      for (const auto& field : req) {
        std::string name(field.name_string());
        // wrk.format supplies these two itself, from the address and the body it is given.
        if (name == "Host" || name == "Content-Length") continue;
        headers += "[" + LuaString(name) + "]=" + LuaString(std::string(field.value())) + ",";
      }
      headers += "}";
      std::string body = req.body().empty() ? "nil" : LuaString(req.body());
      std::fprintf(f, "  reqs[#reqs + 1] = wrk.format(%s, %s, %s, %s)\n",
                   LuaString(std::string(req.method_string())).c_str(),
                   LuaString(std::string(req.target())).c_str(), headers.c_str(), body.c_str());
    }
    // Lua tables count from 1, and this step keeps `i` in 1 to #reqs: with 32 requests, 31 is
    // followed by 32 and 32 by 1. The requests rotate within each wrk thread and are not tied to a
    // connection.
    std::fprintf(f, "  i = math.random(#reqs)\nend\nrequest = function()\n  i = i %% #reqs + 1\n  return reqs[i]\nend\n");
    std::fclose(f);
  }
  char cmd[1024];
  // The time is passed as whole seconds, and the lower bound of 1 keeps a duration of 0.5 from
  // becoming 0.
  std::snprintf(cmd, sizeof cmd, "wrk -t%d -c%d -d%.0fs --timeout 10s --latency -s %s http://127.0.0.1:%u/ 2>&1",
                settings.clientThreads, settings.connections, std::max(1.0, settings.duration), script.c_str(), port);
  std::FILE* pipe = popen(cmd, "r");
  double rps = 0, p50 = 0, p90 = 0, p99 = 0, max = 0;
  std::size_t errors = 0;
  char line[512];
  while (pipe && std::fgets(line, sizeof line, pipe)) {
    std::string l(line);
    char a[64], b[64], c[64], d[64];
    // The thread statistics line gives average, deviation and maximum, of which the third is kept.
    // The heading "Latency Distribution" has a single word after "Latency" and so does not match
    // all three fields.
    if (std::sscanf(line, " Latency %63s %63s %63s", a, b, c) == 3) max = WrkMs(c);
    if (std::sscanf(line, " 50%% %63s", a) == 1) p50 = WrkMs(a);
    if (std::sscanf(line, " 90%% %63s", a) == 1) p90 = WrkMs(a);
    if (std::sscanf(line, " 99%% %63s", a) == 1) p99 = WrkMs(a);
    // 13 is the length of "Requests/sec:"; atof skips the blanks that follow.
    if (l.rfind("Requests/sec:", 0) == 0) rps = std::atof(l.c_str() + 13);
    if (l.find("Non-2xx") != std::string::npos) errors += std::strtoul(l.c_str() + l.find(':') + 1, nullptr, 10);
    if (std::sscanf(line, " Socket errors: connect %63[^,], read %63[^,], write %63[^,], timeout %63s", a, b, c, d) ==
        4) {
      errors += std::strtoul(a, nullptr, 10) + std::strtoul(b, nullptr, 10) + std::strtoul(c, nullptr, 10) +
                std::strtoul(d, nullptr, 10);
    }
  }
  if (pipe) pclose(pipe);
  std::filesystem::remove(script);
  return PrintRow(storeName, s.name, "wrk", rps, p50, p90, p99, max, errors);
}

// Runs one scenario for the set duration, prints its row and returns the requests per second. The
// built-in client opens one Worker per connection and shares them among the client threads.
double RunScenario(const std::string& storeName, const Scenario& s, unsigned short port, const Settings& settings,
                   const std::string& client) {
  if (client == "wrk") return RunWithWrk(storeName, s, port, settings);
  asio::io_context ioc;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                          std::chrono::duration<double>(settings.duration));
  std::vector<std::shared_ptr<Worker>> workers;
  for (int c = 0; c < settings.connections; ++c) {
    // `s` is captured by reference, which holds because all threads are joined before this
    // function returns; `c` is copied, as it changes with the loop.
    workers.push_back(std::make_shared<Worker>(
        ioc, port, [&s, c](std::uint64_t n) { return s.request(c, n); }, deadline));
    workers.back()->Start();
  }
  auto began = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  // The workers are started before this because run() returns at once when the io_context has no
  // work.
  for (int i = 0; i < settings.clientThreads; ++i) threads.emplace_back([&] { ioc.run(); });
  for (auto& t : threads) t.join();
  // The rate is taken over the time that really passed, including requests finished after the
  // deadline.
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::vector<double> all;
  std::size_t errors = 0;
  for (auto& w : workers) {
    all.insert(all.end(), w->latencies.begin(), w->latencies.end());
    errors += w->errors;
  }
  std::sort(all.begin(), all.end());
  // With 200 samples p99 is the entry at index 198; the bound keeps the index inside the list, and
  // no samples at all give 0.
  auto pct = [&](double p) { return all.empty() ? 0.0 : all[std::min(all.size() - 1, static_cast<std::size_t>(p * all.size()))]; };
  return PrintRow(storeName, s.name, "builtin", all.size() / seconds, pct(0.50), pct(0.90), pct(0.99),
                  all.empty() ? 0.0 : all.back(), errors);
}

// Seeds the store, serves it from this process on loopback, then measures in turn the scenarios
// over sockets, the store's own query, and the handler without sockets.
void RunStore(const std::string& storeName, std::shared_ptr<Store> store, const Settings& settings) {
  auto t0 = std::chrono::steady_clock::now();
  Seed(*store, settings.players);
  std::fprintf(stderr, "%s: %d players stored in %.1f s\n", storeName.c_str(), settings.players,
               std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());

  WebServiceOptions options;
  options.appProofKey = kKey;
  // Set-up creates one player per connection, up to 512 in quick succession from one address;
  // these limits are far out of reach of that.
  options.createBurst = 1e9;
  options.createPerMinute = 1e9;
  options.rankingCacheAge = std::chrono::milliseconds(settings.rankingCacheMs);
  auto service = std::make_shared<WebService>(store, options);
  // Laid out as brickfield-server runs it.
  ServerThreads pool(static_cast<unsigned>(settings.serverThreads));
  // Port 0 lets the system choose a free port, which is read back from the listener below.
  auto listener = std::make_shared<Listener>(
      pool.Acceptor(), tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0),
      AsyncHttpHandler([service](const Request& r, const tcp::endpoint& e, Reply reply) {
        service->HandleAsync(r, e, std::move(reply));
      }));
  listener->SpreadOver(pool.Http());
  listener->Run();
  unsigned short port = listener->Port();
  // The pool runs on a thread of its own, since this one goes on to act as the client.
  std::thread serving([&] { pool.Run(); });

  // One device (record and tokens) per connection, as real players.
  std::vector<Device> devices;
  for (int c = 0; c < settings.connections; ++c) {
    Response res = Once(port, MakeRequest(http::verb::post, "/prod/user", {}));
    Device d;
    for (const char* h : {"access-token", "client", "uid"}) d.tokens[h] = std::string(res[h]);
    d.user = Json::parse(res.body())["user"];
    d.user["nickname"] = "bench" + std::to_string(c);
    d.user["exp"] = 100;
    devices.push_back(std::move(d));
  }
  std::string month = RatingTerm(std::chrono::system_clock::now());
  std::string week = SoloTerm(std::chrono::system_clock::now());
  std::vector<Scenario> scenarios = {
      {"GET /health (ceiling)", [&](int, std::uint64_t) { return MakeRequest(http::verb::get, "/health", {}); }},
      {"GET own record",
       [&](int c, std::uint64_t) {
         return MakeRequest(http::verb::get, "/prod/user?id=" + devices[c].tokens["uid"], devices[c].tokens);
       }},
      {"PATCH own record",
       [&](int c, std::uint64_t n) {
         Json user = devices[c].user;
         // A new value for each request, so that successive PATCH bodies of one connection differ;
         // it stays within 0 to 999999.
         user["exp"] = static_cast<std::int64_t>(n % 1000000);
         return MakeRequest(http::verb::patch, "/prod/user", devices[c].tokens, user.dump());
       },
       true},
      {"GET match/level",
       [&](int c, std::uint64_t) { return MakeRequest(http::verb::get, "/prod/match/level", devices[c].tokens); }},
      {"GET match/rating",
       [&](int c, std::uint64_t) {
         return MakeRequest(http::verb::get, "/prod/match/rating?term=" + month, devices[c].tokens);
       }},
      {"GET challenge/weekly",
       [&](int c, std::uint64_t) {
         return MakeRequest(http::verb::get, "/prod/challenge/weekly?term=" + week, devices[c].tokens);
       }},
      {"GET challenge/total",
       [&](int c, std::uint64_t) { return MakeRequest(http::verb::get, "/prod/challenge/total", devices[c].tokens); }},
  };
  // The ceiling of each client kind in use comes first.
  ceilings.clear();
  bool anyFresh = std::any_of(scenarios.begin(), scenarios.end(), [](const Scenario& s) { return s.fresh; });
  // The assignment evaluates its right side first, so PrintRow finds no entry yet and treats this
  // row as its own ceiling.
  ceilings[settings.client] = RunScenario(storeName, scenarios[0], port, settings, settings.client);
  // Fresh scenarios go through the built-in client even when wrk drives the others, so that client
  // needs a ceiling of its own to be compared with.
  if (anyFresh && settings.client != "builtin") {
    ceilings["builtin"] = RunScenario(storeName, scenarios[0], port, settings, "builtin");
  }
  for (std::size_t i = 1; i < scenarios.size(); ++i) {
    const Scenario& s = scenarios[i];
    RunScenario(storeName, s, port, settings, s.fresh ? "builtin" : settings.client);
  }
  {
    const int rounds = 200;
    auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) store->Top("prod", RankingKind::Level, "", 200);
    double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began).count() / rounds;
    std::printf("%-9s %-22s store alone:   %8.1f us per query\n", storeName.c_str(), "top 200 by level", us);
  }
  // The handler alone, without sockets: where the time of one request goes.
  for (const auto& s : scenarios) {
    // The pointer difference is the scenario's index, so each scenario starts from a different
    // request number. For a fresh one this first request is replaced below before it is handled.
    Request req = s.request(0, 1000000 + static_cast<std::uint64_t>(&s - scenarios.data()));
    tcp::endpoint remote(asio::ip::make_address("127.0.0.1"), 1);
    const int rounds = 200;
    auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
      // Requests with a proof are made anew (a proof is taken once).
      if (s.fresh) req = s.request(0, 2000000 + static_cast<std::uint64_t>(i));
      service->Handle(req, remote);
    }
    // For fresh scenarios the average includes building and signing the request, as that happens
    // inside the loop.
    double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began).count() / rounds;
    std::printf("%-9s %-22s handler alone: %8.1f us per request\n", storeName.c_str(), s.name.c_str(), us);
  }
  listener->Stop();
  pool.Stop();
  // The thread must be joined before `serving` goes out of scope, as destroying a joinable
  // std::thread ends the program; stopping the pool comes first so that the join can return.
  serving.join();
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  // Read before the arguments, so that --postgres overrides the environment.
  if (const char* url = std::getenv("BF_TEST_POSTGRES_URL")) settings.postgres = url;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the value after the current option and moves `i` past it, so the loop does not read
    // that value as an option.
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << arg << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--players") settings.players = std::clamp(std::stoi(next()), 1, 1000000);
    else if (arg == "--duration") settings.duration = std::clamp(std::stod(next()), 0.5, 60.0);
    else if (arg == "--connections") settings.connections = std::clamp(std::stoi(next()), 1, 512);
    else if (arg == "--server-threads") settings.serverThreads = std::clamp(std::stoi(next()), 1, 64);
    else if (arg == "--client-threads") settings.clientThreads = std::clamp(std::stoi(next()), 1, 64);
    else if (arg == "--postgres") settings.postgres = next();
    else if (arg == "--stores") settings.stores = next();
    else if (arg == "--client") settings.client = next();
    else if (arg == "--ranking-cache-ms") settings.rankingCacheMs = std::clamp(std::stoi(next()), 0, 60000);
    else {
      std::cerr << "usage: server_load [--players N] [--duration S] [--connections N] [--server-threads N]\n"
                   "                   [--client-threads N] [--postgres URL] [--stores sqlite,postgres]\n"
                   "                   [--ranking-cache-ms MS] [--client wrk|builtin|auto]\n";
      return arg == "--help" ? 0 : 2;
    }
  }
  // Settled before any run because RunScenario knows only "wrk" as a special case.
  if (settings.client == "auto") settings.client = HaveWrk() ? "wrk" : "builtin";
  std::printf("%d players, %d connections, %.1f s per scenario, %d server threads, %d %s client threads, "
              "ranking cache %d ms\n",
              settings.players, settings.connections, settings.duration, settings.serverThreads,
              settings.clientThreads, settings.client.c_str(), settings.rankingCacheMs);
  std::printf("%-9s %-22s %-7s %10s %8s %8s %8s %8s %7s %10s %7s\n", "store", "scenario", "client", "req/s",
              "p50 ms", "p90 ms", "p99 ms", "max ms", "errors", "ceiling", "share");
  if (settings.stores.find("sqlite") != std::string::npos) {
    auto dir = std::filesystem::temp_directory_path() / ("bf-load-" + crypto::RandomHex(6));
    std::filesystem::create_directories(dir);
    {
      auto store = std::make_shared<SqliteStore>((dir / "load.sqlite3").string(), settings.serverThreads);
      RunStore("sqlite", store, settings);
    }
    // The block above has ended by now, so main's own hold on the store is released before its
    // folder is deleted.
    std::filesystem::remove_all(dir);
  }
  if (settings.stores.find("postgres") != std::string::npos) {
    if (settings.postgres.empty()) {
      std::printf("postgres  skipped: no --postgres URL and no BF_TEST_POSTGRES_URL\n");
    } else {
      // The random suffix gives each run a name of its own, so runs sharing a database do not
      // meet; what was stored under it is dropped after the run.
      auto store = std::make_shared<PostgresStore>(settings.postgres, "load_" + crypto::RandomHex(6),
                                                   settings.serverThreads);
      RunStore("postgres", store, settings);
      store->DropSchema();
    }
  }
  return 0;
}
