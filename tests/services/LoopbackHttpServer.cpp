/*
 * Listens on a free loopback port and serves one connection at a time on its own thread, one
 * request per connection. The constructor binds, stores a default answer and starts Run, which
 * waits for connections and passes each to Serve. Serve reads the request, parses and records it,
 * then answers from handler_ if one is set and from response_ otherwise. The test thread changes
 * the answer and copies the records through methods that share mutex_ with Serve. The destructor
 * sets stop_ and joins the thread.
 */
#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

namespace test {

bool RecordedRequest::HasHeader(const std::string& lowerName) const {
  for (auto& [n, v] : headers)
    if (n == lowerName) return true;
  return false;
}

std::string RecordedRequest::HeaderValue(const std::string& lowerName) const {
  // The first match wins. An absent header and an empty one both give an empty string, so only
  // HasHeader tells them apart.
  for (auto& [n, v] : headers)
    if (n == lowerName) return v;
  return "";
}

LoopbackHttpServer::LoopbackHttpServer() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; getsockname below reads the choice back for Url.
  addr.sin_port = 0;
  ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(listenFd_, 16);
  socklen_t len = sizeof addr;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  SetResponse(200, "{}");
  thread_ = std::thread([this] { Run(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  // The thread has to be joined before the socket is closed, as Run still polls listenFd_ until it
  // sees stop_.
  stop_ = true;
  thread_.join();
  ::close(listenFd_);
}

std::string LoopbackHttpServer::Raw(const Answer& a) {
  std::string r = "HTTP/1.1 " + std::to_string(a.status) + " X\r\nContent-Length: " + std::to_string(a.body.size()) +
                  "\r\nConnection: close\r\n";
  for (auto& [n, v] : a.headers) r += n + ": " + v + "\r\n";
  return r + "\r\n" + a.body;
}

void LoopbackHttpServer::SetResponse(int status, const std::string& body,
                                     std::vector<std::pair<std::string, std::string>> headers) {
  std::string r = Raw(Answer{status, body, std::move(headers)});
  std::lock_guard lock(mutex_);
  response_ = r;
}

void LoopbackHttpServer::SetHandler(std::function<Answer(const RecordedRequest&)> handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

std::vector<RecordedRequest> LoopbackHttpServer::Requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

void LoopbackHttpServer::Run() {
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    int fd = ::accept(listenFd_, nullptr, nullptr);
    if (fd >= 0) Serve(fd);
  }
}

void LoopbackHttpServer::Serve(int fd) {
  std::string data;
  char buf[4096];
  std::size_t headerEnd = std::string::npos;
  std::size_t need = 0;
  for (int rounds = 0; rounds < 500; ++rounds) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10) <= 0) {
      if (stop_) break;
      continue;
    }
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    data.append(buf, static_cast<std::size_t>(n));
    if (headerEnd == std::string::npos) {
      headerEnd = data.find("\r\n\r\n");
      if (headerEnd == std::string::npos) continue;
      // The total to wait for is the header block, its four-byte end mark and the announced body:
      // headers of 100 bytes with a Content-Length of 7 need 111. Without a length header the
      // request ends with its headers.
      need = headerEnd + 4;
      std::string lower = data.substr(0, headerEnd);
      for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      auto at = lower.find("content-length:");
      if (at != std::string::npos) need += std::stoul(lower.substr(at + 15));
    }
    if (data.size() >= need) break;
  }
  RecordedRequest req;
  if (headerEnd != std::string::npos) {
    std::string head = data.substr(0, headerEnd);
    std::size_t lineEnd = head.find("\r\n");
    std::string first = head.substr(0, lineEnd);
    // For "GET /x HTTP/1.1" the spaces are at 3 and 6, so the target is the two characters from
    // index 4.
    auto s1 = first.find(' '), s2 = first.rfind(' ');
    req.method = first.substr(0, s1);
    req.target = first.substr(s1 + 1, s2 - s1 - 1);
    std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
      std::size_t e = head.find("\r\n", pos);
      if (e == std::string::npos) e = head.size();
      std::string line = head.substr(pos, e - pos);
      auto colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        req.headers.emplace_back(name, value);
      }
      pos = e + 2;
    }
    req.body = data.substr(headerEnd + 4);
  }
  std::string response;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(req);
    // The handler runs with mutex_ held, so it must not call Requests, SetResponse or SetHandler,
    // which lock the same mutex.
    response = handler_ ? Raw(handler_(req)) : response_;
  }
  ::send(fd, response.data(), response.size(), MSG_NOSIGNAL);
  ::shutdown(fd, SHUT_WR);
  ::close(fd);
}

}  // namespace test
