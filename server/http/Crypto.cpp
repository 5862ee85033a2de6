/*
 * Wraps OpenSSL's random source, digests and comparison in functions that work on std::string. The
 * random functions draw raw bytes through RandomBytes and then turn them into text, while both
 * digest functions end in Hex. A failed OpenSSL call in any of these throws std::runtime_error, so
 * callers get a full result or an exception.
 */
#include "server/http/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace server::crypto {

namespace {

std::vector<unsigned char> RandomBytes(std::size_t count) {
  std::vector<unsigned char> bytes(count);
  if (RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) throw std::runtime_error("random source failed");
  return bytes;
}

std::string Hex(const unsigned char* data, std::size_t size) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

}  // namespace

std::string RandomHex(std::size_t count) {
  auto bytes = RandomBytes(count);
  return Hex(bytes.data(), bytes.size());
}

std::string RandomToken(std::size_t count) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  auto bytes = RandomBytes(count);
  std::string out;
  unsigned bits = 0;
  int held = 0;
  for (unsigned char b : bytes) {
    // Older bits shift off the top of `bits`, which does no harm: fewer than 6 are still pending
    // when a byte arrives.
    bits = (bits << 8) | b;
    held += 8;
    while (held >= 6) {
      held -= 6;
      out += alphabet[(bits >> held) & 63];
    }
  }
  // Leftover bits are padded with zeros on the right: 32 bytes are 256 bits, so 42 full groups and
  // 4 bits over make 43 characters.
  if (held > 0) out += alphabet[(bits << (6 - held)) & 63];
  return out;
}

std::string RandomUuid() {
  auto b = RandomBytes(16);
  // Byte 6 gets the version 4 in its high half and byte 8 the variant bits 10 at its top, which
  // leaves 122 random bits.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  std::string hex = Hex(b.data(), b.size());
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

std::string Sha256Hex(const std::string& data) {
  // Every owner's request hashes its token: the digest is looked up once and
  // each thread keeps a context (the one-shot call looks the digest up under
  // a process-wide lock, and costs four times as much).
  static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  thread_local std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // EVP_DigestInit_ex starts the reused context afresh, so nothing from an earlier hash on this
  // thread enters the digest.
  if (!sha256 || !context || EVP_DigestInit_ex(context.get(), sha256, nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), data.data(), data.size()) != 1 ||
      EVP_DigestFinal_ex(context.get(), digest, &size) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  return Hex(digest, size);
}

std::string HmacSha256Hex(const std::string& key, const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest, &size)) {
    throw std::runtime_error("HMAC failed");
  }
  return Hex(digest, size);
}

bool ConstantTimeEquals(const std::string& a, const std::string& b) {
  // CRYPTO_memcmp reads the same number of bytes from both texts, so the lengths must agree first.
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace server::crypto
