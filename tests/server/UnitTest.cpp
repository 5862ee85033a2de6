// Terms, the app proof and the configuration file.
#include <unistd.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>
#include <vector>

#include <poll.h>

#include "TestServer.h"
#include "server/config/ServerConfig.h"
#include "server/http/AppProof.h"
#include "server/http/Crypto.h"
#include "server/http/Terms.h"
#include "server/net/Listener.h"

namespace {

using test::Utc;

// Joins the digits of a term, so "2026-12-21" gives 20261221. The result is wider than 32 bits so
// that a term too large for the game shows up in the comparison instead of overflowing here. A
// term without digits makes stoll throw.
long long Digits(const std::string& term) {
  std::string d;
  for (char c : term)
    if (c >= '0' && c <= '9') d += c;
  return std::stoll(d);
}

TEST(Terms, WeekStartsOnMondayAndMonthOnTheFirst) {
  struct Case {
    std::chrono::system_clock::time_point at;
    const char* week;
    const char* month;
  };
  // A week is named by the date of its Monday, even when that lies in another month or year than
  // the moment asked about. Thursday 2024-02-29 goes back three days to 2024-02-26, while the
  // month comes from the moment itself. The last case gives 20991228, still well below the 32-bit
  // limit of 2147483647.
  std::vector<Case> cases = {
      {Utc(2026, 12, 21, 0, 0, 0), "2026-12-21", "2026-12"},    // Monday 0:00
      {Utc(2026, 12, 20, 23, 59, 59), "2026-12-14", "2026-12"}, // Sunday: six days back
      {Utc(2026, 12, 27, 12), "2026-12-21", "2026-12"},
      {Utc(2027, 1, 1, 0), "2026-12-28", "2027-01"},            // the week runs over the new year
      {Utc(2026, 11, 30, 23, 59, 59), "2026-11-30", "2026-11"},
      {Utc(2024, 2, 29, 8), "2024-02-26", "2024-02"},
      {Utc(2099, 12, 31, 23, 59, 59), "2099-12-28", "2099-12"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(server::SoloTerm(c.at), c.week);
    EXPECT_EQ(server::RatingTerm(c.at), c.month);
    // The solo mode reads the term's digits as a signed 32-bit number.
    EXPECT_LE(Digits(server::SoloTerm(c.at)), std::numeric_limits<std::int32_t>::max());
  }
}

// Stored token hashes are SHA-256 in hex: a record made before must still
// match its token, on any thread.
TEST(Crypto, TokenHashesStaySha256InHexOnEveryThread) {
  // The inputs cover no data, a short text and one of 1000 bytes, which takes several 64-byte
  // SHA-256 blocks.
  const std::vector<std::pair<std::string, std::string>> known = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
  };
  std::vector<std::thread> threads;
  // The threads only count mismatches, and the total is asserted after the joins. That makes 4 x
  // 200 x 3 = 2400 comparisons, run at the same time so that hashing state shared between threads
  // would show as wrong digests.
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        for (const auto& [text, hex] : known) {
          if (server::crypto::Sha256Hex(text) != hex) wrong++;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  for (const auto& [text, hex] : known) EXPECT_EQ(server::crypto::Sha256Hex(text), hex);
}

// One proof is signed, then checked with a single input changed at a time, so each result can be
// put down to that input.
TEST(AppProof, CoversMethodTargetTimestampAndBody) {
  auto now = Utc(2026, 12, 22, 12);
  std::string ts = std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
  const std::string key = "k-0123456789abcdef";
  std::string proof = server::AppProof::Sign(key, "PATCH", "/stg/user", ts, "{}");
  EXPECT_EQ(proof.size(), 64u);
  using R = server::AppProof::Result;
  EXPECT_EQ(server::AppProof::Verify(key, "PATCH", "/stg/user", ts, "{}", proof, now), R::Ok);
  // The age limit includes its last second: a proof 300 seconds old passes and one of 301 is
  // stale.
  EXPECT_EQ(server::AppProof::Verify(key, "PATCH", "/stg/user", ts, "{}", proof, now + std::chrono::seconds(300)),
            R::Ok);
  EXPECT_EQ(server::AppProof::Verify(key, "PATCH", "/stg/user", ts, "{}", proof, now + std::chrono::seconds(301)),
            R::Stale);
  // The added space leaves the JSON meaning the same but changes the bytes. The proof covers the
  // body as sent, so a client must sign exactly the text it transmits.
  EXPECT_EQ(server::AppProof::Verify(key, "PATCH", "/stg/user", ts, "{ }", proof, now), R::Wrong);
  // A damaged timestamp counts as a wrong proof, not as a stale one.
  EXPECT_EQ(server::AppProof::Verify(key, "PATCH", "/stg/user", ts + "x", "{}", proof, now), R::Wrong);
  // An empty timestamp or an empty proof is reported as missing, apart from one that does not
  // match.
  EXPECT_EQ(server::AppProof::Verify(key, "PATCH", "/stg/user", "", "{}", proof, now), R::Missing);
  EXPECT_EQ(server::AppProof::Verify(key, "PATCH", "/stg/user", ts, "{}", "", now), R::Missing);
}

// Gives each test a folder named after the process and the test, so test processes running side by
// side do not share files. The folder is also cleared before use, in case an earlier run with the
// same process number left one behind.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("bf-config-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& text) {
    auto p = (dir_ / name).string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the caller hands its path to the parser.
    std::ofstream(p) << text;
    return p;
  }
  // Runs the real command line parser on `args`. No value means start-up may go on; a value is the
  // exit code, 2 for bad input and 0 after --help. Since an optional holding 0 still counts as
  // true, ASSERT_FALSE on the result accepts only the case without a value.
  std::optional<int> Parse(std::vector<std::string> args, server::ServerConfig& config, std::string* errText = nullptr) {
    std::vector<char*> argv{const_cast<char*>("brickfield-server")};
    // The pointers lead into this function's own copy of the arguments, which stays unchanged
    // until the parser returns.
    for (auto& a : args) argv.push_back(a.data());
    std::ostringstream out, err;
    auto code = server::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), config, out, err);
    // Both streams are joined so that a test can search for a message without knowing which one it
    // was written to.
    if (errText) *errText = err.str() + out.str();
    return code;
  }
  std::filesystem::path dir_;
};

TEST_F(ConfigTest, FlagsOverrideTheFileWhichOverridesDefaults) {
  std::string file = Write("c.json", R"({"port": 9000, "address": "0.0.0.0", "database": "x.sqlite3",
      "app_proof_key": "0123456789abcdef0123", "create_burst": 5,
      "version": {"latest_app_version_ios": "2.0", "latest_app_version_android": "2.1",
                  "updated_date": "d", "relay_matching": "9"}})");
  server::ServerConfig config;
  // --port stands before --config here and still wins, 9100 over the file's 9000, so precedence
  // does not depend on the order of the arguments.
  ASSERT_FALSE(Parse({"--port", "9100", "--config", file, "--data-dir", dir_.string()}, config));
  EXPECT_EQ(config.port, 9100);
  EXPECT_EQ(config.address, "0.0.0.0");
  EXPECT_EQ(config.database, "x.sqlite3");
  EXPECT_EQ(config.dataDir, dir_.string());
  EXPECT_EQ(config.createBurst, 5);
  // The file has one flat "version" object, and its values appear under both stg and prod.
  EXPECT_EQ(config.versions["stg"]["relay_matching"], "9");
  EXPECT_EQ(config.versions["prod"]["latest_app_version_android"], "2.1");
  EXPECT_EQ(server::ResolveAppProofKey(config), "app proof key from the configuration file");
}

TEST_F(ConfigTest, BadInputStopsWithAMessage) {
  server::ServerConfig config;
  std::string err;
  // 70000 does not fit in a port number, which ends at 65535.
  EXPECT_EQ(Parse({"--port", "70000"}, config, &err), 2);
  EXPECT_NE(err.find("bad port"), std::string::npos);
  EXPECT_EQ(Parse({"--bogus"}, config, &err), 2);
  EXPECT_EQ(Parse({"--config", Write("bad.json", "{port:")}, config, &err), 2);
  EXPECT_NE(err.find("not valid JSON"), std::string::npos);
  EXPECT_EQ(Parse({"--config", Write("v.json", R"({"version": {"stg": {"relay_matching": 3}}})")}, config, &err), 2);
  // Help is not an error, yet it returns a value, so the caller stops here too.
  EXPECT_EQ(Parse({"--help"}, config, &err), 0);
  EXPECT_NE(err.find("--database"), std::string::npos);
}

TEST_F(ConfigTest, ListenerLimitsAreReadAndCheckedForRange) {
  server::ServerConfig config;
  ASSERT_FALSE(Parse({"--config", Write("l.json", R"({"header_limit": 8192, "header_timeout_ms": 2500,
      "request_timeout_ms": 20000, "max_connections": 500, "max_connections_per_address": 16,
      "proof_replay_entries": 5000})")},
                     config));
  EXPECT_EQ(config.headerLimit, 8192u);
  EXPECT_EQ(config.headerTimeoutMs, 2500);
  EXPECT_EQ(config.requestTimeoutMs, 20000);
  EXPECT_EQ(config.maxConnections, 500u);
  EXPECT_EQ(config.maxConnectionsPerAddress, 16u);
  EXPECT_EQ(config.proofReplayEntries, 5000u);
  for (const char* bad : {R"({"header_limit": 10})", R"({"header_timeout_ms": 0})", R"({"max_connections": -1})",
                          R"({"proof_replay_entries": "many"})"}) {
    // Each bad file gets a fresh configuration, so nothing read for an earlier one can affect the
    // result. The cases are a limit that is too small, a zero timeout, a negative count and text
    // in place of a number.
    server::ServerConfig other;
    std::string err;
    EXPECT_EQ(Parse({"--config", Write("bad-limit.json", bad)}, other, &err), 2) << bad;
  }
}

TEST_F(ConfigTest, AMissingKeyIsMadeOnceAndKeptPrivate) {
  server::ServerConfig config;
  config.dataDir = (dir_ / "data").string();
  std::string note = server::ResolveAppProofKey(config);
  EXPECT_NE(note.find("made"), std::string::npos);
  // The note tells where the key came from and must not contain the key itself.
  EXPECT_EQ(note.find(config.appProofKey), std::string::npos);
  EXPECT_EQ(config.appProofKey.size(), 64u);
  auto perms = std::filesystem::status(dir_ / "data" / "app-proof.key").permissions();
  // Masking with the group and others bits must leave nothing: the file is open to its owner
  // alone.
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
  // A second configuration on the same data folder stands for the next start. It has to find the
  // stored key, since a new one would invalidate the proofs of clients that hold the first.
  server::ServerConfig again;
  again.dataDir = config.dataDir;
  server::ResolveAppProofKey(again);
  EXPECT_EQ(again.appProofKey, config.appProofKey);
}

}  // namespace

// Work that outlives the server may still hold a copy of a request's reply
// (a store's writer thread when the server shuts down). The copy must not
// keep the connection: it goes with the server's io_context, and letting the
// copy go afterwards touches nothing of that io_context.
TEST(Listener, AReplyKeptPastTheServerHoldsNoConnection) {
  namespace asio = server::asio;
  // Declared before the io_context and released at the end of the test, so this copy outlives the
  // server.
  server::Reply kept;
  auto ioc = std::make_unique<asio::io_context>();
  auto listener = std::make_shared<server::Listener>(
      *ioc, server::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0),
      server::AsyncHttpHandler([&kept](const server::Request& r, const server::tcp::endpoint&, server::Reply reply) {
        kept = reply;
        reply(server::JsonError(r.version(), true, server::http::status::not_found, "kept"));
      }),
      server::ListenerOptions{});
  // Accepting has to begin before the thread starts, because run() returns at once on an
  // io_context without work.
  listener->Run();
  std::thread thread([&] { ioc->run(); });

  asio::io_context clientContext;
  server::tcp::socket client(clientContext);
  client.connect({asio::ip::make_address("127.0.0.1"), listener->Port()});
  // HTTP/1.1 without "Connection: close" asks to keep the connection open, so the answer alone
  // does not end it.
  const std::string request = "GET /x HTTP/1.1\r\nHost: t\r\n\r\n";
  asio::write(client, asio::buffer(request));
  std::string answer(512, '\0');
  std::size_t got = client.read_some(asio::buffer(answer));
  ASSERT_NE(answer.substr(0, got).find("404"), std::string::npos);

  // The order matters: the context is stopped and its thread joined so that no handler is running,
  // then the listener goes before the io_context it refers to.
  listener->Stop();
  ioc->stop();
  thread.join();
  listener.reset();
  ioc.reset();

  // The connection (kept alive by the client) closed with the io_context.
  bool closed = false;
  // Waits at most 50 x 100 ms, about five seconds. An end of stream (0) and a reset (-1) both
  // count as closed; a leftover byte of the answer is read and the wait goes on.
  for (int i = 0; i < 50 && !closed; ++i) {
    pollfd p{client.native_handle(), POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char byte;
    closed = ::recv(client.native_handle(), &byte, 1, 0) <= 0;
  }
  // Were it still open, releasing the copy would run into the freed io_context.
  if (!closed) new server::Reply(std::move(kept));
  EXPECT_TRUE(closed) << "a kept reply still holds the connection";
  // With the io_context already freed, this release is the step that must not reach back into it.
  kept = nullptr;
}
