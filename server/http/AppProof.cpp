#include "server/http/AppProof.h"

#include <charconv>

#include "server/http/Crypto.h"

namespace server {

std::string AppProof::Sign(const std::string& key, const std::string& method, const std::string& target,
                           const std::string& timestamp, const std::string& body) {
  return crypto::HmacSha256Hex(key, method + "\n" + target + "\n" + timestamp + "\n" + body);
}

AppProof::Result AppProof::Verify(const std::string& key, const std::string& method, const std::string& target,
                                  const std::string& timestamp, const std::string& body, const std::string& proof,
                                  std::chrono::system_clock::time_point now) {
  if (proof.empty() || timestamp.empty()) return Result::Missing;
  long long seconds = 0;
  auto [end, ec] = std::from_chars(timestamp.data(), timestamp.data() + timestamp.size(), seconds);
  if (ec != std::errc() || end != timestamp.data() + timestamp.size()) return Result::Wrong;
  long long nowSeconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  long long diff = nowSeconds - seconds;
  if (diff > kWindow.count() || diff < -kWindow.count()) return Result::Stale;
  std::string expected = Sign(key, method, target, timestamp, body);
  std::string given = proof;
  for (auto& c : given) c = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
  return crypto::ConstantTimeEquals(expected, given) ? Result::Ok : Result::Wrong;
}

}  // namespace server
