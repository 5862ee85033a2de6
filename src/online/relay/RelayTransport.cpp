/*
 * Drives one WebSocket connection at a time and turns its progress into a queue of Opened, Message
 * and Closed entries. Open chains lookup, connect and handshake, after which a read loop and a
 * write queue run side by side. Their handlers execute only inside Poll, which then hands the
 * queue over. There is no locking, so one thread must make all calls.
 */
#include "online/relay/RelayTransport.h"

// Boost 1.74 asio needs <utility> first in C++20.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Pending handlers share ownership of this, so a replaced connection lives until the last of them
// is gone.
struct Connection {
  explicit Connection(asio::io_context& ioc) : resolver(ioc), ws(ioc) {}
  tcp::resolver resolver;
  websocket::stream<beast::tcp_stream> ws;
  beast::flat_buffer buffer;
  std::deque<std::string> out;
  // Stays true once the close handshake starts, so no second write or close can begin.
  bool writing = false;
  bool open = false;
  bool closing = false;  // Close() asked for
  bool done = false;     // Closed reported
  std::string host;
  std::string path;
};

}  // namespace

struct RelayTransport::Impl {
  asio::io_context ioc;  // first: outlives the connection held by its handlers
  std::shared_ptr<Connection> conn;
  std::deque<Incoming> inbox;
  std::int64_t lastHeardMs = 0;

  // Drops entries from a replaced connection or one already reported closed, so handlers that fail
  // late add no second Closed.
  void Report(const std::shared_ptr<Connection>& c, Incoming in) {
    if (c != conn || c->done) return;
    if (in.kind == Incoming::Closed) c->done = true;
    in.atMs = NowMs();
    inbox.push_back(std::move(in));
  }

  void Fail(const std::shared_ptr<Connection>& c, DisconnectCause cause, int code = 0, std::string reason = "") {
    beast::error_code ignored;
    beast::get_lowest_layer(c->ws).socket().close(ignored);
    Incoming in;
    in.kind = Incoming::Closed;
    // A close the client asked for wins: when the read ends with "closed" after Close(),
    // ServerClosed becomes DisconnectByClient, while the peer's close code is kept.
    in.cause = c->closing ? DisconnectCause::DisconnectByClient : cause;
    in.closeCode = code;
    in.closeReason = std::move(reason);
    Report(c, std::move(in));
  }

  void Read(std::shared_ptr<Connection> c) {
    c->ws.async_read(c->buffer, [this, c](beast::error_code ec, std::size_t) {
      if (ec) {
        if (ec == websocket::error::closed) {
          auto reason = c->ws.reason();
          Fail(c, DisconnectCause::ServerClosed, reason.code, std::string(reason.reason.data(), reason.reason.size()));
        } else {
          Fail(c, DisconnectCause::ConnectionLost);
        }
        return;
      }
      lastHeardMs = NowMs();
      Incoming in;
      in.kind = Incoming::Message;
      in.text = beast::buffers_to_string(c->buffer.data());
      // Without this the next message would be appended to this one's text.
      c->buffer.consume(c->buffer.size());
      Report(c, std::move(in));
      Read(c);
    });
  }

  void Flush(std::shared_ptr<Connection> c) {
    if (c->writing || !c->open || c->done) return;
    if (c->out.empty()) {
      // Closing waits for an empty queue, so texts accepted before Close() go out first.
      if (c->closing) {
        c->writing = true;
        c->ws.async_close(websocket::close_code::normal, [this, c](beast::error_code ec) {
          if (ec) Fail(c, DisconnectCause::DisconnectByClient);
          // Otherwise the pending read completes with "closed".
        });
      }
      return;
    }
    c->writing = true;
    c->ws.text(true);
    // The buffer only points at the front string, so that string stays queued until the handler
    // pops it. Beast allows one write at a time; later texts wait behind it.
    c->ws.async_write(asio::buffer(c->out.front()), [this, c](beast::error_code ec, std::size_t) {
      c->writing = false;
      if (ec) {
        Fail(c, DisconnectCause::ConnectionLost);
        return;
      }
      c->out.pop_front();
      Flush(c);
    });
  }
};

RelayTransport::RelayTransport() : impl_(std::make_unique<Impl>()) {}

RelayTransport::~RelayTransport() = default;

std::int64_t RelayTransport::NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t RelayTransport::LastHeardMs() const { return impl_->lastHeardMs; }

void RelayTransport::Open(const std::string& host, unsigned short port, const std::string& path,
                          std::size_t maxMessageBytes) {
  Impl* impl = impl_.get();
  // The Closed that Abort reports here is wiped by the clear below, so reopening yields none for
  // the old connection.
  if (impl->conn && !impl->conn->done) Abort(DisconnectCause::DisconnectByClient);
  impl->inbox.clear();
  auto c = std::make_shared<Connection>(impl->ioc);
  impl->conn = c;
  c->host = host + ":" + std::to_string(port);
  c->path = path;
  c->ws.read_message_max(maxMessageBytes);
  // Pings and pongs never become messages, yet they must count as hearing from the server.
  c->ws.control_callback([impl](websocket::frame_type, beast::string_view) { impl->lastHeardMs = NowMs(); });
  c->resolver.async_resolve(
      host, std::to_string(port), [impl, c](beast::error_code ec, tcp::resolver::results_type results) {
        if (ec) return impl->Fail(c, DisconnectCause::ConnectFailed);
        beast::get_lowest_layer(c->ws).async_connect(results, [impl, c](beast::error_code ec, const tcp::endpoint&) {
          if (ec) return impl->Fail(c, DisconnectCause::ConnectFailed);
          beast::get_lowest_layer(c->ws).socket().set_option(tcp::no_delay(true), ec);
          c->ws.async_handshake(c->host, c->path, [impl, c](beast::error_code ec) {
            if (ec) return impl->Fail(c, DisconnectCause::ConnectFailed);
            c->open = true;
            impl->lastHeardMs = NowMs();
            Incoming in;
            in.kind = Incoming::Opened;
            // Reported before the first read starts, so Opened precedes every message; Flush then
            // sends texts queued while connecting.
            impl->Report(c, std::move(in));
            impl->Read(c);
            impl->Flush(c);
          });
        });
      });
}

void RelayTransport::Send(std::string text) {
  auto& c = impl_->conn;
  if (!c || c->done || c->closing) return;
  c->out.push_back(std::move(text));
  impl_->Flush(c);
}

void RelayTransport::Close() {
  auto c = impl_->conn;
  if (!c || c->done) return;
  c->closing = true;
  if (!c->open) return impl_->Fail(c, DisconnectCause::DisconnectByClient);
  impl_->Flush(c);
}

void RelayTransport::Abort(DisconnectCause cause) {
  auto c = impl_->conn;
  if (!c || c->done) return;
  // Closing the socket does not stop a name lookup.
  c->resolver.cancel();
  impl_->Fail(c, cause);
}

void RelayTransport::Poll(std::deque<Incoming>& into) {
  // poll() leaves the context stopped when it runs out of work; without restart() later calls
  // would run no handlers.
  impl_->ioc.restart();
  impl_->ioc.poll();
  while (!impl_->inbox.empty()) {
    into.push_back(std::move(impl_->inbox.front()));
    impl_->inbox.pop_front();
  }
}
