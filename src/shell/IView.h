#pragma once
// The contract of a full-screen view. The four callbacks are plain settable
// handlers (empty at creation) that the transitions run.

#include <functional>

class Node;

class IView {
 public:
  virtual ~IView() = default;
  // The node that is moved, scaled and destroyed with the view.
  virtual Node* Origin() const = 0;
  // Wires buttons and fills the view; called once, after the view is built
  // and before its open transition starts.
  virtual void Initialize() = 0;
  // The back action (Escape, a phone's back button) while no dialog is
  // open; false when the view has none.
  virtual bool OnBack() { return false; }

  std::function<void()> OnStartOpen;
  std::function<void()> OnFinishOpen;
  std::function<void()> OnStartClose;
  std::function<void()> OnFinishClose;
};
