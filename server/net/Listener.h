#pragma once
// Accepts TCP connections and runs one HTTP/1.1 keep-alive session per
// connection. Plain requests go to the HTTP handler; WebSocket upgrade
// requests go to the upgrade handler registered for their path.

// Boost 1.74 asio/awaitable.hpp uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

// Runs on an io_context thread, one call per request.
using HttpHandler = std::function<Response(const Request& request, const tcp::endpoint& remote)>;
// Takes over the connection after the upgrade request has been read.
using UpgradeHandler = std::function<void(beast::tcp_stream stream, Request request)>;

struct ListenerOptions {
  std::size_t bodyLimit = 64 * 1024;            // larger bodies get 413
  std::size_t headerLimit = 16 * 1024;          // larger headers get 431
  std::chrono::seconds idleTimeout{30};         // keep-alive idle time
};

// A JSON error response: {"error": message}.
Response JsonError(unsigned version, bool keepAlive, http::status status, const std::string& message);

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(asio::io_context& ioc, tcp::endpoint endpoint, HttpHandler handler, ListenerOptions options = {});

  // Upgrade requests whose target path is `path` are handed to `handler`.
  void AddUpgradeHandler(const std::string& path, UpgradeHandler handler);

  void Run();
  void Stop();
  // The bound port (useful when listening on port 0).
  unsigned short Port() const;

 private:
  void Accept();

  asio::io_context& ioc_;
  tcp::acceptor acceptor_;
  HttpHandler handler_;
  std::shared_ptr<std::map<std::string, UpgradeHandler>> upgrades_;
  ListenerOptions options_;
};

}  // namespace server
