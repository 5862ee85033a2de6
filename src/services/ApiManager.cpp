/*
 * Runs the service's HTTP requests one at a time and keeps the tokens it hands back. Each verb
 * goes through StartHttpRequest to a sequence that calls Begin, waits for the transport's answer
 * and then calls Complete, which reports to the caller and starts the next waiting request.
 * Headers, queue and the busy flag are static, while the sequences run on the single registered
 * component, whose Update polls the transport. Without that component no request is sent.
 */
#include "services/ApiManager.h"

#include <memory>

#include "engine/Debug.h"
#include "engine/StoredSettings.h"
#include "engine/Time.h"
#include "engine/http/Http.h"
#include "services/AntiTamperParams.h"
#include "services/SaveKeys.h"
#include "services/ServicesDevLog.h"

// Sent with each request; the service's tokens are kept here among them.
std::map<std::string, std::string> ApiManager::customHeaders;
bool ApiManager::isConnecting = false;
std::deque<std::function<void()>> ApiManager::connectionQueue;
// Outer key: a base address; inner map: headers added only to requests under that base.
std::map<std::string, std::map<std::string, std::string>> ApiManager::scopedHeaders;
// For addresses under these bases the log gets the size of the answer, not its text.
std::vector<std::string> ApiManager::unloggedAnswerBases;

bool ApiManager::IsUnderBase(const std::string& url, const std::string& base) {
  std::string b = base;
  while (!b.empty() && b.back() == '/') b.pop_back();
  // A base without a scheme and host would match too much.
  if (b.find("://") == std::string::npos || url.size() < b.size() || url.compare(0, b.size(), b) != 0) return false;
  // The character after the base must end a path segment: a base ending in "/api" covers
  // "/api/users" and "/api?x=1", but not "/apix".
  if (url.size() == b.size()) return true;
  char next = url[b.size()];
  return next == '/' || next == '?' || next == '#';
}

namespace {

ApiManager* g_instance = nullptr;
// 0 means that no request is with the transport.
HttpRequestId g_inFlight = 0;

// The parameters are taken by value because the coroutine goes on after its caller has returned.
StepSequence Delayed(double seconds, std::function<void()> action) {
  co_await WaitRealtime(seconds);
  if (action) action();
}

}  // namespace

// Held by shared_ptr, since the waiting sequence, the transport's completion and a queued retry
// can each outlast the others.
struct ApiManager::RequestJob {
  HttpMethod method;
  std::string url;
  SendParams sendParams;
  OnFinish onFinish;
  OnErrorFinish onErrorFinish;
  bool paramsIsJson = false;
  // Filled by the transport's completion.
  bool done = false;
  HttpResponse response;
};

ApiManager* ApiManager::Instance() { return g_instance; }

void ApiManager::Awake() {
  // The first component stays the runner; a later one neither replaces it nor loads the tokens.
  if (g_instance && g_instance != this) {
    Debug::LogWarning("a second ApiManager was made; the first one keeps running the requests");
    return;
  }
  g_instance = this;
  LoadStoredTokens();
}

void ApiManager::Update() { Http::Poll(); }

void ApiManager::OnDestroy() {
  if (g_instance != this) return;
  g_instance = nullptr;
  // The waiting sequence ends with this component: let the next runner start
  // afresh instead of waiting for an answer nobody will read.
  if (g_inFlight) Http::Cancel(g_inFlight);
  g_inFlight = 0;
  isConnecting = false;
}

void ApiManager::Get(const std::string& url, SendParams p, OnFinish f, OnErrorFinish e, bool j) {
  StartHttpRequest(HttpMethod::Get(), url, std::move(p), std::move(f), std::move(e), j);
}
void ApiManager::Post(const std::string& url, SendParams p, OnFinish f, OnErrorFinish e, bool j) {
  StartHttpRequest(HttpMethod::Post(), url, std::move(p), std::move(f), std::move(e), j);
}
void ApiManager::Put(const std::string& url, SendParams p, OnFinish f, OnErrorFinish e, bool j) {
  StartHttpRequest(HttpMethod::Put(), url, std::move(p), std::move(f), std::move(e), j);
}
void ApiManager::Patch(const std::string& url, SendParams p, OnFinish f, OnErrorFinish e, bool j) {
  StartHttpRequest(HttpMethod::Patch(), url, std::move(p), std::move(f), std::move(e), j);
}
void ApiManager::Delete(const std::string& url, SendParams p, OnFinish f, OnErrorFinish e, bool j) {
  StartHttpRequest(HttpMethod::Delete(), url, std::move(p), std::move(f), std::move(e), j);
}

void ApiManager::StartHttpRequest(HttpMethod method, const std::string& url, SendParams sendParams,
                                  OnFinish onFinish, OnErrorFinish onErrorFinish, bool paramsIsJson) {
  ApiManager* runner = Instance();
  if (!runner) {
    Debug::LogError("no ApiManager in the scene: request to " + url + " not sent");
    // The caller still gets its error callback, with status 0, so a waiting dialog is not left
    // without an answer.
    if (onErrorFinish) onErrorFinish(NetworkErrorInfo{0, "no request runner"});
    return;
  }
  auto job = std::make_shared<RequestJob>();
  job->method = method;
  job->url = url;
  job->sendParams = std::move(sendParams);
  job->onFinish = std::move(onFinish);
  job->onErrorFinish = std::move(onErrorFinish);
  job->paramsIsJson = paramsIsJson;
  runner->StartSequence(runner->ProcessHttpRequest(std::move(job)));
}

// The coroutine only waits; the work is done by plain functions around it.
StepSequence ApiManager::ProcessHttpRequest(std::shared_ptr<RequestJob> job) {
  // A request made while another is running is queued as a closure that submits it again from the
  // start, and this sequence ends instead of waiting. Headers and timestamp are therefore made
  // when the request is really sent, not when it was asked for.
  if (isConnecting) {
    connectionQueue.push_back([job] {
      StartHttpRequest(job->method, job->url, job->sendParams, job->onFinish, job->onErrorFinish,
                       job->paramsIsJson);
    });
    co_return;
  }
  Begin(job);
  // A plain frame loop: g++ 12 destroys a capturing lambda built inside a
  // co_await expression twice, so no closure is made here.
  while (!job->done) co_await NextFrame();
  Complete(*job);
}

void ApiManager::Begin(const std::shared_ptr<RequestJob>& shared) {
  const RequestJob& job = *shared;
  // Raised before the send, so that requests made from now on join the queue.
  isConnecting = true;
  HttpRequest request;
  request.method = job.method.ToString();
  request.url = job.url;
  // What changes something (a body, or any method but GET: making a record
  // too) proves it comes from the app.
  std::string body;
  if (job.sendParams) {
    const nlohmann::json& params = *job.sendParams;
    // With paramsIsJson a string is already JSON text and goes out as it is; dump() would wrap it
    // in quotes and escape it, turning {"a":1} into one JSON string.
    body = job.paramsIsJson && params.is_string() ? params.get<std::string>() : params.dump();
    request.headers.emplace_back("Content-Type", "application/json");
  }
  if (job.sendParams || request.method != "GET") {
    // The proof covers the body byte for byte, so `body` must not change between here and the
    // send. Milliseconds are divided down to the unix seconds the proof uses.
    for (auto& h : AntiTamperParams::Headers(request.method, job.url, body, Time::UtcNowMilliseconds() / 1000))
      request.headers.push_back(h);
  }
  if (job.sendParams) request.body = std::move(body);
  for (const auto& [name, value] : customHeaders) request.headers.emplace_back(name, value);
  for (const auto& [base, headers] : scopedHeaders) {
    if (!IsUnderBase(job.url, base)) continue;
    for (const auto& [name, value] : headers) request.headers.emplace_back(name, value);
  }

  ServicesDevLog::Log("通信開始 : " + job.url);
  // The closure shares ownership of the job, so the answer has a place to go even if the sequence
  // has ended by then.
  g_inFlight = Http::Send(std::move(request), [shared](const HttpResponse& r) {
    shared->response = r;
    shared->done = true;
  });
}

void ApiManager::Complete(const RequestJob& job) {
  // The state is cleared before the callbacks run, so a callback may start a request of its own.
  g_inFlight = 0;
  isConnecting = false;
  const HttpResponse& r = job.response;
  const std::string status = std::to_string(r.statusCode);
  if (r.connectionError) {
    ServicesDevLog::Log("url:" + job.url + "\nStatusCode: " + status + "\nErrorMessage: " + r.errorText);
    NetworkErrorInfo error;
    error.statusCode = r.statusCode;
    error.errorMessage = r.errorText;
    if (job.onErrorFinish) job.onErrorFinish(error);
  } else {
    bool secret = false;
    for (const auto& base : unloggedAnswerBases) secret |= IsUnderBase(job.url, base);
    ServicesDevLog::Log("url:" + job.url + "\nStatusCode: " + status + "\nContent: " +
                        (secret ? "(" + std::to_string(r.body.size()) + " bytes, not logged)" : r.body));
    // Only 200 counts as success. Any other status, 201 and 204 included, goes to onErrorFinish
    // with the body as its message.
    if (r.statusCode == 200) {
      // Tokens are stored before the callback, so a request made inside it already carries the new
      // ones.
      KeepTokens(r);
      if (job.onFinish) job.onFinish(r.body);
    } else if (job.onErrorFinish) {
      NetworkErrorInfo error;
      error.statusCode = r.statusCode;
      error.errorMessage = r.body;
      job.onErrorFinish(error);
    }
  }
  if (!connectionQueue.empty()) {
    // Moved out before pop_front destroys the entry. One request is released per completion; if a
    // callback above has already made the manager busy, the released one goes to the back of the
    // queue.
    auto next = std::move(connectionQueue.front());
    connectionQueue.pop_front();
    next();
  }
}

void ApiManager::KeepTokens(const HttpResponse& response) {
  bool changed = false;
  for (const char* name : TokenHeaderNames) {
    auto value = response.Header(name);
    // An answer without this header leaves the earlier token in place.
    if (!value) continue;
    auto& slot = customHeaders[name];
    if (slot != *value) {
      slot = *value;
      changed = true;
    }
  }
  // Settings are written only when a token really changed, not after each answer.
  if (!changed) return;
  nlohmann::json stored = nlohmann::json::object();
  // The stored object is replaced as a whole, so it is built from all the known tokens and not
  // just the changed ones.
  for (const char* name : TokenHeaderNames) {
    if (auto it = customHeaders.find(name); it != customHeaders.end()) stored[name] = it->second;
  }
  StoredSettings::SetString(Const::SaveKeys::ServiceTokens(), stored.dump());
}

void ApiManager::LoadStoredTokens() {
  std::string key = Const::SaveKeys::ServiceTokens();
  if (!StoredSettings::HasKey(key)) return;
  // With exceptions turned off, damaged text yields a discarded value, which fails the is_object
  // test below.
  nlohmann::json stored = nlohmann::json::parse(StoredSettings::GetString(key), nullptr, false);
  if (!stored.is_object()) {
    Debug::LogWarning("stored service tokens are damaged and were not used");
    return;
  }
  for (const char* name : TokenHeaderNames) {
    auto it = stored.find(name);
    // A token already in memory wins over the stored one, and entries that are not strings are
    // skipped.
    if (it != stored.end() && it->is_string() && !customHeaders.count(name)) customHeaders[name] = it->get<std::string>();
  }
}

// Goes directly to the transport: it does not wait in the queue and adds none of the headers
// above. A failure is only logged here.
void ApiManager::GetTexture(const std::string& url, std::function<void(std::shared_ptr<const Sprite>)> onFinish) {
  ServicesDevLog::Log("通信開始:" + url);
  Http::DownloadImage(url, std::move(onFinish), [url](const std::string& error) {
    ServicesDevLog::Log("url:" + url + "\nErrorMessage: " + error);
  });
}

void ApiManager::RunAfterRealtime(double seconds, std::function<void()> action) {
  ApiManager* runner = Instance();
  if (!runner) {
    Debug::LogError("no ApiManager in the scene: a delayed retry was dropped");
    // Unlike StartHttpRequest there is no error callback to call, so the action is dropped with a
    // log line.
    return;
  }
  runner->StartSequence(Delayed(seconds, std::move(action)));
}

// Clears the shared request state but leaves the registered component and the tokens in the stored
// settings.
void ApiManager::ResetForTests() {
  customHeaders.clear();
  scopedHeaders.clear();
  unloggedAnswerBases.clear();
  isConnecting = false;
  connectionQueue.clear();
  g_inFlight = 0;
}
