#pragma once
// The transport under a relay session's WebSocket stream: reads go straight
// to the socket; everything written (the session's own ready-made frames and
// whatever Beast writes itself: the handshake answer, pongs, close frames)
// is gathered in one buffer and leaves in as few writes as possible, one in
// flight at a time. A session flushes once per turn, so the messages that
// arrived for it meanwhile share one system call instead of one each.
//
// Used from its session's executor (strand), like the socket, except for
// SendNow, which other threads call; a mutex keeps the two apart.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <sys/socket.h>
#include <sys/uio.h>

namespace server {

namespace relay_stream_detail {
namespace asio = boost::asio;
namespace beast = boost::beast;

// A write of Beast's waiting for its bytes to be on the wire (Beast keeps at
// most one write going, so one is all there can be).
struct Held {
  virtual ~Held() = default;
  virtual void Complete(beast::error_code ec, std::size_t bytes) = 0;
};

template <class Handler, class Executor>
struct HeldOf final : Held {
  HeldOf(Handler h, Executor ex) : handler(std::move(h)), work(std::move(ex)) {}
  void Complete(beast::error_code ec, std::size_t bytes) override {
    // Never inline: Beast's handler may start the next write at once.
    asio::post(work, beast::bind_handler(std::move(handler), ec, bytes));
  }
  Handler handler;
  Executor work;
};

}  // namespace relay_stream_detail

class RelayStream {
 public:
  using executor_type = boost::beast::tcp_stream::executor_type;

  explicit RelayStream(boost::beast::tcp_stream stream) : next_(std::move(stream)) {}

  executor_type get_executor() noexcept { return next_.get_executor(); }
  // For options only; the socket is closed through Close (or Beast's
  // teardown), never directly, so that SendNow never writes to a descriptor
  // number that has been closed and given to another connection.
  boost::asio::ip::tcp::socket& Socket() noexcept { return next_.socket(); }

  // Keeps the owner alive while a write is in flight; `writable` is called
  // (on the executor) whenever the gathered output has left and more may be
  // added, `failed` once when a write fails.
  void SetOwner(std::weak_ptr<void> owner, std::function<void()> writable, std::function<void()> failed) {
    // Writes are tried at once (see StartWrite); asynchronous operations work
    // the same on a non-blocking socket.
    boost::beast::error_code ec;
    next_.socket().non_blocking(true, ec);
    owner_ = std::move(owner);
    writable_ = std::move(writable);
    failed_ = std::move(failed);
  }

  // Adds one unfragmented, unmasked frame (server to client) to the output.
  void AppendFrame(unsigned char opcode, std::string_view payload) {
    unsigned char header[10];
    std::size_t n = FrameHeader(header, opcode, payload.size());
    std::lock_guard lock(mutex_);
    pending_.append(reinterpret_cast<const char*>(header), n);
    pending_.append(payload.data(), payload.size());
  }

  enum class SendResult { NotSent, Sent, Started };
  // From any thread: writes one frame straight to the socket when nothing
  // is gathered or in flight, so a message for a client served by another
  // thread needs no hand-over to that thread (and no wake-up of it).
  // NotSent: nothing was written, queue it as usual. Started: the socket
  // took part of it; the rest is gathered and a Flush on the executor must
  // follow.
  // `quiet`: only when the socket was last written longer ago than that (a
  // busier client does better with its messages gathered into one write).
  SendResult SendNow(unsigned char opcode, std::string_view payload, std::chrono::nanoseconds quiet = {}) {
    unsigned char header[10];
    std::size_t n = FrameHeader(header, opcode, payload.size());
    auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    if (closed_ || error_ || writing_ || !pending_.empty()) return SendResult::NotSent;
    if (quiet.count() && now - lastWrite_ < quiet) return SendResult::NotSent;
    lastWrite_ = now;
    iovec parts[2] = {{header, n}, {const_cast<char*>(payload.data()), payload.size()}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    ssize_t sent = ::sendmsg(next_.socket().native_handle(), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    // Errors are left for the executor's own write to find and report.
    if (sent <= 0) return SendResult::NotSent;
    std::size_t done = static_cast<std::size_t>(sent);
    if (done == n + payload.size()) return SendResult::Sent;
    if (done < n) {
      pending_.append(reinterpret_cast<const char*>(header) + done, n - done);
      done = 0;
    } else {
      done -= n;
    }
    pending_.append(payload.data() + done, payload.size() - done);
    return SendResult::Started;
  }

  // A write is on its way; what is added now leaves after it.
  bool Busy() {
    std::lock_guard lock(mutex_);
    return writing_;
  }
  bool Failed() {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(error_);
  }
  // Hands the gathered output to the socket unless a write is in flight.
  void Flush() { After(StartWrite()); }
  // Shuts the socket down and closes it.
  void Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    boost::beast::error_code ec;
    next_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
    next_.socket().close(ec);
  }
  // The closing handshake is under way: nothing more is written from
  // outside the executor, which closes the socket at its end.
  void StopSending() {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }

  template <class MutableBuffers, class Handler>
  auto async_read_some(const MutableBuffers& buffers, Handler&& handler) {
    return next_.socket().async_read_some(buffers, std::forward<Handler>(handler));
  }

  template <class ConstBuffers, class Handler>
  auto async_write_some(const ConstBuffers& buffers, Handler&& handler) {
    return boost::asio::async_initiate<Handler, void(boost::beast::error_code, std::size_t)>(
        [this](auto h, const ConstBuffers& b) {
          using H = std::decay_t<decltype(h)>;
          auto ex = boost::asio::prefer(boost::asio::get_associated_executor(h, get_executor()),
                                        boost::asio::execution::outstanding_work.tracked);
          auto held = std::make_unique<relay_stream_detail::HeldOf<H, decltype(ex)>>(std::move(h), std::move(ex));
          Next next = Next::None;
          {
            std::lock_guard lock(mutex_);
            if (error_) return held->Complete(error_, 0);
            std::size_t size = boost::asio::buffer_size(b);
            std::size_t at = pending_.size();
            pending_.resize(at + size);
            boost::asio::buffer_copy(boost::asio::buffer(pending_.data() + at, size), b);
            // Answered once these bytes have left: a close frame must be on the
            // wire before Beast shuts the socket down.
            held_ = std::move(held);
            heldBytes_ = size;
            next = StartWriteLocked();
          }
          After(next);
        },
        handler, buffers);
  }

 private:
  // What the owner must hear once the lock is let go.
  enum class Next { None, Writable, Failed };

  static std::size_t FrameHeader(unsigned char* header, unsigned char opcode, std::size_t size) {
    std::size_t n = 0;
    header[n++] = static_cast<unsigned char>(0x80 | opcode);
    if (size < 126) {
      header[n++] = static_cast<unsigned char>(size);
    } else if (size <= 0xffff) {
      header[n++] = 126;
      header[n++] = static_cast<unsigned char>(size >> 8);
      header[n++] = static_cast<unsigned char>(size);
    } else {
      header[n++] = 127;
      for (int shift = 56; shift >= 0; shift -= 8) header[n++] = static_cast<unsigned char>(size >> shift);
    }
    return n;
  }

  void After(Next next) {
    if (next == Next::Failed && failed_) failed_();
    if (next == Next::Writable && writable_) writable_();
  }

  Next StartWrite() {
    std::lock_guard lock(mutex_);
    return StartWriteLocked();
  }

  Next StartWriteLocked() {
    if (writing_ || error_ || pending_.empty()) return Next::None;
    auto keep = owner_.lock();
    if (!keep) return Next::None;
    if (!held_) {
      // Mostly the socket takes it all at once: no operation to wait for, so
      // the next turn's output need not wait for a completion either. Beast's
      // own writes go the asynchronous way, which answers them when done.
      boost::beast::error_code ec;
      lastWrite_ = std::chrono::steady_clock::now();
      std::size_t sent = next_.socket().write_some(boost::asio::buffer(pending_), ec);
      if (ec && ec != boost::asio::error::would_block && ec != boost::asio::error::try_again) {
        error_ = ec;
        return Next::Failed;
      }
      if (sent == pending_.size()) {
        if (pending_.capacity() > 256 * 1024) std::string().swap(pending_);
        pending_.clear();
        return Next::None;
      }
      pending_.erase(0, sent);
    }
    writing_ = true;
    std::swap(inflight_, pending_);
    pending_.clear();
    inflightHeld_ = std::move(held_);
    inflightHeldBytes_ = heldBytes_;
    boost::asio::async_write(next_.socket(), boost::asio::buffer(inflight_),
                             [this, keep = std::move(keep)](boost::beast::error_code ec, std::size_t) {
                               OnWritten(ec);
                             });
    return Next::None;
  }

  void OnWritten(boost::beast::error_code ec) {
    Next next = Next::None;
    {
      std::lock_guard lock(mutex_);
      writing_ = false;
      // A buffer that once held a burst is not kept at that size.
      if (inflight_.capacity() > 256 * 1024) std::string().swap(inflight_);
      inflight_.clear();
      auto held = std::move(inflightHeld_);
      if (ec) {
        error_ = ec;
        if (held) held->Complete(ec, 0);
        if (auto waiting = std::move(held_)) waiting->Complete(ec, 0);
        next = Next::Failed;
      } else {
        if (held) held->Complete({}, inflightHeldBytes_);
        next = pending_.empty() ? Next::Writable : StartWriteLocked();
      }
    }
    After(next);
  }

  boost::beast::tcp_stream next_;
  // Guards the output state below and the socket's closing; SendNow comes
  // from other threads, everything else from the executor.
  std::mutex mutex_;
  std::string pending_;
  std::string inflight_;
  std::unique_ptr<relay_stream_detail::Held> held_, inflightHeld_;
  std::size_t heldBytes_ = 0, inflightHeldBytes_ = 0;
  bool writing_ = false;
  bool closed_ = false;
  std::chrono::steady_clock::time_point lastWrite_{};
  boost::beast::error_code error_;
  std::weak_ptr<void> owner_;
  std::function<void()> writable_, failed_;
};

// Beast closes a stream that timed out through this (found by argument lookup).
inline void beast_close_socket(RelayStream& stream) { stream.Close(); }

// Beast tears a connection down through these (found by argument lookup).
template <class Handler>
void async_teardown(boost::beast::role_type role, RelayStream& stream, Handler&& handler) {
  using boost::beast::websocket::async_teardown;
  stream.StopSending();
  async_teardown(role, stream.Socket(), std::forward<Handler>(handler));
}

inline void teardown(boost::beast::role_type role, RelayStream& stream, boost::beast::error_code& ec) {
  using boost::beast::websocket::teardown;
  stream.StopSending();
  teardown(role, stream.Socket(), ec);
}

}  // namespace server
