#pragma once
// Base of the managers that exist once per scene (ViewManager, ModalManager,
// AudioManager, AppManager, ...). `T::Instance()` returns the one instance;
// when none is stored it looks for one in the scene. A second component of
// the same type removes itself as soon as it wakes, and the first stays.
//
// Header only, so that libraries below the presentation shell (platform) can
// derive managers from it without linking the shell.

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "engine/Component.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Ref.h"

namespace singleton_detail {
inline std::string TypeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}
}  // namespace singleton_detail

template <typename T>
class SingletonComponent : public Component {
 public:
  static T* Instance() {
    if (T* stored = s_instance.Get()) return stored;
    if (Engine* engine = Engine::Current()) {
      if (T* found = engine->Root()->GetComponentInChildren<T>()) {
        s_instance = Ref<T>(found);
        return found;
      }
    }
    Debug::LogError(singleton_detail::TypeName(typeid(T)) + " is missing: no object in the scene carries a " +
                    singleton_detail::TypeName(typeid(T)) + " component");
    return nullptr;
  }
  // The stored instance without searching or logging (may be null).
  static T* StoredInstance() { return s_instance.Get(); }
  static void ResetForTests() { s_instance = Ref<T>(); }

  // Derived managers that override Awake call this first and stop when it
  // returns false (this component is a duplicate and is being removed).
  void Awake() override { CheckInstance(); }

 protected:
  bool CheckInstance() {
    T* self = static_cast<T*>(this);
    T* stored = s_instance.Get();
    if (!stored) {
      s_instance = Ref<T>(self);
      return true;
    }
    if (stored == self) return true;
    // Removed at the end of the frame, so that no code of it is still on
    // the stack when it goes; disabled until then.
    SetEnabled(false);
    Destroy();
    return false;
  }

 private:
  static inline Ref<T> s_instance;
};
