// The service attacked from outside: requests a client library would not
// send, floods of connections, and texts meant to break stores and screens.
// Each case is sent over a raw socket and must leave the service answering.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TestClient.h"
#include "TestServer.h"
#include "TestStores.h"
#include "server/http/AppProof.h"

namespace {

using server::Json;
using server::http::verb;
using test::StoreKind;
using test::TestClient;
using test::TestServer;

// A plain TCP connection to the test server that sends exactly the given
// bytes. Reads give up after ten seconds (far above every deadline the
// tests configure), so a server that never answers fails the test.
class RawConnection {
 public:
  RawConnection(unsigned short port, const std::string& from = "127.0.0.1") {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  }
  ~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool Connected() const { return connected_; }

  // False once the server no longer takes bytes.
  bool Send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Whether an answer (or the end of the connection) can be read now.
  bool Readable(int waitMs = 0) {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, waitMs) > 0;
  }

  // Everything the server sends until it closes, or until ten seconds pass
  // without a byte. `closed` says whether the server ended the connection.
  std::string ReadAll(bool* closed = nullptr, std::size_t stopAfter = 1 << 20) {
    std::string out;
    char buf[16384];
    bool ended = false;
    while (out.size() < stopAfter) {
      if (!Readable(10000)) break;
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        ended = true;
        break;
      }
      out.append(buf, static_cast<std::size_t>(n));
      // One whole answer is enough when the server keeps the connection.
      auto end = out.find("\r\n\r\n");
      if (stopAfter == (1u << 20) && end != std::string::npos) {
        auto length = out.find("Content-Length: ");
        if (length != std::string::npos && length < end) {
          std::size_t body = std::stoul(out.substr(length + 16));
          if (out.size() >= end + 4 + body) break;
        }
      }
    }
    if (closed) *closed = ended;
    return out;
  }

  // The status code of the answer, or 0 when none arrived.
  int Status() {
    std::string answer = ReadAll();
    if (answer.rfind("HTTP/1.1 ", 0) != 0) return 0;
    return std::stoi(answer.substr(9, 3));
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

std::shared_ptr<server::Store> Sqlite() {
  std::string reason;
  return test::MakeStore(StoreKind::Sqlite, reason);
}

int HealthStatus(unsigned short port, const std::string& from = "127.0.0.1") {
  TestClient c(port, TestServer::kAppKey);
  c.localAddress = from;
  return c.Get("/health").status;
}

const std::string kChunkedPost = "POST /health HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";

// Requests that once ended or grew the process; each gets an error answer
// and the service goes on.
TEST(Attack, OversizedHeadersAndTrailersGetAnErrorAndTheServiceGoesOn) {
  TestServer server(Sqlite());
  std::string manyTrailers;
  for (int i = 0; i < 100; ++i) manyTrailers += "T" + std::to_string(i) + ": " + std::string(1000, 'x') + "\r\n";
  struct Case {
    const char* name;
    std::string request;
    int status;
  };
  std::vector<Case> cases = {
      {"one trailer field of 65 534 bytes", kChunkedPost + "0\r\nT: " + std::string(65534, 'x') + "\r\n\r\n", 431},
      {"one trailer field of 70 000 bytes", kChunkedPost + "0\r\nT: " + std::string(70000, 'x') + "\r\n\r\n", 431},
      {"100 KB of trailer fields", kChunkedPost + "0\r\n" + manyTrailers + "\r\n", 431},
      {"one header field of 65 534 bytes",
       "GET /health HTTP/1.1\r\nHost: x\r\nT: " + std::string(65534, 'x') + "\r\n\r\n", 431},
      {"a chunk extension of 64 KB", kChunkedPost + "1;" + std::string(65536, 'x') + "\r\na\r\n0\r\n\r\n", 431},
      {"a small trailer is fine", kChunkedPost + "0\r\nT: x\r\n\r\n", 405},
  };
  for (const auto& c : cases) {
    RawConnection conn(server.Port());
    ASSERT_TRUE(conn.Connected());
    conn.Send(c.request);
    EXPECT_EQ(conn.Status(), c.status) << c.name;
    EXPECT_EQ(HealthStatus(server.Port()), 200) << "after " << c.name;
  }
}

// A line that never ends is refused once the read buffer is full, long
// before the client has sent it all.
TEST(Attack, EndlessLinesAreCutOffAtTheReadBuffer) {
  TestServer server(Sqlite());
  struct Case {
    const char* name;
    std::string start;
  };
  std::vector<Case> cases = {
      {"trailer line", kChunkedPost + "0\r\nT: "},
      {"header line", "GET /health HTTP/1.1\r\nHost: x\r\nT: "},
      {"chunk-size line", kChunkedPost + "1;"},
      {"request line", "GET /" },
  };
  const std::string block(64 * 1024, 'x');
  const std::size_t kTotal = 16 * 1024 * 1024;
  for (const auto& c : cases) {
    RawConnection conn(server.Port());
    ASSERT_TRUE(conn.Connected());
    std::size_t sent = 0;
    conn.Send(c.start);
    // Stop sending as soon as the server answers (or no longer reads).
    while (sent < kTotal && !conn.Readable() && conn.Send(block)) sent += block.size();
    EXPECT_LT(sent, kTotal) << c.name << ": the server took it all";
    int status = conn.Status();
    EXPECT_TRUE(status == 431 || status == 400) << c.name << ": " << status;
    EXPECT_EQ(HealthStatus(server.Port()), 200) << "after " << c.name;
  }
}

// Half-open requests (slowloris) are dropped at the header deadline, long
// before the request deadline.
TEST(Attack, RequestsThatDoNotFinishTheirHeadersAreDroppedAtTheHeaderDeadline) {
  server::ListenerOptions lo;
  lo.headerTimeout = std::chrono::milliseconds(200);
  lo.idleTimeout = std::chrono::seconds(60);
  TestServer server(Sqlite(), {}, 256 * 1024, lo);
  std::vector<std::string> starts = {"", "GET /health HTTP/1.1\r\n", "GET /health HTTP/1.1\r\nHost: x\r\nX-Slow: a"};
  for (const auto& start : starts) {
    RawConnection conn(server.Port());
    ASSERT_TRUE(conn.Connected());
    conn.Send(start);
    bool closed = false;
    conn.ReadAll(&closed);
    EXPECT_TRUE(closed) << "still open after: " << start;
  }
  // A whole request still gets its answer, and the connection is kept for
  // the next one until the deadline.
  RawConnection conn(server.Port());
  conn.Send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(conn.Status(), 200);
}

TEST(Attack, ConnectionCapsRefuseFloodsAndKeepOtherClientsServed) {
  server::ListenerOptions lo;
  lo.maxConnections = 8;
  lo.maxConnectionsPerAddress = 3;
  lo.unlimitedAddresses = {"127.0.0.9"};
  std::vector<std::string> notes;
  std::mutex notesMutex;
  lo.log = [&](const std::string& line) {
    std::lock_guard lock(notesMutex);
    notes.push_back(line);
  };
  TestServer server(Sqlite(), {}, 256 * 1024, lo);
  auto open = [&](const std::string& from) {
    auto c = std::make_unique<RawConnection>(server.Port(), from);
    // A request answered proves that the session is counted.
    c->Send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
    return c;
  };
  std::vector<std::unique_ptr<RawConnection>> flood;
  for (int i = 0; i < 3; ++i) {
    flood.push_back(open("127.0.0.2"));
    EXPECT_EQ(flood.back()->Status(), 200);
  }
  // The fourth of one address is refused with an answer; others go on.
  auto refused = open("127.0.0.2");
  EXPECT_EQ(refused->Status(), 503);
  EXPECT_EQ(HealthStatus(server.Port(), "127.0.0.1"), 200);
  // The total cap: three more from one address, two from another.
  for (int i = 0; i < 3; ++i) {
    flood.push_back(open("127.0.0.3"));
    EXPECT_EQ(flood.back()->Status(), 200);
  }
  for (int i = 0; i < 2; ++i) {
    flood.push_back(open("127.0.0.4"));
    EXPECT_EQ(flood.back()->Status(), 200);
  }
  EXPECT_EQ(open("127.0.0.5")->Status(), 503);
  {
    std::lock_guard lock(notesMutex);
    ASSERT_FALSE(notes.empty());
    EXPECT_NE(notes.front().find("connection cap reached"), std::string::npos) << notes.front();
  }
  // Places come back when connections close.
  flood.clear();
  for (int i = 0; i < 500 && server.Listener().OpenSessions() > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(server.Listener().OpenSessions(), 0u);
  EXPECT_EQ(HealthStatus(server.Port(), "127.0.0.2"), 200);
  // A trusted proxy carries many clients: only the total cap applies.
  for (int i = 0; i < 6; ++i) {
    flood.push_back(open("127.0.0.9"));
    EXPECT_EQ(flood.back()->Status(), 200) << i;
  }
}

class AttackOnStores : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    std::string reason;
    store_ = test::MakeStore(GetParam(), reason);
    if (!store_) GTEST_SKIP() << reason;
    server_ = std::make_unique<TestServer>(store_);
  }
  TestClient Device() {
    TestClient c(server_->Port(), TestServer::kAppKey);
    c.clock = [this] { return server_->Now(); };
    return c;
  }
  Json Create(TestClient& c) {
    auto r = c.Send(verb::post, "/stg/user");
    EXPECT_EQ(r.status, 200) << r.body;
    return r.Json()["user"];
  }
  std::shared_ptr<server::Store> store_;
  std::unique_ptr<TestServer> server_;
};

// Numbers beyond a double are a fault of the request (400), and the log
// does not repeat them.
TEST_P(AttackOnStores, NumbersTooLargeForADoubleAre400AndStayOutOfTheLog) {
  TestClient device = Device();
  Json user = Create(device);
  std::string body = user.dump();
  std::vector<std::pair<const char*, std::string>> numbers = {
      {"1e999999", "1e999999"},
      {"400 digits", std::string(400, '9')},
      {"200 000 digits", std::string(200000, '7')},
      {"-1e400", "-1e400"},
  };
  for (const auto& [name, number] : numbers) {
    std::string sent = body;
    auto at = sent.find("\"exp\":0");
    ASSERT_NE(at, std::string::npos);
    sent.replace(at, 7, "\"exp\":" + number);
    testing::internal::CaptureStderr();
    auto r = device.Send(verb::patch, "/stg/user", sent);
    std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.status, 400) << name << ": " << r.body;
    EXPECT_TRUE(r.Json()["error"].is_string()) << name;
    EXPECT_LT(logged.size(), 1000u) << name;
  }
  EXPECT_EQ(device.Get("/stg/user?id=" + user["id"].get<std::string>()).Json()["user"]["exp"], 0);
}

// Query parameters that are not text get the same 400 from both stores;
// nothing of them reaches the store.
TEST_P(AttackOnStores, QueryTextThatIsNotUtf8GetsTheSameAnswerOnBothStores) {
  TestClient device = Device();
  Json user = Create(device);
  std::string id = user["id"];
  struct Case {
    const char* target;
    int status;
  };
  std::vector<Case> cases = {
      {"/stg/user?id=%ff", 400},
      {"/stg/user?id=%c0%80", 400},
      {"/stg/user?id=%ed%a0%80", 400},
      {"/stg/match/rating?term=%ff%fe", 400},
      {"/stg/challenge/weekly?term=%f4%90%80%80", 400},
      {"/stg/match/rating?term=2026%0012", 400},
      {"/stg/match/rating?term=%c2%9b", 400},
      {"/stg/match/rating?%ff=1", 400},
      {"/stg/match/rating?term=%e3%81%82", 200},
      {"/stg/user?id=%e3%81%82", 404},
  };
  cases.push_back({nullptr, 0});
  std::string cut = "/stg/user?id=" + id.substr(0, 8) + "%00" + id.substr(8);
  for (const auto& c : cases) {
    std::string target = c.target ? c.target : cut;
    int status = c.target ? c.status : 400;
    auto r = device.Get(target);
    EXPECT_EQ(r.status, status) << target << ": " << r.body;
    EXPECT_TRUE(r.status == 200 || r.Json()["error"].is_string()) << target;
  }
  // Token headers that are not text are simply not the owner's.
  auto headers = device.customHeaders;
  headers["uid"] = "\xff\xfe";
  std::string body = user.dump();
  for (auto& [k, v] : device.ProofHeaders(verb::patch, "/stg/user", body)) headers[k] = v;
  EXPECT_EQ(device.Raw(verb::patch, "/stg/user", body, headers).status, 401);
}

// Characters that would disturb other players' screens are refused in every
// text of the record; ordinary text of any script is kept.
TEST_P(AttackOnStores, ControlSeparatorAndDirectionCharactersAreRefusedInTexts) {
  TestClient device = Device();
  Json user = Create(device);
  struct Case {
    const char* name;
    std::string text;
    int status;
  };
  std::vector<Case> cases = {
      {"C1 CSI U+009B", "a\xc2\x9b" "b", 400},
      {"C1 NEL U+0085", "a\xc2\x85", 400},
      {"C1 first U+0080", "\xc2\x80", 400},
      {"DEL", "a\x7f", 400},
      {"line separator U+2028", "a\xe2\x80\xa8" "b", 400},
      {"paragraph separator U+2029", "a\xe2\x80\xa9", 400},
      {"right-to-left override U+202E", "\xe2\x80\xae" "abc", 400},
      {"left-to-right embedding U+202A", "\xe2\x80\xaa" "abc", 400},
      {"first strong isolate U+2068", "\xe2\x81\xa8" "abc", 400},
      {"pop directional isolate U+2069", "abc\xe2\x81\xa9", 400},
      {"no-break space U+00A0", "a\xc2\xa0" "b", 200},
      {"Latin-1 letter U+00E9", "caf\xc3\xa9", 200},
      {"Japanese", "ブリック", 200},
      {"Arabic", "\xd9\x84\xd8\xa7\xd8\xb9\xd8\xa8", 200},
      {"emoji", "\xf0\x9f\xa7\xb1", 200},
  };
  for (const char* field : {"nickname", "seText"}) {
    for (const auto& c : cases) {
      Json u = user;
      u[field] = c.text;
      auto r = device.Send(verb::patch, "/stg/user", u.dump());
      EXPECT_EQ(r.status, c.status) << field << " " << c.name << ": " << r.body;
      // A new second, so that the next identical body gets a new proof.
      server_->Advance(std::chrono::seconds(1));
    }
  }
}

// A proof is good for one request: the same signed request sent again is
// refused, and a fresh one for the same body is taken.
TEST_P(AttackOnStores, AnAppProofCannotBeReplayed) {
  TestClient device = Device();
  Json user = Create(device);
  user["nickname"] = "once";
  std::string body = user.dump();
  auto headers = device.customHeaders;
  for (auto& [k, v] : device.ProofHeaders(verb::patch, "/stg/user", body)) headers[k] = v;
  EXPECT_EQ(device.Raw(verb::patch, "/stg/user", body, headers).status, 200);
  auto again = device.Raw(verb::patch, "/stg/user", body, headers);
  EXPECT_EQ(again.status, 401);
  EXPECT_EQ(again.Json()["error"], "app proof already used");
  // Later in the window still refused; a new timestamp is a new proof.
  server_->Advance(std::chrono::seconds(200));
  EXPECT_EQ(device.Raw(verb::patch, "/stg/user", body, headers).status, 401);
  EXPECT_EQ(device.Send(verb::patch, "/stg/user", body).status, 200);
}

INSTANTIATE_TEST_SUITE_P(Stores, AttackOnStores, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),
                         [](const auto& info) { return test::StoreName(info.param); });

// An exception that escapes a handler is logged and the io thread serves
// on, instead of ending the process.
TEST(Attack, AnEscapedExceptionDoesNotEndTheIoLoop) {
  server::asio::io_context ioc;
  int after = 0;
  server::asio::post(ioc, [] { throw std::length_error("field value too large"); });
  server::asio::post(ioc, [&] { ++after; });
  std::vector<std::string> lines;
  server::RunIoContext(ioc, [&](const std::string& line) { lines.push_back(line); });
  EXPECT_EQ(after, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("field value too large"), std::string::npos);
}

TEST(ProofLedger, RefusesRepeatsAndStaysWithinItsBound) {
  using Use = server::ProofLedger::Use;
  server::ProofLedger ledger(100);
  const std::int64_t now = 1'800'000'000;
  auto proof = [](int i) {
    std::string p = server::AppProof::Sign("ledger-key-0123456789", "PATCH", "/stg/user", std::to_string(i), "{}");
    return p;
  };
  EXPECT_EQ(ledger.Record(proof(0), now - 10, now), Use::First);
  EXPECT_EQ(ledger.Record(proof(0), now - 10, now), Use::Repeated);
  // Upper-case hex of the same proof is the same proof.
  std::string upper = proof(0);
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(ledger.Record(upper, now - 10, now), Use::Repeated);
  // 1 000 proofs over 250 seconds: the ledger keeps at most 100, and what it
  // forgot can no longer be used.
  for (int i = 1; i <= 1000; ++i) {
    EXPECT_EQ(ledger.Record(proof(i), now - 250 + i / 4, now), Use::First) << i;
    EXPECT_LE(ledger.Size(), 100u);
  }
  EXPECT_NE(ledger.Record(proof(1), now - 250, now), Use::First);
  EXPECT_EQ(ledger.Record(proof(0), now - 10, now), Use::Repeated);
  // A new proof from before what was forgotten is refused as well.
  EXPECT_EQ(ledger.Record(proof(7777), now - 200, now), Use::TooOld);
  EXPECT_EQ(ledger.Record(proof(1000), now, now), Use::Repeated);
  // Entries past the window are dropped as time goes on.
  EXPECT_EQ(ledger.Record(proof(5000), now + 1000, now + 1000), Use::First);
  EXPECT_EQ(ledger.Size(), 1u);
}

// Timestamps at the ends of the 64-bit range are stale, with no arithmetic
// overflow on the way (the fuzzing build checks that with UBSan).
TEST(AppProofBounds, ExtremeTimestampsAreStale) {
  auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
  const std::string key = "k-0123456789abcdef";
  using R = server::AppProof::Result;
  for (const char* ts : {"-9223372036854775808", "9223372036854775807", "-1", "0"}) {
    std::string proof = server::AppProof::Sign(key, "PATCH", "/stg/user", ts, "{}");
    EXPECT_EQ(server::AppProof::Verify(key, "PATCH", "/stg/user", ts, "{}", proof, now), R::Stale) << ts;
  }
  EXPECT_EQ(server::AppProof::Verify(key, "PATCH", "/stg/user", "9223372036854775808", "{}", "ab", now), R::Wrong);
}

}  // namespace
