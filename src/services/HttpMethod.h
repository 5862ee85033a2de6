/*
 * Wraps an HTTP verb in a small value type that the static factories build and ToString turns into
 * text.
 */
#pragma once

#include <string>

class HttpMethod {
 public:
  enum class Type { Get = 0, Post = 1, Put = 2, Patch = 3, Delete = 4 };
  Type type = Type::Get;

  // Explicit, so a bare Type does not silently become an HttpMethod.
  explicit HttpMethod(Type t = Type::Get) : type(t) {}
  static HttpMethod Get() { return HttpMethod(Type::Get); }
  static HttpMethod Post() { return HttpMethod(Type::Post); }
  static HttpMethod Put() { return HttpMethod(Type::Put); }
  static HttpMethod Patch() { return HttpMethod(Type::Patch); }
  static HttpMethod Delete() { return HttpMethod(Type::Delete); }
  // "GET", "POST", "PUT", "PATCH" or "DELETE".
  std::string ToString() const;
};
