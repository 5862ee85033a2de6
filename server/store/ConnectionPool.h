#pragma once
// A fixed-size pool of database connections shared by the server's threads.
// A lease hands one connection to one thread; a connection that failed is
// dropped on return and a new one is opened on the next lease.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace server {

template <typename Connection>
class ConnectionPool {
 public:
  using Factory = std::function<std::unique_ptr<Connection>()>;

  class Lease {
   public:
    Lease(ConnectionPool* pool, std::unique_ptr<Connection> conn) : pool_(pool), conn_(std::move(conn)) {}
    Lease(Lease&& other) noexcept
        : pool_(std::exchange(other.pool_, nullptr)), conn_(std::move(other.conn_)), broken_(other.broken_) {}
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() {
      if (pool_) pool_->Return(std::move(conn_), broken_);
    }
    Connection& operator*() { return *conn_; }
    Connection* operator->() { return conn_.get(); }
    // The connection is not to be reused (lost, or left in an unknown state).
    void MarkBroken() { broken_ = true; }

   private:
    ConnectionPool* pool_;
    std::unique_ptr<Connection> conn_;
    bool broken_ = false;
  };

  ConnectionPool(Factory factory, int size, std::chrono::milliseconds waitLimit = std::chrono::seconds(10))
      : factory_(std::move(factory)), size_(size < 1 ? 1 : size), waitLimit_(waitLimit) {
    // Open one connection up front so that a wrong address fails at start.
    idle_.push_back(factory_());
    open_ = 1;
  }

  Lease Acquire() {
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, waitLimit_, [&] { return !idle_.empty() || open_ < size_; })) {
      throw std::runtime_error("no database connection free");
    }
    if (!idle_.empty()) {
      auto conn = std::move(idle_.back());
      idle_.pop_back();
      return Lease(this, std::move(conn));
    }
    ++open_;
    lock.unlock();
    try {
      return Lease(this, factory_());
    } catch (...) {
      std::lock_guard again(mutex_);
      --open_;
      cv_.notify_one();
      throw;
    }
  }

 private:
  void Return(std::unique_ptr<Connection> conn, bool broken) {
    std::lock_guard lock(mutex_);
    if (broken || !conn) {
      --open_;
    } else {
      idle_.push_back(std::move(conn));
    }
    cv_.notify_one();
  }

  Factory factory_;
  int size_;
  std::chrono::milliseconds waitLimit_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::unique_ptr<Connection>> idle_;
  int open_ = 0;
};

}  // namespace server
