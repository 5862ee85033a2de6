#pragma once
// HttpTransport over one libcurl multi handle. Poll() never blocks: it lets
// libcurl move every transfer on (name lookups run on libcurl's own resolver
// threads) and delivers finished ones.

#include <map>
#include <memory>

#include "engine/http/HttpTransport.h"

struct CurlTransportOptions {
  // Longest wait for a connection; the transfer itself has no time limit.
  long connectTimeoutSeconds = 10;
  // Answers larger than this are broken off as a connection error.
  std::size_t maxResponseBytes = 16 * 1024 * 1024;
};

class CurlTransport : public HttpTransport {
 public:
  explicit CurlTransport(CurlTransportOptions options = {});
  ~CurlTransport() override;
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  HttpRequestId Send(HttpRequest request, HttpCallback onComplete) override;
  void Poll() override;
  void Cancel(HttpRequestId id) override;
  std::size_t InFlight() const override;

  struct Transfer;

 private:
  void Finish(Transfer& transfer, int curlCode);

  CurlTransportOptions options_;
  void* multi_ = nullptr;
  HttpRequestId lastId_ = 0;
  std::map<HttpRequestId, std::unique_ptr<Transfer>> transfers_;
};
