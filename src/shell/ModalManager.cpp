/*
 * Puts dialog copies under the manager's node and closes them through one static list, newest at
 * the back. Closing is asynchronous, so follow-up work is chained through each dialog's finish
 * handlers.
 */
#include "shell/ModalManager.h"

#include "engine/Node.h"
#include "shell/SetParentWithReset.h"

std::vector<Ref<BaseModal>> ModalManager::openedModals;

Node* ModalManager::CreateModal(const NodeTemplate& modalTemplate) {
  Node* copy = SetParentWithReset(modalTemplate.Instantiate(), GetNode());
  if (!copy) return nullptr;
  copy->SetOffsetMin({0, 0});
  copy->SetOffsetMax({0, 0});
  return copy;
}

bool ModalManager::IsOpened() {
  for (auto& m : openedModals)
    if (m) return true;
  return false;
}

void ModalManager::CloseLast(std::function<void()> onFinishClose) {
  // Dialogs destroyed without closing leave dead entries: skip them.
  while (!openedModals.empty() && !openedModals.back()) openedModals.pop_back();
  if (openedModals.empty()) return;
  BaseModal* last = openedModals.back().Get();
  openedModals.pop_back();
  last->AddOnFinishClose(std::move(onFinishClose));
  last->Close();
}

void ModalManager::CloseAll() {
  // Each dialog's finish handler closes the next: with A, B, C open, C closes, then B, then A,
  // whose handler finds the list empty.
  for (auto& m : openedModals)
    if (BaseModal* modal = m.Get()) modal->AddOnFinishClose([] { CloseLast(); });
  CloseLast();
}

void ModalManager::Remove(BaseModal* modal) {
  for (auto it = openedModals.begin(); it != openedModals.end(); ++it) {
    if (it->Get() == modal) {
      openedModals.erase(it);
      return;
    }
  }
}

void ModalManager::SubscribeAdditionalTemplates(const std::vector<NodeTemplate>& list) {
  // Appended at the end, so for the same type Open still finds an earlier template first.
  if (ModalManager* self = Instance()) self->modalTemplates.insert(self->modalTemplates.end(), list.begin(), list.end());
}

void ModalManager::ResetForTests() {
  SingletonComponent<ModalManager>::ResetForTests();
  openedModals.clear();
}
