#pragma once
// Step sequences: C++20 coroutines driven by the frame loop.
//
//   StepSequence Blink(Image* image) {
//     for (;;) {
//       image->SetEnabled(false);
//       co_await WaitSeconds(0.5f);       // game time (scaled)
//       image->SetEnabled(true);
//       co_await WaitRealtime(0.5f);      // real time
//       co_await NextFrame();
//       co_await EndOfFrame();            // after this frame is drawn
//       co_await WaitUntil([&] { return ready; });
//       co_await OtherSequence();         // runs a nested sequence to its end
//     }
//   }
//   handle = component->StartSequence(Blink(image));
//
// Waits are checked once per frame after Update (EndOfFrame after drawing).
// A sequence runs synchronously up to its first wait when started. An
// exception leaving a sequence ends it and is logged.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

struct SequenceHandle {
  std::uint64_t id = 0;
  bool IsValid() const { return id != 0; }
  bool operator==(const SequenceHandle&) const = default;
};

// What the innermost running coroutine of a sequence waits for.
struct SequenceWait {
  enum class Kind { None, NextFrame, EndOfFrame, GameTime, RealTime, Predicate };
  Kind kind = Kind::None;
  double until = 0;
  std::int64_t frame = 0;
  bool setDuringEndOfFrame = false;
  std::function<bool()> predicate;
};

// Shared by a root sequence and every sequence nested in it.
struct SequenceState {
  std::coroutine_handle<> leaf;
  SequenceWait wait;
  bool finished = false;
  std::exception_ptr error;
};

class StepSequence {
 public:
  struct promise_type {
    SequenceState* state = nullptr;
    std::coroutine_handle<> continuation;
    std::exception_ptr error;

    StepSequence get_return_object() {
      return StepSequence(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        auto& p = h.promise();
        if (p.continuation) {
          p.state->leaf = p.continuation;
          return p.continuation;
        }
        if (p.state) {
          p.state->finished = true;
          p.state->error = p.error;
        }
        return std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  StepSequence() = default;
  explicit StepSequence(Handle h) : handle_(h) {}
  StepSequence(StepSequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  StepSequence& operator=(StepSequence&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~StepSequence() { Reset(); }
  bool IsValid() const { return static_cast<bool>(handle_); }
  Handle GetHandle() const { return handle_; }

  // co_await on a nested sequence: runs it to its end inside the caller.
  struct NestedAwaiter;
  NestedAwaiter operator co_await() &&;

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

struct StepSequence::NestedAwaiter {
  StepSequence child;
  bool await_ready() const noexcept { return !child.handle_; }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept {
    auto& cp = child.handle_.promise();
    cp.state = parent.promise().state;
    cp.continuation = parent;
    cp.state->leaf = child.handle_;
    return child.handle_;
  }
  void await_resume() {
    if (child.handle_ && child.handle_.promise().error) std::rethrow_exception(child.handle_.promise().error);
  }
};
inline StepSequence::NestedAwaiter StepSequence::operator co_await() && { return NestedAwaiter{std::move(*this)}; }

namespace sequence_detail {
// Records the wait in the sequence's shared state and suspends.
struct WaitAwaiter {
  SequenceWait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(StepSequence::Handle h);
  void await_resume() const noexcept {}
};
}  // namespace sequence_detail

// Resumes once `seconds` of scaled game time have passed (at least one frame).
sequence_detail::WaitAwaiter WaitSeconds(double seconds);
// Resumes once `seconds` of real time have passed (at least one frame).
sequence_detail::WaitAwaiter WaitRealtime(double seconds);
// Resumes in the next frame, after Update.
sequence_detail::WaitAwaiter NextFrame();
// Resumes at the end of this frame, after drawing.
sequence_detail::WaitAwaiter EndOfFrame();

// Resumes in the first frame (after Update) in which `predicate` is true; does
// not wait at all when it is true already.
//
// g++ 12 may destroy temporaries of a co_await expression twice. So the
// awaiter keeps its predicate behind a plain pointer (its own destructor is
// trivial) and the predicate is built straight from the callable, with no
// std::function temporary in the expression. A lambda written inline must
// therefore capture only by reference or plain pointers; build one that
// owns values (strings, shared pointers) in a named variable first.
struct WaitUntil {
  template <typename F>
  explicit WaitUntil(F&& p) : predicate(new std::function<bool()>(std::forward<F>(p))) {}
  bool await_ready() {
    if (*predicate && !(*predicate)()) return false;
    delete predicate;
    predicate = nullptr;
    return true;
  }
  // Hands the predicate over to the sequence's wait.
  void await_suspend(StepSequence::Handle h);
  void await_resume() const noexcept {}

  std::function<bool()>* predicate;
};
