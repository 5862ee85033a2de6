#include "server/relay/RelaySession.h"

#include <vector>

#include "online/relay/RelayWire.h"
#include "server/relay/RelayService.h"

namespace server {

RelaySession::RelaySession(std::shared_ptr<RelayService> service, beast::tcp_stream stream, std::string address_)
    : address(std::move(address_)), service_(std::move(service)), ws_(std::move(stream)) {}

RelaySession::~RelaySession() {
  service_->Forget(this);
  if (std::size_t left = queuedBytes_.load()) service_->SubQueued(left);
  if (admitted_) service_->Release(address);
}

void RelaySession::SetInRoom(bool in) {
  inRoom_ = in;
  if (!in) roomlessSinceMs_ = NowMs();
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
  ws_.next_layer().Socket().set_option(tcp::no_delay(true), ec);
  if (options.socketSendBuffer > 0) {
    ws_.next_layer().Socket().set_option(
        asio::socket_base::send_buffer_size(static_cast<int>(options.socketSendBuffer)), ec);
  }
  lastHeardMs_ = NowMs();
  admitted_ = service_->Admit(address);
  // Called from the stream's own write completions, which hold the session.
  ws_.next_layer().SetOwner(
      weak_from_this(), [this] { OnWritable(); }, [this] { HardClose(); });
  ws_.async_accept(request, beast::bind_front_handler(&RelaySession::OnAccept, shared_from_this()));
}

void RelaySession::OnAccept(beast::error_code ec) {
  if (ec) return;  // the stream goes with the last reference
  thread_.store(std::this_thread::get_id());
  open_ = true;
  openedMs_ = NowMs();
  // Every open session is swept: an unadmitted one still has its close to finish.
  service_->Register(shared_from_this());
  if (!admitted_) Close(websocket::close_code::try_again_later, "server full");
  Read();
}

void RelaySession::Read() {
  ws_.async_read(buffer_, beast::bind_front_handler(&RelaySession::OnRead, shared_from_this()));
}

void RelaySession::OnRead(beast::error_code ec, std::size_t) {
  if (ec) {
    open_ = false;
    if (ec == websocket::error::message_too_big) {
      // Beast has already answered with close code 1009; make sure the socket goes.
      HardClose();
    } else if (ec != websocket::error::closed) {
      HardClose();
    }
    service_->Remove(shared_from_this());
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
  // From another thread the message goes out at once: handing it to the
  // session's own thread would cost a wake-up of that thread per message.
  // On the session's own thread too when the client has been sent nothing
  // for a while, which saves a trip through the event queue.
  constexpr auto kQuiet = std::chrono::milliseconds(2);
  bool own = thread_.load() == std::this_thread::get_id();
  if (SendDirect(own ? std::chrono::nanoseconds(kQuiet) : std::chrono::nanoseconds(0))) return;
  // Queued behind the handlers already ready: whatever else this turn brings
  // for the client leaves in the same write.
  asio::post(ws_.get_executor(), [self = shared_from_this()] { self->Flush(); });
}

bool RelaySession::SendDirect(std::chrono::nanoseconds quiet) {
  std::size_t sent = 0;
  RelayStream::SendResult result;
  {
    std::lock_guard lock(outMutex_);
    // The caller's Enqueue made it the writer, so nothing is being flushed:
    // the one message queued is the only one waiting.
    if (!open_ || out_.size() != 1 || out_.front().kind != Out::Text) return false;
    result = ws_.next_layer().SendNow(0x1, *out_.front().text, quiet);
    if (result == RelayStream::SendResult::NotSent) return false;
    sent = out_.front().text->size();
    out_.pop_front();
    queuedBytes_ -= sent;
    if (result == RelayStream::SendResult::Sent) writing_ = false;
  }
  service_->SubQueued(sent);
  // Started: the rest of the frame waits in the stream for a Flush.
  return result == RelayStream::SendResult::Sent;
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
  if (flush && kick) Kick();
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
  // Everything queued so far leaves in one write (bounded), gathered by the
  // stream; what the socket does not take at once follows when the stream's
  // write is done (OnWritable).
  constexpr std::size_t kBatchBytes = 64 * 1024;
  RelayStream& io = ws_.next_layer();
  std::vector<Out> batch;
  for (;;) {
    std::size_t taken = 0;
    batch.clear();
    {
      std::unique_lock lock(outMutex_);
      if (out_.empty() || !open_ || io.Failed()) {
        writing_ = false;
        lock.unlock();
        // What a direct send left half written goes on from here.
        if (open_) io.Flush();
        return;
      }
      if (io.Busy()) return;  // OnWritable comes back here
      while (!out_.empty() && (batch.empty() || taken < kBatchBytes)) {
        Out& next = out_.front();
        if (next.text) taken += next.text->size();
        bool last = next.kind == Out::CloseFrame;
        batch.push_back(std::move(next));
        out_.pop_front();
        if (last) break;
      }
      queuedBytes_ -= taken;
    }
    if (taken) service_->SubQueued(taken);
    for (Out& out : batch) {
      switch (out.kind) {
        case Out::Text: io.AppendFrame(0x1, *out.text); break;
        case Out::Ping: io.AppendFrame(0x9, {}); break;
        case Out::CloseFrame:
          closingSinceMs_ = NowMs();
          // Beast writes the close frame behind what is gathered, then waits for the answer.
          ws_.async_close(out.reason, [self = shared_from_this()](beast::error_code ec) {
            if (ec) self->HardClose();
          });
          break;
      }
    }
    io.Flush();
  }
}

void RelaySession::OnWritable() { Flush(); }

bool RelaySession::NeedsTick(std::int64_t now) const {
  if (!open_) return false;
  const RelayOptions& options = service_->Options();
  std::int64_t silent = now - lastHeardMs_.load();
  if (silent * 2 >= options.pingInterval.count() || silent > options.dropTimeout.count()) return true;
  if (!connected && now - openedMs_.load() > options.connectTimeout.count()) return true;
  if (connected && !inRoom_ && now - roomlessSinceMs_.load() > options.roomJoinTimeout.count()) return true;
  std::int64_t closing = closingSinceMs_.load();
  return closing && now - closing > 2000;
}

void RelaySession::PostTick() {
  asio::post(ws_.get_executor(), [self = shared_from_this()] { self->Tick(); });
}

void RelaySession::Tick() {
  if (!open_) return;
  const RelayOptions& options = service_->Options();
  std::int64_t now = NowMs();
  std::int64_t silent = now - lastHeardMs_.load();
  std::int64_t allowed = options.dropTimeout.count();
  if (paused_) allowed = std::max<std::int64_t>(allowed, std::min(keepAlive, options.maxKeepAlive).count());
  bool closing = Closing();
  if (!closing && !connected && now - openedMs_ > options.connectTimeout.count()) {
    // An open socket that never says who it is only holds a descriptor.
    Close(websocket::close_code::policy_error, "connect expected");
    closing = true;
  }
  if (!closing && connected && !inRoom_ && now - roomlessSinceMs_.load() > options.roomJoinTimeout.count()) {
    // Connected, yet in no room for a long time: a socket that only holds a place.
    Close(websocket::close_code::policy_error, "no room joined");
    closing = true;
  }
  std::int64_t closingSince = closingSinceMs_.load();
  if (silent > allowed || (closing && closingSince && now - closingSince > 2000)) {
    HardClose();
    return;
  }
  // A silent client is pinged once per interval, however often it is swept.
  if (!closing && silent * 2 >= options.pingInterval.count() && now - lastPingMs_ >= options.pingInterval.count()) {
    lastPingMs_ = now;
    Out ping;
    ping.kind = Out::Ping;
    Push(std::move(ping));
  }
}

void RelaySession::HardClose() { ws_.next_layer().Close(); }

}  // namespace server
