#include "server/net/Listener.h"

#include <sys/resource.h>

#include <array>
#include <atomic>
#include <boost/beast/websocket.hpp>
#include <iostream>
#include <mutex>
#include <set>
#include <unordered_map>

#include "server/net/LoopThread.h"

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

void LogLine(const std::function<void(const std::string&)>& log, const std::string& line) {
  if (log) {
    log(line);
  } else {
    std::cerr << line << std::endl;
  }
}

// Room the read buffer keeps beyond the header limit, for the request line
// and chunk-size lines around the headers and trailers.
constexpr std::size_t kBufferSlack = 8 * 1024;

}  // namespace

// Open sessions in total and per client address.
class ConnectionCounter {
 public:
  explicit ConnectionCounter(const ListenerOptions& options)
      : maxTotal_(options.maxConnections),
        maxPerAddress_(options.maxConnectionsPerAddress),
        unlimited_(options.unlimitedAddresses.begin(), options.unlimitedAddresses.end()),
        log_(options.log) {}

  // Counts a new session of `address`; false when a cap is reached.
  bool Enter(const std::string& address) {
    std::string note;
    {
      std::lock_guard lock(mutex_);
      std::size_t& mine = perAddress_[address];
      bool overTotal = maxTotal_ > 0 && total_ >= maxTotal_;
      bool overAddress = maxPerAddress_ > 0 && mine >= maxPerAddress_ && !unlimited_.count(address);
      if (!overTotal && !overAddress) {
        ++total_;
        ++mine;
        return true;
      }
      if (mine == 0) perAddress_.erase(address);
      ++refused_;
      auto now = std::chrono::steady_clock::now();
      if (now - lastNote_ >= std::chrono::seconds(1)) {
        lastNote_ = now;
        note = overTotal ? "connection cap reached: " + std::to_string(total_) + " sessions open (max_connections " +
                               std::to_string(maxTotal_) + ")"
                         : "connection cap reached for " + address + ": " + std::to_string(mine) +
                               " sessions open (max_connections_per_address " + std::to_string(maxPerAddress_) + ")";
        note += "; " + std::to_string(refused_) + " connection(s) refused since the last note";
        refused_ = 0;
      }
    }
    if (!note.empty()) LogLine(log_, "brickfield-server: " + note);
    return false;
  }

  void Leave(const std::string& address) {
    std::lock_guard lock(mutex_);
    --total_;
    auto it = perAddress_.find(address);
    if (it != perAddress_.end() && --it->second == 0) perAddress_.erase(it);
  }

  std::size_t Total() const {
    std::lock_guard lock(mutex_);
    return total_;
  }

 private:
  std::size_t maxTotal_;
  std::size_t maxPerAddress_;
  std::set<std::string> unlimited_;
  std::function<void(const std::string&)> log_;
  mutable std::mutex mutex_;
  std::size_t total_ = 0;
  std::unordered_map<std::string, std::size_t> perAddress_;
  std::size_t refused_ = 0;
  std::chrono::steady_clock::time_point lastNote_{};
};

namespace {

// A counted place of one session; given back when the session ends.
class Slot {
 public:
  Slot() = default;
  Slot(std::shared_ptr<ConnectionCounter> counter, std::string address)
      : counter_(std::move(counter)), address_(std::move(address)) {}
  Slot(Slot&& other) noexcept : counter_(std::move(other.counter_)), address_(std::move(other.address_)) {}
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;
  ~Slot() {
    if (counter_) counter_->Leave(address_);
  }

 private:
  std::shared_ptr<ConnectionCounter> counter_;
  std::string address_;
};

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket socket, AsyncHttpHandler handler,
              std::shared_ptr<std::map<std::string, UpgradeHandler>> upgrades,
              std::shared_ptr<const ListenerOptions> options, Slot slot)
      : stream_(std::move(socket)),
        buffer_(options->headerLimit + kBufferSlack),
        handler_(std::move(handler)),
        upgrades_(std::move(upgrades)),
        options_(std::move(options)),
        slot_(std::move(slot)) {}

  void Run() {
    beast::error_code ec;
    remote_ = stream_.socket().remote_endpoint(ec);
    asio::dispatch(stream_.get_executor(), beast::bind_front_handler(&HttpSession::Read, shared_from_this()));
  }

 private:
  void Read() {
    parser_.emplace();
    parser_->body_limit(options_->bodyLimit);
    parser_->header_limit(static_cast<std::uint32_t>(options_->headerLimit));
    // Until the headers are in, the short header deadline holds (slowloris).
    stream_.expires_after(options_->headerTimeout);
    http::async_read_header(stream_, buffer_, *parser_,
                            beast::bind_front_handler(&HttpSession::OnHeader, shared_from_this()));
  }

  void OnHeader(beast::error_code ec, std::size_t) {
    if (ec) {
      OnRead(ec, 0);
      return;
    }
    stream_.expires_after(options_->idleTimeout);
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
    // The read buffer is full: headers, or chunked trailers, or a chunk-size
    // line, longer than the limit.
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
      Send(JsonError(11, false, http::status::request_header_fields_too_large, "request headers too large"), true);
      return;
    }
    if (ec) {
      Send(JsonError(11, false, http::status::bad_request, "malformed request"), true);
      return;
    }
    request_ = parser_->release();
    if (beast::websocket::is_upgrade(request_)) {
      std::string path(request_.target());
      path = path.substr(0, path.find('?'));
      auto it = upgrades_->find(path);
      if (it != upgrades_->end()) {
        stream_.expires_never();
        it->second(std::move(stream_), std::move(request_));
        return;
      }
      Send(JsonError(request_.version(), false, http::status::not_found, "no such endpoint"));
      return;
    }
    // Copies of the reply travel with the request's work, to threads such as
    // a store's writer, and may be let go there after the io_context has gone
    // (a server shutting down): the session is held until the answer is
    // handed to its executor, never afterwards, so it is never released there.
    struct Pending {
      std::atomic<bool> replied{false};
      std::shared_ptr<HttpSession> session;
    };
    auto pending = std::make_shared<Pending>();
    pending->session = shared_from_this();
    Reply reply = [pending](Response response) {
      if (pending->replied.exchange(true)) return;
      std::shared_ptr<HttpSession> self = std::move(pending->session);
      auto executor = self->stream_.get_executor();
      // Inline when the handler answers at once on the session's strand.
      asio::dispatch(executor, [self = std::move(self), response = std::move(response)]() mutable {
        self->Answer(std::move(response));
      });
    };
    try {
      handler_(request_, remote_, reply);
    } catch (const std::exception& e) {
      // Nothing of the failure reaches the client; the operator sees it.
      LogLine(options_->log, std::string("request failed: ") + std::string(e.what()).substr(0, 300));
      reply(JsonError(request_.version(), request_.keep_alive(), http::status::internal_server_error,
                      "internal error"));
    }
  }

  void Answer(Response response) {
    response.version(request_.version());
    if (!request_.keep_alive()) response.keep_alive(false);
    response.prepare_payload();
    request_ = {};
    Send(std::move(response));
  }

  // `unread` says that the client may still be sending what was refused.
  void Send(Response response, bool unread = false) {
    auto held = std::make_shared<Response>(std::move(response));
    bool close = !held->keep_alive();
    stream_.expires_after(options_->idleTimeout);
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
  // Bounded: a session never holds more than this of unparsed input.
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  Request request_;  // the request being answered
  AsyncHttpHandler handler_;
  std::shared_ptr<std::map<std::string, UpgradeHandler>> upgrades_;
  std::shared_ptr<const ListenerOptions> options_;
  Slot slot_;
  tcp::endpoint remote_;
  static constexpr std::size_t kLingerBytes = 4 * 1024 * 1024;
  std::array<char, 16 * 1024> drain_{};
  std::size_t lingerLeft_ = 0;
};

// What a refused connection gets before it is closed (best effort: the
// socket is not waited for).
void Refuse(tcp::socket& socket) {
  static const std::string kBody = "{\"error\":\"too many connections; try later\"}";
  static const std::string kAnswer = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
                                     "Retry-After: 5\r\nConnection: close\r\nContent-Length: " +
                                     std::to_string(kBody.size()) + "\r\n\r\n" + kBody;
  beast::error_code ec;
  socket.non_blocking(true, ec);
  socket.write_some(asio::buffer(kAnswer), ec);
  socket.shutdown(tcp::socket::shutdown_send, ec);
  socket.close(ec);
}

}  // namespace

Response JsonError(unsigned version, bool keepAlive, http::status status, const std::string& message) {
  Response response{status, version};
  response.set(http::field::content_type, "application/json");
  response.keep_alive(keepAlive);
  response.body() = "{\"error\":\"" + EscapeJson(message) + "\"}";
  response.prepare_payload();
  return response;
}

void RunIoContext(asio::io_context& ioc, const std::function<void(const std::string&)>& log) {
  LoopThread loop(ioc);
  for (;;) {
    try {
      ioc.run();
      return;
    } catch (const std::exception& e) {
      LogLine(log, std::string("brickfield-server: a handler failed: ") + std::string(e.what()).substr(0, 300));
    } catch (...) {
      LogLine(log, "brickfield-server: a handler failed");
    }
  }
}

std::size_t RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return limit.rlim_cur == RLIM_INFINITY ? std::size_t{1} << 20 : static_cast<std::size_t>(limit.rlim_cur);
}

Listener::Listener(asio::io_context& ioc, tcp::endpoint endpoint, HttpHandler handler, ListenerOptions options)
    : Listener(ioc, endpoint,
               AsyncHttpHandler([handler = std::move(handler)](const Request& request, const tcp::endpoint& remote,
                                                               Reply reply) { reply(handler(request, remote)); }),
               std::move(options)) {}

Listener::Listener(asio::io_context& ioc, tcp::endpoint endpoint, AsyncHttpHandler handler, ListenerOptions options)
    : ioc_(ioc),
      acceptor_(asio::make_strand(ioc)),
      handler_(std::move(handler)),
      upgrades_(std::make_shared<std::map<std::string, UpgradeHandler>>()),
      options_(std::make_shared<const ListenerOptions>(std::move(options))),
      counter_(std::make_shared<ConnectionCounter>(*options_)) {
  acceptor_.open(endpoint.protocol());
  acceptor_.set_option(asio::socket_base::reuse_address(true));
  acceptor_.bind(endpoint);
  acceptor_.listen(asio::socket_base::max_listen_connections);
}

Listener::~Listener() = default;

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

std::size_t Listener::OpenSessions() const { return counter_->Total(); }

void Listener::Serve(tcp::socket socket) {
  std::make_shared<HttpSession>(std::move(socket), handler_, upgrades_, options_, Slot{})->Run();
}

void Listener::SpreadOver(std::vector<asio::io_context*> contexts) { contexts_ = std::move(contexts); }

void Listener::Accept() {
  asio::any_io_executor home = contexts_.empty() ? asio::any_io_executor(asio::make_strand(ioc_))
                                                 : contexts_[nextContext_++ % contexts_.size()]->get_executor();
  acceptor_.async_accept(home, [self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || !self->acceptor_.is_open()) return;
    if (ec) {
      // Out of descriptors or similar: retrying at once would spin a core
      // until connections close, so pause before the next accept.
      LogLine(self->options_->log, "brickfield-server: accept failed: " + ec.message());
      auto pause = std::make_shared<asio::steady_timer>(self->acceptor_.get_executor(), std::chrono::milliseconds(100));
      pause->async_wait([self, pause](beast::error_code) { self->Accept(); });
      return;
    }
    beast::error_code peerError;
    auto peer = socket.remote_endpoint(peerError);
    std::string address = peerError ? std::string() : peer.address().to_string();
    if (!self->counter_->Enter(address)) {
      Refuse(socket);
    } else {
      // Small answers and relay events go out at once, not after the peer's
      // delayed acknowledgement.
      beast::error_code ignored;
      socket.set_option(tcp::no_delay(true), ignored);
      std::make_shared<HttpSession>(std::move(socket), self->handler_, self->upgrades_, self->options_,
                                    Slot(self->counter_, address))
          ->Run();
    }
    self->Accept();
  });
}

}  // namespace server
