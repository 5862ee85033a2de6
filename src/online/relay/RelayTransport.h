#pragma once
// The WebSocket connection of one relay client on its own private
// io_context. Nothing here blocks: Poll() runs whatever I/O is ready and
// hands back what arrived, in order. Boost stays inside the .cpp.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "online/relay/RelayTypes.h"

class RelayTransport {
 public:
  struct Incoming {
    enum Kind { Opened, Message, Closed } kind = Message;
    std::string text;
    std::int64_t atMs = 0;  // local steady clock when it arrived
    DisconnectCause cause = DisconnectCause::None;
    int closeCode = 0;
    std::string closeReason;
  };

  RelayTransport();
  ~RelayTransport();
  RelayTransport(const RelayTransport&) = delete;
  RelayTransport& operator=(const RelayTransport&) = delete;

  // Starts resolving, connecting and the WebSocket handshake; Opened or Closed follows.
  void Open(const std::string& host, unsigned short port, const std::string& path, std::size_t maxMessageBytes);
  void Send(std::string text);
  // Close handshake; Closed(DisconnectByClient) follows.
  void Close();
  // Drops the connection at once; Closed(`cause`) follows.
  void Abort(DisconnectCause cause);
  void Poll(std::deque<Incoming>& into);
  // Local steady clock of the last frame of any kind from the server.
  std::int64_t LastHeardMs() const;

  static std::int64_t NowMs();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
