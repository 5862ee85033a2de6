/*
 * Plays one side of a JSON protocol over a WebSocket, with a background thread doing the I/O while
 * the caller sends and waits. The constructor connects, starts the read loop and that thread, then
 * waits for the "connected" reply. Outgoing text is posted to the stream's strand; incoming
 * messages collect in a mutex-guarded inbox that the waiting calls search in arrival order.
 */
#include "HostilePeer.h"

// Boost 1.74 asio needs <utility> first in C++20.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <boost/beast/websocket.hpp>

namespace e2e {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using json = nlohmann::json;

struct HostilePeer::Impl {
  asio::io_context ioc;
  websocket::stream<beast::tcp_stream> ws{asio::make_strand(ioc)};
  beast::flat_buffer buffer;
  // Touched only on the strand, so it needs no lock.
  std::deque<std::string> outbox;
  std::thread thread;
  mutable std::mutex mutex;
  std::condition_variable arrived;
  std::vector<json> inbox;
  std::size_t seen = 0;
  std::int32_t lastT = 0;

  void Read() {
    ws.async_read(buffer, [this](beast::error_code ec, std::size_t) {
      if (ec) return;
      // With exceptions off, malformed text yields a discarded value, which the is_object checks
      // then pass over.
      json message = json::parse(beast::buffers_to_string(buffer.data()), nullptr, false);
      buffer.consume(buffer.size());
      {
        std::lock_guard lock(mutex);
        if (message.is_object() && message.contains("t") && message["t"].is_number_integer())
          lastT = message["t"].get<std::int32_t>();
        inbox.push_back(std::move(message));
      }
      arrived.notify_all();
      Read();
    });
  }
  void Write() {
    // The buffer points into the front string, so that string stays queued until its write
    // completes.
    ws.async_write(asio::buffer(outbox.front()), [this](beast::error_code ec, std::size_t) {
      outbox.pop_front();
      if (!ec && !outbox.empty()) Write();
    });
  }
};

HostilePeer::HostilePeer(unsigned short port, const std::string& lobby) : impl_(std::make_unique<Impl>()) {
  auto& sock = beast::get_lowest_layer(impl_->ws);
  sock.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  impl_->ws.handshake("127.0.0.1", "/relay");
  impl_->ws.text(true);
  // Queued before the thread starts, so run() has work and does not return at once.
  impl_->Read();
  impl_->thread = std::thread([this] { impl_->ioc.run(); });
  Send({{"op", "connect"}, {"appVersion", lobby}, {"keepAlive", 30000}});
  WaitForOp("connected");
}

HostilePeer::~HostilePeer() { Vanish(); }

void HostilePeer::Send(const json& message) {
  asio::post(impl_->ws.get_executor(), [this, text = message.dump()] {
    impl_->outbox.push_back(text);
    // A size of 1 means no write is in flight; otherwise the completion handler takes this message
    // in turn.
    if (impl_->outbox.size() == 1) impl_->Write();
  });
}

void HostilePeer::Event(int code, const json& data, bool toAll) {
  Send({{"op", "event"}, {"code", code}, {"to", toAll ? "all" : "others"}, {"data", data}});
}

// Messages passed over are not offered again: with "joined" then "event" in the inbox, waiting for
// "event" first makes a later wait for "joined" miss it.
HostilePeer::json HostilePeer::WaitFor(const std::function<bool(const json&)>& match, std::chrono::milliseconds limit) {
  std::unique_lock lock(impl_->mutex);
  auto end = std::chrono::steady_clock::now() + limit;
  while (true) {
    for (; impl_->seen < impl_->inbox.size(); ++impl_->seen)
      if (match(impl_->inbox[impl_->seen])) return impl_->inbox[impl_->seen++];
    // A message that arrives right at the deadline still gets one more pass.
    if (impl_->arrived.wait_until(lock, end) == std::cv_status::timeout && impl_->seen == impl_->inbox.size())
      return nullptr;
  }
}

HostilePeer::json HostilePeer::WaitForOp(const std::string& op, std::chrono::milliseconds limit) {
  return WaitFor([&](const json& m) { return m.is_object() && m.value("op", "") == op; }, limit);
}

HostilePeer::json HostilePeer::WaitForEvent(int code, std::chrono::milliseconds limit) {
  return WaitFor([&](const json& m) { return m.is_object() && m.value("op", "") == "event" && m.value("code", -1) == code; },
                 limit);
}

std::int32_t HostilePeer::ServerTime() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->lastT;
}

void HostilePeer::Vanish() {
  asio::post(impl_->ws.get_executor(), [this] {
    beast::error_code ec;
    beast::get_lowest_layer(impl_->ws).socket().close(ec);
    impl_->ioc.stop();
  });
  // After the first call the thread is no longer joinable, so the destructor's call skips this.
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::string PeerRecord(const std::string& nickname) {
  json user = {{"id", "peer-0000"}, {"nickname", nickname}, {"icon_id", ""}, {"level", 3}, {"exp", 200},
               {"rating", {{"rankingTerm", ""}, {"rating", 1500}}}, {"salt", ""}, {"seMode", 0}, {"seText", "ゴゴゴゴ"},
               {"rank", 0}, {"boardID", 0}, {"isCVMember", false}};
  // Serialized here, so an event carries the record as a JSON string, not an object.
  return user.dump();
}

}  // namespace e2e
