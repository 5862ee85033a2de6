#pragma once
// The views the client knows, and the entries of the shell's launcher view.
// A screen library registers itself in one line at start-up:
//
//   ViewCatalog::AddScreen<PracticeView>("Practice", BuildPracticeView);
//
// which adds the view's template to the view manager and a button that
// changes to it to the launcher.

#include <functional>
#include <string>
#include <vector>

#include "shell/NodeTemplate.h"
#include "shell/ViewManager.h"

class ViewCatalog {
 public:
  struct Entry {
    std::string label;
    std::function<void()> onTap;
  };

  // A view template, appended to the view manager's list when the scene is
  // built (and at once when the manager already runs).
  static void AddView(NodeTemplate viewTemplate);
  // A dialog template of a screen library, added to the dialog manager's
  // list when the scene is built (and at once when the manager already runs).
  static void AddDialog(NodeTemplate dialogTemplate);
  // A launcher button.
  static void AddEntry(std::string label, std::function<void()> onTap);
  template <typename T>
  static void AddScreen(std::string label, NodeTemplate::Builder builder) {
    AddView(NodeTemplate(label, std::move(builder)));
    AddEntry(std::move(label), [] { ViewManager::ChangeView<T>(); });
  }

  static const std::vector<NodeTemplate>& Views();
  static const std::vector<Entry>& Entries();
  static const std::vector<NodeTemplate>& Dialogs();
  static void ResetForTests();
};
