#pragma once
// One HTTP exchange as the game sees it: a request with an optional body and
// the answer (or the reason no answer came).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  // Sent in this order; a header with an empty value is sent empty.
  std::vector<std::pair<std::string, std::string>> headers;
  // No body at all when empty (a GET then carries no Content-Type either).
  std::optional<std::string> body;
};

struct HttpResponse {
  // True when no HTTP answer arrived (refused, unreachable, broken off).
  bool connectionError = false;
  // The HTTP status, or 0 when no answer arrived.
  int statusCode = 0;
  // The transport's error text when connectionError is set.
  std::string errorText;
  std::string body;
  // Response headers by lower-case name (the last one wins).
  std::map<std::string, std::string> headers;

  // The value of a header (any case), or nothing.
  std::optional<std::string> Header(std::string name) const;
};

using HttpRequestId = std::uint64_t;
using HttpCallback = std::function<void(const HttpResponse&)>;
