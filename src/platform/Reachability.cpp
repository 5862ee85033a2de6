/*
 * Decides whether online play has a network, from the service's host and this machine's
 * interfaces. IsReachable asks the installed probe, or the desktop rule without one, and keeps the
 * answer in file-level state. Both setters drop the kept answer, so a new host or probe counts
 * from the next question on.
 */
#include "platform/Reachability.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "engine/Time.h"

namespace {

std::string g_serviceHost;
std::function<bool()> g_probe;
bool g_cached = true;
// Negative means that no answer is kept and the next question must ask again.
double g_checkedAt = -1;
constexpr double kRecheckSeconds = 1.0;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool DesktopProbe() { return Reachability::Decide(g_serviceHost, Reachability::SystemInterfaces()); }

}  // namespace

bool Reachability::IsLocalHost(const std::string& host) {
  std::string h = Lower(host);
  // An IPv6 host may come in brackets, which inet_pton does not accept: "[::1]" becomes "::1".
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  // ".localhost" alone is 10 characters, so a longer name has something before the dot.
  if (h == "localhost" || (h.size() > 10 && h.ends_with(".localhost"))) return true;
  in_addr v4{};
  if (inet_pton(AF_INET, h.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, h.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

bool Reachability::Decide(const std::string& serviceHost, const std::vector<NetworkInterface>& interfaces) {
  if (IsLocalHost(serviceHost)) return true;
  return std::any_of(interfaces.begin(), interfaces.end(),
                     [](const NetworkInterface& i) { return i.up && !i.loopback && i.hasAddress; });
}

std::vector<Reachability::NetworkInterface> Reachability::SystemInterfaces() {
  std::vector<NetworkInterface> list;
  ifaddrs* all = nullptr;
  // On failure the list is empty, which Decide reads as no network unless the host is local.
  if (getifaddrs(&all) != 0) return list;
  std::map<std::string, std::size_t> byName;
  for (ifaddrs* a = all; a; a = a->ifa_next) {
    if (!a->ifa_name) continue;
    // getifaddrs gives an entry per address, so one name can come several times; the map holds its
    // index in the list and the flags are merged there.
    auto [it, added] = byName.try_emplace(a->ifa_name, list.size());
    if (added) list.push_back({a->ifa_name});
    NetworkInterface& i = list[it->second];
    i.up = i.up || ((a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING));
    i.loopback = i.loopback || (a->ifa_flags & IFF_LOOPBACK);
    if (a->ifa_addr && (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6)) i.hasAddress = true;
  }
  freeifaddrs(all);
  return list;
}

bool Reachability::IsReachable() {
  const double now = Time::realtimeSinceStartup;
  // A clock that went backwards also forces a new look, or the old answer could stay for long.
  if (g_checkedAt < 0 || now < g_checkedAt || now - g_checkedAt >= kRecheckSeconds) {
    g_cached = g_probe ? g_probe() : DesktopProbe();
    g_checkedAt = now;
  }
  return g_cached;
}

void Reachability::SetServiceHost(const std::string& host) {
  g_serviceHost = host;
  g_checkedAt = -1;
}

void Reachability::SetProbe(std::function<bool()> probe) {
  g_probe = std::move(probe);
  g_checkedAt = -1;
}

void Reachability::ResetForTests() {
  g_serviceHost.clear();
  g_probe = nullptr;
  g_cached = true;
  g_checkedAt = -1;
}
