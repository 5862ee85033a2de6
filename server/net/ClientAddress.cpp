/*
 * Picks the client address as text, falling back to the socket's peer whenever the forwarded
 * header yields no valid address.
 */
#include "server/net/ClientAddress.h"

#include <algorithm>

namespace server {

std::string ClientAddressOf(const Request& request, const tcp::endpoint& remote,
                            const std::vector<std::string>& trustedProxies) {
  std::string peer = remote.address().to_string();
  if (std::find(trustedProxies.begin(), trustedProxies.end(), peer) == trustedProxies.end()) return peer;
  std::string forwarded(request["X-Forwarded-For"]);
  // The proxy appends the address it saw; earlier entries come from the client.
  auto comma = forwarded.rfind(',');
  std::string last = comma == std::string::npos ? forwarded : forwarded.substr(comma + 1);
  // Spaces after the comma or at the end would make parsing fail; a blank entry ends up empty and
  // does fail.
  last.erase(0, last.find_first_not_of(' '));
  last.erase(last.find_last_not_of(' ') + 1);
  beast::error_code ec;
  auto address = asio::ip::make_address(last, ec);
  return ec ? peer : address.to_string();
}

}  // namespace server
