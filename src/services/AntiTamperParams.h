#pragma once
// The proof that a request comes from the app: an HMAC-SHA256, keyed with
// the configured app key, over METHOD "\n" TARGET "\n" TIMESTAMP "\n" NONCE
// "\n" BODY, where TARGET is the path and query as sent, TIMESTAMP unix seconds
// and NONCE 32 hex digits fresh for every request (so that two requests of
// one second never share a proof). The service accepts it for five minutes
// around its own clock, once.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class AntiTamperParams {
 public:
  static constexpr const char* ProofHeader = "X-App-Proof";
  static constexpr const char* TimestampHeader = "X-App-Timestamp";
  static constexpr const char* NonceHeader = "X-App-Nonce";

  // The three headers for a request; empty when no key is configured.
  static std::vector<std::pair<std::string, std::string>> Headers(const std::string& method, const std::string& url,
                                                                  const std::string& body, std::int64_t unixSeconds);
  // Lower-case hex HMAC-SHA256 (without a nonce: the form of earlier builds).
  static std::string Sign(const std::string& key, const std::string& method, const std::string& target,
                          const std::string& timestamp, const std::string& body, const std::string& nonce = {});
  // 32 hex digits from the system's cryptographic source.
  static std::string NewNonce();
  // The path and query of an address ("/" when it has none).
  static std::string TargetOf(const std::string& url);
};
