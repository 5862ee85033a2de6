// The client's scene with the services wired in, over a fake transport: the
// player's record at the first start and the next, the error dialog and its
// retry, the analytics of sign-up and login, the hooks installed once.

#include "ClientSceneFixture.h"
#include "app/ServiceWiring.h"
#include "platform/AppManager.h"
#include "services/BadWordFilter.h"
#include "services/DataManager.h"
#include "services/ServiceDialogs.h"
#include "shell/Modals.h"

namespace {

// Checks how the services behave inside the client scene, from the first request for the player's
// record to the dialogs and analytics that follow. The scene sends that request by itself soon
// after starting; a test then answers or refuses it through the fake transport and runs time
// forward so the dialogs can open or close. What was sent is read from the transport's log, and
// what the player sees from ModalManager and the scene's nodes. This path is the common prefix of
// the message dialog's texts and button.
constexpr const char* kMessage = "Client/ModalManager/MessageModal/Body/";

// Builds the expected address from the running environment, so the tests hold in either one;
// whatever is not Production maps to "stg".
std::string UserUrl() {
  return std::string("http://127.0.0.1:8080/") +
         (AppManager::Environment() == Const::Environment::Production ? "prod" : "stg") + "/user";
}

std::string HeaderOf(const HttpRequest& r, const std::string& name) {
  for (const auto& [n, v] : r.headers)
    if (n == name) return v;
  return "<none>";
}

// Event name and "user_id" of each analytics line.
std::vector<std::pair<std::string, std::string>> Events(const std::vector<nlohmann::json>& lines) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& l : lines) out.emplace_back(l["event"], l["parameters"].value("user_id", "<none>"));
  return out;
}

using Wiring = apptest::ClientScene;

TEST_F(Wiring, FirstStartCreatesTheRecordBehindTheWaitingDialog) {
  Run(0.1);
  EXPECT_EQ(AppEnvironment::Current(), AppManager::Environment());
  EXPECT_NE(ApiManager::Instance(), nullptr);
  EXPECT_NE(DataManager::I, nullptr);
  EXPECT_NE(BadWordFilter::I, nullptr);
  EXPECT_TRUE(ModalManager::IsModalOpened<LoadingModal>());
  // Fatal because the next lines index the log; exactly one request may have gone out by now.
  ASSERT_EQ(transport.log.size(), 1u);
  EXPECT_EQ(transport.log[0].method, "POST");
  EXPECT_EQ(transport.log[0].url, UserUrl());
  EXPECT_TRUE(AnalyticsLines().empty());

  transport.Answer(200, apptest::Envelope("player-1"), apptest::Tokens("1"));
  Run(0.5);
  ASSERT_TRUE(User::Self);
  EXPECT_EQ(User::Self->id, "player-1");
  // The id has to reach the stored settings, since the next start reads it to fetch this record.
  EXPECT_EQ(StoredSettings::GetString(User::StoredIDKey()), "player-1");
  EXPECT_FALSE(ModalManager::IsOpened());
  using E = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(Events(AnalyticsLines()), (E{{"sign_up", "player-1"}, {"login", "player-1"}}));
}

TEST_F(Wiring, ServiceFailureShowsTheErrorAndRetriesOnlyAfterTheDialogCloses) {
  struct Failure {
    const char* name;
    std::function<void(test::FakeTransport&)> fail;
  };
  const Failure failures[] = {
      {"connection refused", [](test::FakeTransport& t) { t.Refuse(); }},
      {"status 500", [](test::FakeTransport& t) { t.Answer(500, R"({"error":"internal"})"); }},
      {"unreadable record", [](test::FakeTransport& t) { t.Answer(200, R"({"user": {"id": 7}})"); }},
  };
  Run(0.1);
  // Counts the requests expected so far, beginning with the one sent at start. Each failure adds
  // one retry, so after the three failures the log holds 4.
  std::size_t sent = 1;
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    ASSERT_EQ(transport.log.size(), sent);
    f.fail(transport);
    Run(0.5);
    EXPECT_FALSE(ModalManager::IsModalOpened<LoadingModal>());
    ASSERT_TRUE(ModalManager::IsModalOpened<MessageModal>());
    EXPECT_EQ(Read(std::string(kMessage) + "Header"), "Error");
    EXPECT_EQ(Read(std::string(kMessage) + "BodyText"), User::GetErrorText);
    // Three idle seconds would reveal a retry driven by a timer instead of by closing the dialog.
    Run(3);
    EXPECT_EQ(transport.log.size(), sent);  // nothing is sent while the dialog is up

    ASSERT_TRUE(Tap(std::string(kMessage) + "CloseButton"));
    Run(0.5);
    EXPECT_FALSE(ModalManager::IsModalOpened<MessageModal>());
    EXPECT_TRUE(ModalManager::IsModalOpened<LoadingModal>());
    // The increment happens inside the check: the first round expects 2 requests here, and the
    // next round starts from that count.
    ASSERT_EQ(transport.log.size(), ++sent);
    // Still a POST: no record has arrived, so there is no stored id to fetch by.
    EXPECT_EQ(transport.log.back().method, "POST");
    EXPECT_EQ(transport.log.back().url, UserUrl());
  }
  transport.Answer(200, apptest::Envelope("player-2"));
  Run(0.5);
  ASSERT_TRUE(User::Self);
  EXPECT_EQ(StoredSettings::GetString(User::StoredIDKey()), "player-2");
  EXPECT_FALSE(ModalManager::IsOpened());
}

TEST_F(Wiring, TheSameNoticeTwiceAtOnceIsOneDialogThatRunsBothRetries) {
  Run(0.1);
  transport.Refuse();
  Run(0.5);
  ASSERT_TRUE(ModalManager::IsModalOpened<MessageModal>());
  int versionRetries = 0;
  // Same header and text as the dialog already open, but with its own callback, which must join
  // the first one's retry and not replace it.
  ServiceDialogs::ShowMessage("Error", User::GetErrorText, [&versionRetries] { ++versionRetries; });
  // A different notice still gets a dialog of its own.
  ServiceDialogs::ShowMessage("Error", "something else", nullptr);
  Run(0.5);
  // Three notices were raised, but the repeated one shares a dialog, leaving 2.
  EXPECT_EQ(ModalManager::openedModals.size(), 2u);

  // Removes the newest dialog, "something else", so that the tap below reaches the shared one.
  ModalManager::CloseLast();
  Run(0.5);
  ASSERT_TRUE(Tap(std::string(kMessage) + "CloseButton"));
  Run(0.5);
  EXPECT_FALSE(ModalManager::IsModalOpened<MessageModal>());
  EXPECT_EQ(versionRetries, 1);
  ASSERT_EQ(transport.log.size(), 2u);  // the login's retry went out too
  EXPECT_EQ(transport.log.back().url, UserUrl());
}

TEST_F(Wiring, NextStartReusesTheStoredIdAndTokens) {
  Run(0.1);
  transport.Answer(200, apptest::Envelope("player-3"), apptest::Tokens("3"));
  Run(0.5);
  ASSERT_TRUE(User::Self);

  // Restarting drops the user in memory and begins a new request log, while the stored id and
  // tokens survive.
  Restart();
  EXPECT_FALSE(User::Self);
  Run(0.1);
  EXPECT_TRUE(ModalManager::IsModalOpened<LoadingModal>());
  ASSERT_EQ(transport.log.size(), 1u);
  // A stored id turns the start into a GET for that record; creating another would lose the
  // player's progress.
  EXPECT_EQ(transport.log[0].method, "GET");
  EXPECT_EQ(transport.log[0].url, UserUrl() + "?id=player-3");
  EXPECT_EQ(HeaderOf(transport.log[0], "access-token"), "token-3");
  EXPECT_EQ(HeaderOf(transport.log[0], "client"), "client-3");
  EXPECT_EQ(HeaderOf(transport.log[0], "uid"), "uid-3");

  // A failed fetch retries the same record with the same tokens.
  transport.Answer(503, "");
  Run(0.5);
  ASSERT_TRUE(ModalManager::IsModalOpened<MessageModal>());
  EXPECT_EQ(Read(std::string(kMessage) + "BodyText"), User::GetErrorText);
  ASSERT_TRUE(Tap(std::string(kMessage) + "CloseButton"));
  Run(0.5);
  ASSERT_EQ(transport.log.size(), 2u);
  EXPECT_EQ(transport.log[1].url, UserUrl() + "?id=player-3");
  // The failed answer carried no tokens, and the stored ones must outlast it.
  EXPECT_EQ(HeaderOf(transport.log[1], "access-token"), "token-3");

  transport.Answer(200, apptest::Envelope("player-3"));
  Run(0.5);
  ASSERT_TRUE(User::Self);
  EXPECT_EQ(User::Self->id, "player-3");
  EXPECT_FALSE(ModalManager::IsOpened());
  using E = std::vector<std::pair<std::string, std::string>>;
  // One sign-up ever; a login at each start.
  EXPECT_EQ(Events(AnalyticsLines()),
            (E{{"sign_up", "player-3"}, {"login", "player-3"}, {"login", "player-3"}}));
}

// The events are raised directly, without any request. If each Install added its own handlers, the
// two calls would log at least four lines instead of two.
TEST_F(Wiring, InstallingAgainAddsNoSecondHandler) {
  ServiceWiring::Install(*engine);
  ServiceWiring::Install(*engine);
  User::OnSignUp.Invoke("x");
  User::OnLogin.Invoke("x");
  using E = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(Events(AnalyticsLines()), (E{{"sign_up", "x"}, {"login", "x"}}));
}

TEST_F(Wiring, TheWaitingDialogIsOneAndOthersCanCloseIt) {
  Run(0.5);
  ASSERT_TRUE(ServiceDialogs::IsLoadingOpen());
  // A second request while it is open shares it.
  ServiceDialogs::OpenLoading();
  Run(0.5);
  // The record's request is still unanswered, so its waiting dialog is the one being shared.
  EXPECT_EQ(ModalManager::openedModals.size(), 1u);

  // The notice's close button closes the record's waiting dialog first.
  ModalManager::Open<FirstMessageModal>();
  Run(0.5);
  ASSERT_TRUE(Tap("Client/ModalManager/FirstMessageModal/Body/CloseButton"));
  Run(0.5);
  EXPECT_FALSE(ModalManager::IsOpened());
  // The dialog was closed from outside ServiceDialogs, which must notice this and not go on
  // reporting it as open.
  EXPECT_FALSE(ServiceDialogs::IsLoadingOpen());

  // Close-all from the services closes every dialog, newest first.
  ServiceDialogs::OpenLoading();
  ServiceDialogs::ShowMessage("Error", "x", nullptr);
  Run(0.5);
  // Confirms that the waiting dialog and the message are both up, so closing everything has more
  // than one dialog to work through.
  ASSERT_EQ(ModalManager::openedModals.size(), 2u);
  ServiceDialogs::CloseAllModals();
  Run(1);
  EXPECT_FALSE(ModalManager::IsOpened());
  EXPECT_FALSE(ServiceDialogs::IsLoadingOpen());
}

}  // namespace
