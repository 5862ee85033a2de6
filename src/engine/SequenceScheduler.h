#pragma once
// Runs the step sequences of every component: the frame loop calls
// RunFramePhase after Update and RunEndOfFramePhase after drawing.

#include <memory>
#include <vector>

#include "engine/StepSequence.h"

class Component;

class SequenceScheduler {
 public:
  SequenceScheduler();
  ~SequenceScheduler();
  SequenceHandle Start(Component* owner, StepSequence sequence);
  void Stop(SequenceHandle handle);
  void StopAll(const Component* owner);
  bool IsRunning(SequenceHandle handle) const;
  std::size_t RunningCount() const;
  void RunFramePhase();
  void RunEndOfFramePhase();
  void Clear();

  // True while end-of-frame waits are being resumed.
  static bool InEndOfFramePhase();

 private:
  struct Runner;
  void Resume(Runner& runner);
  void Compact();
  std::vector<std::unique_ptr<Runner>> runners_;
  std::uint64_t lastId_ = 0;
  int phaseDepth_ = 0;
};
