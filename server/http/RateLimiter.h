#pragma once
// Per-address token buckets: each address may spend `burst` tokens at once,
// and gets `perMinute` tokens back every minute.

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimiter {
 public:
  RateLimiter(double perMinute, double burst) : perSecond_(perMinute / 60.0), burst_(burst) {}

  // Spends one token of `address` at time `now`; false when none is left.
  bool Allow(const std::string& address, std::chrono::system_clock::time_point now);

 private:
  struct Bucket {
    double tokens;
    std::chrono::system_clock::time_point last;
  };
  void Prune(std::chrono::system_clock::time_point now);

  double perSecond_;
  double burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace server
