/*
 * Finds a response header in any letter case by lowering the name, as stored names are lower-case.
 */
#include "engine/http/HttpTypes.h"

#include <cctype>

std::optional<std::string> HttpResponse::Header(std::string name) const {
  for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto it = headers.find(name);
  if (it == headers.end()) return std::nullopt;
  return it->second;
}
