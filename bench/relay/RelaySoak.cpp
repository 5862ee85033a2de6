// Soak for the room relay, loopback only, bounded in sockets and time.
//
//   relay_soak [--quiet S] [--flood S] [--after S] [--idle N] [--rooms N] [--threads T]
//
// Forks a relay server (the real RelayService behind the real Listener, at
// its default limits) and keeps a normal pair of clients (the real client
// layer) exchanging events in a room throughout. After a quiet phase, floods
// of the kinds that used to hurt every player run together: idle WebSockets
// that never say "connect" and half-open HTTP requests, clients that never
// read while a partner floods their room, oversized frames, and a storm of
// random joins against many waiting rooms. Reports the pair's round trips
// quiet and flooded, what the floods met, and the server's memory before,
// at the end of the flood and after it.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
// Boost 1.74 asio needs <utility> first in C++20.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ForkedRelay.h"
#include "RawPeer.h"
#include "online/relay/RelayClient.h"
#include "server/net/Listener.h"
#include "server/relay/RelayService.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// The floods use the shared raw peer, blocking.
using Peer = benchrelay::RawPeer;
using benchrelay::NowUs;
using benchrelay::RssKb;

struct Counters {
  std::atomic<long> idleOpened{0}, halfOpen{0}, sinksSeated{0}, floodSent{0}, oversized{0}, closedTooBig{0},
      randomJoins{0}, randomAnswers{0};
};

// The normal pair: two clients of the real client layer in one room, each
// sending an event to all every 50 ms and timing its own copy's return.
struct Pair {
  struct Side : RelayEventTarget {
    RelayClient client;
    std::vector<std::int64_t>* rtt = nullptr;
    std::mutex* mutex = nullptr;
    void OnEvent(const RelayEvent& e) override {
      if (e.Sender == client.LocalActor() && e.CustomData.is_array() && e.CustomData.size() >= 1) {
        std::lock_guard lock(*mutex);
        if (rtt) rtt->push_back(NowUs() - e.CustomData[0].get<std::int64_t>());
      }
    }
  };
  Side a, b;
  std::mutex mutex;
  std::vector<std::int64_t> quiet, flooded;
  std::atomic<int> phase{0};  // 0 warm-up, 1 quiet, 2 flooded, 3 after
  std::atomic<bool> stop{false};
  std::atomic<long> disconnects{0};
  bool wasTogether = true;
  std::thread thread;

  bool Start(unsigned short port) {
    for (Side* s : {&a, &b}) {
      s->client.Settings().Port = port;
      s->client.SetAppVersion("Soak-1");
      s->client.AddEventTarget(s);
      s->mutex = &mutex;
      s->client.Connect();
    }
    auto pump = [&](const std::function<bool()>& done) {
      auto end = Clock::now() + std::chrono::seconds(10);
      while (Clock::now() < end && !done()) {
        a.client.Service();
        b.client.Service();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      return done();
    };
    if (!pump([&] { return a.client.IsConnectedAndReady() && b.client.IsConnectedAndReady(); })) return false;
    RoomOptions two;
    two.MaxPlayers = 2;
    a.client.CreateRoom("soak-pair", two);
    if (!pump([&] { return a.client.InRoom(); })) return false;
    b.client.JoinRoom("soak-pair");
    if (!pump([&] { return b.client.InRoom() && a.client.CurrentRoom()->PlayerCount() == 2; })) return false;
    thread = std::thread([this] { Run(); });
    return true;
  }
  void Run() {
    std::int64_t next = NowUs();
    while (!stop) {
      a.client.Service();
      b.client.Service();
      if (NowUs() >= next) {
        {
          std::lock_guard lock(mutex);
          std::vector<std::int64_t>* target = phase == 1 ? &quiet : phase == 2 ? &flooded : nullptr;
          a.rtt = b.rtt = target;
        }
        for (Side* s : {&a, &b}) {
          if (s->client.InRoom()) s->client.RaiseEvent(3, RelayValue::array({NowUs(), "x"}), ReceiverGroup::All);
        }
        next += 50000;
      }
      bool together = a.client.InRoom() && b.client.InRoom();
      if (!together && wasTogether) ++disconnects;
      wasTogether = together;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }
};

void Report(const char* name, std::vector<std::int64_t> v) {
  std::sort(v.begin(), v.end());
  auto pct = [&](double p) { return v.empty() ? 0.0 : v[std::min(v.size() - 1, size_t(p * v.size()))] / 1000.0; };
  std::printf("normal pair, %-8s %6zu round trips  p50 %7.2f ms  p99 %7.2f ms  max %8.2f ms\n", name, v.size(),
              pct(0.5), pct(0.99), pct(1.0));
}

}  // namespace

int main(int argc, char** argv) {
  int quietS = 20, floodS = 120, afterS = 20, idle = 2000, rooms = 2000, threads = 4;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h" || i + 1 >= argc) {
      std::printf(
          "usage: relay_soak [--quiet S] [--flood S] [--after S] [--idle N] [--rooms N] [--threads T]\n"
          "  quiet, flood and after phases in seconds (defaults 20, 120, 20; at most 60, 300, 60);\n"
          "  N idle sockets (default 2000, at most 4000) and N waiting rooms for the random-join storm\n"
          "  (default 2000, at most 4000); T server threads (default 4).\n");
      return a == "--help" || a == "-h" ? 0 : 2;
    }
    int v = std::stoi(argv[++i]);
    if (a == "--quiet") quietS = v;
    else if (a == "--flood") floodS = v;
    else if (a == "--after") afterS = v;
    else if (a == "--idle") idle = v;
    else if (a == "--rooms") rooms = v;
    else if (a == "--threads") threads = v;
  }
  quietS = std::clamp(quietS, 2, 60);
  floodS = std::clamp(floodS, 5, 300);
  afterS = std::clamp(afterS, 2, 60);
  idle = std::clamp(idle, 0, 4000);
  rooms = std::clamp(rooms, 0, 4000);
  threads = std::clamp(threads, 1, 8);
  int limit = quietS + floodS + afterS + 120;
  alarm(limit);
  // Default limits: the floods are meant to meet them. All of them come from
  // this machine, so the cap per address (which would stop most of a flood
  // from one address at once) is off: the relay itself is what is loaded.
  server::RelayOptions options;
  options.maxClientsPerAddress = 0;
  benchrelay::ForkedServer relay = benchrelay::ForkRelay(threads, options, limit);
  std::printf("relay soak: quiet %d s, flood %d s, after %d s; %d idle sockets, %d waiting rooms, %d server threads\n",
              quietS, floodS, afterS, idle, rooms, threads);
  std::fflush(stdout);
  usleep(200000);
  long rssStart = RssKb(relay.pid);

  Pair pair;
  if (!pair.Start(relay.port)) {
    std::fprintf(stderr, "relay_soak: the normal pair could not meet\n");
    kill(relay.pid, SIGTERM);
    return 1;
  }
  pair.phase = 1;
  std::this_thread::sleep_for(std::chrono::seconds(quietS));
  long rssQuiet = RssKb(relay.pid);

  Counters count;
  std::atomic<bool> flooding{true};
  std::vector<std::thread> floods;
  const unsigned short port = relay.port;

  // Idle WebSockets that never say "connect", and half-open HTTP requests;
  // both are reopened as the server closes them.
  floods.emplace_back([&] {
    while (flooding) {
      std::vector<std::unique_ptr<Peer>> held;
      for (int i = 0; i < idle && flooding; ++i) {
        auto p = std::make_unique<Peer>();
        if (p->Open(port)) {
          ++count.idleOpened;
          held.push_back(std::move(p));
        }
      }
      for (int s = 0; s < 12 && flooding; ++s) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  });
  floods.emplace_back([&] {
    asio::io_context ioc;
    while (flooding) {
      std::vector<std::unique_ptr<tcp::socket>> held;
      for (int i = 0; i < idle / 2 && flooding; ++i) {
        auto s = std::make_unique<tcp::socket>(ioc);
        beast::error_code ec;
        s->connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
        if (ec) continue;
        asio::write(*s, asio::buffer(std::string("GET /relay HTTP/1.1\r\nHost: x\r\n")), ec);
        ++count.halfOpen;
        held.push_back(std::move(s));
      }
      for (int s = 0; s < 12 && flooding; ++s) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  });
  // Clients that never read, each with a partner flooding their room with
  // 60 KB events just inside the message rate.
  floods.emplace_back([&] {
    std::string big = R"({"op":"event","code":1,"data":")" + std::string(60000, 'z') + "\"}";
    int round = 0;
    while (flooding) {
      std::vector<std::unique_ptr<Peer>> sinks, flooders;
      for (int i = 0; i < 20; ++i) {
        auto sink = std::make_unique<Peer>(), flood = std::make_unique<Peer>();
        if (!sink->Open(port, 4096) || !flood->Open(port)) continue;
        std::string name = "sink-" + std::to_string(round) + "-" + std::to_string(i);
        sink->Send(R"({"op":"connect","appVersion":"Soak-1"})");
        flood->Send(R"({"op":"connect","appVersion":"Soak-1"})");
        sink->Send(R"({"op":"create","maxPlayers":2,"visible":false,"name":")" + name + "\"}");
        if (!sink->ReadUntil("\"joined\"")) continue;
        flood->Send(R"({"op":"join","name":")" + name + "\"}");
        if (!flood->ReadUntil("\"joined\"")) continue;
        ++count.sinksSeated;
        sinks.push_back(std::move(sink));
        flooders.push_back(std::move(flood));
      }
      // 100 events per second each for five seconds.
      auto next = Clock::now();
      for (int k = 0; k < 500 && flooding; ++k) {
        for (auto& f : flooders) {
          if (f->Send(big)) ++count.floodSent;
        }
        next += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(next);
      }
      for (auto& s : sinks) s->Kill();
      for (auto& f : flooders) f->Kill();
      ++round;
    }
  });
  // Oversized frames: each connection sends one and must be closed with 1009.
  floods.emplace_back([&] {
    std::string huge = R"({"op":"event","code":1,"data":")" + std::string(70000, 'o') + "\"}";
    while (flooding) {
      Peer p;
      if (!p.Open(port)) continue;
      p.Send(R"({"op":"connect","appVersion":"Soak-1"})");
      p.Send(huge);
      ++count.oversized;
      beast::flat_buffer buffer;
      beast::error_code ec;
      for (int i = 0; i < 3 && !ec; ++i) p.ws().read(buffer, ec);
      if (ec == websocket::error::closed && p.ws().reason().code == websocket::close_code::too_big) ++count.closedTooBig;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  // Random-join storm: many waiting rooms of the band in rooms of three, and
  // 60 clients asking for rooms of two of that band within the rate limit.
  std::vector<std::unique_ptr<Peer>> hosts;
  for (int i = 0; i < rooms; ++i) {
    auto h = std::make_unique<Peer>();
    if (!h->Open(port)) continue;
    h->Send(R"({"op":"connect","appVersion":"Soak-1"})");
    h->Send(R"({"op":"create","maxPlayers":3,"props":{"matchingKey":"a"},"lobbyProps":["matchingKey"]})");
    hosts.push_back(std::move(h));
  }
  for (int t = 0; t < 4; ++t) {
    floods.emplace_back([&] {
      std::vector<std::unique_ptr<Peer>> stormers;
      for (int i = 0; i < 15; ++i) {
        auto s = std::make_unique<Peer>();
        if (!s->Open(port)) continue;
        s->Send(R"({"op":"connect","appVersion":"Soak-1"})");
        s->ReadUntil("\"connected\"");
        stormers.push_back(std::move(s));
      }
      const std::string ask = R"({"op":"joinRandom","expect":{"matchingKey":"a"},"maxPlayers":2})";
      auto next = Clock::now();
      while (flooding) {
        for (auto& s : stormers) {
          s->Send(ask);
          ++count.randomJoins;
        }
        for (auto& s : stormers) {
          if (s->ReadUntil("\"error\"")) ++count.randomAnswers;
        }
        next += std::chrono::milliseconds(10);  // 100 per second each, inside the 120 limit
        std::this_thread::sleep_until(next);
      }
    });
  }
  std::printf("flood: %zu waiting rooms up\n", hosts.size());
  std::fflush(stdout);
  pair.phase = 2;
  long rssPeak = 0;
  for (int s = 0; s < floodS; ++s) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    rssPeak = std::max(rssPeak, RssKb(relay.pid));
  }
  pair.phase = 3;
  long rssFloodEnd = RssKb(relay.pid);
  flooding = false;
  for (auto& t : floods) t.join();
  for (auto& h : hosts) h->Kill();
  hosts.clear();
  std::this_thread::sleep_for(std::chrono::seconds(afterS));
  long rssAfter = RssKb(relay.pid);
  pair.stop = true;
  pair.thread.join();

  std::vector<std::int64_t> quiet, flooded;
  {
    std::lock_guard lock(pair.mutex);
    quiet = pair.quiet;
    flooded = pair.flooded;
  }
  Report("quiet", quiet);
  Report("flooded", flooded);
  auto p99 = [](std::vector<std::int64_t> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, size_t(0.99 * v.size()))] / 1000.0;
  };
  double q = p99(quiet), f = p99(flooded);
  std::printf("flooded p99 / quiet p99: %.2f x (goal at most 5 x); pair left its room %ld times\n",
              q > 0 ? f / q : 0.0, pair.disconnects.load());
  std::printf(
      "floods: %ld idle WebSockets opened, %ld half-open HTTP requests, %ld never-reading sinks seated (%ld 60 KB "
      "events sent at them), %ld oversized frames (%ld closed with 1009), %ld random joins (%ld answered)\n",
      count.idleOpened.load(), count.halfOpen.load(), count.sinksSeated.load(), count.floodSent.load(),
      count.oversized.load(), count.closedTooBig.load(), count.randomJoins.load(), count.randomAnswers.load());
  std::printf("server RSS: start %.1f MiB, quiet %.1f MiB, flood peak %.1f MiB, flood end %.1f MiB, %d s after %.1f MiB\n",
              rssStart / 1024.0, rssQuiet / 1024.0, rssPeak / 1024.0, rssFloodEnd / 1024.0, afterS, rssAfter / 1024.0);
  kill(relay.pid, SIGTERM);
  waitpid(relay.pid, nullptr, 0);
  return 0;
}
