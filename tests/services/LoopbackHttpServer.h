#pragma once
// A tiny HTTP/1.1 server on a loopback port for transport tests: it records
// each request as received and answers with a canned response.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test {

struct RecordedRequest {
  std::string method, target, body;
  std::vector<std::pair<std::string, std::string>> headers;  // names lower-case
  bool HasHeader(const std::string& lowerName) const;
  std::string HeaderValue(const std::string& lowerName) const;
};

class LoopbackHttpServer {
 public:
  LoopbackHttpServer();
  ~LoopbackHttpServer();
  unsigned short Port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // The raw answer for the next requests ("HTTP/1.1 200 OK\r\n...").
  void SetResponse(int status, const std::string& body, std::vector<std::pair<std::string, std::string>> headers = {});
  std::vector<RecordedRequest> Requests();
  // Answers each request by a function instead (a small fake service); it
  // runs on the server's thread.
  struct Answer {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
  };
  void SetHandler(std::function<Answer(const RecordedRequest&)> handler);
  static std::string Raw(const Answer& answer);

 private:
  void Run();
  void Serve(int fd);
  int listenFd_ = -1;
  unsigned short port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string response_;
  std::function<Answer(const RecordedRequest&)> handler_;
  std::vector<RecordedRequest> requests_;
  std::thread thread_;
};

}  // namespace test
