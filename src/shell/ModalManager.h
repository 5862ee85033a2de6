#pragma once
// Builds dialogs from templates by type, stacks them above the views (later
// ones on top) and closes the newest one or all of them.
//
//   auto* m = ModalManager::Open<MessageModal>();
//   m->SetValue(ModalMessage("Error", "..."), [] { retry(); });
//   ModalManager::CloseLast();

#include <functional>
#include <type_traits>
#include <vector>

#include "engine/Debug.h"
#include "engine/Ref.h"
#include "shell/BaseModal.h"
#include "shell/NodeTemplate.h"
#include "engine/SingletonComponent.h"

class ModalManager : public SingletonComponent<ModalManager> {
 public:
  std::vector<NodeTemplate> modalTemplates;
  // Open dialogs, oldest first.
  static std::vector<Ref<BaseModal>> openedModals;

  // A new dialog T on top, its open animation started; null (with a logged
  // error) when no template carries T.
  template <typename T>
  static T* Open() {
    static_assert(std::is_base_of_v<BaseModal, T>, "dialogs derive from BaseModal");
    ModalManager* self = Instance();
    if (!self) return nullptr;
    for (const auto& t : self->modalTemplates) {
      if (!t.Carries<T>()) continue;
      Node* copy = self->CreateModal(t);
      if (!copy) return nullptr;
      auto* modal = copy->GetComponent<BaseModal>();
      modal->Init();
      openedModals.emplace_back(modal);
      return copy->GetComponent<T>();
    }
    Debug::LogError("ModalManager: no dialog template carries the requested dialog");
    return nullptr;
  }
  // Places a copy of the template over the manager's whole area, on top.
  Node* CreateModal(const NodeTemplate& modalTemplate);

  // Closes the first open T; nothing when none is open.
  template <typename T>
  static void Close() {
    if (T* t = FindActive<T>()) t->Close();
  }
  template <typename T>
  static bool IsModalOpened() {
    return FindActive<T>() != nullptr;
  }
  static bool IsOpened();
  // Takes the newest dialog off the list now and closes it; onFinishClose
  // runs after its close animation. Nothing (and no handler) when empty.
  static void CloseLast(std::function<void()> onFinishClose = nullptr);
  // Closes every open dialog, newest first, one after the other.
  static void CloseAll();
  static void Remove(BaseModal* modal);
  static void SubscribeAdditionalTemplates(const std::vector<NodeTemplate>& list);

  static void ResetForTests();

 private:
  template <typename T>
  static T* FindActive() {
    ModalManager* self = StoredInstance();
    if (!self || !self->GetNode()) return nullptr;
    for (auto& child : self->GetNode()->Children())
      if (child->ActiveSelf() && !child->IsDestroyPending())
        if (T* t = child->GetComponentInChildren<T>()) return t;
    return nullptr;
  }
};
