/*
 * Lets a test play the server, the player closing dialogs and the frame loop by hand. A request
 * handed to the fake transport waits until the test answers or refuses it, and its callback runs
 * at the next poll, so frames must run before a result can be seen. The scene fixture gives each
 * test its own folder and reset static state, and records dialogs, opened addresses and log lines
 * in its fields. It does not install the transport: a derived fixture does so after the base
 * SetUp, which resets Http.
 */
#pragma once
// A headless scene with the request runner, a fresh settings file, a
// transport that tests control, and dialogs that tests close.

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/DataFolder.h"
#include "engine/Debug.h"
#include "engine/Application.h"
#include "engine/DeviceInfo.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/StoredSettings.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/http/Http.h"
#include "services/ApiManager.h"
#include "services/AppEnvironment.h"
#include "services/ServiceConfig.h"
#include "services/ServiceDialogs.h"
#include "services/ServicesDevLog.h"
#include "services/User.h"
#include "services/Version.h"

namespace test {

// Holds requests until the test answers them.
class FakeTransport : public HttpTransport {
 public:
  struct Sent {
    HttpRequestId id;
    HttpRequest request;
    HttpCallback callback;
  };
  HttpRequestId Send(HttpRequest request, HttpCallback onComplete) override {
    // Ids start at 1, so 0 is never given to a request.
    waiting.push_back({++lastId, std::move(request), std::move(onComplete)});
    // The log keeps its own copy, because the waiting entry goes away once it is answered or
    // cancelled.
    log.push_back(waiting.back().request);
    return lastId;
  }
  void Poll() override {
    // The list is moved out first, because a callback may lead to further answers. Those wait for
    // the next poll and do not disturb the loop.
    auto ready = std::move(ready_);
    ready_.clear();
    for (auto& [cb, r] : ready) cb(r);
  }
  void Cancel(HttpRequestId id) override {
    // Drops a waiting request without calling its callback. One that was already answered is in
    // ready_ and is still delivered.
    std::erase_if(waiting, [&](const Sent& s) { return s.id == id; });
  }
  std::size_t InFlight() const override { return waiting.size(); }

  // Answers the oldest waiting request (delivered at the next poll).
  void Answer(int status, std::string body, std::map<std::string, std::string> headers = {}) {
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_FALSE(waiting.empty());
    HttpResponse r;
    r.statusCode = status;
    r.body = std::move(body);
    r.headers = std::move(headers);
    // The callback is moved out before pop_front destroys the entry that holds it.
    ready_.emplace_back(std::move(waiting.front().callback), r);
    waiting.pop_front();
  }
  void Refuse(std::string text = "Connection refused") {
    ASSERT_FALSE(waiting.empty());
    HttpResponse r;
    // No answer arrived at all, which is different from an answer with an error status.
    r.connectionError = true;
    r.errorText = std::move(text);
    ready_.emplace_back(std::move(waiting.front().callback), r);
    waiting.pop_front();
  }

  std::deque<Sent> waiting;
  std::vector<HttpRequest> log;
  HttpRequestId lastId = 0;

 private:
  std::vector<std::pair<HttpCallback, HttpResponse>> ready_;
};

struct ShownMessage {
  std::string header, body;
  std::function<void()> onClose;
};

class ServiceScene : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run side by side apart, and the counter does the
    // same for the tests within one program.
    dir_ = std::filesystem::temp_directory_path() /
           ("bf-services-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    DataFolder::SetPath(dir_.string());
    StoredSettings::ResetForTests();
    StoredSettings::SetFilePath((dir_ / "settings.json").string());
    // Must come before the presenter and the log sink are set, since it resets both.
    ResetStatics();
    ServicePresenter presenter;
    presenter.showMessage = [this](const std::string& h, const std::string& b, std::function<void()> onClose) {
      messages.push_back({h, b, std::move(onClose)});
    };
    presenter.openLoading = [this] { loadingOpen = true; };
    presenter.closeLoading = [this] { loadingOpen = false; };
    presenter.isLoadingOpen = [this] { return loadingOpen; };
    presenter.openURL = [this](const std::string& url) { openedUrls.push_back(url); };
    ServiceDialogs::SetPresenter(presenter);
    ServicesDevLog::SetSink([this](std::string_view line) { devLog.emplace_back(line); });
    // Comes last, so that the scene starts with its settings and dialogs in place.
    StartScene();
  }
  void TearDown() override {
    // The scene ends before the static state it works with is reset, and the folder is deleted
    // last.
    StopScene();
    ResetStatics();
    StoredSettings::ResetForTests();
    DataFolder::ResetForTests();
    std::filesystem::remove_all(dir_);
  }

  // Static state outlives a test within the same process, so it is reset both before and after
  // each one.
  void ResetStatics() {
    ApiManager::ResetForTests();
    User::ResetForTests();
    Version::ResetForTests();
    ServiceDialogs::ResetForTests();
    ServiceConfig::ResetForTests();
    AppEnvironment::ResetForTests();
    DeviceInfo::ResetForTests();
    Application::ResetForTests();
    Http::ResetForTests();
    ServicesDevLog::SetSink(nullptr);
  }

  // A new scene, as after a restart of the app (the static records are the
  // test's business).
  void StartScene() {
    backend_ = std::make_unique<HeadlessBackend>();
    // The engine is built on a reference to the backend, so the backend is made first and, in
    // StopScene, destroyed last.
    engine_ = std::make_unique<Engine>(*backend_);
    auto node = std::make_unique<Node>("ApiManager");
    node->AddComponent<ApiManager>();
    engine_->Root()->AddChild(std::move(node));
  }
  void StopScene() {
    engine_.reset();
    backend_.reset();
  }

  HeadlessBackend& Backend() { return *backend_; }
  void Frames(int n = 1) { backend_->RunFrames(*engine_, n); }
  // Runs frames (with real pauses, for real sockets) until `done` holds.
  bool RunUntil(const std::function<bool()>& done, double maxRealSeconds = 10) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxRealSeconds);
    // The condition is checked before the first frame and again before each time check, so one
    // that holds already costs no frame and one met just at the limit still counts.
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      Frames(1);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
  }
  // Closes the oldest open message dialog.
  void CloseMessage() {
    ASSERT_FALSE(messages.empty());
    // The message is taken out of the list before its handler runs, because closing can start a
    // retry that shows another message.
    auto m = std::move(messages.front());
    messages.erase(messages.begin());
    if (m.onClose) m.onClose();
  }

  std::vector<ShownMessage> messages;
  std::vector<std::string> openedUrls;
  std::vector<std::string> devLog;
  bool loadingOpen = false;

 private:
  static inline int counter_ = 0;
  std::filesystem::path dir_;
  std::unique_ptr<HeadlessBackend> backend_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace test
