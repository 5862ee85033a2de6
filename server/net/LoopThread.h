#pragma once
// The loop the calling thread runs (RunIoContext marks it): its io_context,
// so that work asked on a loop thread can wait for its own I/O on that loop
// instead of waking another thread, and objects kept for the length of the
// run (a store's connection for this loop), destroyed on this thread when
// the run ends, while the io_context is still there.

// Boost 1.74 asio needs <utility> first in C++20.
#include <utility>

#include <boost/asio/io_context.hpp>
#include <cstdint>
#include <memory>
#include <vector>

namespace server {

class LoopThread {
 public:
  // Marks the calling thread as running `context` until the scope ends.
  explicit LoopThread(boost::asio::io_context& context);
  ~LoopThread();
  LoopThread(const LoopThread&) = delete;
  LoopThread& operator=(const LoopThread&) = delete;

  // The calling thread's loop; null on a thread that runs none.
  static LoopThread* Current();

  boost::asio::io_context& Context() { return context_; }

  // The object kept under `key` for this run, made by `make` (returning a
  // std::unique_ptr<T>) on first use.
  template <typename T, typename Make>
  T& Local(std::uint64_t key, Make&& make) {
    for (auto& [k, object] : locals_) {
      if (k == key) return *static_cast<T*>(object.get());
    }
    std::shared_ptr<T> made = std::forward<Make>(make)();
    locals_.emplace_back(key, made);
    return *made;
  }

  // Hides the calling thread's loop until the scope ends: for a caller that
  // blocks this thread until what it asked is answered.
  class Aside {
   public:
    Aside();
    ~Aside();
    Aside(const Aside&) = delete;
    Aside& operator=(const Aside&) = delete;

   private:
    LoopThread* hidden_;
  };

 private:
  boost::asio::io_context& context_;
  LoopThread* previous_;
  std::vector<std::pair<std::uint64_t, std::shared_ptr<void>>> locals_;
};

}  // namespace server
