#pragma once
// Base of every view: a component on the view's root node.

#include "engine/Component.h"
#include "shell/IView.h"

class BaseView : public Component, public IView {
 public:
  Node* Origin() const override { return GetNode(); }
};
