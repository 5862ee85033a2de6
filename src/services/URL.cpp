/*
 * Picks an address by the current environment and encodes query values byte by byte.
 */
#include "services/URL.h"

#include <cctype>

#include "services/AppEnvironment.h"

std::string URL::GetURL() const {
  return AppEnvironment::Current() == Const::Environment::Production ? url_production : url_develop;
}

std::string URL::EncodeQueryValue(const std::string& value) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The unsigned type keeps bytes above 127 positive, so c >> 4 stays within 0 to 15. A space
  // becomes %20, and the UTF-8 bytes C3 A9 become %C3%A9.
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}
