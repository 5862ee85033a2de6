#pragma once
// Whether the device has any network at all, asked before and during the
// online actions (matching, friend rooms). Phones have a query for it; on
// the desktop a network counts as there when an interface other than
// loopback is up with an address, or when the game's service runs on this
// very machine (a local server needs no network). Nothing is sent: the
// answer costs no time and never blocks a frame.

#include <functional>
#include <string>
#include <vector>

class Reachability {
 public:
  struct NetworkInterface {
    std::string name;
    bool up = false;
    bool loopback = false;
    bool hasAddress = false;  // an IPv4 or IPv6 address
  };

  // The answer, looked up at most once per second of real time.
  static bool IsReachable();
  // The host of the game's service (set by the app from its configuration).
  static void SetServiceHost(const std::string& host);
  // Replaces the platform's query (tests, other platforms); null: the desktop one.
  static void SetProbe(std::function<bool()> probe);

  // The desktop rule over a list of interfaces.
  static bool Decide(const std::string& serviceHost, const std::vector<NetworkInterface>& interfaces);
  static bool IsLocalHost(const std::string& host);
  // This machine's interfaces.
  static std::vector<NetworkInterface> SystemInterfaces();

  static void ResetForTests();
};
