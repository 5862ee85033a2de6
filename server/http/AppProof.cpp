#include "server/http/AppProof.h"

#include <charconv>

#include "server/http/Crypto.h"

namespace server {

std::string AppProof::Sign(const std::string& key, const std::string& method, const std::string& target,
                           const std::string& timestamp, const std::string& body, const std::string& nonce) {
  std::string text = method + "\n" + target + "\n" + timestamp + "\n";
  if (!nonce.empty()) text += nonce + "\n";
  return crypto::HmacSha256Hex(key, text + body);
}

AppProof::Result AppProof::Verify(const std::string& key, const std::string& method, const std::string& target,
                                  const std::string& timestamp, const std::string& body, const std::string& proof,
                                  std::chrono::system_clock::time_point now, std::int64_t* secondsOut,
                                  const std::string& nonce) {
  if (proof.empty() || timestamp.empty()) return Result::Missing;
  if (!nonce.empty()) {
    bool hex = nonce.size() >= 16 && nonce.size() <= 64;
    for (char c : nonce) hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    if (!hex) return Result::Wrong;
  }
  std::int64_t seconds = 0;
  auto [end, ec] = std::from_chars(timestamp.data(), timestamp.data() + timestamp.size(), seconds);
  if (ec != std::errc() || end != timestamp.data() + timestamp.size()) return Result::Wrong;
  // Compared against bounds made from the clock, so that no timestamp a
  // client sends can overflow the arithmetic.
  std::int64_t nowSeconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  if (seconds < nowSeconds - kWindow.count() || seconds > nowSeconds + kWindow.count()) return Result::Stale;
  std::string expected = Sign(key, method, target, timestamp, body, nonce);
  std::string given = proof;
  for (auto& c : given) c = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
  if (!crypto::ConstantTimeEquals(expected, given)) return Result::Wrong;
  if (secondsOut) *secondsOut = seconds;
  return Result::Ok;
}

namespace {

std::uint64_t HexWord(const std::string& text, std::size_t from) {
  std::uint64_t v = 0;
  for (std::size_t i = from; i < from + 16 && i < text.size(); ++i) {
    char c = text[i];
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 0;
    v = v << 4 | static_cast<std::uint64_t>(d);
  }
  return v;
}

}  // namespace

ProofLedger::Use ProofLedger::Record(const std::string& proof, std::int64_t timestamp, std::int64_t now) {
  // 128 bits of the HMAC tell proofs apart well enough.
  Key key{HexWord(proof, 0), HexWord(proof, 16)};
  std::lock_guard lock(mutex_);
  // Proofs older than the window are refused as stale anyway.
  std::int64_t oldest = now - AppProof::kWindow.count();
  while (!bySecond_.empty() && bySecond_.begin()->first < oldest) {
    count_ -= bySecond_.begin()->second.size();
    bySecond_.erase(bySecond_.begin());
  }
  if (haveFloor_ && timestamp <= floor_) return Use::TooOld;
  if (!bySecond_[timestamp].insert(key).second) return Use::Repeated;
  ++count_;
  while (count_ > maxEntries_ && !bySecond_.empty()) {
    auto first = bySecond_.begin();
    floor_ = haveFloor_ ? std::max(floor_, first->first) : first->first;
    haveFloor_ = true;
    count_ -= first->second.size();
    bySecond_.erase(first);
  }
  return Use::First;
}

std::size_t ProofLedger::Size() const {
  std::lock_guard lock(mutex_);
  return count_;
}

}  // namespace server
