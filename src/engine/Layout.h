#pragma once
// Components that arrange their node's children. The frame loop calls
// ApplyLayout on every active one, parents before children, after
// LateUpdate and before drawing; code that needs positions at once calls it
// itself.

class ILayoutController {
 public:
  virtual ~ILayoutController() = default;
  virtual void ApplyLayout() = 0;
};
