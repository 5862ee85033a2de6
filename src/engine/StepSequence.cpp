/*
 * Builds the awaiters for timed and frame waits and, when a coroutine suspends on one or on a
 * predicate, records the wait in the shared state from which SequenceScheduler resumes it.
 */
#include "engine/StepSequence.h"

#include "engine/SequenceScheduler.h"
#include "engine/Time.h"

namespace sequence_detail {
void WaitAwaiter::await_suspend(StepSequence::Handle h) {
  SequenceState* state = h.promise().state;
  wait.frame = Time::frameCount;
  wait.setDuringEndOfFrame = SequenceScheduler::InEndOfFramePhase();
  // The innermost coroutine becomes the leaf, so a wait inside a nested sequence resumes there and
  // not at the root.
  state->leaf = h;
  state->wait = std::move(wait);
}
}  // namespace sequence_detail

namespace {
sequence_detail::WaitAwaiter Make(SequenceWait::Kind kind, double until) {
  SequenceWait w;
  w.kind = kind;
  w.until = until;
  return sequence_detail::WaitAwaiter{std::move(w)};
}
}  // namespace

sequence_detail::WaitAwaiter WaitSeconds(double seconds) {
  return Make(SequenceWait::Kind::GameTime, Time::time + seconds);
}
sequence_detail::WaitAwaiter WaitRealtime(double seconds) {
  return Make(SequenceWait::Kind::RealTime, Time::realtimeSinceStartup + seconds);
}
sequence_detail::WaitAwaiter NextFrame() { return Make(SequenceWait::Kind::NextFrame, 0); }
sequence_detail::WaitAwaiter EndOfFrame() { return Make(SequenceWait::Kind::EndOfFrame, 0); }

void WaitUntil::await_suspend(StepSequence::Handle h) {
  SequenceState* state = h.promise().state;
  state->leaf = h;
  SequenceWait w;
  w.kind = SequenceWait::Kind::Predicate;
  w.frame = Time::frameCount;
  // The awaiter's destructor does not free the predicate, so ownership passes to the wait here.
  w.predicate = std::move(*predicate);
  delete predicate;
  predicate = nullptr;
  state->wait = std::move(w);
}
