/*
 * Makes the headers that prove a request's origin. Headers takes a fresh nonce, reduces the
 * address to its target and has Sign compute the proof over these and the body, so the values sent
 * must be exactly the values signed.
 */
#include "services/AntiTamperParams.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <random>
#include <openssl/hmac.h>

#include "services/ServiceConfig.h"

std::string AntiTamperParams::Sign(const std::string& key, const std::string& method, const std::string& target,
                                   const std::string& timestamp, const std::string& body, const std::string& nonce) {
  std::string message = method + "\n" + target + "\n" + timestamp + "\n";
  // An empty nonce leaves out its whole line, newline included, so the message keeps the older
  // form.
  if (!nonce.empty()) message += nonce + "\n";
  message += body;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), digest, &length);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    // High half first, so the byte 0xAF becomes "af"; the 32 bytes of SHA-256 give 64 digits.
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

std::string AntiTamperParams::TargetOf(const std::string& url) {
  auto scheme = url.find("://");
  // Skips the scheme, whose own slashes would otherwise be taken for the start of the path.
  std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  auto slash = url.find_first_of("/?#", start);
  if (slash == std::string::npos) return "/";
  std::string target = url.substr(slash);
  // A fragment is not sent to the server, so it must not be signed.
  if (auto hash = target.find('#'); hash != std::string::npos) target.erase(hash);
  // A query straight after the host gets the missing slash: "?x=1" becomes "/?x=1".
  if (target.empty() || target[0] == '?') target = std::string("/") + target;
  return target;
}

std::vector<std::pair<std::string, std::string>> AntiTamperParams::Headers(const std::string& method,
                                                                           const std::string& url,
                                                                           const std::string& body,
                                                                           std::int64_t unixSeconds) {
  const std::string& key = ServiceConfig::Values().appProofKey;
  if (key.empty()) return {};
  std::string timestamp = std::to_string(unixSeconds);
  std::string nonce = NewNonce();
  // Computed before the return moves the nonce away.
  std::string proof = Sign(key, method, TargetOf(url), timestamp, body, nonce);
  return {{TimestampHeader, timestamp}, {NonceHeader, std::move(nonce)}, {ProofHeader, std::move(proof)}};
}

std::string AntiTamperParams::NewNonce() {
  unsigned char bytes[16];
  // A nonzero result means failure; the bytes then come from std::random_device.
  if (getentropy(bytes, sizeof bytes) != 0) {
    std::random_device device;
    for (auto& b : bytes) b = static_cast<unsigned char>(device());
  }
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}
