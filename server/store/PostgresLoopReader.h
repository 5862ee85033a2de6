#pragma once
// Revision checks answered on the loop thread that asks them, through a
// PostgreSQL connection of that loop's own which the loop waits on like any
// socket: no other thread is woken for a check (each wake-up costs as much as
// the query). The connection is pipelined: a check goes out at once, beside
// the queries still out, and the checks asked while the pipeline is full
// share the next query. Used only on its loop's thread.

// Boost 1.74 asio needs <utility> first in C++20.
#include <utility>

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/store/Store.h"

struct pg_conn;

namespace server {

class PostgresLoopReader {
 public:
  PostgresLoopReader(boost::asio::io_context& context, std::string url, std::string schema);
  // Checks still out are dropped unanswered: the loop has ended.
  ~PostgresLoopReader();
  PostgresLoopReader(const PostgresLoopReader&) = delete;
  PostgresLoopReader& operator=(const PostgresLoopReader&) = delete;

  // `done` is called on this loop's thread, never before this returns.
  void Check(std::string env, std::string id, Store::RevisionDone done);

 private:
  struct Pending {
    std::string env, id;
    Store::RevisionDone done;
  };
  // One query out: its checks, and what has come back of it so far.
  struct Query {
    std::vector<Pending> checks;
    std::vector<std::pair<std::string, std::int64_t>> found;
    std::string failure;
    int stage = 0;  // 0 its rows, 1 their end, 2 the pipeline's sync
    bool setup = false;  // a step of the connection's set-up, no check
  };

  // Sends the queued checks, a query per environment.
  void Send();
  void Flush();
  void AwaitRead();
  void OnReadable();
  // Hands the first query's answers over.
  void Answer();
  // Fails every check out with `why` and lets the connection go; the queued
  // checks try a new one.
  void Lost(const std::string& why);
  // The connection is made without blocking the loop: each step waits on
  // the socket as the library asks (`polling`), then the set-up goes first
  // down the pipeline.
  void Connect();
  void AwaitConnect(int polling);
  void Connected();
  // Fails the queued checks too, for want of a connection.
  void FailQueued(const std::string& why);
  void Drop(const std::string& why, bool queuedToo);
  void Disconnect();

  // A socket wait's handler that does nothing once this reader or the
  // connection it waited on has gone.
  template <typename F>
  auto Current(F&& f) {
    return [this, alive = std::weak_ptr<bool>(alive_), link = generation_,
            f = std::forward<F>(f)](boost::system::error_code ec) mutable {
      if (alive.expired() || link != generation_ || ec == boost::asio::error::operation_aborted) return;
      f(ec);
    };
  }

  boost::asio::io_context& context_;
  std::string url_, schema_;
  pg_conn* conn_ = nullptr;
  enum class Link { Down, Connecting, Up } link_ = Link::Down;
  std::uint64_t generation_ = 0;  // one more for each connection let go
  // The connection's socket, owned by the library: released, never closed.
  std::optional<boost::asio::posix::stream_descriptor> socket_;
  std::vector<Pending> queued_;
  std::deque<Query> out_;
  bool reading_ = false, writing_ = false;
  // Handlers still queued on the loop after this has gone do nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace server
