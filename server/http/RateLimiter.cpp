/*
 * Keeps all buckets in one map under one mutex and works out refills from the time passed at each
 * call, so no timer is needed.
 */
#include "server/http/RateLimiter.h"

#include <algorithm>

namespace server {

namespace {
constexpr std::size_t kPruneAbove = 50000;
}

bool RateLimiter::Allow(const std::string& address, std::chrono::system_clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (buckets_.size() > kPruneAbove) Prune(now);
  auto [it, added] = buckets_.try_emplace(address, Bucket{burst_, now});
  Bucket& b = it->second;
  if (!added) {
    double seconds = std::chrono::duration<double>(now - b.last).count();
    if (seconds > 0) b.tokens = std::min(burst_, b.tokens + seconds * perSecond_);
    // Keeping the later time means a clock that steps back does not credit the same stretch twice.
    b.last = std::max(b.last, now);
  }
  if (b.tokens < 1.0) return false;
  b.tokens -= 1.0;
  return true;
}

// Allow calls this with mutex_ held, so it must not lock again.
void RateLimiter::Prune(std::chrono::system_clock::time_point now) {
  // Buckets that have refilled completely hold nothing worth remembering.
  for (auto it = buckets_.begin(); it != buckets_.end();) {
    double seconds = std::chrono::duration<double>(now - it->second.last).count();
    if (it->second.tokens + seconds * perSecond_ >= burst_) {
      it = buckets_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace server
