#pragma once
// A real relay on loopback (listener on two io_context threads, relay
// connections on io_contexts of their own unless told otherwise) and
// clients that record every callback, polled together by PumpUntil.
#include <gtest/gtest.h>

// Boost 1.74 asio needs <utility> first in C++20.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "online/relay/RelayClient.h"
#include "server/net/Listener.h"
#include "server/relay/RelayService.h"

// The constructor builds the service first, then the listener that feeds it, and starts the
// threads last; the destructor takes this down again. Tests reach the server through `port` and
// look into it through `service`.
class RelayServer {
 public:
  // `spread` > 0: relay connections move to that many single-threaded
  // io_contexts, as brickfield-server runs them; 0: they stay on the
  // listener's two threads (strands).
  explicit RelayServer(server::RelayOptions options = {}, int spread = 2) {
    service = server::RelayService::Create(options);
    std::vector<server::asio::io_context*> contexts;
    for (int i = 0; i < spread; ++i) {
      spreadContexts.push_back(std::make_unique<server::asio::io_context>(1));
      // The guard keeps run() from returning while its context is idle, so the thread is still
      // there when the first connection is moved over.
      spreadWork.emplace_back(spreadContexts.back()->get_executor());
      contexts.push_back(spreadContexts.back().get());
    }
    // Set before the listener runs, so the contexts are in place before the first upgrade can
    // arrive. With spread 0 the list is empty.
    service->SpreadOver(contexts);
    // Port 0 asks the system for a free port, so servers in parallel tests do not collide. The
    // callback answers a request for an unknown route with 404.
    listener =
        std::make_shared<server::Listener>(ioc, server::tcp::endpoint(server::asio::ip::make_address("127.0.0.1"), 0),
                                           [](const server::Request& request, const server::tcp::endpoint&) {
                                             return server::JsonError(request.version(), request.keep_alive(),
                                                                      server::http::status::not_found, "no such route");
                                           });
    // The handler holds its own shared pointer to the service, so the service lives at least as
    // long as the handler.
    listener->AddUpgradeHandler("/relay", [svc = service](server::beast::tcp_stream stream, server::Request request) {
      svc->Accept(std::move(stream), std::move(request));
    });
    listener->Run();
    port = listener->Port();
    for (int i = 0; i < 2; ++i) threads.emplace_back([this] { ioc.run(); });
    // c refers to the vector's element itself, so spreadContexts must not grow once these threads
    // have started.
    for (auto& c : spreadContexts) threads.emplace_back([&c] { c->run(); });
  }
  // Shutdown and Stop are called while the threads still run. Releasing the guards and stopping
  // the contexts then makes each run() return even with operations pending, so the joins can
  // finish. The joins have to come before the members go, because destroying a joinable
  // std::thread ends the program.
  ~RelayServer() {
    service->Shutdown();
    listener->Stop();
    work.reset();
    spreadWork.clear();
    ioc.stop();
    for (auto& c : spreadContexts) c->stop();
    for (auto& t : threads) t.join();
  }

  // Declared first and so destroyed last, after the guard and the listener that refer to it.
  server::asio::io_context ioc;
  std::optional<server::asio::executor_work_guard<server::asio::io_context::executor_type>> work{ioc.get_executor()};
  std::shared_ptr<server::Listener> listener;
  std::shared_ptr<server::RelayService> service;
  unsigned short port = 0;
  std::vector<std::thread> threads;
  // Declared last: what their handlers own goes before the service does.
  std::vector<std::unique_ptr<server::asio::io_context>> spreadContexts;
  std::vector<server::asio::executor_work_guard<server::asio::io_context::executor_type>> spreadWork;
};

// Records callbacks as short strings ("joined", "entered 2", "joinFailed 32758", ...).
struct Recorder : RelayCallbacks, RelayEventTarget {
  std::vector<std::string> log;
  std::vector<RelayEvent> events;
  std::vector<RelayProperties> propertyUpdates;
  std::vector<RelayRoomInfo> roomList;
  // Compares whole entries, so "playerLeft 1" does not match "playerLeft 12". The log keeps
  // growing, so an entry once seen stays true; to wait for a second occurrence, count instead.
  bool Has(const std::string& entry) const {
    for (const auto& e : log) {
      if (e == entry) return true;
    }
    return false;
  }
  void OnConnectedToMaster() override { log.push_back("connected"); }
  void OnDisconnected(DisconnectCause cause) override {
    log.push_back("disconnected " + std::to_string(static_cast<int>(cause)));
  }
  void OnCreatedRoom() override { log.push_back("created"); }
  void OnCreateRoomFailed(int code, const std::string&) override {
    log.push_back("createFailed " + std::to_string(code));
  }
  void OnJoinedRoom() override { log.push_back("joined"); }
  void OnJoinRoomFailed(int code, const std::string&) override { log.push_back("joinFailed " + std::to_string(code)); }
  void OnJoinRandomFailed(int code, const std::string&) override {
    log.push_back("randomFailed " + std::to_string(code));
  }
  void OnLeftRoom() override { log.push_back("left"); }
  void OnPlayerEnteredRoom(int actor) override { log.push_back("entered " + std::to_string(actor)); }
  void OnPlayerLeftRoom(int actor) override { log.push_back("playerLeft " + std::to_string(actor)); }
  void OnMasterClientSwitched(int actor) override { log.push_back("master " + std::to_string(actor)); }
  void OnRoomPropertiesUpdate(const RelayProperties& changed) override { propertyUpdates.push_back(changed); }
  void OnRoomListUpdate(const std::vector<RelayRoomInfo>& rooms) override {
    // Only the latest list is kept; the log entry tells that one arrived.
    roomList = rooms;
    log.push_back("roomList");
  }
  void OnOperationFailed(const std::string& request, int code, const std::string&) override {
    log.push_back("failed " + request + " " + std::to_string(code));
  }
  void OnEvent(const RelayEvent& event) override { events.push_back(event); }
};

struct TestClient {
  // Registers the address of its own recorder with the client, so a TestClient must stay where it
  // was built; tests pass pointers to it. The short ping interval lets timing tests finish
  // quickly.
  TestClient(unsigned short port, const std::string& version, float keepAlive = 0) {
    client.Settings().Port = port;
    client.Settings().PingIntervalMs = 100;
    client.SetAppVersion(version);
    client.SetKeepAliveInBackground(keepAlive);
    client.AddCallbackTarget(&rec);
    client.AddEventTarget(&rec);
  }
  RelayClient client;
  Recorder rec;
};

// Services every client until `done` holds or `timeoutMs` passes.
inline bool PumpUntil(const std::vector<TestClient*>& clients, const std::function<bool()>& done,
                      int timeoutMs = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    // Clients are serviced before the condition is tested, so `done` sees the effects of this
    // round. It may be called many times, and one caller does its sending from inside it.
    for (auto* c : clients) c->client.Service();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // One last look, for a condition that came true during the final sleep or a timeout of zero.
  return done();
}

// The condition never holds, so this services the clients for the whole time given.
inline void Pump(const std::vector<TestClient*>& clients, int ms) {
  PumpUntil(
      clients, [] { return false; }, ms);
}

// Starts all the connections before waiting, so they proceed side by side under one time limit.
// Returns false at once if a Connect is refused.
inline bool ConnectAll(const std::vector<TestClient*>& clients) {
  for (auto* c : clients) {
    if (!c->client.Connect()) return false;
  }
  return PumpUntil(clients, [&] {
    for (auto* c : clients) {
      if (c->client.State() != ClientState::ConnectedToMaster) return false;
    }
    return true;
  });
}

// `n` clients of one version, owned here; `all` is the list the pump helpers take.
struct ClientCrowd {
  ClientCrowd(int n, unsigned short port, const std::string& version) {
    for (int i = 0; i < n; ++i) {
      owned.push_back(std::make_unique<TestClient>(port, version));
      all.push_back(owned.back().get());
    }
  }
  std::vector<std::unique_ptr<TestClient>> owned;
  std::vector<TestClient*> all;
};

// A bare synchronous WebSocket peer for sending what a well-behaved client never would.
// `receiveBuffer` > 0 shrinks the socket's receive buffer (a client that
// reads slowly fills the server's queue sooner).
struct RawPeer {
  // `from`: the local address to connect from (another loopback address
  // stands for another device).
  explicit RawPeer(unsigned short port, int receiveBuffer = 0, const char* from = nullptr) : ws(ioc) {
    namespace asio = boost::asio;
    auto& sock = boost::beast::get_lowest_layer(ws);
    if (receiveBuffer > 0 || from) sock.socket().open(asio::ip::tcp::v4());
    if (receiveBuffer > 0) sock.socket().set_option(asio::socket_base::receive_buffer_size(receiveBuffer));
    if (from) sock.socket().bind(asio::ip::tcp::endpoint(asio::ip::make_address(from), 0));
    sock.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    sock.expires_after(std::chrono::seconds(5));
    ws.handshake("127.0.0.1", "/relay");
    ws.text(true);
  }
  void Send(const std::string& text) { ws.write(boost::asio::buffer(text)); }
  // Next message, or "" when the connection ended (error in `ec`).
  std::string Read(boost::beast::error_code& ec) {
    // Asynchronous, because the stream's expiry applies to asynchronous reads only.
    boost::beast::flat_buffer buffer;
    boost::beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(5));
    ws.async_read(buffer, [&](boost::beast::error_code e, std::size_t) { ec = e; });
    ioc.restart();
    ioc.run();
    return ec ? "" : boost::beast::buffers_to_string(buffer.data());
  }
  nlohmann::json ReadJson() {
    boost::beast::error_code ec;
    std::string text = Read(ec);
    return ec ? nlohmann::json() : nlohmann::json::parse(text);
  }
  boost::asio::io_context ioc;
  boost::beast::websocket::stream<boost::beast::tcp_stream> ws;
};
