#pragma once
// The transport under a relay session's WebSocket stream: reads go straight
// to the socket; everything written (the session's own ready-made frames and
// whatever Beast writes itself: the handshake answer, pongs, close frames)
// is gathered in one buffer and leaves in as few writes as possible, one in
// flight at a time. A session flushes once per turn, so the messages that
// arrived for it meanwhile share one system call instead of one each.
//
// Only ever used from its session's executor (strand), like the socket.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <boost/beast/websocket.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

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
  using next_layer_type = boost::beast::tcp_stream;
  using executor_type = next_layer_type::executor_type;

  explicit RelayStream(next_layer_type stream) : next_(std::move(stream)) {}

  executor_type get_executor() noexcept { return next_.get_executor(); }
  next_layer_type& next_layer() noexcept { return next_; }
  const next_layer_type& next_layer() const noexcept { return next_; }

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
    std::size_t n = 0;
    header[n++] = static_cast<unsigned char>(0x80 | opcode);
    std::size_t size = payload.size();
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
    pending_.append(reinterpret_cast<const char*>(header), n);
    pending_.append(payload.data(), payload.size());
  }
  // Bytes gathered and not yet handed to the socket.
  std::size_t Pending() const { return pending_.size(); }
  // A write is on its way; what is added now leaves after it.
  bool Busy() const { return writing_; }
  bool Failed() const { return static_cast<bool>(error_); }
  // Hands the gathered output to the socket unless a write is in flight.
  void Flush() { StartWrite(); }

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
          if (error_) return held->Complete(error_, 0);
          std::size_t size = boost::asio::buffer_size(b);
          std::size_t at = pending_.size();
          pending_.resize(at + size);
          boost::asio::buffer_copy(boost::asio::buffer(pending_.data() + at, size), b);
          // Answered once these bytes have left: a close frame must be on the
          // wire before Beast shuts the socket down.
          held_ = std::move(held);
          heldBytes_ = size;
          StartWrite();
        },
        handler, buffers);
  }

 private:
  void StartWrite() {
    if (writing_ || error_ || pending_.empty()) return;
    auto keep = owner_.lock();
    if (!keep) return;
    if (!held_) {
      // Mostly the socket takes it all at once: no operation to wait for, so
      // the next turn's output need not wait for a completion either. Beast's
      // own writes go the asynchronous way, which answers them when done.
      boost::beast::error_code ec;
      std::size_t sent = next_.socket().write_some(boost::asio::buffer(pending_), ec);
      if (ec && ec != boost::asio::error::would_block && ec != boost::asio::error::try_again) {
        error_ = ec;
        if (failed_) failed_();
        return;
      }
      if (sent == pending_.size()) {
        if (pending_.capacity() > 256 * 1024) std::string().swap(pending_);
        pending_.clear();
        return;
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
  }

  void OnWritten(boost::beast::error_code ec) {
    writing_ = false;
    // A buffer that once held a burst is not kept at that size.
    if (inflight_.capacity() > 256 * 1024) std::string().swap(inflight_);
    inflight_.clear();
    auto held = std::move(inflightHeld_);
    if (ec) {
      error_ = ec;
      if (held) held->Complete(ec, 0);
      if (auto waiting = std::move(held_)) waiting->Complete(ec, 0);
      if (failed_) failed_();
      return;
    }
    if (held) held->Complete({}, inflightHeldBytes_);
    if (!pending_.empty()) {
      StartWrite();
    } else if (writable_) {
      writable_();
    }
  }

  next_layer_type next_;
  std::string pending_;
  std::string inflight_;
  std::unique_ptr<relay_stream_detail::Held> held_, inflightHeld_;
  std::size_t heldBytes_ = 0, inflightHeldBytes_ = 0;
  bool writing_ = false;
  boost::beast::error_code error_;
  std::weak_ptr<void> owner_;
  std::function<void()> writable_, failed_;
};

// Beast tears a connection down through these (found by argument lookup).
template <class Handler>
void async_teardown(boost::beast::role_type role, RelayStream& stream, Handler&& handler) {
  using boost::beast::websocket::async_teardown;
  async_teardown(role, stream.next_layer().socket(), std::forward<Handler>(handler));
}

inline void teardown(boost::beast::role_type role, RelayStream& stream, boost::beast::error_code& ec) {
  using boost::beast::websocket::teardown;
  teardown(role, stream.next_layer().socket(), ec);
}

}  // namespace server
