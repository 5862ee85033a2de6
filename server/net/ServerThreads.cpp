/*
 * Splits the owned io_contexts into an HTTP half and a relay half, then runs each on its own
 * thread beside the accepting one.
 */
#include "server/net/ServerThreads.h"

#include <thread>

#include "server/net/Listener.h"

namespace server {

ServerThreads::ServerThreads(unsigned threads) {
  if (threads == 0) threads = 1;
  for (unsigned i = 0; i < 2 * threads; ++i) {
    owned_.push_back(std::make_unique<asio::io_context>(1));
    // Without a guard, run() would return at once on an io_context that has no connection yet.
    work_.push_back(asio::make_work_guard(*owned_.back()));
    (i < threads ? http_ : relay_).push_back(owned_.back().get());
  }
}

void ServerThreads::Run(const std::function<void(const std::string&)>& log) {
  std::vector<std::thread> pool;
  for (auto& c : owned_) pool.emplace_back([&c, &log] { RunIoContext(*c, log); });
  RunIoContext(acceptor_, log);
  for (auto& t : pool) t.join();
}

void ServerThreads::Stop() {
  acceptor_.stop();
  for (auto& c : owned_) c->stop();
}

}  // namespace server
