#pragma once
// Small wrappers over OpenSSL for tokens, hashes and request signatures.

#include <cstddef>
#include <string>

namespace server::crypto {

// `count` bytes from the system's secure random source, as lower-case hex.
std::string RandomHex(std::size_t count);
// `count` random bytes in unpadded base64url.
std::string RandomToken(std::size_t count);
// A random version-4 UUID text ("xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx").
std::string RandomUuid();
std::string Sha256Hex(const std::string& data);
std::string HmacSha256Hex(const std::string& key, const std::string& data);
// Comparison whose time does not depend on where the texts differ.
bool ConstantTimeEquals(const std::string& a, const std::string& b);

}  // namespace server::crypto
