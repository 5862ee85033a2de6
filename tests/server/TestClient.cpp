#include "TestClient.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "server/http/AppProof.h"

namespace test {

using namespace server;

std::map<std::string, std::string> TestClient::ProofHeaders(http::verb method, const std::string& target,
                                                            const std::string& body) const {
  // A set clock replaces system time, so a test can choose the signed timestamp.
  auto now = clock ? clock() : std::chrono::system_clock::now();
  std::string ts = std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
  std::string methodText(http::to_string(method));
  // A fresh nonce for every request, as the game makes one.
  static std::atomic<std::uint64_t> counter{0};
  // Two 16-digit hex numbers plus the terminator: pid 4242 and count 1 give 0000000000001092 then
  // 0000000000000001. The counter is shared by all clients in the process; the pid separates
  // processes running at once.
  char nonce[33];
  std::snprintf(nonce, sizeof nonce, "%016llx%016llx", static_cast<unsigned long long>(::getpid()),
                static_cast<unsigned long long>(++counter));
  return {{AppProof::kTimestampHeader, ts},
          {AppProof::kNonceHeader, nonce},
          {AppProof::kProofHeader, AppProof::Sign(appKey_, methodText, target, ts, body, nonce)}};
}

HttpResult TestClient::Send(http::verb method, const std::string& target, const std::optional<std::string>& body) {
  auto headers = customHeaders;
  // A GET without a body goes unsigned; a POST without one signs the empty string.
  if (body || method != http::verb::get) {
    for (auto& [k, v] : ProofHeaders(method, target, body.value_or(""))) headers[k] = v;
  }
  HttpResult result = Raw(method, target, body, headers);
  if (result.status == 200) {
    // Lowercase names match because Raw lowercases every reply header.
    for (const char* name : {"access-token", "client", "uid"}) {
      auto it = result.headers.find(name);
      if (it != result.headers.end()) customHeaders[name] = it->second;
    }
  }
  return result;
}

HttpResult TestClient::Raw(http::verb method, const std::string& target, const std::optional<std::string>& body,
                           const std::map<std::string, std::string>& headers) {
  asio::io_context ioc;
  tcp::socket socket(ioc);
  socket.open(tcp::v4());
  // Binding first sets the source address the server sees; port 0 lets the system pick a free one.
  socket.bind(tcp::endpoint(asio::ip::make_address(localAddress), 0));
  socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_));
  beast::tcp_stream stream(std::move(socket));
  stream.expires_after(std::chrono::seconds(30));

  Request req{method, target, 11};
  req.set(http::field::host, "127.0.0.1");
  req.set(http::field::user_agent, "brickfield-test");
  for (const auto& [k, v] : headers) req.set(k, v);
  if (body) {
    req.set(http::field::content_type, "application/json");
    req.body() = *body;
  }
  // Must follow the body, since it derives Content-Length from it.
  req.prepare_payload();
  http::write(stream, req);

  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(64 * 1024 * 1024);
  http::read(stream, buffer, parser);
  auto res = parser.release();
  HttpResult out;
  out.status = static_cast<int>(res.result_int());
  out.body = res.body();
  for (const auto& field : res) {
    std::string name(field.name_string());
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    out.headers[name] = std::string(field.value());
  }
  // Taking an error code keeps a connection the server already closed from throwing here.
  beast::error_code ec;
  stream.socket().shutdown(tcp::socket::shutdown_both, ec);
  return out;
}

}  // namespace test
