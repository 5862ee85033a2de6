#pragma once
// The threads a server runs on: one io_context that accepts connections (and
// runs the process's signals and timers), then `threads` single-threaded
// io_contexts for HTTP sessions and as many again for relay connections.
// Each connection lives on one of them, so its reads, writes and timers stay
// on one thread and never wait for another thread's lock, and a slow store
// read on an HTTP thread never holds up a room.

// Boost 1.74 asio needs <utility> first in C++20.
#include <utility>

#include <boost/asio.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace server {

class ServerThreads {
 public:
  explicit ServerThreads(unsigned threads);
  ServerThreads(const ServerThreads&) = delete;
  ServerThreads& operator=(const ServerThreads&) = delete;

  boost::asio::io_context& Acceptor() { return acceptor_; }
  const std::vector<boost::asio::io_context*>& Http() const { return http_; }
  const std::vector<boost::asio::io_context*>& Relay() const { return relay_; }

  // Descriptors the io_contexts hold of their own (epoll, wake-up, timer).
  std::size_t Descriptors() const { return 3 * (1 + owned_.size()); }

  // Runs every io_context until Stop; the calling thread runs the accepting
  // one. A handler that throws is logged to `log` and its thread serves on.
  void Run(const std::function<void(const std::string&)>& log = {});
  // Any thread, any time (a signal handler's completion, a test).
  void Stop();

 private:
  boost::asio::io_context acceptor_{1};
  std::vector<std::unique_ptr<boost::asio::io_context>> owned_;
  std::vector<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
  std::vector<boost::asio::io_context*> http_;
  std::vector<boost::asio::io_context*> relay_;
};

}  // namespace server
