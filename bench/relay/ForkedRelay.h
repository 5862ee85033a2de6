#pragma once
// Servers the relay tools fork beside themselves on loopback: the real relay
// (RelayService behind the real Listener) or a bare Boost.Beast WebSocket
// echo, both laid out as brickfield-server runs its relay
// (server::ServerThreads): one thread accepts, then each connection lives on
// single-threaded io_contexts, `threads` of them for each kind. A child ends
// on SIGTERM and never outlives `limitSeconds` (a stuck parent).
#include <sys/types.h>

// Boost 1.74 asio needs <utility> first in C++20.
#include <utility>

#include "server/relay/RelayOptions.h"

namespace benchrelay {

struct ForkedServer {
  pid_t pid = 0;
  unsigned short port = 0;
};

ForkedServer ForkRelay(int threads, const server::RelayOptions& options, int limitSeconds);
// The echo answers every text message with itself, on "/".
ForkedServer ForkEcho(int threads, int limitSeconds);
// Ends the child and waits for it (nothing when it is not running).
void Stop(ForkedServer& server);

}  // namespace benchrelay
