#pragma once
// Every call to a web service goes through here: one request at a time (the
// others wait in order), JSON bodies, the headers every request carries (the
// token headers the services hand out, kept across restarts in the stored
// settings, and the app proof on requests with a body), and the outcome to
// one of two callbacks on the main thread: the answer text on status 200,
// a NetworkErrorInfo otherwise. Lives on one scene node; its state is static.

#include <deque>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/JsonRecord.h"
#include "engine/Sprite.h"
#include "engine/http/HttpTypes.h"
#include "services/HttpMethod.h"
#include "services/NetworkErrorInfo.h"

class ApiManager : public Component {
 public:
  using OnFinish = std::function<void(const std::string&)>;
  using OnErrorFinish = std::function<void(const NetworkErrorInfo&)>;
  // A body: a record's JSON form, or (with paramsIsJson) a JSON string
  // holding the text to send as it is.
  using SendParams = std::optional<nlohmann::json>;

  // The token headers the services hand out on success.
  static constexpr const char* TokenHeaderNames[] = {"access-token", "client", "uid"};

  static std::map<std::string, std::string> customHeaders;
  // Headers sent only to addresses under one base address ("https://host/x":
  // "https://host/x/..." and "https://host/x?..." but not
  // "https://host/xy" or "https://host.other"), so that one service's secret
  // (the account hub's token) never reaches the others.
  static std::map<std::string, std::map<std::string, std::string>> scopedHeaders;
  static bool IsUnderBase(const std::string& url, const std::string& base);
  // Bases whose answers carry secrets (the hub's login hands out its token):
  // the development log notes only their size.
  static std::vector<std::string> unloggedAnswerBases;
  static bool isConnecting;
  static std::deque<std::function<void()>> connectionQueue;

  static ApiManager* Instance();

  static void Get(const std::string& url, SendParams sendParams, OnFinish onFinish, OnErrorFinish onErrorFinish,
                  bool paramsIsJson = false);
  static void Post(const std::string& url, SendParams sendParams, OnFinish onFinish, OnErrorFinish onErrorFinish,
                   bool paramsIsJson = false);
  static void Put(const std::string& url, SendParams sendParams, OnFinish onFinish, OnErrorFinish onErrorFinish,
                  bool paramsIsJson = false);
  static void Patch(const std::string& url, SendParams sendParams, OnFinish onFinish, OnErrorFinish onErrorFinish,
                    bool paramsIsJson = false);
  static void Delete(const std::string& url, SendParams sendParams, OnFinish onFinish, OnErrorFinish onErrorFinish,
                     bool paramsIsJson = false);
  static void StartHttpRequest(HttpMethod method, const std::string& url, SendParams sendParams, OnFinish onFinish,
                               OnErrorFinish onErrorFinish, bool paramsIsJson = false);

  // Downloads an image (no queue, no custom headers); nothing is called
  // after a failure.
  static void GetTexture(const std::string& url, std::function<void(std::shared_ptr<const Sprite>)> onFinish);

  // A record's JSON form as a body.
  template <typename T>
  static SendParams Params(const T& record) {
    return Json::ToJson(record);
  }

  // Token headers kept from an earlier run (read at Awake).
  static void LoadStoredTokens();
  // Runs `action` after `seconds` of real time, from the frame loop.
  static void RunAfterRealtime(double seconds, std::function<void()> action);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  static void ResetForTests();

 private:
  struct RequestJob;
  StepSequence ProcessHttpRequest(std::shared_ptr<RequestJob> job);
  static void Begin(const std::shared_ptr<RequestJob>& job);
  static void Complete(const RequestJob& job);
  static void KeepTokens(const HttpResponse& response);
};
