// The account hub client against a small fake hub on a loopback port: login
// keeps the token for the hub only, every operation's method, path and body,
// the 403 path that logs out, and answers that cannot be read.
#include <nlohmann/json.hpp>

#include "LoopbackHttpServer.h"
#include "ServiceTestSupport.h"
#include "engine/http/CurlTransport.h"
#include "services/NexaClient.h"

namespace {

using Answer = test::LoopbackHttpServer::Answer;
Answer A(int status, std::string body) { return Answer{status, std::move(body), {}}; }

// The fake hub: one account, one token; everything but login wants it.
Answer FakeHub(const test::RecordedRequest& r) {
  // Login is matched first because it is the one request that has no token yet; everything else
  // gets a 403 without it, even a path the hub does not know.
  if (r.method == "POST" && r.target == "/v1/login") {
    auto body = nlohmann::json::parse(r.body, nullptr, false);
    if (body.is_object() && body.value("email", "") == "ann@example.com" && body.value("password", "") == "pw")
      return A(200, R"({"token":"hub-token-1"})");
    // This answer is valid JSON with a success status, but its token is a number; it lets a test
    // see how the client treats a login reply it cannot use.
    if (body.is_object() && body.value("email", "") == "odd@example.com") return A(200, R"({"token":7})");
    return A(401, R"({"error":"bad login"})");
  }
  if (r.HeaderValue("x-user-token") != "hub-token-1") return A(403, R"({"error":"forbidden"})");
  if (r.method == "GET" && r.target == "/v1/users")
    return A(200, R"({"ID":"u1","email":"ann@example.com","nickname":"Ann","birthday":20000101,"gender":2,)"
                 R"("sys":{"ban":false,"developer":true,"corvana":true}})");
  if (r.method == "GET" && r.target == "/v1/users/badges")
    return A(200, R"({"user_badge":[{"user_id":"u1","badge_id":"b1"},{"user_id":"u1","badge_id":"b2"}]})");
  if (r.method == "GET" && r.target == "/v1/users/apps/progress")
    return A(200, R"({"get_user_app_progress_list":[{"user_id":"u1","total":9,"current":4}]})");
  if (r.method == "GET" && r.target == "/v1/users/play_time")
    return A(200, R"({"play_times":[{"app_id":"brickfield","user_id":"u1","time":321}]})");
  if (r.method == "POST" && r.target == "/v1/users/badges") return A(200, R"({"created":true})");
  if (r.method == "PUT" && r.target == "/v1/users/play_time") return A(200, R"({"ok":true})");
  return A(404, "{}");
}

// Runs NexaClient over a real curl transport against two servers on different ports: hub answers
// as the account hub, game plays the user service. Tests drive the transfers with RunUntil.
class NexaClientTest : public test::ServiceScene {
 protected:
  void SetUp() override {
    ServiceScene::SetUp();
    Http::SetTransport(&curl);
    hub.SetHandler(FakeHub);
    ServiceConfigValues v;
    // Url("") ends without a slash, so this adds one. If the client kept it, login would ask for
    // //v1/login, which FakeHub does not match and answers with 403.
    v.accountHub = hub.Url("") + "/";  // a trailing slash is dropped
    v.userService = game.Url("");
    ServiceConfig::Set(v);
  }
  // Starts a login and pumps until either callback has run, then returns true only for success. A
  // refusal leaves its details in lastError, which a later success does not clear.
  bool LogIn(const std::string& email = "ann@example.com", const std::string& password = "pw") {
    bool done = false, ok = false;
    NexaClient::Login(email, password, [&] { done = ok = true; }, [&](const NetworkErrorInfo& e) {
      done = true;
      lastError = e;
    });
    EXPECT_TRUE(RunUntil([&] { return done; }));
    return ok;
  }
  test::RecordedRequest LastHubRequest() {
    auto all = hub.Requests();
    EXPECT_FALSE(all.empty());
    return all.empty() ? test::RecordedRequest{} : all.back();
  }
  CurlTransport curl;
  test::LoopbackHttpServer hub, game;
  NetworkErrorInfo lastError;
};

TEST_F(NexaClientTest, LoginSendsTheCredentialsAndKeepsTheTokenForTheHubOnly) {
  EXPECT_FALSE(NexaClient::IsLoggedin());
  ASSERT_TRUE(LogIn());
  EXPECT_TRUE(NexaClient::IsLoggedin());
  auto login = LastHubRequest();
  EXPECT_EQ(login.method, "POST");
  EXPECT_EQ(login.target, "/v1/login");
  EXPECT_EQ(nlohmann::json::parse(login.body), nlohmann::json::parse(R"({"email":"ann@example.com","password":"pw"})"));
  EXPECT_FALSE(login.HasHeader("x-user-token"));
  // Each log line written so far is searched, so neither the login reply nor anything else may put
  // the token in devLog.
  for (const auto& line : devLog) EXPECT_EQ(line.find("hub-token-1"), std::string::npos) << "secret logged: " << line;

  // The game's own service never sees the hub's secret; the hub gets it.
  game.SetResponse(200, "{}");
  bool gameDone = false;
  ApiManager::Get(game.Url("/stg/user/x"), std::nullopt, [&](const std::string&) { gameDone = true; },
                  [&](const NetworkErrorInfo&) { gameDone = true; });
  ASSERT_TRUE(RunUntil([&] { return gameDone; }));
  ASSERT_EQ(game.Requests().size(), 1u);
  EXPECT_FALSE(game.Requests()[0].HasHeader("x-user-token"));
  // The token has to reach hub requests without being kept in this shared list.
  EXPECT_TRUE(ApiManager::customHeaders.empty());

  bool got = false;
  NexaClient::GetUser([&](const UserInfo& u) {
    got = true;
    EXPECT_EQ(u.ID, "u1");
    EXPECT_EQ(u.nickname, "Ann");
    EXPECT_EQ(u.birthday, 20000101);
    EXPECT_TRUE(u.sys.developer);
    EXPECT_TRUE(u.sys.corvana);
    EXPECT_FALSE(u.sys.ban);
  }, [](const NetworkErrorInfo& e) { ADD_FAILURE() << e.statusCode << " " << e.errorMessage; });
  ASSERT_TRUE(RunUntil([&] { return got; }));
  EXPECT_EQ(LastHubRequest().HeaderValue("x-user-token"), "hub-token-1");
}

TEST_F(NexaClientTest, EachOperationUsesItsMethodPathAndBody) {
  ASSERT_TRUE(LogIn());
  // Each case starts its operation and passes on a done callback; its success handler adds one
  // text to seen and then calls done. The loop runs the cases one after another, so the last
  // request recorded belongs to the current case.
  struct Case {
    const char* name;
    std::function<void(std::function<void()>)> call;
    const char* method;
    const char* path;
    const char* body;  // empty: none
  };
  auto fail = [](const NetworkErrorInfo& e) { ADD_FAILURE() << e.statusCode << " " << e.errorMessage; };
  std::vector<std::string> seen;
  const Case cases[] = {
      {"ListUserBadge",
       [&](auto done) {
         // done is captured by copy because the outer lambda's parameter is gone when the reply
         // arrives; seen outlives the loop and is taken by reference.
         NexaClient::ListUserBadge([&, done](const std::vector<UserBadge>& b) {
           // The text joins the count and the second badge, so the two badges b1 and b2 give 2b2.
           seen.push_back(std::to_string(b.size()) + b.at(1).badge_id);
           done();
         }, fail);
       },
       "GET", "/v1/users/badges", ""},
      {"GetUserAppProgress",
       [&](auto done) {
         NexaClient::GetUserAppProgress([&, done](const std::vector<UserAppProgress>& p) {
           seen.push_back(std::to_string(p.at(0).total) + "/" + std::to_string(p.at(0).current));
           done();
         }, fail);
       },
       "GET", "/v1/users/apps/progress", ""},
      {"ListPlayTime",
       [&](auto done) {
         NexaClient::ListPlayTime([&, done](const std::vector<PlayTime>& p) {
           seen.push_back(p.at(0).app_id + ":" + std::to_string(p.at(0).time));
           done();
         }, fail);
       },
       "GET", "/v1/users/play_time", ""},
      {"CreateUserBadge",
       [&](auto done) { NexaClient::CreateUserBadge("b9", [&, done](const std::string& t) { seen.push_back(t); done(); }, fail); },
       "POST", "/v1/users/badges", R"({"badge_id":"b9"})"},
      {"PutPlayTime",
       [&](auto done) { NexaClient::PutPlayTime("brickfield", 77, [&, done](const std::string& t) { seen.push_back(t); done(); }, fail); },
       "PUT", "/v1/users/play_time", R"({"app_id":"brickfield","time":77})"},
      {"CreateReport",
       [&](auto done) {
         NexaClient::CreateReport("brickfield", "u2", "abuse", "rude name",
                                  [&, done](const std::string& t) { seen.push_back(t); done(); }, fail);
       },
       "PUT", "/v1/users/play_time",
       R"({"app_id":"brickfield","target_user_id":"u2","category":"abuse","remark":"rude name"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool done = false;
    c.call([&] { done = true; });
    ASSERT_TRUE(RunUntil([&] { return done; }));
    auto r = LastHubRequest();
    EXPECT_EQ(r.method, c.method);
    EXPECT_EQ(r.target, c.path);
    EXPECT_EQ(r.HeaderValue("x-user-token"), "hub-token-1");
    // Bodies are compared as parsed JSON, so key order and spacing do not matter; an empty
    // expected text means the request must carry no body.
    if (*c.body)
      EXPECT_EQ(nlohmann::json::parse(r.body), nlohmann::json::parse(c.body));
    else
      EXPECT_TRUE(r.body.empty());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"2b2", "9/4", "brickfield:321", R"({"created":true})", R"({"ok":true})",
                                            R"({"ok":true})"}));
}

TEST_F(NexaClientTest, A403LogsOutAndLaterRequestsGoWithoutTheToken) {
  ASSERT_TRUE(LogIn());
  // The hub withdraws the token.
  hub.SetHandler([](const test::RecordedRequest& r) {
    // Login still works, while everything else is refused even with the right token, so the 403
    // comes from the hub's change and not from a missing header.
    return r.target == "/v1/login" ? FakeHub(r) : A(403, R"({"error":"expired"})");
  });
  NetworkErrorInfo seen;
  bool done = false;
  NexaClient::ListPlayTime([](const std::vector<PlayTime>&) { ADD_FAILURE(); }, [&](const NetworkErrorInfo& e) {
    seen = e;
    done = true;
    // The check sits inside the callback to fix the order: the client drops the login first and
    // reports the error after, so an error handler already sees the logged-out state.
    EXPECT_FALSE(NexaClient::IsLoggedin()) << "logged out before the caller hears of it";
  });
  ASSERT_TRUE(RunUntil([&] { return done; }));
  EXPECT_EQ(seen.statusCode, 403);
  EXPECT_FALSE(NexaClient::IsLoggedin());
  ASSERT_FALSE(devLog.empty());
  EXPECT_NE(std::find(devLog.begin(), devLog.end(), std::string("403 ") + R"({"error":"expired"})"), devLog.end());

  // The hub accepts hub-token-1 again, so a client that had merely kept the token would now
  // succeed; the second 403 shows that the header was left out.
  hub.SetHandler(FakeHub);
  done = false;
  NexaClient::GetUser([](const UserInfo&) { ADD_FAILURE(); }, [&](const NetworkErrorInfo& e) {
    done = true;
    EXPECT_EQ(e.statusCode, 403);
  });
  ASSERT_TRUE(RunUntil([&] { return done; }));
  EXPECT_FALSE(LastHubRequest().HasHeader("x-user-token"));
}

TEST_F(NexaClientTest, RefusedOrUnreadableLoginStoresNoToken) {
  EXPECT_FALSE(LogIn("ann@example.com", "wrong"));
  EXPECT_EQ(lastError.statusCode, 401);
  EXPECT_FALSE(NexaClient::IsLoggedin());

  // Status 0 together with Unknown Response marks a reply that arrived with 200 but could not be
  // used, unlike the refusal above, which keeps the hub's 401.
  EXPECT_FALSE(LogIn("odd@example.com", "pw"));
  EXPECT_EQ(lastError.statusCode, 0);
  EXPECT_EQ(lastError.errorMessage, "Unknown Response");
  EXPECT_FALSE(NexaClient::IsLoggedin());

  ASSERT_TRUE(LogIn());
  bool out = false;
  // Nothing is pumped between Logout and the check, so its callback has to run before Logout
  // returns.
  NexaClient::Logout([&] { out = true; });
  EXPECT_TRUE(out);
  EXPECT_FALSE(NexaClient::IsLoggedin());
}

TEST_F(NexaClientTest, WithoutAConfiguredHubEveryRequestFailsAtOnce) {
  // Default values leave the client without a hub address. Both failures are counted with no
  // RunUntil, so the error callbacks have to run inside the calls, and no request may reach the
  // server.
  ServiceConfig::Set(ServiceConfigValues{});
  int failures = 0;
  NexaClient::Login("ann@example.com", "pw", [] { ADD_FAILURE(); }, [&](const NetworkErrorInfo&) { ++failures; });
  NexaClient::GetUser([](const UserInfo&) { ADD_FAILURE(); }, [&](const NetworkErrorInfo&) { ++failures; });
  EXPECT_EQ(failures, 2);
  EXPECT_TRUE(hub.Requests().empty());
}

TEST(ScopedHeaders, BaseAddressMatchesOnlyItsOwnPaths) {
  // A base matches when the address starts with it, ignoring a slash at the base's end, and then
  // ends or goes on with / or ?. So base path /api covers /api/v1 but not /api2/v1, and a longer
  // host name, another port or another scheme falls outside. An empty base matches nothing.
  const struct {
    const char* url;
    const char* base;
    bool under;
  } cases[] = {
      {"https://hub.example.com/v1/login", "https://hub.example.com", true},
      {"https://hub.example.com", "https://hub.example.com/", true},
      {"https://hub.example.com?x=1", "https://hub.example.com", true},
      {"https://hub.example.com.evil.net/v1", "https://hub.example.com", false},
      {"https://hub.example.com:444/v1", "https://hub.example.com", false},
      {"https://hub.example.com/api2/v1", "https://hub.example.com/api", false},
      {"https://hub.example.com/api/v1", "https://hub.example.com/api", true},
      {"http://hub.example.com/v1", "https://hub.example.com", false},
      {"https://hub.example.com/v1", "", false},
      {"https://hub.example.com/v1", "hub", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ApiManager::IsUnderBase(c.url, c.base), c.under) << c.url << " / " << c.base;
}

}  // namespace
