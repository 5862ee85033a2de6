#pragma once
// The client's first view until the title screen exists: a launcher with a
// button per dialog kind, per transition kind, and per registered screen
// (ViewCatalog), so that the shell can be seen working.

#include <functional>
#include <memory>
#include <vector>

#include "engine/Node.h"
#include "ui/BaseView.h"

class ShellView : public BaseView {
 public:
  void Initialize() override;
  static std::unique_ptr<Node> Build();
};

// A second, plain view the transition buttons change to and back from.
class ShellSecondView : public BaseView {
 public:
  void Initialize() override;
  static std::unique_ptr<Node> Build();
};
