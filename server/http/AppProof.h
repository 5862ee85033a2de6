#pragma once
// The app proof: every request with a body carries
//   X-App-Timestamp: unix seconds when the request was made
//   X-App-Proof:     hex HMAC-SHA256, keyed with the configured app key, of
//                    METHOD "\n" TARGET "\n" TIMESTAMP "\n" BODY
// where TARGET is the request target as sent (path and query). The service
// accepts a timestamp at most five minutes away from its own clock.

#include <chrono>
#include <string>

namespace server {

struct AppProof {
  static constexpr const char* kProofHeader = "X-App-Proof";
  static constexpr const char* kTimestampHeader = "X-App-Timestamp";
  static constexpr std::chrono::seconds kWindow{300};

  static std::string Sign(const std::string& key, const std::string& method, const std::string& target,
                          const std::string& timestamp, const std::string& body);

  enum class Result { Ok, Missing, Stale, Wrong };
  static Result Verify(const std::string& key, const std::string& method, const std::string& target,
                       const std::string& timestamp, const std::string& body, const std::string& proof,
                       std::chrono::system_clock::time_point now);
};

}  // namespace server
