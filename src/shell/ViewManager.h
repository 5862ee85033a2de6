#pragma once
// Owns the one full-screen view on screen. Views are built from templates
// (builders) by type, placed in `mainWrapper`, and swapped with the
// ViewTransition on the same node. There is no history: each screen names
// the screen it goes to.
//
//   ViewManager::ChangeView<StageSelectView>();                     // close, then open
//   ViewManager::ChangeView<TitleView>(&ViewTransition::SlideToRight);
//   ViewManager::OpenView<MainView>();                              // replace at once
//   ViewManager::ChangeView<ResultView>([&](ResultView& v) { v.record = record; });  // with its input
//
// A setup function receives the new view after it is built and before it is
// initialised and opened, so a screen gets its input without a global.

#include <functional>
#include <type_traits>
#include <vector>

#include "engine/Debug.h"
#include "engine/Math.h"
#include "shell/IView.h"
#include "shell/NodeTemplate.h"
#include "engine/SingletonComponent.h"
#include "shell/ViewTransition.h"

class ViewManager : public SingletonComponent<ViewManager> {
 public:
  // Receives every view; its insets are set by SetMargin().
  Node* mainWrapper = nullptr;
  // The first one is the view shown at start.
  std::vector<NodeTemplate> viewTemplates;

  // Run after every view has been built and its open transition started.
  static std::function<void()> OnChangeView;
  static bool TopBannerIsOn;
  static bool BottomBannerIsOn;

  // The view on screen; null before the first view opens. During a change it
  // names the closing view until its close transition ends.
  static IView* CurrentView();
  // The transition component found on the manager's node at start.
  static ViewTransition* GetViewTransition();

  template <typename T>
  static void ChangeView(ViewTransition::CloseKind transitionType = &ViewTransition::DiffuseAndContract,
                         std::function<void(T&)> setup = nullptr) {
    static_assert(std::is_base_of_v<IView, T>, "views implement IView");
    IView* current = CurrentView();
    if (!current) return;
    ViewTransition* transition = GetViewTransition();
    if (!transition) {
      OpenView<T>(&ViewTransition::DiffuseAndContract, std::move(setup));
      return;
    }
    transition->CloseStart(current, transitionType,
                           [setup = std::move(setup)] { OpenView<T>(&ViewTransition::DiffuseAndContract, setup); });
  }
  template <typename T>
  static void ChangeView(std::function<void(T&)> setup,
                         ViewTransition::CloseKind transitionType = &ViewTransition::DiffuseAndContract) {
    ChangeView<T>(transitionType, std::move(setup));
  }

  // Closes the current view, then opens the first template's view (the home
  // screen: the title, or the launcher in development builds).
  static void ChangeToFirstView(ViewTransition::CloseKind transitionType = &ViewTransition::DiffuseAndContract);

  // Removes the current view at once, then builds, initialises and opens T.
  template <typename T>
  static IView* OpenView(ViewTransition::OpenKind transitionType = &ViewTransition::DiffuseAndContract,
                         std::function<void(T&)> setup = nullptr) {
    static_assert(std::is_base_of_v<IView, T>, "views implement IView");
    ViewManager* self = Instance();
    if (!self) return nullptr;
    const NodeTemplate* found = self->FindTemplate<T>();
    if (!found) return nullptr;
    RemoveCurrentView();
    IView* view = self->Place(*found);
    if (setup)
      if (T* typed = dynamic_cast<T*>(view)) setup(*typed);
    return self->Show(view, transitionType);
  }

  // The back action: the newest dialog's when one is open, otherwise the
  // current view's. The Escape key runs it; false when nothing handled it.
  static bool Back();
  // Opens the view of a given template without removing anything (start).
  static IView* OpenView(const NodeTemplate& viewTemplate,
                         ViewTransition::OpenKind transitionType = &ViewTransition::DiffuseAndContract);

  // Builds and places a copy of the first template carrying T; null (with a
  // logged error) when none does.
  template <typename T>
  static IView* CreateView() {
    ViewManager* self = Instance();
    if (!self) return nullptr;
    const NodeTemplate* found = self->FindTemplate<T>();
    if (!found) return nullptr;
    return self->Place(*found);
  }
  static IView* CreateView(const NodeTemplate& viewTemplate);

  // The manager's own rectangle (the canvas) in layout units.
  static Vec2 CanvasSize();
  static float SideMargin();
  static float TopMargin();
  static float BottomMargin();
  static void SetMargin();

  void Awake() override;
  void Start() override;
  void Update() override;

  static void ResetForTests();

 private:
  // The first template carrying T; null, with a logged error, when none does.
  template <typename T>
  const NodeTemplate* FindTemplate() const {
    for (const auto& t : viewTemplates)
      if (t.Carries<T>()) return &t;
    Debug::LogError("ViewManager: no view template carries the requested view");
    return nullptr;
  }
  IView* Place(const NodeTemplate& viewTemplate);
  IView* Show(IView* view, ViewTransition::OpenKind transitionType);
  static void RemoveCurrentView();
};
