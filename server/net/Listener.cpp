#include "server/net/Listener.h"

#include <boost/beast/websocket.hpp>
#include <array>
#include <iostream>

namespace server {

namespace {

std::string EscapeJson(const std::string& text) {
  std::string out;
  for (char ch : text) {
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      default:
        if (static_cast<unsigned char>(ch) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", ch);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  return out;
}

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket socket, HttpHandler handler,
              std::shared_ptr<std::map<std::string, UpgradeHandler>> upgrades, ListenerOptions options)
      : stream_(std::move(socket)), handler_(std::move(handler)), upgrades_(std::move(upgrades)), options_(options) {}

  void Run() {
    beast::error_code ec;
    remote_ = stream_.socket().remote_endpoint(ec);
    asio::dispatch(stream_.get_executor(), beast::bind_front_handler(&HttpSession::Read, shared_from_this()));
  }

 private:
  void Read() {
    parser_.emplace();
    parser_->body_limit(options_.bodyLimit);
    parser_->header_limit(static_cast<std::uint32_t>(options_.headerLimit));
    stream_.expires_after(options_.idleTimeout);
    http::async_read(stream_, buffer_, *parser_, beast::bind_front_handler(&HttpSession::OnRead, shared_from_this()));
  }

  void OnRead(beast::error_code ec, std::size_t) {
    if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::connection_reset ||
        ec == asio::error::operation_aborted || ec == asio::error::eof) {
      Close();
      return;
    }
    if (ec == http::error::body_limit) {
      Send(JsonError(11, false, http::status::payload_too_large, "request body too large"), true);
      return;
    }
    if (ec == http::error::header_limit) {
      Send(JsonError(11, false, http::status::request_header_fields_too_large, "request headers too large"), true);
      return;
    }
    if (ec) {
      Send(JsonError(11, false, http::status::bad_request, "malformed request"), true);
      return;
    }
    Request request = parser_->release();
    if (beast::websocket::is_upgrade(request)) {
      std::string path(request.target());
      path = path.substr(0, path.find('?'));
      auto it = upgrades_->find(path);
      if (it != upgrades_->end()) {
        stream_.expires_never();
        it->second(std::move(stream_), std::move(request));
        return;
      }
      Send(JsonError(request.version(), false, http::status::not_found, "no such endpoint"));
      return;
    }
    Response response;
    try {
      response = handler_(request, remote_);
    } catch (const std::exception& e) {
      // Nothing of the failure reaches the client; the operator sees it.
      std::cerr << "request failed: " << e.what() << "\n";
      response = JsonError(request.version(), request.keep_alive(), http::status::internal_server_error,
                           "internal error");
    }
    response.version(request.version());
    if (!request.keep_alive()) response.keep_alive(false);
    response.prepare_payload();
    Send(std::move(response));
  }

  // `unread` says that the client may still be sending what was refused.
  void Send(Response response, bool unread = false) {
    auto held = std::make_shared<Response>(std::move(response));
    bool close = !held->keep_alive();
    http::async_write(stream_, *held,
                      [self = shared_from_this(), held, close, unread](beast::error_code ec, std::size_t) {
                        if (!ec && unread) {
                          self->Linger();
                          return;
                        }
                        if (ec || close) {
                          self->Close();
                          return;
                        }
                        self->Read();
                      });
  }

  // Closing a socket with unread input resets the connection, and the client
  // may lose the error answer before reading it. So after an answer to a
  // refused request, stop sending and read (and drop) what the client still
  // sends, for a bounded time and amount.
  void Linger() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    lingerLeft_ = kLingerBytes;
    stream_.expires_after(std::chrono::seconds(2));
    DrainSome();
  }

  void DrainSome() {
    stream_.async_read_some(asio::buffer(drain_), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
      if (ec || n >= self->lingerLeft_) {
        beast::error_code ignored;
        self->stream_.socket().close(ignored);
        return;
      }
      self->lingerLeft_ -= n;
      self->DrainSome();
    });
  }

  void Close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  HttpHandler handler_;
  std::shared_ptr<std::map<std::string, UpgradeHandler>> upgrades_;
  ListenerOptions options_;
  tcp::endpoint remote_;
  static constexpr std::size_t kLingerBytes = 4 * 1024 * 1024;
  std::array<char, 16 * 1024> drain_{};
  std::size_t lingerLeft_ = 0;
};

}  // namespace

Response JsonError(unsigned version, bool keepAlive, http::status status, const std::string& message) {
  Response response{status, version};
  response.set(http::field::content_type, "application/json");
  response.keep_alive(keepAlive);
  response.body() = "{\"error\":\"" + EscapeJson(message) + "\"}";
  response.prepare_payload();
  return response;
}

Listener::Listener(asio::io_context& ioc, tcp::endpoint endpoint, HttpHandler handler, ListenerOptions options)
    : ioc_(ioc),
      acceptor_(asio::make_strand(ioc)),
      handler_(std::move(handler)),
      upgrades_(std::make_shared<std::map<std::string, UpgradeHandler>>()),
      options_(options) {
  acceptor_.open(endpoint.protocol());
  acceptor_.set_option(asio::socket_base::reuse_address(true));
  acceptor_.bind(endpoint);
  acceptor_.listen(asio::socket_base::max_listen_connections);
}

void Listener::AddUpgradeHandler(const std::string& path, UpgradeHandler handler) {
  (*upgrades_)[path] = std::move(handler);
}

void Listener::Run() { Accept(); }

void Listener::Stop() {
  asio::post(acceptor_.get_executor(), [self = shared_from_this()] {
    beast::error_code ec;
    self->acceptor_.close(ec);
  });
}

unsigned short Listener::Port() const { return acceptor_.local_endpoint().port(); }

void Listener::Accept() {
  acceptor_.async_accept(asio::make_strand(ioc_), [self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || !self->acceptor_.is_open()) return;
    if (ec) {
      // Out of descriptors or similar: retrying at once would spin a core
      // until connections close, so pause before the next accept.
      auto pause = std::make_shared<asio::steady_timer>(self->acceptor_.get_executor(), std::chrono::milliseconds(100));
      pause->async_wait([self, pause](beast::error_code) { self->Accept(); });
      return;
    }
    std::make_shared<HttpSession>(std::move(socket), self->handler_, self->upgrades_, self->options_)->Run();
    self->Accept();
  });
}

}  // namespace server
