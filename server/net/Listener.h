#pragma once
// Accepts TCP connections and runs one HTTP/1.1 keep-alive session per
// connection. Plain requests go to the HTTP handler; WebSocket upgrade
// requests go to the upgrade handler registered for their path.
//
// Every session is bounded: its read buffer (headers and chunked trailers
// together), its body, the time to send the headers and the time for the
// whole request. The number of open sessions is capped in total and per
// client address, so that one client cannot use up the descriptors of the
// process.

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
#include <vector>

namespace server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

// Runs on an io_context thread, one call per request.
using HttpHandler = std::function<Response(const Request& request, const tcp::endpoint& remote)>;
// The answer to one request; may be called from any thread, once.
using Reply = std::function<void(Response response)>;
// A handler that may answer later (after a write has been committed, say)
// without holding its io_context thread meanwhile. `request` stays valid
// until `reply` has been called.
using AsyncHttpHandler = std::function<void(const Request& request, const tcp::endpoint& remote, Reply reply)>;
// Takes over the connection after the upgrade request has been read.
using UpgradeHandler = std::function<void(beast::tcp_stream stream, Request request)>;

struct ListenerOptions {
  std::size_t bodyLimit = 64 * 1024;            // larger bodies get 413
  std::size_t headerLimit = 16 * 1024;          // larger headers or trailers get 431
  std::chrono::seconds idleTimeout{30};         // deadline of a whole request
  // Deadline for the headers of a request, counted from the moment the
  // session starts waiting for it (so it also ends idle keep-alive).
  std::chrono::milliseconds headerTimeout{10000};
  // Open sessions (HTTP and upgrades not yet handed over); 0: no cap.
  std::size_t maxConnections = 10000;
  // Open sessions of one client address; 0: no cap.
  std::size_t maxConnectionsPerAddress = 256;
  // Addresses the per-address cap does not apply to (reverse proxies).
  std::vector<std::string> unlimitedAddresses;
  // Receives a line when a cap refuses connections (at most one a second);
  // empty: standard error.
  std::function<void(const std::string&)> log;
};

// A JSON error response: {"error": message}.
Response JsonError(unsigned version, bool keepAlive, http::status status, const std::string& message);

// Runs `ioc` until it stops. An exception that escapes a handler is logged
// and the loop goes on: one request must never end the process.
void RunIoContext(asio::io_context& ioc, const std::function<void(const std::string&)>& log = {});

class ConnectionCounter;

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(asio::io_context& ioc, tcp::endpoint endpoint, HttpHandler handler, ListenerOptions options = {});
  Listener(asio::io_context& ioc, tcp::endpoint endpoint, AsyncHttpHandler handler, ListenerOptions options = {});
  ~Listener();

  // Upgrade requests whose target path is `path` are handed to `handler`.
  void AddUpgradeHandler(const std::string& path, UpgradeHandler handler);

  // Sessions live on these io_contexts, in turn, each run by one thread: a
  // session's reads, writes and timers then never meet another thread's
  // locks. Without it, each session is a strand of the listener's
  // io_context. Call before Run.
  void SpreadOver(std::vector<asio::io_context*> contexts);

  void Run();
  void Stop();
  // The bound port (useful when listening on port 0).
  unsigned short Port() const;
  // Sessions open now (tests, monitoring).
  std::size_t OpenSessions() const;

  // Serves one already connected socket as a session of this listener,
  // outside the caps (the fuzzing driver feeds requests this way).
  void Serve(tcp::socket socket);

 private:
  void Accept();

  asio::io_context& ioc_;
  tcp::acceptor acceptor_;
  AsyncHttpHandler handler_;
  std::shared_ptr<std::map<std::string, UpgradeHandler>> upgrades_;
  std::shared_ptr<const ListenerOptions> options_;
  std::shared_ptr<ConnectionCounter> counter_;
  std::vector<asio::io_context*> contexts_;
  std::size_t nextContext_ = 0;  // touched only by the accepting strand
};

// Raises the soft limit of open descriptors to the hard limit where the
// system allows it; returns the soft limit in force afterwards.
std::size_t RaiseDescriptorLimit();

}  // namespace server
