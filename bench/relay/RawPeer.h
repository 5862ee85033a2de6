#pragma once
// A bare WebSocket peer of the room relay for the load and soak tools: no
// client layer, no clock, no JSON library, so that thousands fit in one
// process. Blocking use (its own io_context) for floods and setup; or
// asynchronous use on a shared io_context (one per driver thread), where
// writes are queued and sent one at a time in order.
#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
// Boost 1.74 asio needs <utility> first in C++20.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <boost/beast/websocket.hpp>

namespace benchrelay {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Monotonic microseconds, for round trips measured inside one process.
std::int64_t NowUs();
// Resident set size of a process in KiB (0 when it can't be read).
long RssKb(pid_t pid);
// CPU seconds a process has used so far, in user space and in the kernel
// (which, on loopback, runs the receiver's side of every send too).
struct CpuTime {
  double user = -1, system = -1;  // -1: unknown
  bool Known() const { return user >= 0 && system >= 0; }
  double Total() const { return user + system; }
  // What was used since `start`; unknown when either is.
  CpuTime Since(const CpuTime& start) const {
    if (!Known() || !start.Known()) return {};
    return {user - start.user, system - start.system};
  }
};
CpuTime CpuUsed(pid_t pid);
// User and system together; -1 when unknown.
double CpuSeconds(pid_t pid);

class RawPeer : public std::enable_shared_from_this<RawPeer> {
 public:
  using Stream = websocket::stream<beast::tcp_stream>;

  RawPeer();                                 // its own io_context: blocking use only
  explicit RawPeer(asio::io_context& ioc);   // a shared one: either use
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  // Blocking. Connects (TCP_NODELAY, optionally a small receive buffer),
  // upgrades on `target` and switches to text frames; false on any error.
  bool Open(unsigned short port, int receiveBuffer = 0, const std::string& host = "127.0.0.1",
            const std::string& target = "/relay");
  bool Send(const std::string& text);
  // Reads until a message holding `needle`; false on error or after
  // `maxMessages` others.
  bool ReadUntil(const std::string& needle, int maxMessages = 50);
  // Closes the socket at once (no close frame): a dropped device.
  void Kill();
  Stream& ws() { return ws_; }

  // Asynchronous (shared io_context; the peer must be owned by a shared_ptr).
  // `done(true)` once the upgrade is through.
  void AsyncOpen(const std::string& host, unsigned short port, std::function<void(bool)> done);
  // Reads every message into `onMessage` until the connection ends (Kill()
  // from `onMessage` ends it too), then calls `onClosed` once.
  void StartReading(std::function<void(const std::string&)> onMessage, std::function<void()> onClosed);
  // Queues a text message; messages leave in the order queued.
  void Queue(std::string text);
  // Ends the session with a normal close frame, as a client that disconnects.
  void Close();
  bool IsOpen() const { return open_; }

 private:
  void WriteNext();

  std::unique_ptr<asio::io_context> own_;
  Stream ws_;
  beast::flat_buffer buffer_;
  std::deque<std::string> queue_;
  bool writing_ = false;
  bool open_ = false;
};

}  // namespace benchrelay
