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

// Jobs queued by many threads for one worker thread, which takes them in
// batches.
template <typename Job>
class BatchQueue {
 public:
  void Push(Job job) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(job));
    }
    cv_.notify_one();
  }

  // The worker ends once the queue is empty.
  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    cv_.notify_one();
  }

  // Waits for jobs and moves up to `max` of them into `batch`; false once
  // stopped with nothing left.
  bool Take(std::vector<Job>& batch, std::size_t max) {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return false;
    while (!queue_.empty() && batch.size() < max) {
      batch.push_back(std::move(queue_.front()));
      queue_.pop_front();
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Job> queue_;
  bool stopping_ = false;
};

// The thread of a worker whose state is shared with it (the thread holds
// its own owner of that state). A callback run by the worker may hold the
// last owner of the worker's owner (a reply that keeps the whole service
// alive): then the worker is destroyed on its own thread, which cannot wait
// for itself, so it is let go and ends on its own once its queue is empty.
// The owner stops the queue before this is destroyed.
class WorkerThread {
 public:
  template <typename F>
  explicit WorkerThread(F&& run) : thread_(std::forward<F>(run)) {}
  ~WorkerThread() {
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

 private:
  std::thread thread_;
};

template <typename Session>
class GroupCommitter {
 public:
  using Apply = std::function<void(Session&)>;
  using Done = std::function<void(std::exception_ptr error)>;

  GroupCommitter(std::unique_ptr<Session> session, std::size_t maxBatch = 512)
      : core_(std::make_shared<Core>(std::move(session), maxBatch < 1 ? 1 : maxBatch)),
        thread_([core = core_] { core->Loop(); }) {}

  // Writes still queued are committed before the thread ends (which may be
  // after this returns when it runs on the writer thread: WorkerThread).
  ~GroupCommitter() { core_->queue_.Stop(); }

  GroupCommitter(const GroupCommitter&) = delete;
  GroupCommitter& operator=(const GroupCommitter&) = delete;

  // Queues a write; `done` runs on the writer thread after its commit (or
  // with the error that stopped it). `apply` may run more than once (a
  // failed batch is retried write by write), so it must set its results
  // afresh each time.
  void Submit(Apply apply, Done done) { core_->queue_.Push(Job{std::move(apply), std::move(done)}); }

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
  struct Job {
    Apply apply;
    Done done;
  };

  // What the writer thread works on; it outlives the committer when the
  // thread had to be let go.
  struct Core {
    Core(std::unique_ptr<Session> s, std::size_t batch) : session_(std::move(s)), maxBatch_(batch) {}

    void Loop() {
      std::vector<Job> batch;
      while (queue_.Take(batch, maxBatch_)) {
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
    BatchQueue<Job> queue_;
  };

  std::shared_ptr<Core> core_;
  WorkerThread thread_;
};

}  // namespace server
