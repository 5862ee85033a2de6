// brickfield-server: the game's web service and room relay on one port.
#include <boost/asio/signal_set.hpp>
#include <algorithm>
#include <functional>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <chrono>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/config/ServerConfig.h"
#include "server/http/WebService.h"
#include "server/net/Listener.h"
#include "server/net/ServerThreads.h"
#include "server/relay/RelayService.h"
#include "server/store/Store.h"

// Turns the command line into a running server and blocks in the pool until it is stopped. Store
// and web service are built first, so their failures exit with 1 before the port is bound. The
// process's descriptor limit is then split between HTTP connections and relay clients. One
// listener feeds both: plain requests go to the service, upgrades on one path to the relay.
// Handlers and timers are set up before the pool runs and refer to locals of this frame.
int main(int argc, char** argv) {
  server::ServerConfig config;
  // Tests whether a code was returned, not its value: a 0 also ends the process here.
  if (auto code = server::ParseCommandLine(argc, argv, config, std::cout, std::cerr)) return *code;

  unsigned threads = config.threads > 0 ? static_cast<unsigned>(config.threads)
                                        : std::max(1u, std::thread::hardware_concurrency());
  std::shared_ptr<server::Store> store;
  std::shared_ptr<server::WebService> service;
  std::string keyNote;
  try {
    keyNote = server::ResolveAppProofKey(config);
    server::StoreOptions storeOptions;
    storeOptions.database = config.database;
    storeOptions.dataDir = config.dataDir;
    storeOptions.poolSize = config.databasePool > 0 ? config.databasePool : static_cast<int>(threads);
    store = server::OpenStore(storeOptions);

    server::WebServiceOptions options;
    options.appProofKey = config.appProofKey;
    options.versions = config.versions;
    options.createPerMinute = config.createPerMinute;
    options.createBurst = config.createBurst;
    options.rankingCacheAge = std::chrono::milliseconds(config.rankingCacheMs);
    options.limits.nicknameMax = static_cast<std::size_t>(config.nicknameMax);
    options.limits.seTextMax = static_cast<std::size_t>(config.phraseMax);
    options.trustedProxies = config.trustedProxies;
    options.proofLedgerEntries = config.proofReplayEntries;
    if (config.logRequests) {
      // Requests may finish on several threads; the mutex, shared by copies of the callback, keeps
      // their lines from mixing.
      auto logMutex = std::make_shared<std::mutex>();
      options.log = [logMutex](const std::string& line) {
        std::lock_guard lock(*logMutex);
        std::cout << line << '\n' << std::flush;
      };
    }
    service = std::make_shared<server::WebService>(store, std::move(options));
  } catch (const std::exception& e) {
    std::cerr << "brickfield-server: " << e.what() << "\n";
    return 1;
  }

  // --- Connection limits: every open connection holds a descriptor, so the
  // caps stay below what the process may open, with room for the store and
  // for the io_contexts' own.
  server::ServerThreads pool(threads);
  std::size_t descriptors = server::RaiseDescriptorLimit();
  std::size_t reserve = 64 + static_cast<std::size_t>(std::max(config.databasePool, static_cast<int>(threads))) +
                        pool.Descriptors();
  // Keeps at least half the limit for connections and avoids unsigned wrap-around. With a limit of
  // 1024, a reserve of 100 leaves 924, while a reserve of 600 gives 512 instead of 424.
  std::size_t budget = descriptors > 2 * reserve ? descriptors - reserve : descriptors / 2;
  server::RelayOptions relayOptions = config.relay;
  relayOptions.trustedProxies = config.trustedProxies;
  server::ListenerOptions listenerOptions;
  listenerOptions.bodyLimit = config.bodyLimit;
  listenerOptions.headerLimit = config.headerLimit;
  listenerOptions.headerTimeout = std::chrono::milliseconds(config.headerTimeoutMs);
  // Whole seconds, rounded down but never zero: 2500 ms gives 2 s, 400 ms gives 1 s.
  listenerOptions.idleTimeout = std::chrono::seconds(std::max(1, config.requestTimeoutMs / 1000));
  // An unset cap takes half the budget, at most 10000: a budget of 924 gives 462 and leaves 462
  // for the relay.
  listenerOptions.maxConnections =
      config.maxConnections > 0 ? config.maxConnections : std::min<std::size_t>(10000, budget / 2);
  listenerOptions.maxConnectionsPerAddress = config.maxConnectionsPerAddress;
  // Clients behind a proxy share its peer address, so the per-address cap would count them as one.
  listenerOptions.unlimitedAddresses = config.trustedProxies;
  listenerOptions.log = [](const std::string& line) { std::cerr << line << std::endl; };
  std::string limitNote;
  // Tested first because the subtraction in the next branch is unsigned and would wrap with a cap
  // above the budget; here the configured values stand and only a warning is printed.
  if (listenerOptions.maxConnections >= budget) {
    limitNote = "warning: max_connections " + std::to_string(listenerOptions.maxConnections) +
                " is not below the descriptor limit " + std::to_string(descriptors);
  } else if (relayOptions.maxClients > budget - listenerOptions.maxConnections) {
    // The relay's "server full" must come before the process runs out.
    relayOptions.maxClients = budget - listenerOptions.maxConnections;
  }
  if (limitNote.empty()) {
    limitNote = "descriptor limit " + std::to_string(descriptors) + ", at most " +
                std::to_string(listenerOptions.maxConnections) + " HTTP connections (" +
                std::to_string(listenerOptions.maxConnectionsPerAddress) + " per address), " +
                std::to_string(relayOptions.maxClients) + " relay clients";
  }

  server::asio::io_context& ioc = pool.Acceptor();
  std::shared_ptr<server::Listener> listener;
  try {
    // The address is parsed and the socket bound right here, so a bad address or a port in use
    // ends in the catch; accepting starts only with Run.
    listener = std::make_shared<server::Listener>(
        ioc, server::tcp::endpoint(server::asio::ip::make_address(config.address), config.port),
        server::AsyncHttpHandler(
            [service](const server::Request& request, const server::tcp::endpoint& remote, server::Reply reply) {
              service->HandleAsync(request, remote, std::move(reply));
            }),
        listenerOptions);
  } catch (const std::exception& e) {
    std::cerr << "brickfield-server: cannot listen on " << config.address << ":" << config.port << ": " << e.what()
              << "\n";
    return 1;
  }
  // Must precede Run, whose first accept already picks a context from this list.
  listener->SpreadOver(pool.Http());
  // Realtime rooms share the port: WebSocket upgrades on /relay.
  auto relay = server::RelayService::Create(relayOptions);
  relay->SpreadOver(pool.Relay());
  // The HTTP session gives up its socket and then ends, which frees its place in the connection
  // count; relay clients therefore need their own share of the budget.
  listener->AddUpgradeHandler("/relay", [relay](server::beast::tcp_stream stream, server::Request request) {
    relay->Accept(std::move(stream), std::move(request));
  });
  listener->Run();
#ifdef __GLIBC__
  // Memory freed after a burst (floods, large bodies) stays in the
  // allocator's per-thread arenas; hand it back to the system now and then.
  server::asio::steady_timer trim(ioc);
  // A std::function, so that the lambda can rearm itself by name; it is captured by reference and
  // must outlive the pending wait.
  std::function<void()> trimLater = [&] {
    trim.expires_after(std::chrono::seconds(10));
    trim.async_wait([&](const boost::system::error_code& ec) {
      if (ec) return;
      malloc_trim(0);
      trimLater();
    });
  };
  trimLater();
#endif
  server::asio::signal_set signals(ioc, SIGINT, SIGTERM);
  signals.async_wait([&](auto, int) { pool.Stop(); });
  // The port is read from the bound socket, so a configured 0 shows the one the system chose.
  std::cout << "brickfield-server: " << keyNote << "\n"
            << "brickfield-server: records in " << store->Describe() << "\n"
            << "brickfield-server: " << limitNote << "\n"
            << "brickfield-server listening on " << config.address << ":" << listener->Port() << std::endl;
  pool.Run();
  return 0;
}
