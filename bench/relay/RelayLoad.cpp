// Load tool for the room relay, loopback only, bounded in clients and time.
// See kUsage below (relay_load --help).
//
// Forks a relay server (the real RelayService behind the real Listener) and a
// bare Boost.Beast WebSocket echo server, then drives N clients in N/2
// two-seat rooms: first with the real client layer at a match's event rate
// (R events per second per client, to all), then at full speed (each client
// sends its next event when its own copy comes back), with the client layer
// and with lightweight raw peers. The echo server under the same full-speed
// pattern is the ceiling of this machine and library. The CPU time each
// server process spends is read from /proc and reported per delivered event.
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
#include <fstream>
#include <sstream>
#include <iostream>
#include <memory>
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

// Bounds --clients, and also sizes the forked relay's own client limit, so raising it changes both
// sides.
constexpr int kMaxClients = 4000;
// The cap applies to one phase; the lifetime handed to the forked servers is derived from it, so
// the two must grow together.
constexpr int kMaxSeconds = 30;

const char* kUsage =
    "usage: relay_load [options]\n"
    "  --clients N          clients, in rooms of two (2..4000, default 200)\n"
    "  --seconds S          length of each phase (1..30, default 3)\n"
    "  --rate R             events per second per client in the match phase (default 2)\n"
    "  --threads T          server threads (1..8, default 4)\n"
    "  --driver-threads D   load generator threads (1..8, default 4)\n"
    "  --phases LIST        comma-separated: match,full,raw,echo (default all)\n"
    "  --connect HOST:PORT  drive a relay started elsewhere (loopback only) instead of forking one;\n"
    "                       its message rate limit must allow full speed\n"
    "                       (relay_max_messages_per_second)\n"
    "  --pid PID            with --connect: the server process, for its CPU time\n"
    "  --help               this text\n"
    "Reports per phase: events sent and delivered per second, round trip percentiles, and the server's\n"
    "CPU seconds per delivered event, in all and in user space and the kernel apart.\n";

const std::string kFiller(120, 'p');  // a used-piece list's worth of payload

using benchrelay::CpuTime;
using benchrelay::CpuUsed;
using benchrelay::NowUs;
using benchrelay::RawPeer;
using benchrelay::RssKb;

// Filled by one thread at a time without locks; results are merged only after the threads that
// wrote them have been joined.
struct Stats {
  std::vector<std::int64_t> rttUs;
  // Counts received events, a sender's own copy included: one event to all in a full two-seat room
  // gives one send and two deliveries.
  long deliveries = 0;
  long sends = 0;
  void Merge(const Stats& o) {
    rttUs.insert(rttUs.end(), o.rttUs.begin(), o.rttUs.end());
    deliveries += o.deliveries;
    sends += o.sends;
  }
};

// Prints one phase; returns its p99 in ms. `cpu` is the server's CPU time in
// the phase (perhaps unknown).
double Print(const char* name, Stats s, double seconds, CpuTime cpu = {}) {
  // `s` is a copy, so sorting here leaves the caller's samples in their order.
  std::sort(s.rttUs.begin(), s.rttUs.end());
  auto pct = [&](double p) -> double {
    if (s.rttUs.empty()) return 0;
    // Nearest rank by truncation: with 200 samples p50 reads index 100 and p99 index 198. For p =
    // 1.0 the index would be 200, one past the end, so it is held to 199, the maximum.
    return s.rttUs[std::min(s.rttUs.size() - 1, static_cast<size_t>(p * s.rttUs.size()))] / 1000.0;
  };
  std::printf("%-25s sent/s %9.0f  delivered/s %9.0f  rtt ms p50 %6.2f p90 %6.2f p99 %6.2f max %7.2f", name,
              s.sends / seconds, s.deliveries / seconds, pct(0.5), pct(0.9), pct(0.99), pct(1.0));
  // Without a readable server process, or with nothing delivered, the CPU part is left out; this
  // also keeps the division below from dividing by zero.
  if (cpu.Known() && s.deliveries > 0) {
    // `per` turns CPU seconds into microseconds per delivery: 2 s over 400000 deliveries is 2 *
    // 1e6 / 400000 = 5 us.
    const double total = cpu.Total(), per = 1e6 / static_cast<double>(s.deliveries);
    std::printf("  server cpu %5.2f s = %6.2f us/delivery (user %5.2f, system %5.2f), %8.0f deliveries/cpu-s", total,
                total * per, cpu.user * per, cpu.system * per, s.deliveries / std::max(total, 1e-9));
  }
  std::printf("\n");
  std::fflush(stdout);
  return pct(0.99);
}

// One relay client of the load, polled by its driver thread.
struct LoadClient : RelayEventTarget {
  RelayClient client;
  int index = 0;
  bool fullSpeed = false;
  // True from a send until the client's own copy comes back; the full-speed phase sends only while
  // it is false.
  bool waiting = false;
  // Keeps a client from being added to the seated count again on later passes of the setup loop.
  bool counted = false;
  // Connect() is called once per client, and its handshake slot is given back once; these two
  // flags guard the two steps.
  bool connectStarted = false, connectEnded = false;
  std::int64_t nextSendUs = 0;
  // Where received events are counted; null between phases. It is changed only while no driver
  // thread runs, so it needs no lock.
  Stats* stats = nullptr;
  void OnEvent(const RelayEvent& e) override {
    // With no phase being measured the event is dropped before `waiting` is touched, so a copy
    // that arrives now does not clear that flag.
    if (!stats) return;
    ++stats->deliveries;
    // Only the client's own copy gives a round trip. The partner's event counts as a delivery but
    // carries the partner's send time and must not release this client's next send.
    if (e.Sender == client.LocalActor() && e.CustomData.is_array() && e.CustomData.size() >= 2) {
      stats->rttUs.push_back(NowUs() - e.CustomData[1].get<std::int64_t>());
      waiting = false;
    }
  }
  // Sends [index, send time, filler]; OnEvent reads the time back from element 1. `stats` must be
  // set, as it is dereferenced here without a check.
  void Send() {
    client.RaiseEvent(5, RelayValue::array({index, NowUs(), kFiller}), ReceiverGroup::All);
    ++stats->sends;
    waiting = true;
  }
};

// Runs the clients on `threads` threads until the time is up or `stop` turns true. Thread t takes
// clients t, t + threads, t + 2 * threads and so on, so with 4 threads client 6 belongs to thread
// 2 alone. A client's Service(), callbacks and step therefore share one thread and need no lock.
// The loop polls without sleeping.
void Drive(std::vector<std::unique_ptr<LoadClient>>& clients, int threads,
           const std::function<bool(LoadClient&, Stats&)>& step, double seconds, Stats* out,
           const std::atomic<bool>* stop = nullptr) {
  std::vector<Stats> per(threads);
  std::vector<std::thread> pool;
  auto end = Clock::now() + std::chrono::duration<double>(seconds);
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      // Checked between passes only: a pass that has begun still serves the rest of the thread's
      // clients.
      while (Clock::now() < end && !(stop && *stop)) {
        for (size_t i = t; i < clients.size(); i += threads) {
          clients[i]->client.Service();
          step(*clients[i], per[t]);
        }
      }
    });
  }
  // After the join the caller may read and change the clients' plain fields again.
  for (auto& p : pool) p.join();
  if (out) {
    for (auto& s : per) out->Merge(s);
  }
}

// Full speed against the relay with lightweight protocol peers that share one
// io_context per thread, as the echo peers do: this measures the server, not
// the per-client io_context of the client layer.
// The driver side stays as light as the echo's: no JSON library per message.
std::string EventText(int index, std::int64_t us) {
  // Builds the text by hand; index 7 at time 123456 gives data [7,123456,"ppp..."]. ParseEcho
  // depends on this order and on there being no spaces.
  return R"({"op":"event","code":5,"to":"all","data":[)" + std::to_string(index) + "," + std::to_string(us) + ",\"" +
         kFiller + "\"]}";
}

// Reads index and send time back out of a relayed event; false for other messages.
bool ParseEcho(const std::string& text, long& index, std::int64_t& us) {
  auto at = text.find("\"data\":[");
  if (at == std::string::npos) return false;
  // 8 is the length of the searched text, so `p` stands on the first digit of the index.
  const char* p = text.c_str() + at + 8;
  char* end = nullptr;
  index = std::strtol(p, &end, 10);
  // strtol leaves `end` at the first character it did not take. For [7,123456,"p..."] that is the
  // comma after 7; anything else there means the array is not one of ours.
  if (*end != ',') return false;
  us = std::strtoll(end + 1, &end, 10);
  // The filler follows the time, so a comma must come next; a cut-off number or a shorter array is
  // refused.
  return *end == ',';
}

// Each relay peer's turn: its own event goes out again once its copy is back.
struct RawClient {
  std::shared_ptr<RawPeer> peer;
  int index = 0;
};

// False when a peer could not take its seat.
bool RawRelayFullSpeed(const std::string& host, unsigned short port, int n, int threads, int seconds, pid_t pid,
                       CpuTime* cpu, Stats* out) {
  // Declared before `clients`, so it is destroyed after them: the peers' sockets need their
  // io_context until they are gone.
  std::vector<std::unique_ptr<asio::io_context>> iocs;
  for (int t = 0; t < threads; ++t) iocs.push_back(std::make_unique<asio::io_context>());
  std::vector<std::vector<RawClient>> clients(threads);
  // Peers are seated one after another with blocking calls, before any thread runs the contexts.
  // Peer i - 1 has its "joined" reply before peer i asks to join, so the room already exists.
  for (int i = 0; i < n; ++i) {
    RawClient c{std::make_shared<RawPeer>(*iocs[i % threads]), i};
    // Peers 6 and 7 share room number 3. The process id keeps the names of two runs against one
    // server apart.
    std::string room = "raw-" + std::to_string(getpid()) + "-" + std::to_string(i / 2);
    std::string op = i % 2 == 0 ? R"({"op":"create","maxPlayers":2,"name":")" + room + "\"}"
                                : R"({"op":"join","name":")" + room + "\"}";
    // The order is the protocol's: connect, wait for the reply, then create or join. The chain
    // stops at the first failure.
    if (!c.peer->Open(port, 0, host) || !c.peer->Send(R"({"op":"connect","appVersion":"Raw-1"})") ||
        !c.peer->ReadUntil(R"("op":"connected")") || !c.peer->Send(op) || !c.peer->ReadUntil(R"("op":"joined")")) {
      std::fprintf(stderr, "relay_load: raw peer %d could not connect and take its seat\n", i);
      return false;
    }
    // The same i % threads chose the peer's io_context, so each peer is stored with the thread
    // that will run it.
    clients[i % threads].push_back(std::move(c));
  }
  std::vector<Stats> per(threads);
  std::atomic<bool> measuring{false};
  // Taken once all peers are seated: half a second of warm-up, then the measured seconds, matching
  // the two sleeps below.
  auto end = Clock::now() + std::chrono::seconds(seconds) + std::chrono::milliseconds(500);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      Stats& st = per[t];
      auto send = [&](RawClient& c) {
        // Nothing new is sent past the end, so the exchange dies down by itself.
        if (Clock::now() >= end) return;
        if (measuring) ++st.sends;
        c.peer->Queue(EventText(c.index, NowUs()));
      };
      // The read handlers keep references to these elements, so the vector must not grow or move
      // from here on.
      for (auto& c : clients[t]) {
        c.peer->StartReading(
            [&](const std::string& text) {
              long index = 0;
              std::int64_t sentUs = 0;
              if (ParseEcho(text, index, sentUs)) {
                if (measuring) ++st.deliveries;
                // The partner's events are counted above but answered with nothing. Replying only
                // to its own copy keeps one event in flight per peer.
                if (index == c.index) {
                  if (measuring) st.rttUs.push_back(NowUs() - sentUs);
                  send(c);
                }
              }
              // Past the end the peer drops out, so that the thread's work runs out.
              if (Clock::now() >= end) c.peer->Kill();
            },
            nullptr);
        // The first event starts the loop; every later one is sent from the read handler.
        send(c);
      }
      // A peer notices the end only when a message arrives. One that hears nothing more would keep
      // its read pending, so the run is cut off a second later.
      iocs[t]->run_until(end + std::chrono::seconds(1));
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // The CPU reading is taken just outside the measured span at both ends, so it covers the
  // deliveries that are counted.
  CpuTime cpuStart = CpuUsed(pid);
  measuring = true;
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  measuring = false;
  *cpu = CpuUsed(pid).Since(cpuStart);
  // The threads write their own `per` entry without locks, so merging has to wait for the join.
  for (auto& p : pool) p.join();
  for (auto& st : per) out->Merge(st);
  return true;
}

}  // namespace

// Exit codes: 0 when the run completes or help is asked for, 1 when a raw or echo peer can't get
// connected or seated, 2 for bad options.
int main(int argc, char** argv) {
  int n = 200, seconds = 3, threads = 4, drivers = 4;
  double rate = 2;
  std::string phases = "match,full,raw,echo", host = "127.0.0.1";
  unsigned short connectPort = 0;
  pid_t externalPid = 0;
  try {
    for (int i = 1; i < argc; ++i) {
      std::string a = argv[i];
      if (a == "--help" || a == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
      }
      // Help is tested first because it is the one option without a value; the others consume the
      // next argument.
      if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
      std::string v = argv[++i];
      if (a == "--clients")
        n = std::stoi(v);
      else if (a == "--seconds")
        seconds = std::stoi(v);
      else if (a == "--rate")
        rate = std::stod(v);
      else if (a == "--threads")
        threads = std::stoi(v);
      else if (a == "--driver-threads")
        drivers = std::stoi(v);
      else if (a == "--phases")
        phases = v;
      else if (a == "--pid")
        externalPid = std::stoi(v);
      else if (a == "--connect") {
        // The last colon splits host from port, so an IPv6 address keeps its own: [::1]:9000 gives
        // [::1] and 9000, and the brackets come off below.
        auto colon = v.rfind(':');
        if (colon == std::string::npos) throw std::runtime_error("--connect wants HOST:PORT");
        host = v.substr(0, colon);
        // make_address takes numeric addresses only and throws on a name, so this one name is
        // translated first.
        if (host == "localhost") host = "127.0.0.1";
        if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
        connectPort = static_cast<unsigned short>(std::stoi(v.substr(colon + 1)));
        if (!asio::ip::make_address(host).is_loopback()) throw std::runtime_error("--connect is for loopback only");
      } else {
        throw std::runtime_error("unknown option " + a);
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "relay_load: %s\n%s", e.what(), kUsage);
    return 2;
  }
  // Rounded down to an even number so that no room is left half full: 7 becomes 6, and 1 is first
  // raised to 2.
  n = std::clamp(n, 2, kMaxClients) / 2 * 2;
  seconds = std::clamp(seconds, 1, kMaxSeconds);
  threads = std::clamp(threads, 1, 8);
  drivers = std::clamp(drivers, 1, 8);
  // The lower bound also keeps the send interval, 1e6 / rate, finite.
  rate = std::clamp(rate, 0.1, 100.0);
  // Both sides are wrapped in commas so that only whole names match: "raw" is found in
  // ",full,raw," but not in ",rawer,".
  auto want = [&](const char* phase) { return ("," + phases + ",").find(std::string(",") + phase + ",") != std::string::npos; };
  // A last resort against a hang: SIGALRM ends the process by default. With 3 s phases it fires
  // after 144 s.
  alarm(seconds * 8 + 120);

  // Children first: fork before this process has threads.
  const int childSeconds = kMaxSeconds * 4 + 60;
  // With --connect this is the outside server, its pid 0 unless --pid was given. Otherwise the
  // fork below replaces both values.
  benchrelay::ForkedServer relay{externalPid, connectPort};
  if (!connectPort) {
    server::RelayOptions options;
    options.maxMessagesPerSecond = 1000000;  // full speed is the point here
    options.maxClients = kMaxClients + 10;
    options.maxClientsPerAddress = 0;  // every load client comes from this machine
    relay = benchrelay::ForkRelay(threads, options, childSeconds);
  }
  benchrelay::ForkedServer echo;
  if (want("echo")) echo = benchrelay::ForkEcho(threads, childSeconds);
  // Both children are signalled before either is waited for, so they shut down side by side. A
  // server reached through --connect is not ours and is left running.
  auto stopChildren = [&] {
    if (!connectPort) kill(relay.pid, SIGTERM);
    if (echo.pid) kill(echo.pid, SIGTERM);
    if (!connectPort) waitpid(relay.pid, nullptr, 0);
    if (echo.pid) waitpid(echo.pid, nullptr, 0);
  };
  std::printf("relay load: %d clients, %d rooms, %d s per phase, %s, %d driver threads\n", n, n / 2, seconds,
              connectPort ? ("server at " + host + ":" + std::to_string(connectPort)).c_str()
                          : (std::to_string(threads) + " server threads").c_str(),
              drivers);
  usleep(200000);

  // Both phases use the same seated clients, so setup is done once if either is wanted.
  if (want("match") || want("full")) {
    long serverBefore = RssKb(relay.pid), selfBefore = RssKb(getpid());
    std::vector<std::unique_ptr<LoadClient>> clients;
    for (int i = 0; i < n; ++i) {
      auto c = std::make_unique<LoadClient>();
      c->index = i;
      c->client.Settings().Host = host;
      c->client.Settings().Port = relay.port;
      c->client.SetAppVersion("Load-" + std::to_string(getpid()));
      // The client keeps calling this object through a bare pointer. It lives behind a unique_ptr,
      // so its address holds when the vector grows.
      c->client.AddEventTarget(c.get());
      clients.push_back(std::move(c));
    }
    auto setupStart = Clock::now();
    // Even clients create room "load-k", odd ones join it by name once it exists.
    std::vector<std::atomic<bool>> created(n / 2);
    std::atomic<int> seated{0};
    std::atomic<bool> allSeated{false};
    // Handshakes under way at once, as clients arriving over a moment: all of
    // them together from one address would meet the server's cap of open
    // sessions per address.
    constexpr int kConnectingAtOnce = 128;
    std::atomic<int> connecting{0};
    // Setup gets 2 s plus 1 s per 100 clients, 20 s at most: 200 clients have up to 4 s.
    // `allSeated` ends it sooner.
    Drive(
        clients, drivers,
        [&](LoadClient& c, Stats&) {
          RelayClient& rc = c.client;
          if (!c.connectStarted) {
            // Claim first, then check the old value: a thread that reads 127 gets the last slot,
            // one that reads 128 gives its claim back and tries again on the next pass. A plain
            // check followed by an add could let two threads take the last slot.
            if (connecting.fetch_add(1) >= kConnectingAtOnce) {
              connecting.fetch_sub(1);
              return true;
            }
            c.connectStarted = true;
            rc.Connect();
          }
          // The slot is released whether the handshake worked or failed, or failed clients would
          // block those still waiting.
          if (!c.connectEnded && rc.State() != ClientState::Connecting) {
            c.connectEnded = true;
            connecting.fetch_sub(1);
          }
          if (rc.State() == ClientState::ConnectedToMaster) {
            RoomOptions two;
            two.MaxPlayers = 2;
            // Creator and joiner may be on different driver threads, hence the atomic flag per
            // room. A joiner whose room isn't flagged yet does nothing and is asked again on the
            // next pass.
            if (c.index % 2 == 0)
              rc.CreateRoom("load-" + std::to_string(c.index / 2), two);
            else if (created[c.index / 2])
              rc.JoinRoom("load-" + std::to_string(c.index / 2));
          }
          if (c.index % 2 == 0 && rc.InRoom()) created[c.index / 2] = true;
          if (!c.counted && rc.InRoom() && rc.CurrentRoom()->PlayerCount() == 2) {
            c.counted = true;
            // The atomic increment hands out every value once, so exactly one client brings the
            // count to `n`.
            if (++seated == n) allSeated = true;
          }
          return true;
        },
        std::min(20.0, 2.0 + n / 100.0), nullptr, &allSeated);
    // Setup may have run out of time, so the seats are counted afresh. Both clients of a full room
    // count it, hence full / 2 rooms below.
    int full = 0;
    for (auto& c : clients) full += c->client.InRoom() && c->client.CurrentRoom()->PlayerCount() == 2;
    double setup = std::chrono::duration<double>(Clock::now() - setupStart).count();
    long serverAfter = RssKb(relay.pid), selfAfter = RssKb(getpid());
    std::printf("rooms held             %d of %d (all connected and seated in %.2f s)\n", full / 2, n / 2, setup);
    if (relay.pid > 0)
      std::printf("memory per client      server %.1f KiB, client layer %.1f KiB (RSS growth / clients)\n",
                  double(serverAfter - serverBefore) / n, double(selfAfter - selfBefore) / n);

    if (want("match")) {
      auto interval = static_cast<std::int64_t>(1e6 / rate);
      // Spreads the first sends over the interval instead of sending them in one burst. At rate 2
      // the interval is 500000 us, and client 100 starts at 791900 % 500000 = 291900 us.
      for (auto& c : clients) c->nextSendUs = NowUs() + (c->index * 7919L) % interval;
      std::vector<Stats> matchPer(clients.size());
      // One entry per client, and a client is served by one thread, so counting needs no lock.
      for (size_t i = 0; i < clients.size(); ++i) clients[i]->stats = &matchPer[i];
      CpuTime cpu0 = CpuUsed(relay.pid);
      Drive(
          clients, drivers,
          [&](LoadClient& c, Stats&) {
            if (c.client.InRoom() && NowUs() >= c.nextSendUs) {
              c.Send();
              // Steps from the planned time, not from now, so a late pass is made up for and the
              // average rate holds.
              c.nextSendUs += interval;
            }
            return true;
          },
          seconds, nullptr);
      CpuTime cpu = CpuUsed(relay.pid).Since(cpu0);
      Stats matchStats;
      for (auto& st : matchPer) matchStats.Merge(st);
      char label[64];
      std::snprintf(label, sizeof label, "relay %.1f ev/s/client", rate);
      Print(label, matchStats, seconds, cpu);
      // Events still on their way are no longer counted, and no client is left pointing into
      // `matchPer` when it goes out of scope.
      for (auto& c : clients) c->stats = nullptr;
      Drive(
          clients, drivers, [&](LoadClient&, Stats&) { return true; }, 0.5, nullptr);  // drain
    }
    if (want("full")) {
      std::vector<Stats> fullPer(clients.size());
      for (size_t i = 0; i < clients.size(); ++i) {
        clients[i]->stats = &fullPer[i];
        // Needed after a match phase: a copy that came back during the drain found no stats and
        // left `waiting` true, and such a client would never send here.
        clients[i]->waiting = false;
      }
      CpuTime cpu0 = CpuUsed(relay.pid);
      Drive(
          clients, drivers,
          [&](LoadClient& c, Stats&) {
            if (c.client.InRoom() && !c.waiting) c.Send();
            return true;
          },
          seconds, nullptr);
      CpuTime cpu = CpuUsed(relay.pid).Since(cpu0);
      Stats fullStats;
      for (auto& st : fullPer) fullStats.Merge(st);
      Print("relay full, client layer", fullStats, seconds, cpu);
      // The closing Drive below can still deliver events, and `fullPer` is gone by then.
      for (auto& c : clients) c->stats = nullptr;
    }
    // The clients are polled, so they are served for another half second after this before being
    // destroyed.
    for (auto& c : clients) c->client.Disconnect();
    Drive(
        clients, drivers, [&](LoadClient&, Stats&) { return true; }, 0.5, nullptr);
    clients.clear();
  }

  double rawP99 = 0, echoP99 = 0;
  Stats rawStats, echoStats;
  if (want("raw")) {
    CpuTime cpu;
    if (!RawRelayFullSpeed(host, relay.port, n, drivers, seconds, relay.pid, &cpu, &rawStats)) {
      // The forked servers have to be stopped on the early exits too.
      stopChildren();
      return 1;
    }
    rawP99 = Print("relay full, raw peers", rawStats, seconds, cpu);
  }
  if (want("echo")) {
    // The ceiling: bare Beast echo, same clients count, same payload, one message in flight each.
    std::string payload = EventText(0, NowUs());
    // One entry per driver thread, written by that thread alone until the join.
    std::vector<Stats> echoPer(drivers);
    std::vector<std::thread> pool;
    auto end = Clock::now() + std::chrono::seconds(seconds) + std::chrono::milliseconds(500);
    std::atomic<bool> measuring{false}, echoFailed{false};
    for (int t = 0; t < drivers; ++t) {
      pool.emplace_back([&, t] {
        // Declared before `peers`, so it outlives the sockets that use it.
        asio::io_context ioc;
        struct EchoClient {
          std::shared_ptr<RawPeer> peer;
          // The payload is the same text each time, so the send time is kept here rather than
          // parsed back. That works because only one message per peer is in flight.
          std::int64_t sentUs = 0;
        };
        std::vector<EchoClient> peers;
        auto send = [&](EchoClient& c) {
          c.sentUs = NowUs();
          if (measuring) ++echoPer[t].sends;
          c.peer->Queue(payload);
        };
        for (int i = t; i < n; i += drivers) {
          EchoClient c{std::make_shared<RawPeer>(ioc)};
          if (!c.peer->Open(echo.port, 0, "127.0.0.1", "/")) {
            std::fprintf(stderr, "relay_load: echo peer %d could not connect\n", i);
            // The other threads carry on; the main thread looks at this flag after joining them
            // all.
            echoFailed = true;
            return;
          }
          peers.push_back(std::move(c));
        }
        // Handlers are attached only once all peers are in the vector: they hold references to its
        // elements, which a later push_back could move.
        for (auto& c : peers) {
          c.peer->StartReading(
              [&](const std::string&) {
                if (measuring) {
                  ++echoPer[t].deliveries;
                  echoPer[t].rttUs.push_back(NowUs() - c.sentUs);
                }
                if (Clock::now() < end) {
                  send(c);
                } else {
                  c.peer->Kill();  // the thread's work runs out
                }
              },
              nullptr);
          send(c);
        }
        // Ends the thread even when a peer gets no further echo and so never reaches its Kill().
        ioc.run_until(end + std::chrono::seconds(2));
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    CpuTime cpu0 = CpuUsed(echo.pid);
    measuring = true;
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    measuring = false;
    CpuTime cpu = CpuUsed(echo.pid).Since(cpu0);
    for (auto& p : pool) p.join();
    // Checked after the join, since destroying a thread that is still joinable would end the
    // program.
    if (echoFailed) {
      stopChildren();
      return 1;
    }
    for (auto& st : echoPer) echoStats.Merge(st);
    echoP99 = Print("bare beast echo", echoStats, seconds, cpu);
  }
  // A ratio needs both phases, and an echo run without sends would divide by zero.
  if (want("raw") && want("echo") && echoStats.sends > 0) {
    // A relay event reaches two seats while an echo comes back once, so the two ratios differ: 100
    // sent and 200 delivered against an echo's 200 and 200 prints 0.50 and 1.00.
    std::printf("relay (raw peers) / echo ceiling: %.2f of messages sent, %.2f of messages delivered, p99 %.2f x\n",
                double(rawStats.sends) / echoStats.sends, double(rawStats.deliveries) / echoStats.deliveries,
                echoP99 > 0 ? rawP99 / echoP99 : 0.0);
  }
  stopChildren();
  return 0;
}
