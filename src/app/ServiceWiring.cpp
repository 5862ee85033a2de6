#include "app/ServiceWiring.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/NetworkPacing.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/http/CurlTransport.h"
#include "engine/http/Http.h"
#include "platform/AnalyticsManager.h"
#include "platform/AppManager.h"
#include "platform/Dev.h"
#include "platform/Initializer.h"
#include "platform/SharePlatform.h"
#include "services/ApiManager.h"
#include "services/AppEnvironment.h"
#include "services/BadWordFilter.h"
#include "services/DataManager.h"
#include "services/ServiceConfig.h"
#include "services/ServiceDialogs.h"
#include "services/ServicesDevLog.h"
#include "services/User.h"
#include "shell/ModalManager.h"
#include "shell/Modals.h"

namespace {

// The player record's waiting dialog (one at a time: a request that starts
// while it is open shares it).
Ref<LoadingModal> g_loading;
bool g_headless = false;
ServiceWiring::StartOptions g_options;
Event<const std::string&>::Token g_signUpToken = 0;
Event<const std::string&>::Token g_loginToken = 0;

// A dialog that is already closing counts as closed, so a request that starts during the closing
// opens a fresh one instead of sharing one about to disappear.
bool LoadingOpen() {
  LoadingModal* m = g_loading.Get();
  return m && !m->IsClosing();
}

void OpenLoading() {
  if (LoadingOpen()) return;
  g_loading = Ref<LoadingModal>(ModalManager::Open<LoadingModal>());
}

// The reference is dropped even when the dialog was already closing, so the next OpenLoading
// starts from nothing.
void CloseLoading() {
  if (LoadingOpen()) g_loading->Close();
  g_loading = Ref<LoadingModal>();
}

// Two requests failing at once (the login and the version at start-up) give
// one notice: closing it runs both retries.
MessageModal* OpenMessageSaying(const std::string& header, const std::string& body) {
  // Both texts must match what the labels show: the same header over another body is a separate
  // notice. A closing dialog is passed over, so no new callback is attached to it.
  for (const auto& modal : ModalManager::openedModals) {
    auto* m = dynamic_cast<MessageModal*>(modal.Get());
    if (m && !m->IsClosing() && m->headerLabel && m->bodyLabel && m->headerLabel->text == header &&
        m->bodyLabel->text == body)
      return m;
  }
  return nullptr;
}

void ShowMessage(const std::string& header, const std::string& body, std::function<void()> onClose) {
  if (MessageModal* open = OpenMessageSaying(header, body)) {
    // The callback already on the dialog is copied before SetValue hands over the joined one. A
    // third equal notice wraps the pair again, so closing runs the first, second and third in
    // order. Empty callbacks are skipped, since calling an empty std::function throws.
    auto both = [first = open->onCloseFinish, then = std::move(onClose)] {
      if (first) first();
      if (then) then();
    };
    open->SetValue(ModalMessage(header, body), std::move(both));
    return;
  }
  if (MessageModal* m = ModalManager::Open<MessageModal>()) {
    m->SetValue(ModalMessage(header, body), std::move(onClose));
    return;
  }
  // No dialog layer: the message is logged and counts as closed after a
  // pause, as when no presenter is installed.
  Debug::LogWarning(header + ": " + body);
  ApiManager::RunAfterRealtime(ServiceDialogs::UnpresentedRetrySeconds, std::move(onClose));
}

bool OpenableAddress(const std::string& url) {
  for (const char* scheme : {"https://", "http://", "mailto:"})
    if (url.rfind(scheme, 0) == 0) return url.size() > std::char_traits<char>::length(scheme);
  // The folder a shared picture went to (the share notice's button).
  return !SharePlatform::FolderOfURL(url).empty();
}

// A real run whose frames do not wait for the network: headless over libcurl.
void AdaptHeadlessRun(Engine& engine, Node* managers) {
  // Both casts must succeed: a windowed run, or a headless one over another transport, keeps its
  // clock and speed unchanged.
  auto* headless = dynamic_cast<HeadlessBackend*>(&engine.GetBackend());
  if (!headless || !dynamic_cast<CurlTransport*>(&Http::Transport())) return;
  managers->AddComponent<NetworkPacing>()->framesPerSecond = headless->FrameRate();
  if (g_options.keepClock) return;
  // The services check request times (the app proof) against the wall clock.
  VirtualClock& clock = headless->GetVirtualClock();
  auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count();
  // The start is set back by the time the clock has already run, so that start plus elapsed time
  // gives the present. With 2.5 seconds on the clock, it is set 2500 milliseconds before the wall
  // time.
  clock.SetUtcStart(now - static_cast<std::int64_t>(clock.RealtimeSeconds() * 1000));
}

}  // namespace

namespace ServiceWiring {

void Install(Engine& engine) {
  g_headless = dynamic_cast<HeadlessBackend*>(&engine.GetBackend()) != nullptr;

  if (g_options.configFile.empty()) {
    ServiceConfig::LoadDefault();
  } else if (std::string error; !ServiceConfig::LoadFile(g_options.configFile, &error)) {
    Debug::LogWarning("service configuration ignored: " + error);
  }
  AppEnvironment::Set(AppManager::Environment());

  ServicePresenter presenter;
  presenter.showMessage = &ShowMessage;
  presenter.openLoading = &OpenLoading;
  presenter.closeLoading = &CloseLoading;
  presenter.isLoadingOpen = &LoadingOpen;
  presenter.closeAllModals = [] { ModalManager::CloseAll(); };
  presenter.openURL = &ServiceWiring::OpenURL;
  ServiceDialogs::SetPresenter(std::move(presenter));
  g_loading = Ref<LoadingModal>();
  FirstMessageModal::userLoadingModal = []() -> BaseModal* { return g_loading.Get(); };

  Initializer::userInitialize = [] { User::Initialize(); };

  User::OnSignUp -= g_signUpToken;
  User::OnLogin -= g_loginToken;
  g_signUpToken = User::OnSignUp += [](const std::string& id) { AnalyticsManager::SignUp(id); };
  g_loginToken = User::OnLogin += [](const std::string& id) { AnalyticsManager::Login(id); };

  // Dev drops every line in Production builds.
  ServicesDevLog::SetSink([](std::string_view line) { Dev::ApiLog(std::string(line)); });
}

void AddManagers(Engine& engine, Node* managers) {
  managers->AddComponent<ApiManager>();
  managers->AddComponent<HttpPump>();
  managers->AddComponent<DataManager>();
  managers->AddComponent<BadWordFilter>();
  AdaptHeadlessRun(engine, managers);
}

void OpenURL(const std::string& url) {
  if (!OpenableAddress(url)) {
    Debug::LogWarning("not opened (only web and mail addresses and existing folders are): " + url);
    return;
  }
  if (g_headless) {
    Debug::Log("open " + url);
    return;
  }
  // The argument list is made before the fork, leaving the child little to do but exec. Its
  // pointers stay valid because url outlives the call, and execvp needs the closing null.
  std::vector<char*> argv = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
  // Twice forked, so the browser launcher is never left as a zombie.
  pid_t child = fork();
  // The middle process exits at once, so the waitpid below returns quickly and the launcher is
  // adopted by another process, which reaps it.
  if (child == 0) {
    if (fork() == 0) {
      execvp(argv[0], argv.data());
      // Reached only when execvp fails. Unlike exit, _exit neither flushes the copied stdio
      // buffers nor runs the client's exit handlers in the child.
      _exit(127);
    }
    _exit(0);
  }
  if (child > 0) {
    waitpid(child, nullptr, 0);
  } else {
    Debug::LogWarning("cannot start the browser for " + url);
  }
}

void SetStartOptions(StartOptions options) { g_options = std::move(options); }

void ResetForTests() {
  g_options = StartOptions{};
  g_loading = Ref<LoadingModal>();
  g_headless = false;
  g_signUpToken = g_loginToken = 0;
  FirstMessageModal::userLoadingModal = nullptr;
  Initializer::userInitialize = nullptr;
  ServiceDialogs::ResetForTests();
  ServicesDevLog::SetSink(nullptr);
}

}  // namespace ServiceWiring
