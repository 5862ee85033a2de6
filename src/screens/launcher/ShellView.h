#pragma once
// The client's first view until the title screen exists: a launcher with a
// button per dialog kind, per transition kind, and per registered screen
// (ViewCatalog), so that the shell can be seen working.

#include <functional>
#include <memory>
#include <vector>

#include "engine/Button.h"
#include "engine/Node.h"
#include "shell/BaseView.h"

class ShellView : public BaseView {
 public:
  Node* screens = nullptr;  // the registered screens' buttons go here
  void Initialize() override;
  static std::unique_ptr<Node> Build();
};

// A second, plain view the transition buttons change to and back from.
class ShellSecondView : public BaseView {
 public:
  Button* back = nullptr;
  void Initialize() override;
  bool OnBack() override;
  static std::unique_ptr<Node> Build();
};
