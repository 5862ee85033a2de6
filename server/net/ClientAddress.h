#pragma once
// Who a request comes from: the socket's peer, or, when that peer is one of
// the trusted proxies, the address the proxy appended to X-Forwarded-For.
// The web service's per-address limits and the relay's use the same answer.
#include <string>
#include <vector>

#include "server/net/Listener.h"

namespace server {

std::string ClientAddressOf(const Request& request, const tcp::endpoint& remote,
                            const std::vector<std::string>& trustedProxies);

}  // namespace server
