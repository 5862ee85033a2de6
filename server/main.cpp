// brickfield-server: the game's web service and room relay on one port.
#include <boost/asio/signal_set.hpp>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/config/ServerConfig.h"
#include "server/http/WebService.h"
#include "server/net/Listener.h"
#include "server/relay/RelayService.h"
#include "server/store/Store.h"

int main(int argc, char** argv) {
  server::ServerConfig config;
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
    if (config.logRequests) {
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

  server::asio::io_context ioc;
  server::ListenerOptions listenerOptions;
  listenerOptions.bodyLimit = config.bodyLimit;
  std::shared_ptr<server::Listener> listener;
  try {
    listener = std::make_shared<server::Listener>(
        ioc, server::tcp::endpoint(server::asio::ip::make_address(config.address), config.port),
        [service](const server::Request& request, const server::tcp::endpoint& remote) {
          return service->Handle(request, remote);
        },
        listenerOptions);
  } catch (const std::exception& e) {
    std::cerr << "brickfield-server: cannot listen on " << config.address << ":" << config.port << ": " << e.what()
              << "\n";
    return 1;
  }
  // Realtime rooms share the port: WebSocket upgrades on /relay.
  auto relay = server::RelayService::Create(config.relay);
  listener->AddUpgradeHandler("/relay", [relay](server::beast::tcp_stream stream, server::Request request) {
    relay->Accept(std::move(stream), std::move(request));
  });
  listener->Run();
  server::asio::signal_set signals(ioc, SIGINT, SIGTERM);
  signals.async_wait([&](auto, int) { ioc.stop(); });
  std::cout << "brickfield-server: " << keyNote << "\n"
            << "brickfield-server: records in " << store->Describe() << "\n"
            << "brickfield-server listening on " << config.address << ":" << listener->Port() << std::endl;
  std::vector<std::thread> pool;
  for (unsigned i = 1; i < threads; ++i) pool.emplace_back([&] { ioc.run(); });
  ioc.run();
  for (auto& t : pool) t.join();
  return 0;
}
