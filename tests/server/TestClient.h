#pragma once
// A small synchronous HTTP client that speaks to brickfield-server exactly as
// the game's request runner does: JSON bodies with "Content-Type:
// application/json", the app-proof headers on every request that changes
// something (a body, or any method but GET), and
// the token headers "access-token", "client" and "uid" taken from successful
// answers and sent with every later request.

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "server/net/Listener.h"

namespace test {

struct HttpResult {
  int status = 0;
  std::string body;
  std::map<std::string, std::string> headers;  // lower-case names
  nlohmann::ordered_json Json() const { return nlohmann::ordered_json::parse(body); }
};

class TestClient {
 public:
  TestClient(unsigned short port, std::string appKey) : port_(port), appKey_(std::move(appKey)) {}

  // As the game's runner: adds the stored headers, signs what changes
  // something, keeps token headers from 200 answers.
  HttpResult Send(server::http::verb method, const std::string& target, const std::optional<std::string>& body = {});
  HttpResult Get(const std::string& target) { return Send(server::http::verb::get, target); }

  // A request exactly as given (no stored headers, no proof unless added).
  HttpResult Raw(server::http::verb method, const std::string& target, const std::optional<std::string>& body,
                 const std::map<std::string, std::string>& headers);
  // The proof headers for a request.
  std::map<std::string, std::string> ProofHeaders(server::http::verb method, const std::string& target,
                                                  const std::string& body) const;

  std::map<std::string, std::string> customHeaders;
  // The device's clock for the proof timestamp; empty for the system clock.
  std::function<std::chrono::system_clock::time_point()> clock;
  // Local address to send from (another loopback address acts as another device).
  std::string localAddress = "127.0.0.1";
  std::string key() const { return appKey_; }

 private:
  unsigned short port_;
  std::string appKey_;
};

}  // namespace test
