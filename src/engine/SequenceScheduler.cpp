/*
 * Keeps one Runner for each started sequence and resumes its innermost coroutine when its wait is
 * over. Awaiters write that coroutine and its wait into the runner's SequenceState, and the two
 * phases read them back. Stopping or finishing a sequence only marks its runner. Compact destroys
 * marked runners, but not while phaseDepth_ is above zero, since Start and the phase loops still
 * refer to them.
 */
#include "engine/SequenceScheduler.h"

#include <algorithm>
#include <stdexcept>

#include "engine/Component.h"
#include "engine/Debug.h"
#include "engine/Time.h"

namespace {
bool g_inEndPhase = false;
// Absorbs rounding in summed times: ten steps of 0.1 in double end just below 1.0 yet must satisfy
// a wait until 1.0.
constexpr double kEpsilon = 1e-7;
}  // namespace

struct SequenceScheduler::Runner {
  std::uint64_t id = 0;
  const Component* owner = nullptr;
  std::weak_ptr<const int> ownerLife;
  StepSequence root;
  // Declared after root and so destroyed first: a predicate held in the wait goes before the frame
  // whose locals it may refer to.
  std::unique_ptr<SequenceState> state;
  bool running = false;
  bool stopped = false;
};

SequenceScheduler::SequenceScheduler() = default;
SequenceScheduler::~SequenceScheduler() { Clear(); }

bool SequenceScheduler::InEndOfFramePhase() { return g_inEndPhase; }

SequenceHandle SequenceScheduler::Start(Component* owner, StepSequence sequence) {
  if (!sequence.IsValid()) return {};
  auto runner = std::make_unique<Runner>();
  runner->id = ++lastId_;
  runner->owner = owner;
  if (owner) runner->ownerLife = owner->LifeToken();
  runner->state = std::make_unique<SequenceState>();
  runner->root = std::move(sequence);
  runner->root.GetHandle().promise().state = runner->state.get();
  runner->state->leaf = runner->root.GetHandle();
  Runner& ref = *runner;
  runners_.push_back(std::move(runner));
  SequenceHandle handle{ref.id};
  // The first step may start or stop sequences; the raised depth keeps their Compact from
  // destroying this runner meanwhile.
  ++phaseDepth_;
  Resume(ref);
  --phaseDepth_;
  Compact();
  return handle;
}

void SequenceScheduler::Resume(Runner& runner) {
  SequenceState& state = *runner.state;
  // Cleared before resuming, because the coroutine records its next wait during the call.
  state.wait = SequenceWait{};
  runner.running = true;
  state.leaf.resume();
  runner.running = false;
  if (state.finished) {
    if (state.error) {
      try {
        std::rethrow_exception(state.error);
      } catch (const std::exception& e) {
        Debug::LogError(std::string("step sequence ended by an exception: ") + e.what());
      } catch (...) {
        Debug::LogError("step sequence ended by an unknown exception");
      }
    }
    runner.stopped = true;
  }
}

void SequenceScheduler::Stop(SequenceHandle handle) {
  for (auto& r : runners_)
    if (r->id == handle.id) r->stopped = true;
  Compact();
}

void SequenceScheduler::StopAll(const Component* owner) {
  for (auto& r : runners_)
    if (r->owner == owner) r->stopped = true;
  Compact();
}

bool SequenceScheduler::IsRunning(SequenceHandle handle) const {
  for (auto& r : runners_)
    if (r->id == handle.id) return !r->stopped && !r->ownerLife.expired();
  return false;
}

std::size_t SequenceScheduler::RunningCount() const {
  return static_cast<std::size_t>(std::count_if(runners_.begin(), runners_.end(),
                                                [](auto& r) { return !r->stopped && !r->ownerLife.expired(); }));
}

void SequenceScheduler::RunFramePhase() {
  ++phaseDepth_;
  // Sequences started during the loop land behind count; they have already run their first step.
  std::size_t count = runners_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Runner& r = *runners_[i];
    if (r.stopped) continue;
    if (r.ownerLife.expired()) {
      r.stopped = true;
      continue;
    }
    const SequenceWait& w = r.state->wait;
    // At least one frame passes: WaitSeconds(0) set in frame 10 is first checked in frame 11.
    if (Time::frameCount <= w.frame) continue;
    bool ready = false;
    switch (w.kind) {
      case SequenceWait::Kind::None:
      case SequenceWait::Kind::NextFrame: ready = true; break;
      case SequenceWait::Kind::EndOfFrame: ready = false; break;
      case SequenceWait::Kind::GameTime: ready = Time::time + kEpsilon >= w.until; break;
      case SequenceWait::Kind::RealTime: ready = Time::realtimeSinceStartup + kEpsilon >= w.until; break;
      case SequenceWait::Kind::Predicate: ready = !w.predicate || w.predicate(); break;
    }
    // The predicate itself may have stopped this sequence.
    if (ready && !r.stopped) Resume(r);
  }
  --phaseDepth_;
  Compact();
}

void SequenceScheduler::RunEndOfFramePhase() {
  ++phaseDepth_;
  g_inEndPhase = true;
  std::size_t count = runners_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Runner& r = *runners_[i];
    if (r.stopped || r.ownerLife.expired()) continue;
    const SequenceWait& w = r.state->wait;
    if (w.kind != SequenceWait::Kind::EndOfFrame) continue;
    // Set in frame 7's end phase, a wait is for frame 8; set earlier in frame 7, it resumes now.
    if (w.frame == Time::frameCount && w.setDuringEndOfFrame) continue;
    Resume(r);
  }
  g_inEndPhase = false;
  --phaseDepth_;
  Compact();
}

void SequenceScheduler::Compact() {
  if (phaseDepth_ > 0) return;
  // Take finished runners out first: destroying a coroutine frame may run
  // destructors that start or stop other sequences.
  std::vector<std::unique_ptr<Runner>> dead;
  // A runner still on the call stack stays, as destroying an executing coroutine is undefined.
  auto it = std::stable_partition(runners_.begin(), runners_.end(),
                                  [](auto& r) { return !(r->stopped && !r->running); });
  for (auto d = it; d != runners_.end(); ++d) dead.push_back(std::move(*d));
  runners_.erase(it, runners_.end());
  // Stop calls from those destructors now only mark runners; a later Compact removes them.
  ++phaseDepth_;
  dead.clear();
  --phaseDepth_;
}

void SequenceScheduler::Clear() {
  for (auto& r : runners_) r->stopped = true;
  Compact();
}
