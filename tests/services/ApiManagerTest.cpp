// The request runner against a fake transport: one request at a time in
// order, bodies and headers, token capture and persistence, the outcome.
#include <fstream>
#include <nlohmann/json.hpp>

#include "ServiceTestSupport.h"
#include "services/AntiTamperParams.h"
#include "services/SaveKeys.h"
#include "services/ServiceConst.h"

namespace {

using test::FakeTransport;

// Drives the static request queue of ApiManager through a fake transport and checks what goes out
// and what comes back. A typical test queues requests with callbacks, runs frames until one
// reaches the transport, answers or refuses it, then runs frames again so that the callbacks fire
// and the next request starts. What was sent is read from transport.log in sending order. The
// tests of signing, addresses and the configuration file call those helpers directly and send
// nothing. Queue, token headers, configuration and environment are static state, not members of
// the fixture.
class ApiManagerTest : public test::ServiceScene {
 protected:
  void SetUp() override {
    ServiceScene::SetUp();
    Http::SetTransport(&transport);
  }
  void TearDown() override {
    ServiceScene::TearDown();
  }
  std::string Header(const HttpRequest& r, const std::string& name) {
    for (auto& [n, v] : r.headers)
      if (n == name) return v;
    // A marker instead of an empty string, so that a header that was not sent differs from one
    // sent with an empty value.
    return "<none>";
  }
  FakeTransport transport;
};

struct Record {
  int a = 1;
  std::string b = "x";
  // One list of fields serves any mapper passed in. The order of the calls matters here: the PATCH
  // body is compared as exact text, with "a" before "b".
  template <typename M>
  void MapFields(M& m) {
    m("a", a);
    m("b", b);
  }
};

TEST_F(ApiManagerTest, RequestsRunOneAtATimeInOrderAndAFailureDoesNotStopTheQueue) {
  std::vector<std::string> outcomes;
  ApiManager::Get("http://h/1", std::nullopt, [&](const std::string& t) { outcomes.push_back("ok1 " + t); },
                  [&](const NetworkErrorInfo& e) { outcomes.push_back("err1 " + std::to_string(e.statusCode)); });
  ApiManager::Patch("http://h/2", ApiManager::Params(Record{}), [&](const std::string& t) { outcomes.push_back("ok2 " + t); },
                    [&](const NetworkErrorInfo& e) { outcomes.push_back("err2 " + e.errorMessage); });
  ApiManager::Post("http://h/3", std::nullopt, [&](const std::string& t) { outcomes.push_back("ok3 " + t); }, nullptr);
  Frames(2);
  // Three requests were made: one is with the transport and has left the queue, so the queue holds
  // 3 - 1 = 2.
  ASSERT_EQ(transport.log.size(), 1u);  // the others wait
  EXPECT_EQ(ApiManager::connectionQueue.size(), 2u);

  transport.Answer(503, "down");
  // Two frames cover both the callback of the finished request and the start of the next one; the
  // log grows by one each time.
  Frames(2);
  ASSERT_EQ(transport.log.size(), 2u);
  EXPECT_EQ(transport.log[1].method, "PATCH");
  EXPECT_EQ(transport.log[1].url, "http://h/2");
  EXPECT_EQ(transport.log[1].body.value_or(""), R"({"a":1,"b":"x"})");

  // A refused connection has no HTTP answer. Its text still reaches the error callback as
  // errorMessage, and the queue moves on to the third request.
  transport.Refuse("Connection refused");
  Frames(2);
  ASSERT_EQ(transport.log.size(), 3u);
  transport.Answer(200, "three");
  Frames(2);
  EXPECT_EQ(outcomes, (std::vector<std::string>{"err1 503", "err2 Connection refused", "ok3 three"}));
  EXPECT_FALSE(ApiManager::isConnecting);
  EXPECT_TRUE(ApiManager::connectionQueue.empty());
}

// Even 201 and 204 go to the error callback, with the answer's body as the error text.
TEST_F(ApiManagerTest, OnlyStatus200IsSuccess) {
  for (int status : {200, 201, 204, 400, 401, 500}) {
    // -1 matches none of the statuses in the list, so an error callback that did not run fails the
    // check below.
    int okCount = 0, errStatus = -1;
    std::string errText;
    ApiManager::Get("http://h/", std::nullopt, [&](const std::string&) { ++okCount; },
                    [&](const NetworkErrorInfo& e) {
                      errStatus = e.statusCode;
                      errText = e.errorMessage;
                    });
    Frames();
    transport.Answer(status, "body");
    Frames(2);
    EXPECT_EQ(okCount, status == 200 ? 1 : 0) << status;
    if (status != 200) {
      EXPECT_EQ(errStatus, status);
      EXPECT_EQ(errText, "body");
    }
  }
}

TEST_F(ApiManagerTest, GetCarriesNoBodyAndBodiesCarryJsonTypeAndAppProof) {
  ServiceConfigValues config;
  config.appProofKey = "0123456789abcdef-key";
  ServiceConfig::Set(config);
  ApiManager::Get("http://h/stg/user?id=1", std::nullopt, nullptr, nullptr);
  Frames();
  transport.Answer(200, "{}");
  Frames(2);
  ApiManager::Patch("http://h:8080/stg/user", ApiManager::Params(Record{}), nullptr, nullptr);
  Frames();
  transport.Answer(200, "{}");
  Frames(2);
  // Making a record has no body, yet changes something: it is signed too.
  ApiManager::Post("http://h:8080/stg/user", std::nullopt, nullptr, nullptr);
  Frames();

  // The sending order fixes these indexes: the GET is 0, the PATCH 1 and the POST 2.
  const HttpRequest& get = transport.log[0];
  EXPECT_FALSE(get.body.has_value());
  EXPECT_EQ(Header(get, "Content-Type"), "<none>");
  EXPECT_EQ(Header(get, AntiTamperParams::ProofHeader), "<none>");

  const HttpRequest& patch = transport.log[1];
  EXPECT_EQ(Header(patch, "Content-Type"), "application/json");
  // Timestamp and nonce differ from run to run, so they are read back from the sent headers and
  // the expected proof is worked out from them.
  std::string ts = Header(patch, AntiTamperParams::TimestampHeader);
  std::string nonce = Header(patch, AntiTamperParams::NonceHeader);
  EXPECT_EQ(nonce.size(), 32u);
  // The signed target is "/stg/user" alone: scheme, host and port 8080 are left out, though the
  // request was made to the full address.
  EXPECT_EQ(Header(patch, AntiTamperParams::ProofHeader),
            AntiTamperParams::Sign("0123456789abcdef-key", "PATCH", "/stg/user", ts, *patch.body, nonce));

  const HttpRequest& post = transport.log[2];
  EXPECT_FALSE(post.body.has_value());
  std::string postNonce = Header(post, AntiTamperParams::NonceHeader);
  EXPECT_NE(postNonce, nonce);  // every request its own
  // A request without a body is signed as if its body were the empty string.
  EXPECT_EQ(Header(post, AntiTamperParams::ProofHeader),
            AntiTamperParams::Sign("0123456789abcdef-key", "POST", "/stg/user",
                                   Header(post, AntiTamperParams::TimestampHeader), "", postNonce));
}

TEST_F(ApiManagerTest, AppProofSignsPathAndQueryOfTheAddress) {
  EXPECT_EQ(AntiTamperParams::TargetOf("http://127.0.0.1:8080/stg/user?id=a"), "/stg/user?id=a");
  EXPECT_EQ(AntiTamperParams::TargetOf("https://h"), "/");
  EXPECT_EQ(AntiTamperParams::TargetOf("https://h?x=1"), "/?x=1");
  // Worked out independently (Python's hmac module).
  EXPECT_EQ(AntiTamperParams::Sign("test-app-proof-key-0123456789", "PATCH", "/stg/user", "1700000000", R"({"a":1})"),
            "2a1c45aafd60d2b62f33c67de0c56abd9fe17d5cb872c7cd7f8d256c159c6754");
  // The same request as above with a nonce added gives another proof, so the nonce is part of what
  // is signed. Without one, the five-argument form keeps its own fixed result.
  EXPECT_EQ(AntiTamperParams::Sign("test-app-proof-key-0123456789", "PATCH", "/stg/user", "1700000000", R"({"a":1})",
                                   "00112233445566778899aabbccddeeff"),
            "6fa3031720b777792fd9a03eb50bf8682277ce6d4ee5d2a4d12ff6285b3964e2");
  EXPECT_EQ(AntiTamperParams::Sign("test-app-proof-key-0123456789", "POST", "/stg/user", "1700000000", "",
                                   "00112233445566778899aabbccddeeff"),
            "0432df524dce471efee255526e86eb74c2444c208d2614c5c8046ecfaa885016");
  EXPECT_TRUE(AntiTamperParams::Headers("POST", "http://h/", "{}", 1).empty());  // no key, no proof
}

TEST_F(ApiManagerTest, TokenHeadersAreKeptSentAndPersistedButOnlyFromSuccess) {
  ApiManager::Post("http://h/user", std::nullopt, nullptr, nullptr);
  Frames();
  transport.Answer(200, "{}", {{"access-token", "T1"}, {"client", "C1"}, {"uid", "U1"}, {"other", "x"}});
  Frames(2);
  // Four headers came in and three are kept: "other" is not a token header.
  EXPECT_EQ(ApiManager::customHeaders.size(), 3u);

  ApiManager::Get("http://h/a", std::nullopt, nullptr, nullptr);
  Frames();
  EXPECT_EQ(Header(transport.log[1], "access-token"), "T1");
  EXPECT_EQ(Header(transport.log[1], "uid"), "U1");
  transport.Answer(401, "no", {{"access-token", "BAD"}});
  Frames(2);
  EXPECT_EQ(ApiManager::customHeaders["access-token"], "T1");  // a refusal changes nothing

  ApiManager::Get("http://h/b", std::nullopt, nullptr, nullptr);
  Frames();
  // Headers are merged one by one: this answer renews the access token alone, so "client" must
  // still be C1 from the first answer.
  transport.Answer(200, "{}", {{"access-token", "T2"}});
  Frames(2);
  EXPECT_EQ(ApiManager::customHeaders["access-token"], "T2");
  EXPECT_EQ(ApiManager::customHeaders["client"], "C1");  // absent: unchanged

  // A restart reads them back from the stored settings.
  StopScene();
  // The order makes this a real restart: the scene stops, the static headers are dropped, the
  // settings are read again, and then the new scene starts. T2 and U1 can then come from the
  // stored settings alone.
  ApiManager::ResetForTests();
  StoredSettings::ReloadForTests();
  StartScene();
  EXPECT_EQ(ApiManager::customHeaders["access-token"], "T2");
  EXPECT_EQ(ApiManager::customHeaders["uid"], "U1");
  auto stored = nlohmann::json::parse(StoredSettings::GetString(Const::SaveKeys::ServiceTokens()));
  EXPECT_EQ(stored["client"], "C1");
}

TEST_F(ApiManagerTest, DevelopmentLogNamesEachRequestAndItsOutcome) {
  ApiManager::Get("http://h/x", std::nullopt, nullptr, nullptr);
  Frames();
  transport.Answer(200, "hello", {{"access-token", "SECRET"}});
  Frames(2);
  ASSERT_GE(devLog.size(), 2u);
  EXPECT_EQ(devLog[0], "通信開始 : http://h/x");
  EXPECT_EQ(devLog[1], "url:http://h/x\nStatusCode: 200\nContent: hello");
  // The answer carried a token header, but the log shows address, status and body without it.
  for (auto& line : devLog) EXPECT_EQ(line.find("SECRET"), std::string::npos);
}

TEST_F(ApiManagerTest, AddressesFollowTheEnvironmentAndConfiguration) {
  ServiceConfigValues config;
  config.userService = "http://users.example:9000";
  ServiceConfig::Set(config);
  // Develop and Staging share the "/stg" addresses, while Production uses "/prod". Only
  // userService is set, so the version and ranking addresses keep the default host.
  for (auto env : {Const::Environment::Develop, Const::Environment::Staging}) {
    AppEnvironment::Set(env);
    EXPECT_EQ(Const::UserURL().GetURL(), "http://users.example:9000/stg/user");
    EXPECT_EQ(Const::VersionURL().GetURL(), "http://127.0.0.1:8080/stg/info/version?id=brick-field");
  }
  AppEnvironment::Set(Const::Environment::Production);
  EXPECT_EQ(Const::UserURL().GetURL(), "http://users.example:9000/prod/user");
  EXPECT_EQ(Const::RankingBaseURL().GetURL(), "http://127.0.0.1:8080/prod");

  EXPECT_EQ(Const::ErrorMessage(400), "400 Bad request.\n");
  EXPECT_EQ(Const::ErrorMessage(401), "Reloading app...");
  EXPECT_EQ(Const::ErrorMessage(502), "502 Bad gateway.\nRestarting server.");
  EXPECT_EQ(Const::ErrorMessage(503), "メンテナンス中です。");
  // 200 has no error text of its own and gets the same maintenance text as 503.
  EXPECT_EQ(Const::ErrorMessage(200), "メンテナンス中です。");
}

TEST_F(ApiManagerTest, ConfigurationFileIsCheckedKeyByKey) {
  auto path = std::filesystem::path(DataFolder::Path()) / "client.json";
  // Opening the stream truncates the file, and the temporary closes it at the end of the
  // statement, so LoadFile reads exactly this text.
  auto write = [&](const std::string& text) {
    std::ofstream(path) << text;
  };
  // The key file lies in the same folder as client.json and is named there without a path. Its
  // final newline does not become part of the key.
  std::ofstream(std::filesystem::path(DataFolder::Path()) / "key.txt") << "from-a-file-0123456789\n";
  write(R"({"user_service": "http://u:1/", "app_proof_key_file": "key.txt"})");
  std::string error;
  ASSERT_TRUE(ServiceConfig::LoadFile(path.string(), &error)) << error;
  // The trailing slash is dropped, since the paths joined to this address start with one of their
  // own.
  EXPECT_EQ(ServiceConfig::Values().userService, "http://u:1");
  EXPECT_EQ(ServiceConfig::Values().appProofKey, "from-a-file-0123456789");
  // A key missing from the file leaves its default in place.
  EXPECT_EQ(ServiceConfig::Values().rankingService, "http://127.0.0.1:8080");

  // Three ways to be refused: text that is not JSON, a known key with the wrong type, and a
  // misspelled key. A refused file leaves the values of the last good one in force.
  for (const char* bad : {"not json", R"({"user_service": 5})", R"({"usr_service": "x"})"}) {
    write(bad);
    EXPECT_FALSE(ServiceConfig::LoadFile(path.string(), &error)) << bad;
    EXPECT_EQ(ServiceConfig::Values().userService, "http://u:1");  // kept
  }
}

}  // namespace
