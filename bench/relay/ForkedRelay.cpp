/*
 * Forks a loopback server as a child process and hands the caller its pid and port. The child
 * takes whatever free port the system gives it and writes the number as raw bytes into a pipe,
 * after the echo's listen or the listener's Run; the parent blocks on the other end until it
 * arrives. Both public fork functions share one helper, in which a null options pointer selects
 * the echo instead of the relay. Stop has to run in the process that forked, because it also reaps
 * the child.
 */
#include "ForkedRelay.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <boost/beast/websocket.hpp>

#include "server/net/Listener.h"
#include "server/net/ServerThreads.h"
#include "server/relay/RelayService.h"

namespace benchrelay {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

[[noreturn]] void RunChild(int fd, int threads, const server::RelayOptions* relayOptions, int limitSeconds) {
  alarm(static_cast<unsigned>(limitSeconds));  // never outlives a stuck parent
  const bool echo = relayOptions == nullptr;
  // As brickfield-server runs it: one io_context accepts, each connection
  // then lives on a single-threaded io_context (HTTP, then relay after its
  // upgrade). The echo is served on the relay's, so it stays the ceiling.
  server::ServerThreads pool(static_cast<unsigned>(threads));
  asio::io_context& ioc = pool.Acceptor();
  const std::vector<asio::io_context*>& spread = pool.Relay();
  std::shared_ptr<server::Listener> listener;
  std::shared_ptr<server::RelayService> relay;
  tcp::acceptor acceptor(ioc);
  unsigned short port = 0;
  std::function<void()> acceptEcho;
  std::size_t nextEcho = 0;
  if (echo) {
    acceptor.open(tcp::v4());
    acceptor.bind({asio::ip::make_address("127.0.0.1"), 0});
    acceptor.listen();
    port = acceptor.local_endpoint().port();
    // The handlers capture this function's locals by reference. That holds because the function
    // ends only in _exit, so its frame outlives them all.
    acceptEcho = [&] {
      acceptor.async_accept(*spread[nextEcho++ % spread.size()], [&](beast::error_code ec, tcp::socket socket) {
        if (!ec) {
          struct Echo : std::enable_shared_from_this<Echo> {
            explicit Echo(tcp::socket s) : ws(std::move(s)) {}
            websocket::stream<beast::tcp_stream> ws;
            beast::flat_buffer buffer;
            void Read() {
              // The captured self keeps the session alive while an operation is pending. On an
              // error nothing new is started, the last reference goes and the socket closes with
              // it.
              ws.async_read(buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
                if (ec) return;
                self->ws.text(true);
                self->ws.async_write(self->buffer.data(), [self](beast::error_code ec, std::size_t) {
                  if (ec) return;
                  // Consumed only after the write has finished, since the write sends straight
                  // from this buffer's memory.
                  self->buffer.consume(self->buffer.size());
                  self->Read();
                });
              });
            }
          };
          auto e = std::make_shared<Echo>(std::move(socket));
          beast::get_lowest_layer(e->ws).socket().set_option(tcp::no_delay(true));
          e->ws.async_accept([e](beast::error_code ec) {
            if (!ec) e->Read();
          });
        }
        acceptEcho();
      });
    };
    acceptEcho();
  } else {
    relay = server::RelayService::Create(*relayOptions);
    relay->SpreadOver(spread);
    listener = std::make_shared<server::Listener>(
        ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0), [](const server::Request& r, const tcp::endpoint&) {
          return server::JsonError(r.version(), false, server::http::status::not_found, "no such route");
        });
    listener->AddUpgradeHandler("/relay", [relay](beast::tcp_stream s, server::Request r) {
      relay->Accept(std::move(s), std::move(r));
    });
    listener->SpreadOver(pool.Http());
    listener->Run();
    port = listener->Port();
  }
  asio::signal_set signals(ioc, SIGTERM, SIGINT);
  signals.async_wait([&](auto, int) { pool.Stop(); });
  if (write(fd, &port, sizeof port) != sizeof port) _exit(1);
  close(fd);
  pool.Run();
  // Not exit: the forked copy would run the parent's exit handlers and flush stdio buffers it
  // inherited.
  _exit(0);
}

ForkedServer Fork(int threads, const server::RelayOptions* relayOptions, int limitSeconds) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(1);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    RunChild(fds[1], threads, relayOptions, limitSeconds);
  }
  // The parent must drop its write end. Otherwise a child that dies before reporting would leave
  // the read below waiting forever instead of seeing end of file.
  close(fds[1]);
  ForkedServer child{pid, 0};
  if (read(fds[0], &child.port, sizeof child.port) != sizeof child.port) {
    std::cerr << "server child failed to start\n";
    std::exit(1);
  }
  close(fds[0]);
  return child;
}

}  // namespace

ForkedServer ForkRelay(int threads, const server::RelayOptions& options, int limitSeconds) {
  return Fork(threads, &options, limitSeconds);
}

ForkedServer ForkEcho(int threads, int limitSeconds) { return Fork(threads, nullptr, limitSeconds); }

void Stop(ForkedServer& server) {
  // Besides making a second call harmless, this keeps kill from getting 0 or a negative pid, which
  // would signal a whole process group.
  if (server.pid <= 0) return;
  kill(server.pid, SIGTERM);
  waitpid(server.pid, nullptr, 0);
  server.pid = 0;
}

}  // namespace benchrelay
