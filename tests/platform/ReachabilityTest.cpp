// The desktop's answer to "is there any network": an interface other than
// loopback that is up with an address, or a service on this machine; the
// answer is looked up at most once a second and a replaced probe is used.
#include <gtest/gtest.h>

#include "engine/Time.h"
#include "platform/Reachability.h"

namespace {

using If = Reachability::NetworkInterface;

TEST(Reachability, InterfacesAndTheServiceHostDecide) {
  const If lo{"lo", true, true, true};
  const If ethUp{"eth0", true, false, true};
  const If ethDown{"eth0", false, false, true};
  const If ethNoAddress{"eth0", true, false, false};
  struct Case {
    const char* host;
    std::vector<If> interfaces;
    bool reachable;
  } cases[] = {
      {"game.example", {lo, ethUp}, true},
      {"game.example", {lo}, false},
      {"game.example", {lo, ethDown}, false},
      {"game.example", {lo, ethNoAddress}, false},
      {"game.example", {}, false},
      // A service on this machine needs no network.
      {"127.0.0.1", {}, true},
      {"127.3.4.5", {lo}, true},
      {"localhost", {}, true},
      {"LocalHost", {}, true},
      {"::1", {}, true},
      {"[::1]", {}, true},
      {"10.0.0.1", {lo}, false},
      {"128.0.0.1", {lo}, false},
      {"", {lo}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(Reachability::Decide(c.host, c.interfaces), c.reachable) << c.host;
}

TEST(Reachability, ThisMachineListsItsLoopback) {
  bool loopback = false;
  for (const auto& i : Reachability::SystemInterfaces()) loopback = loopback || i.loopback;
  EXPECT_TRUE(loopback);
}

TEST(Reachability, TheProbeIsAskedAtMostOnceASecond) {
  Reachability::ResetForTests();
  int asked = 0;
  bool answer = false;
  Reachability::SetProbe([&] {
    ++asked;
    return answer;
  });
  const double start = Time::realtimeSinceStartup;
  EXPECT_FALSE(Reachability::IsReachable());
  answer = true;
  Time::realtimeSinceStartup = start + 0.5;
  EXPECT_FALSE(Reachability::IsReachable());  // still the last answer
  EXPECT_EQ(asked, 1);
  Time::realtimeSinceStartup = start + 1.0;
  EXPECT_TRUE(Reachability::IsReachable());
  EXPECT_EQ(asked, 2);
  Reachability::ResetForTests();
  Time::realtimeSinceStartup = start;
}

}  // namespace
