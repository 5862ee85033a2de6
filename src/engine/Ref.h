#pragma once
// A weak reference to a node or component: Get() is null once the object is
// destroyed. Code that keeps a pointer across frames (or across a handler
// that may destroy things) holds a Ref instead.

#include <memory>

template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(T* object) : object_(object), life_(object ? object->LifeToken() : std::weak_ptr<const int>()) {}
  T* Get() const { return life_.expired() ? nullptr : object_; }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }

 private:
  T* object_ = nullptr;
  std::weak_ptr<const int> life_;
};
