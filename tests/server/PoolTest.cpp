// The connection pool, with connections that note who holds them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "server/store/ConnectionPool.h"

namespace {

using namespace std::chrono_literals;

// The count of threads holding this connection at the moment; above one means the pool lent it
// twice.
struct FakeConnection {
  explicit FakeConnection(int id) : id(id) {}
  int id;
  std::atomic<int> holders{0};
};

struct Opened {
  std::atomic<int> count{0};
  std::atomic<bool> fail{false};
};

using Pool = server::ConnectionPool<FakeConnection>;

std::unique_ptr<Pool> MakePool(const std::shared_ptr<Opened>& opened, int size,
                               std::chrono::milliseconds waitLimit = 10s) {
  return std::make_unique<Pool>(
      [opened] {
        // Throwing before the count goes up means a failed open uses no id: the ids are 0, 1, 2 in
        // order of successful opens.
        if (opened->fail) throw std::runtime_error("cannot connect");
        return std::make_unique<FakeConnection>(opened->count++);
      },
      size, waitLimit);
}

// Eight threads compete for three places, so leases are constantly handed from one thread to
// another.
TEST(ConnectionPool, EachConnectionHasOneHolderAtATimeAndNoMoreAreOpened) {
  auto opened = std::make_shared<Opened>();
  auto pool = MakePool(opened, 3);
  std::atomic<int> shared{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        auto lease = pool->Acquire();
        // fetch_add returns the count before adding, so anything but 0 means another thread still
        // has this connection.
        if (lease->holders.fetch_add(1) != 0) shared++;
        lease->holders.fetch_sub(1);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(shared.load(), 0);
  EXPECT_LE(opened->count.load(), 3);
}

TEST(ConnectionPool, AWaiterGetsTheConnectionGivenBackOrGivesUpAtTheLimit) {
  auto opened = std::make_shared<Opened>();
  auto pool = MakePool(opened, 1, 200ms);
  {
    auto held = pool->Acquire();
    // This thread holds the only connection, so the call waits out the 200ms limit and throws.
    EXPECT_THROW(pool->Acquire(), std::runtime_error);
    // The id is copied out while the temporary lease lives; the lease ends with that statement.
    auto waiter = std::async(std::launch::async, [&] { return pool->Acquire()->id; });
    // Given back while the waiter waits (or before it starts: either way it gets it).
    std::this_thread::sleep_for(20ms);
    { auto gone = std::move(held); }
    EXPECT_EQ(waiter.get(), 0);
  }
  EXPECT_EQ(opened->count.load(), 1);
}

// With a single place, one that was never freed would leave the last two calls nothing to acquire.
TEST(ConnectionPool, ABrokenConnectionIsReplacedAndAFailedOpenFreesItsPlace) {
  auto opened = std::make_shared<Opened>();
  auto pool = MakePool(opened, 1, 200ms);
  {
    auto lease = pool->Acquire();
    lease.MarkBroken();
  }
  opened->fail = true;
  EXPECT_THROW(pool->Acquire(), std::runtime_error);
  EXPECT_THROW(pool->Acquire(), std::runtime_error);  // the place freed by the failed open, failing again
  opened->fail = false;
  // Id 0 went with the broken connection and the failed opens took no number, so the next is 1.
  // The temporary lease ends with this line, which frees the place for the next call.
  EXPECT_EQ(pool->Acquire()->id, 1);
  EXPECT_EQ(pool->Acquire()->id, 1);  // kept, not opened anew
}

}  // namespace
