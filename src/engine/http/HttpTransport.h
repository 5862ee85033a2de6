#pragma once
// What sends requests. The real one is libcurl (CurlTransport); tests put a
// fake in its place. Completions are delivered only from Poll(), on the
// thread that calls it (the main thread), never from inside Send().

#include <cstddef>

#include "engine/http/HttpTypes.h"

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  virtual HttpRequestId Send(HttpRequest request, HttpCallback onComplete) = 0;
  // Moves transfers on without waiting and runs the callbacks of those that
  // completed.
  virtual void Poll() = 0;
  // Drops a transfer; its callback never runs.
  virtual void Cancel(HttpRequestId id) = 0;
  virtual std::size_t InFlight() const = 0;
};
