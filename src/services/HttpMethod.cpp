/*
 * Turns the enum value into its upper-case verb, falling back to GET for a value outside the
 * enumerators.
 */
#include "services/HttpMethod.h"

std::string HttpMethod::ToString() const {
  switch (type) {
    case Type::Get: return "GET";
    case Type::Post: return "POST";
    case Type::Put: return "PUT";
    case Type::Patch: return "PATCH";
    case Type::Delete: return "DELETE";
  }
  return "GET";
}
