// brickfield-server: the game's web service and room relay on one port.
#include <boost/asio/signal_set.hpp>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "server/net/Listener.h"
#include "server/relay/RelayService.h"

int main(int argc, char** argv) {
  std::string address = "127.0.0.1";
  unsigned short port = 8080;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << "usage: brickfield-server [--address ADDR] [--port PORT]\n";
      return 0;
    } else if (arg == "--address" && i + 1 < argc) {
      address = argv[++i];
    } else if (arg == "--port" && i + 1 < argc) {
      port = static_cast<unsigned short>(std::stoi(argv[++i]));
    } else {
      std::cerr << "brickfield-server: unknown argument " << arg << " (see --help)\n";
      return 2;
    }
  }
  server::asio::io_context ioc;
  auto listener = std::make_shared<server::Listener>(
      ioc, server::tcp::endpoint(server::asio::ip::make_address(address), port),
      [](const server::Request& request, const server::tcp::endpoint&) {
        return server::JsonError(request.version(), request.keep_alive(), server::http::status::not_found,
                                 "no such route");
      });
  auto relay = server::RelayService::Create(server::RelayOptions{});
  listener->AddUpgradeHandler("/relay", [relay](server::beast::tcp_stream stream, server::Request request) {
    relay->Accept(std::move(stream), std::move(request));
  });
  listener->Run();
  server::asio::signal_set signals(ioc, SIGINT, SIGTERM);
  signals.async_wait([&](auto, int) { ioc.stop(); });
  std::cout << "brickfield-server listening on " << address << ":" << listener->Port() << std::endl;
  std::vector<std::thread> threads;
  unsigned n = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned i = 1; i < n; ++i) threads.emplace_back([&] { ioc.run(); });
  ioc.run();
  for (auto& t : threads) t.join();
  return 0;
}
