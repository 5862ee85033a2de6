#pragma once
// The proof that a request comes from the app: an HMAC-SHA256, keyed with
// the configured app key, over METHOD "\n" TARGET "\n" TIMESTAMP "\n" BODY,
// where TARGET is the path and query as sent and TIMESTAMP unix seconds. The
// service accepts it for five minutes around its own clock.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class AntiTamperParams {
 public:
  static constexpr const char* ProofHeader = "X-App-Proof";
  static constexpr const char* TimestampHeader = "X-App-Timestamp";

  // The two headers for a request; empty when no key is configured.
  static std::vector<std::pair<std::string, std::string>> Headers(const std::string& method, const std::string& url,
                                                                  const std::string& body, std::int64_t unixSeconds);
  // Lower-case hex HMAC-SHA256.
  static std::string Sign(const std::string& key, const std::string& method, const std::string& target,
                          const std::string& timestamp, const std::string& body);
  // The path and query of an address ("/" when it has none).
  static std::string TargetOf(const std::string& url);
};
