#pragma once
// A fixed-size pool of database connections shared by the server's threads.
// A lease hands one connection to one thread; a connection that failed is
// dropped on return and a new one is opened on the next lease.
//
// Idle connections wait in slots taken and given back without a lock, and a
// thread first tries the slot it used last: each busy thread keeps to one
// connection (and its page cache), and threads meet on the pool's lock only
// when every connection is out.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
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
    Lease(ConnectionPool* pool, std::unique_ptr<Connection> conn, std::size_t slot)
        : pool_(pool), conn_(std::move(conn)), slot_(slot) {}
    Lease(Lease&& other) noexcept
        : pool_(std::exchange(other.pool_, nullptr)),
          conn_(std::move(other.conn_)),
          slot_(other.slot_),
          broken_(other.broken_) {}
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() {
      if (pool_) pool_->Return(std::move(conn_), slot_, broken_);
    }
    Connection& operator*() { return *conn_; }
    Connection* operator->() { return conn_.get(); }
    // The connection is not to be reused (lost, or left in an unknown state).
    void MarkBroken() { broken_ = true; }

   private:
    ConnectionPool* pool_;
    std::unique_ptr<Connection> conn_;
    std::size_t slot_;
    bool broken_ = false;
  };

  ConnectionPool(Factory factory, int size, std::chrono::milliseconds waitLimit = std::chrono::seconds(10))
      : factory_(std::move(factory)),
        size_(size < 1 ? 1 : static_cast<std::size_t>(size)),
        waitLimit_(waitLimit),
        slots_(size_) {
    // Open one connection up front so that a wrong address fails at start.
    slots_[0].store(factory_().release());
    open_ = 1;
  }
  ~ConnectionPool() {
    for (auto& slot : slots_) delete slot.exchange(nullptr);
  }
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  Lease Acquire() {
    thread_local std::size_t lastSlot = 0;
    if (Connection* conn = TakeIdle(lastSlot)) return Lease(this, std::unique_ptr<Connection>(conn), lastSlot);
    std::unique_lock lock(mutex_);
    ++waiting_;
    Connection* taken = nullptr;
    bool ready = cv_.wait_for(lock, waitLimit_, [&] {
      taken = TakeIdle(lastSlot);
      return taken || open_ < size_;
    });
    --waiting_;
    if (taken) return Lease(this, std::unique_ptr<Connection>(taken), lastSlot);
    if (!ready) throw std::runtime_error("no database connection free");
    ++open_;
    lock.unlock();
    try {
      return Lease(this, factory_(), lastSlot);
    } catch (...) {
      std::lock_guard again(mutex_);
      --open_;
      cv_.notify_one();
      throw;
    }
  }

 private:
  // An idle connection, trying the slot `hint` first; `hint` becomes the
  // slot it came from.
  Connection* TakeIdle(std::size_t& hint) {
    for (std::size_t i = 0; i < size_; ++i) {
      std::size_t slot = (hint + i) % size_;
      if (Connection* conn = slots_[slot].exchange(nullptr)) {
        hint = slot;
        return conn;
      }
    }
    return nullptr;
  }

  void Return(std::unique_ptr<Connection> conn, std::size_t slot, bool broken) {
    if (broken || !conn) {
      std::lock_guard lock(mutex_);
      --open_;
      cv_.notify_one();
      return;
    }
    // At most size_ connections are open, so an empty slot is there: the
    // lease's own, unless a new connection was opened for it meanwhile.
    Connection* idle = conn.release();
    for (std::size_t i = 0;; i = (i + 1) % size_) {
      Connection* empty = nullptr;
      if (slots_[(slot + i) % size_].compare_exchange_strong(empty, idle)) break;
    }
    // Seen either by a waiter about to sleep (it looks at the slots after
    // counting itself) or here, and then woken under the lock.
    if (waiting_.load() > 0) {
      std::lock_guard lock(mutex_);
      cv_.notify_one();
    }
  }

  Factory factory_;
  std::size_t size_;
  std::chrono::milliseconds waitLimit_;
  std::vector<std::atomic<Connection*>> slots_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::atomic<int> waiting_{0};
  std::size_t open_ = 0;  // under mutex_
};

}  // namespace server
