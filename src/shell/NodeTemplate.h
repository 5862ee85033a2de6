#pragma once
// A template ("prefab"): a builder that returns a fresh detached subtree.
// View and dialog managers keep ordered lists of templates and pick the first
// one that carries a component of a requested type; to answer that without
// building a copy every time, a template builds one prototype on the first
// question and keeps it detached (its components never wake).

#include <functional>
#include <memory>
#include <string>

#include "engine/Node.h"

class NodeTemplate {
 public:
  using Builder = std::function<std::unique_ptr<Node>()>;

  NodeTemplate() = default;
  NodeTemplate(std::string name, Builder builder)
      : name_(std::move(name)), builder_(std::move(builder)), prototype_(std::make_shared<Prototype>()) {}

  const std::string& Name() const { return name_; }
  bool IsValid() const { return static_cast<bool>(builder_); }
  // A fresh copy, detached: attaching it runs Awake/OnEnable.
  std::unique_ptr<Node> Instantiate() const { return builder_ ? builder_() : nullptr; }
  // Whether a copy carries a component of type T on its root.
  template <typename T>
  bool Carries() const {
    const Node* proto = Prototype_();
    return proto && proto->GetComponent<T>() != nullptr;
  }

 private:
  struct Prototype {
    std::unique_ptr<Node> node;
    bool built = false;
  };
  const Node* Prototype_() const {
    if (!prototype_) return nullptr;
    if (!prototype_->built) {
      prototype_->built = true;
      prototype_->node = Instantiate();
    }
    return prototype_->node.get();
  }
  std::string name_;
  Builder builder_;
  std::shared_ptr<Prototype> prototype_;
};
