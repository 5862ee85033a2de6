#pragma once
// One client connection of the relay: the WebSocket stream, its ordered
// output queue and the rate window. Silence, pings and closing deadlines are
// looked at by the service's sweep (one timer for all clients), which calls
// Tick only for the sessions that need something. Everything about rooms
// lives in RelayService; the fields marked below belong to it.
// Everything the session reads arrives on its strand, so those fields are
// only ever touched there.
#include <atomic>
// Boost 1.74 asio needs <utility> first in C++20.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/net/Listener.h"
#include "server/relay/RelayStream.h"

namespace server {

class RelayService;
struct RelayRoom;
namespace websocket = beast::websocket;

class RelaySession : public std::enable_shared_from_this<RelaySession> {
 public:
  RelaySession(std::shared_ptr<RelayService> service, beast::tcp_stream stream, std::string address);
  ~RelaySession();

  // Completes the WebSocket handshake on the already read upgrade request.
  void Start(Request request);
  // Queues one text message; callable from any thread. Messages leave in the
  // order of the calls.
  void Send(std::shared_ptr<const std::string> text);
  // The same in two steps, for a room that queues under its lock and starts
  // the writes after it: true when Kick() must follow.
  bool Enqueue(std::shared_ptr<const std::string> text);
  void Kick();
  // Sends what is queued, then a close frame with `code` and `reason`.
  void Close(websocket::close_code code, std::string reason);
  // Announced by the client before it goes to the background: silence is
  // tolerated up to `keepAlive` instead of the usual drop timeout.
  void SetPaused(bool paused) { paused_ = paused; }
  asio::any_io_executor Executor() { return ws_.get_executor(); }
  // Unsent output, in bytes.
  std::size_t QueuedBytes() const { return queuedBytes_.load(); }
  // Forgets the unsent output and closes the socket (the output budget is
  // spent); returns the bytes freed.
  std::size_t Drop();
  // For the service's sweep, from any thread: whether Tick has work now.
  bool NeedsTick(std::int64_t nowMs) const;
  // Runs Tick on the session's executor.
  void PostTick();

  // The client's address (per-address caps); fixed at creation.
  const std::string address;
  // In a room or not, as the service seats and unseats the session: a
  // connected session in no room for too long is closed.
  void SetInRoom(bool inRoom);

  // The service's, touched on this session's strand only.
  std::string appVersion;
  // Joins by name that found no room in the minute from failedJoinsSinceMs.
  int failedJoins = 0;
  std::int64_t failedJoinsSinceMs = 0;
  std::atomic<bool> connected{false};  // also read by the sweep
  std::chrono::milliseconds keepAlive{0};
  std::shared_ptr<RelayRoom> room;
  int actor = 0;

 private:
  struct Out {
    enum Kind { Text, Ping, CloseFrame } kind = Text;
    std::shared_ptr<const std::string> text;
    websocket::close_reason reason;
  };

  void OnAccept(beast::error_code ec);
  void Read();
  void OnRead(beast::error_code ec, std::size_t bytes);
  bool WithinRate();
  bool Closing();
  // Queues `out`; with `kick`, starts the writer itself, else returns true
  // when the caller must (Kick).
  bool Push(Out out, bool kick = true);
  // Writes the one queued message from the calling thread (if the socket
  // has been written nothing for `quiet`); false when it must go the usual
  // way (a Flush on the session's executor).
  bool SendDirect(std::chrono::nanoseconds quiet);
  void Flush();
  void Tick();
  void OnWritable();
  void HardClose();
  std::int64_t NowMs() const;

  std::shared_ptr<RelayService> service_;
  websocket::stream<RelayStream> ws_;
  beast::flat_buffer buffer_;

  std::mutex outMutex_;
  std::deque<Out> out_;
  std::atomic<std::size_t> queuedBytes_{0};  // changed under outMutex_
  bool writing_ = false;
  bool closing_ = false;

  std::atomic<std::int64_t> lastHeardMs_{0};
  std::atomic<bool> paused_{false};
  std::atomic<std::int64_t> closingSinceMs_{0};  // written on the strand
  std::atomic<std::int64_t> openedMs_{0};        // written on the strand
  std::atomic<bool> inRoom_{false};
  std::atomic<std::int64_t> roomlessSinceMs_{0};
  std::int64_t lastPingMs_ = 0;      // strand only
  std::int64_t windowStartMs_ = 0;   // strand only
  int windowCount_ = 0;              // strand only
  std::atomic<bool> open_{false};    // written on the strand: handshake done, reading
  bool admitted_ = false;
  std::atomic<std::thread::id> thread_{};  // the thread serving the session
};

}  // namespace server
