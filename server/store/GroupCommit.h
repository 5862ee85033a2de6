#pragma once
// One writer thread with its own database session, committing the writes
// queued by every request thread together: a batch of writes costs one
// commit (one flush of the log to disk) instead of one each, and writers
// never wait for each other's locks. A write is reported done only after
// the commit that holds it has returned, so an acknowledged write is
// durable.
//
// Session must provide:
//   void Begin();     // starts the transaction of a batch
//   void Commit();
//   void Rollback();  // must not throw
//   void Recover();   // after a failure: reopen a lost connection (may throw)
// A batch of one write runs without Begin/Commit (the statement commits by
// itself). When a batch fails, its writes are run again one by one, so that
// one bad write fails alone.

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace server {

template <typename Session>
class GroupCommitter {
 public:
  using Apply = std::function<void(Session&)>;
  using Done = std::function<void(std::exception_ptr error)>;

  GroupCommitter(std::unique_ptr<Session> session, std::size_t maxBatch = 512)
      : core_(std::make_shared<Core>(std::move(session), maxBatch < 1 ? 1 : maxBatch)),
        thread_([core = core_] { core->Loop(); }) {}

  // Writes still queued are committed before the thread ends. A callback
  // run by the writer may hold the last owner of this committer (a reply
  // that keeps the whole service alive): then this runs on the writer
  // thread itself, which cannot wait for itself, so it is let go and ends
  // on its own once the queue is empty (its state is shared with it).
  ~GroupCommitter() {
    core_->Stop();
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }

  GroupCommitter(const GroupCommitter&) = delete;
  GroupCommitter& operator=(const GroupCommitter&) = delete;

  // Queues a write; `done` runs on the writer thread after its commit (or
  // with the error that stopped it). `apply` may run more than once (a
  // failed batch is retried write by write), so it must set its results
  // afresh each time.
  void Submit(Apply apply, Done done) { core_->Submit(std::move(apply), std::move(done)); }

  // Queues a write and waits until it is durable; rethrows its error.
  void Run(Apply apply) {
    auto promise = std::make_shared<std::promise<void>>();
    auto future = promise->get_future();
    Submit(std::move(apply), [promise](std::exception_ptr error) {
      if (error) {
        promise->set_exception(error);
      } else {
        promise->set_value();
      }
    });
    future.get();
  }

 private:
  // What the writer thread works on; it outlives the committer when the
  // thread had to be let go.
  struct Core {
    Core(std::unique_ptr<Session> s, std::size_t batch) : session_(std::move(s)), maxBatch_(batch) {}

    void Submit(Apply apply, Done done) {
      {
        std::lock_guard lock(mutex_);
        queue_.push_back(Job{std::move(apply), std::move(done)});
      }
      cv_.notify_one();
    }

    void Stop() {
      {
        std::lock_guard lock(mutex_);
        stopping_ = true;
      }
      cv_.notify_one();
    }

    struct Job {
      Apply apply;
      Done done;
    };

    void Loop() {
      std::vector<Job> batch;
      for (;;) {
        {
          std::unique_lock lock(mutex_);
          cv_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
          if (queue_.empty()) return;
          while (!queue_.empty() && batch.size() < maxBatch_) {
            batch.push_back(std::move(queue_.front()));
            queue_.pop_front();
          }
        }
        if (batch.size() == 1) {
          Finish(batch.front(), RunAlone(batch.front()));
        } else if (std::exception_ptr error = RunTogether(batch)) {
          (void)error;
          for (auto& job : batch) Finish(job, RunAlone(job));
        } else {
          for (auto& job : batch) Finish(job, nullptr);
        }
        batch.clear();
      }
    }

    std::exception_ptr RunTogether(std::vector<Job>& batch) {
      try {
        session_->Begin();
        try {
          for (auto& job : batch) job.apply(*session_);
          session_->Commit();
        } catch (...) {
          session_->Rollback();
          throw;
        }
        return nullptr;
      } catch (...) {
        Recover();
        return std::current_exception();
      }
    }

    std::exception_ptr RunAlone(Job& job) {
      try {
        job.apply(*session_);
        return nullptr;
      } catch (...) {
        Recover();
        return std::current_exception();
      }
    }

    void Recover() {
      try {
        session_->Recover();
      } catch (...) {
        // Still lost: the next write tries again.
      }
    }

    static void Finish(Job& job, std::exception_ptr error) {
      try {
        job.done(error);
      } catch (...) {
        // A caller's callback must not stop the writer.
      }
    }

    std::unique_ptr<Session> session_;
    std::size_t maxBatch_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Job> queue_;
    bool stopping_ = false;
  };

  std::shared_ptr<Core> core_;
  std::thread thread_;
};

}  // namespace server
