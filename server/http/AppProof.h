#pragma once
// The app proof: every request that changes something (any method but GET,
// and anything with a body) carries
//   X-App-Timestamp: unix seconds when the request was made
//   X-App-Nonce:     16 to 64 hex digits, fresh for each request
//   X-App-Proof:     hex HMAC-SHA256, keyed with the configured app key, of
//                    METHOD "\n" TARGET "\n" TIMESTAMP "\n" NONCE "\n" BODY
// where TARGET is the request target as sent (path and query). Without the
// nonce header the signed text is METHOD "\n" TARGET "\n" TIMESTAMP "\n" BODY
// (earlier builds): accepted, but two such body-less requests of one second
// would carry one proof. The service accepts a timestamp at most five
// minutes away from its own clock, and each proof once (ProofLedger).

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_set>

namespace server {

struct AppProof {
  static constexpr const char* kProofHeader = "X-App-Proof";
  static constexpr const char* kTimestampHeader = "X-App-Timestamp";
  static constexpr const char* kNonceHeader = "X-App-Nonce";
  static constexpr std::chrono::seconds kWindow{300};

  static std::string Sign(const std::string& key, const std::string& method, const std::string& target,
                          const std::string& timestamp, const std::string& body, const std::string& nonce = {});

  enum class Result { Ok, Missing, Stale, Wrong };
  // `seconds` receives the timestamp when the result is Ok.
  static Result Verify(const std::string& key, const std::string& method, const std::string& target,
                       const std::string& timestamp, const std::string& body, const std::string& proof,
                       std::chrono::system_clock::time_point now, std::int64_t* seconds = nullptr,
                       const std::string& nonce = {});
};

// The proofs accepted within the window, so that a captured request cannot
// be sent again. Memory is bounded by `maxEntries`: when it is full, the
// oldest timestamps are forgotten and every proof at or before them is
// refused from then on, so that nothing forgotten can come back.
class ProofLedger {
 public:
  explicit ProofLedger(std::size_t maxEntries = 1000000) : maxEntries_(maxEntries < 1 ? 1 : maxEntries) {}

  enum class Use { First, Repeated, TooOld };
  // `proof` is the verified proof text, `timestamp` its seconds, `now` the
  // service's unix seconds.
  Use Record(const std::string& proof, std::int64_t timestamp, std::int64_t now);
  std::size_t Size() const;

 private:
  struct Key {
    std::uint64_t a, b;
    bool operator==(const Key& o) const { return a == o.a && b == o.b; }
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const { return static_cast<std::size_t>(k.a ^ (k.b * 0x9e3779b97f4a7c15ull)); }
  };

  std::size_t maxEntries_;
  mutable std::mutex mutex_;
  std::map<std::int64_t, std::unordered_set<Key, KeyHash>> bySecond_;
  std::size_t count_ = 0;
  bool haveFloor_ = false;
  std::int64_t floor_ = 0;  // proofs at or before this second are refused
};

}  // namespace server
