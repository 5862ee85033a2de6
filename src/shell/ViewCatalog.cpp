/*
 * Collects view templates, dialog templates and launcher entries in lists that live for the whole
 * run. A template goes both to its list and, when the matching manager is already stored, straight
 * into that manager.
 */
#include "shell/ViewCatalog.h"

#include "shell/ModalManager.h"

namespace {
// A function-local static is built on first use, so registration works even from another file's
// static initialiser.
std::vector<NodeTemplate>& ViewList() {
  static std::vector<NodeTemplate> list;
  return list;
}
std::vector<NodeTemplate>& DialogList() {
  static std::vector<NodeTemplate> list;
  return list;
}
std::vector<ViewCatalog::Entry>& EntryList() {
  static std::vector<ViewCatalog::Entry> list;
  return list;
}
}  // namespace

void ViewCatalog::AddView(NodeTemplate viewTemplate) {
  // The manager gets a copy first, because the next line moves the argument away.
  if (ViewManager* vm = ViewManager::StoredInstance()) vm->viewTemplates.push_back(viewTemplate);
  ViewList().push_back(std::move(viewTemplate));
}

void ViewCatalog::AddDialog(NodeTemplate dialogTemplate) {
  if (ModalManager* mm = ModalManager::StoredInstance()) mm->modalTemplates.push_back(dialogTemplate);
  DialogList().push_back(std::move(dialogTemplate));
}

void ViewCatalog::AddEntry(std::string label, std::function<void()> onTap) {
  EntryList().push_back({std::move(label), std::move(onTap)});
}

const std::vector<NodeTemplate>& ViewCatalog::Views() { return ViewList(); }
const std::vector<ViewCatalog::Entry>& ViewCatalog::Entries() { return EntryList(); }
const std::vector<NodeTemplate>& ViewCatalog::Dialogs() { return DialogList(); }

void ViewCatalog::ResetForTests() {
  ViewList().clear();
  DialogList().clear();
  EntryList().clear();
}
