// Fuzzing target: one input is everything a client sends on one connection
// (any number of requests, complete or not). It goes through a real session
// of the listener (its parser, limits, keep-alive and error answers) and the
// web service's routes over an in-memory SQLite store, on one thread. The
// session must end by itself once the client has finished sending, and must
// never crash or hang.

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "server/http/WebService.h"
#include "server/net/Listener.h"
#include "server/store/SqliteStore.h"

namespace {

using namespace server;

struct Harness {
  asio::io_context ioc;
  std::shared_ptr<WebService> service;
  std::shared_ptr<Listener> listener;

  Harness() {
    Reset();
    ListenerOptions lo;
    lo.bodyLimit = 64 * 1024;
    lo.headerLimit = 8 * 1024;
    lo.log = [](const std::string&) {};
    AsyncHttpHandler handler = [this](const Request& r, const tcp::endpoint& e, Reply reply) {
      service->HandleAsync(r, e, std::move(reply));
    };
    // Bound to loopback only because a listener needs an address; it never
    // accepts: inputs come in through Serve().
    listener = std::make_shared<Listener>(ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0), handler, lo);
  }

  // A fresh, empty store now and then, so that records made by earlier
  // inputs do not pile up and slow every later one.
  void Reset() {
    auto store = std::make_shared<SqliteStore>(":memory:", 1);
    WebServiceOptions options;
    options.appProofKey = "fuzz-app-proof-key-0123456789";
    options.createPerMinute = 1e9;
    options.createBurst = 1e9;
    options.versions["stg"] = Json{{"latest_app_version_ios", "1.0"}, {"latest_app_version_android", "1.0"},
                                   {"updated_date", ""}, {"relay_matching", "1"}};
    service = std::make_shared<WebService>(store, std::move(options));
  }
  std::size_t inputs = 0;
};

Harness& Get() {
  static Harness* h = new Harness();
  return *h;
}

void Drain(int fd) {
  char buf[65536];
  while (::read(fd, buf, sizeof buf) > 0) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Harness& h = Get();
  if (++h.inputs % 128 == 0) h.Reset();
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) std::abort();
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  tcp::socket socket(h.ioc);
  socket.assign(tcp::v4(), fds[0]);
  h.listener->Serve(std::move(socket));
  h.ioc.restart();
  // Send while serving, reading the answers so that the session never waits
  // on a full socket.
  std::size_t sent = 0;
  while (sent < size) {
    ssize_t n = ::send(fds[1], data + sent, size - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      break;  // the session closed early (an answered error)
    }
    h.ioc.poll();
    Drain(fds[1]);
  }
  ::shutdown(fds[1], SHUT_WR);
  // Once the input has ended the session has nothing to wait for; the bound
  // only keeps a fault from stalling the run (it would show as a timeout).
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!h.ioc.stopped() && std::chrono::steady_clock::now() < until) {
    h.ioc.run_one_for(std::chrono::milliseconds(50));
    Drain(fds[1]);
  }
  if (!h.ioc.stopped()) {
    std::fprintf(stderr, "fuzz_http: the session did not end after its input\n");
    std::abort();
  }
  ::close(fds[1]);
  return 0;
}
