#pragma once
// A real web service on a loopback port, with a clock the test moves.

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "server/http/WebService.h"
#include "server/net/Listener.h"
#include "server/net/ServerThreads.h"

namespace test {

class TestServer {
 public:
  static constexpr const char* kAppKey = "test-app-proof-key-0123456789";

  // `options.appProofKey` and `options.clock` are filled in here.
  // `listenerOptions.bodyLimit` is replaced by `bodyLimit`.
  TestServer(std::shared_ptr<server::Store> store, server::WebServiceOptions options = {},
             std::size_t bodyLimit = 256 * 1024, server::ListenerOptions listenerOptions = {});
  ~TestServer();

  unsigned short Port() const { return port_; }
  std::chrono::system_clock::time_point Now() const {
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds_.load()));
  }
  void SetNow(std::chrono::system_clock::time_point t) {
    seconds_ = std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
  }
  void Advance(std::chrono::seconds by) { seconds_ += by.count(); }
  server::Listener& Listener() { return *listener_; }

 private:
  std::atomic<long long> seconds_;
  // Laid out as brickfield-server runs it: sessions on single-threaded io_contexts.
  server::ServerThreads pool_{2};
  std::shared_ptr<server::WebService> service_;
  std::shared_ptr<server::Listener> listener_;
  std::thread serving_;
  unsigned short port_ = 0;
};

// A UTC time from its parts.
std::chrono::system_clock::time_point Utc(int year, unsigned month, unsigned day, int hour = 0, int minute = 0,
                                          int second = 0);

}  // namespace test
