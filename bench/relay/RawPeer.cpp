/*
 * Samples a process's CPU time and memory from /proc, and drives one WebSocket connection either
 * by blocking calls or by chained asynchronous handlers. In the asynchronous case each read
 * handler starts the next read and each write handler the next write, so at most one of either is
 * pending. Handlers hold a shared_ptr to the peer, which keeps it alive until they have run. open_
 * gates queueing and further writes; there are no locks, so calls and handlers for a peer must not
 * run concurrently.
 */
#include "RawPeer.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>

#include <unistd.h>

namespace benchrelay {

std::int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

CpuTime CpuUsed(pid_t pid) {
  if (pid <= 0) return {};
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The process name sits in parentheses and may itself hold spaces or ')', so fields are counted
  // from the last ')'.
  auto close = text.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double utime = -1, stime = -1;
  // Index 0 is the state letter, the third field of the line, so indexes 11 and 12 are fields 14
  // and 15: user and system ticks.
  for (int i = 0; i < 13 && fields >> field; ++i) {
    if (i == 11) utime = std::stod(field);
    if (i == 12) stime = std::stod(field);
  }
  if (utime < 0 || stime < 0) return {};
  // Ticks become seconds: 250 ticks at 100 per second give 2.5.
  const auto tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  return {utime / tick, stime / tick};
}

double CpuSeconds(pid_t pid) {
  CpuTime t = CpuUsed(pid);
  return t.Known() ? t.Total() : -1;
}

long RssKb(pid_t pid) {
  if (pid <= 0) return 0;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// own_ is declared before ws_, so the context exists when the stream is built on it and outlives
// it on destruction.
RawPeer::RawPeer() : own_(std::make_unique<asio::io_context>()), ws_(*own_) {}
RawPeer::RawPeer(asio::io_context& ioc) : ws_(ioc) {}

bool RawPeer::Open(unsigned short port, int receiveBuffer, const std::string& host, const std::string& target) {
  beast::error_code ec;
  auto& sock = beast::get_lowest_layer(ws_).socket();
  auto address = asio::ip::make_address(host, ec);
  if (ec) return false;
  sock.open(address.is_v6() ? tcp::v6() : tcp::v4(), ec);
  // Set before connecting, since the TCP handshake fixes the window scaling. 0 keeps the system
  // default.
  if (receiveBuffer) sock.set_option(asio::socket_base::receive_buffer_size(receiveBuffer), ec);
  sock.connect(tcp::endpoint(address, port), ec);
  if (ec) return false;
  sock.set_option(tcp::no_delay(true), ec);
  ws_.handshake(host, target, ec);
  if (ec) return false;
  ws_.text(true);
  open_ = true;
  return true;
}

bool RawPeer::Send(const std::string& text) {
  beast::error_code ec;
  ws_.write(asio::buffer(text), ec);
  return !ec;
}

bool RawPeer::ReadUntil(const std::string& needle, int maxMessages) {
  for (int i = 0; i < maxMessages; ++i) {
    beast::flat_buffer buffer;
    beast::error_code ec;
    ws_.read(buffer, ec);
    if (ec) return false;
    if (beast::buffers_to_string(buffer.data()).find(needle) != std::string::npos) return true;
  }
  return false;
}

void RawPeer::Kill() {
  beast::error_code ec;
  beast::get_lowest_layer(ws_).socket().close(ec);
  open_ = false;
}

void RawPeer::AsyncOpen(const std::string& host, unsigned short port, std::function<void(bool)> done) {
  beast::error_code ec;
  auto address = asio::ip::make_address(host, ec);
  if (ec) {
    // Posted rather than called directly, so done runs from the io_context here too, not inside
    // AsyncOpen.
    asio::post(ws_.get_executor(), [done] { done(false); });
    return;
  }
  auto self = shared_from_this();
  beast::get_lowest_layer(ws_).async_connect(
      tcp::endpoint(address, port), [self, host, done](beast::error_code ec) {
        if (ec) return done(false);
        beast::error_code ignored;
        beast::get_lowest_layer(self->ws_).socket().set_option(tcp::no_delay(true), ignored);
        self->ws_.async_handshake(host, "/relay", [self, done](beast::error_code ec) {
          if (ec) return done(false);
          self->ws_.text(true);
          // Set before done runs, so that done can already call Queue.
          self->open_ = true;
          done(true);
        });
      });
}

void RawPeer::StartReading(std::function<void(const std::string&)> onMessage, std::function<void()> onClosed) {
  auto self = shared_from_this();
  ws_.async_read(buffer_, [self, onMessage = std::move(onMessage), onClosed = std::move(onClosed)](
                              beast::error_code ec, std::size_t) mutable {
    if (ec) {
      self->open_ = false;
      if (onClosed) onClosed();
      return;
    }
    std::string text = beast::buffers_to_string(self->buffer_.data());
    // async_read appends to buffer_, so without this the next message would arrive with this one
    // still in front.
    self->buffer_.consume(self->buffer_.size());
    onMessage(text);
    self->StartReading(std::move(onMessage), std::move(onClosed));
  });
}

void RawPeer::Queue(std::string text) {
  if (!open_) return;
  queue_.push_back(std::move(text));
  // With a write in flight, its handler picks the new message up; a second overlapping write isn't
  // allowed on the stream.
  if (!writing_) WriteNext();
}

void RawPeer::Close() {
  if (!open_) return;
  // Makes Queue refuse new text and stops WriteNext after the current write. With three messages
  // queued and one being sent, the loop drops the last two.
  open_ = false;
  // A write in flight still owns the front message.
  while (queue_.size() > (writing_ ? 1u : 0u)) queue_.pop_back();
  auto self = shared_from_this();
  ws_.async_close(websocket::close_code::normal, [self](beast::error_code) {
    beast::error_code ec;
    beast::get_lowest_layer(self->ws_).socket().close(ec);
  });
}

void RawPeer::WriteNext() {
  if (queue_.empty() || !open_) {
    writing_ = false;
    return;
  }
  writing_ = true;
  auto self = shared_from_this();
  // The buffer only points at the front string, so that must stay in place until the handler pops
  // it; push_back on a deque doesn't move it.
  ws_.async_write(asio::buffer(queue_.front()), [self](beast::error_code ec, std::size_t) {
    if (!self->queue_.empty()) self->queue_.pop_front();
    if (ec) {
      self->open_ = false;
      self->queue_.clear();
      self->writing_ = false;
      return;
    }
    self->WriteNext();
  });
}

}  // namespace benchrelay
