#include "server/relay/RelaySession.h"

#include "online/relay/RelayWire.h"
#include "server/relay/RelayService.h"

namespace server {

RelaySession::RelaySession(std::shared_ptr<RelayService> service, beast::tcp_stream stream)
    : service_(std::move(service)), ws_(std::move(stream)), timer_(ws_.get_executor()) {}

RelaySession::~RelaySession() {
  if (std::size_t left = queuedBytes_.load()) service_->SubQueued(left);
  if (admitted_) service_->Release();
}

std::int64_t RelaySession::NowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void RelaySession::Start(Request request) {
  const RelayOptions& options = service_->Options();
  websocket::stream_base::timeout timeout{};
  timeout.handshake_timeout = options.handshakeTimeout;
  timeout.idle_timeout = websocket::stream_base::none();  // silence is watched by Tick
  timeout.keep_alive_pings = false;
  ws_.set_option(timeout);
  ws_.read_message_max(options.maxMessageBytes);
  ws_.set_option(websocket::stream_base::decorator(
      [](websocket::response_type& res) { res.set(http::field::server, "brickfield-relay"); }));
  ws_.control_callback([this](websocket::frame_type, beast::string_view) { lastHeardMs_ = NowMs(); });
  // Small messages both ways: never wait for Nagle's algorithm.
  beast::error_code ec;
  beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true), ec);
  if (options.socketSendBuffer > 0) {
    beast::get_lowest_layer(ws_).socket().set_option(
        asio::socket_base::send_buffer_size(static_cast<int>(options.socketSendBuffer)), ec);
  }
  lastHeardMs_ = NowMs();
  admitted_ = service_->Admit();
  ws_.async_accept(request, beast::bind_front_handler(&RelaySession::OnAccept, shared_from_this()));
}

void RelaySession::OnAccept(beast::error_code ec) {
  if (ec) return;  // the stream goes with the last reference
  open_ = true;
  openedMs_ = NowMs();
  if (!admitted_) {
    Close(websocket::close_code::try_again_later, "server full");
  } else {
    service_->Register(shared_from_this());
  }
  Read();
  Tick();
}

void RelaySession::Read() {
  ws_.async_read(buffer_, beast::bind_front_handler(&RelaySession::OnRead, shared_from_this()));
}

void RelaySession::OnRead(beast::error_code ec, std::size_t) {
  if (ec) {
    open_ = false;
    timer_.cancel();
    if (ec == websocket::error::message_too_big) {
      // Beast has already answered with close code 1009; make sure the socket goes.
      HardClose();
    } else if (ec != websocket::error::closed) {
      HardClose();
    }
    if (admitted_) service_->Remove(shared_from_this());
    return;
  }
  lastHeardMs_ = NowMs();
  // Handled straight from the read buffer, then the next read starts: the
  // session's messages are taken one at a time anyway.
  if (admitted_ && !Closing() && WithinRate()) {  // a client being closed gets nothing more relayed
    if (ws_.got_binary()) {
      service_->Refuse(shared_from_this(), "", RelayCode::BadRequest, "binary frames are not accepted");
    } else {
      auto data = buffer_.cdata();
      service_->Handle(shared_from_this(), std::string_view(static_cast<const char*>(data.data()), data.size()));
    }
  }
  buffer_.consume(buffer_.size());
  Read();
}

bool RelaySession::WithinRate() {
  int limit = service_->Options().maxMessagesPerSecond;
  std::int64_t now = NowMs();
  if (now - windowStartMs_ >= 1000) {
    windowStartMs_ = now;
    windowCount_ = 0;
  }
  ++windowCount_;
  if (windowCount_ <= limit) return true;
  if (windowCount_ > 2 * limit) {
    if (windowCount_ == 2 * limit + 1) Close(websocket::close_code::policy_error, "message rate limit");
  } else {
    service_->Refuse(shared_from_this(), "", RelayCode::RateLimited, "too many messages");
  }
  return false;
}

bool RelaySession::Closing() {
  std::lock_guard lock(outMutex_);
  return closing_;
}

void RelaySession::Send(std::shared_ptr<const std::string> text) {
  Out out;
  out.text = std::move(text);
  Push(std::move(out));
}

bool RelaySession::Enqueue(std::shared_ptr<const std::string> text) {
  Out out;
  out.text = std::move(text);
  return Push(std::move(out), false);
}

void RelaySession::Kick() {
  // Inline when this is the session's own strand (a sender's own copy).
  asio::dispatch(ws_.get_executor(), [self = shared_from_this()] { self->Flush(); });
}

void RelaySession::Close(websocket::close_code code, std::string reason) {
  Out out;
  out.kind = Out::CloseFrame;
  out.reason = websocket::close_reason(code, reason);
  Push(std::move(out));
}

bool RelaySession::Push(Out out, bool kick) {
  bool overflow = false, flush = false, overBudget = false;
  std::size_t freed = 0;
  {
    std::lock_guard lock(outMutex_);
    if (closing_) return false;
    if (out.kind == Out::CloseFrame) closing_ = true;
    std::size_t added = out.text ? out.text->size() : 0;
    overflow = queuedBytes_.load() + added > service_->Options().maxQueuedBytes;
    if (overflow) {
      // A client that does not read must not hold the server's memory.
      closing_ = true;
      out_.clear();
      freed = queuedBytes_.exchange(0);
    } else {
      // Counted before the writer can see it, so the totals never dip below zero.
      queuedBytes_ += added;
      overBudget = added && service_->AddQueued(added);
      out_.push_back(std::move(out));
      if (!writing_) writing_ = flush = true;
    }
  }
  if (freed) service_->SubQueued(freed);
  if (overflow) {
    asio::post(ws_.get_executor(), [self = shared_from_this()] { self->HardClose(); });
    return false;
  }
  if (overBudget) service_->Shed();  // may drop the largest queues, this one included
  if (flush && kick) asio::post(ws_.get_executor(), [self = shared_from_this()] { self->Flush(); });
  return flush && !kick;
}

std::size_t RelaySession::Drop() {
  std::size_t freed = 0;
  {
    std::lock_guard lock(outMutex_);
    closing_ = true;
    out_.clear();
    freed = queuedBytes_.exchange(0);
  }
  if (freed) service_->SubQueued(freed);
  asio::post(ws_.get_executor(), [self = shared_from_this()] { self->HardClose(); });
  return freed;
}

void RelaySession::Flush() {
  Out out;
  {
    std::lock_guard lock(outMutex_);
    if (out_.empty() || !open_) {
      writing_ = false;
      return;
    }
    out = std::move(out_.front());
    out_.pop_front();
    if (out.text) queuedBytes_ -= out.text->size();
  }
  if (out.text) service_->SubQueued(out.text->size());
  auto self = shared_from_this();
  auto done = [self](beast::error_code ec, std::size_t = 0) {
    if (ec) {
      self->HardClose();
      return;
    }
    self->Flush();
  };
  switch (out.kind) {
    case Out::Text:
      ws_.text(true);
      ws_.async_write(asio::buffer(*out.text),
                      [self, done, keep = out.text](beast::error_code ec, std::size_t n) { done(ec, n); });
      break;
    case Out::Ping:
      ws_.async_ping({}, [done](beast::error_code ec) { done(ec); });
      break;
    case Out::CloseFrame:
      closingSinceMs_ = NowMs();
      ws_.async_close(out.reason, [self](beast::error_code ec) {
        if (ec) self->HardClose();
      });
      break;
  }
}

void RelaySession::Tick() {
  const RelayOptions& options = service_->Options();
  timer_.expires_after(options.pingInterval);
  timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (ec || !self->open_) return;
    const RelayOptions& options = self->service_->Options();
    std::int64_t now = self->NowMs();
    std::int64_t silent = now - self->lastHeardMs_.load();
    std::int64_t allowed = options.dropTimeout.count();
    if (self->paused_) {
      allowed = std::max<std::int64_t>(allowed, std::min(self->keepAlive, options.maxKeepAlive).count());
    }
    bool closing = self->Closing();
    if (!closing && !self->connected && now - self->openedMs_ > options.connectTimeout.count()) {
      // An open socket that never says who it is only holds a descriptor.
      self->Close(websocket::close_code::policy_error, "connect expected");
      closing = true;
    }
    if (silent > allowed || (closing && self->closingSinceMs_ && now - self->closingSinceMs_ > 2000)) {
      self->HardClose();
      return;
    }
    if (!closing && silent * 2 >= options.pingInterval.count()) {
      Out ping;
      ping.kind = Out::Ping;
      self->Push(std::move(ping));
    }
    self->Tick();
  });
}

void RelaySession::HardClose() {
  beast::error_code ec;
  beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ec);
  beast::get_lowest_layer(ws_).socket().close(ec);
}

}  // namespace server
