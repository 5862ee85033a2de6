/*
 * Shows views by instantiating a template under the main wrapper (Place), then making it current,
 * initialising it and starting its open transition (Show). The two steps are separate so that a
 * caller can hand the view its input in between. A change with a transition plays the close first,
 * and its end callback removes the old view and opens the next. The current view and the
 * transition are kept in file-level variables; Start fills in the transition before it opens the
 * first view.
 */
#include "shell/ViewManager.h"

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "platform/AppManager.h"
#include "shell/ModalManager.h"
#include "shell/SetParentWithReset.h"

std::function<void()> ViewManager::OnChangeView;
bool ViewManager::TopBannerIsOn = false;
bool ViewManager::BottomBannerIsOn = false;

namespace {
// The Ref tells whether the view still exists; the raw pointer beside it spares a cast and may be
// used only while the Ref is set.
Ref<Component> g_currentComponent;
IView* g_currentView = nullptr;
Ref<ViewTransition> g_transition;

// Height over width, so 1080 x 1920 gives about 1.78; 0 when the width is not positive.
float ScreenRatio() {
  Vec2 s = AppManager::ScreenSize();
  return s.x > 0 ? s.y / s.x : 0.0f;
}
}  // namespace

IView* ViewManager::CurrentView() { return g_currentComponent ? g_currentView : nullptr; }

ViewTransition* ViewManager::GetViewTransition() { return g_transition.Get(); }

void ViewManager::Awake() { CheckInstance(); }

void ViewManager::Start() {
  if (StoredInstance() != this) return;
  SetMargin();
  g_transition = Ref<ViewTransition>(GetComponent<ViewTransition>());
  if (viewTemplates.empty()) {
    Debug::LogError("ViewManager: no view templates are registered; register the views' builders in viewTemplates");
    return;
  }
  OpenView(viewTemplates[0]);
}

void ViewManager::Update() {
  if (StoredInstance() == this && Input::GetKeyDown(Key::Escape)) Back();
}

bool ViewManager::Back() {
  // Walks from the newest dialog back, skipping entries whose dialog is gone. The first live
  // dialog's answer is final: even when it returns false, the view below is not asked.
  for (auto it = ModalManager::openedModals.rbegin(); it != ModalManager::openedModals.rend(); ++it)
    if (BaseModal* top = it->Get()) return top->OnBack();
  IView* current = CurrentView();
  return current && current->OnBack();
}

IView* ViewManager::Place(const NodeTemplate& viewTemplate) {
  Node* parent = mainWrapper ? mainWrapper : GetNode();
  Node* copy = SetParentWithReset(viewTemplate.Instantiate(), parent);
  if (!copy) return nullptr;
  // First among its siblings, then zero offsets to its anchors on both corners.
  copy->SetAsFirstSibling();
  copy->SetOffsetMin({0, 0});
  copy->SetOffsetMax({0, 0});
  for (auto& c : copy->Components())
    if (auto* view = dynamic_cast<IView*>(c.get())) return view;
  Debug::LogError("ViewManager: the template " + viewTemplate.Name() + " carries no view");
  return nullptr;
}

IView* ViewManager::Show(IView* view, ViewTransition::OpenKind transitionType) {
  if (!view) return nullptr;
  // Set before Initialize, so code run from there already sees this view as the current one.
  g_currentComponent = Ref<Component>(dynamic_cast<Component*>(view));
  g_currentView = view;
  view->Initialize();
  if (ViewTransition* t = GetViewTransition()) t->OpenStart(view, transitionType);
  if (OnChangeView) {
    // Calls a copy, so a handler may replace or clear OnChangeView while it runs.
    auto f = OnChangeView;
    f();
  }
  return view;
}

void ViewManager::RemoveCurrentView() {
  IView* current = CurrentView();
  if (!current || !current->Origin()) return;
  // Hidden now, freed at the end of the frame: the old view's own code may
  // be what asked for the change.
  Node* old = current->Origin();
  old->SetActive(false);
  old->Destroy();
  // The node lives on until the end of the frame, so the Ref would still count as set; clearing it
  // makes CurrentView return null at once.
  g_currentComponent = Ref<Component>();
  g_currentView = nullptr;
}

// Leaves the view on screen in place, so a caller replacing one must call RemoveCurrentView first,
// as ChangeToFirstView does.
IView* ViewManager::OpenView(const NodeTemplate& viewTemplate, ViewTransition::OpenKind transitionType) {
  ViewManager* self = Instance();
  if (!self) return nullptr;
  return self->Show(self->Place(viewTemplate), transitionType);
}

void ViewManager::ChangeToFirstView(ViewTransition::CloseKind transitionType) {
  ViewManager* self = Instance();
  if (!self || self->viewTemplates.empty()) return;
  // A copy, because the callback may run after the close animation, when a reference into
  // viewTemplates could dangle if the list had grown.
  NodeTemplate first = self->viewTemplates.front();
  auto open = [first] {
    RemoveCurrentView();
    OpenView(first);
  };
  ViewTransition* transition = GetViewTransition();
  IView* current = CurrentView();
  // With nothing to animate the first view opens immediately, even when no view is current;
  // ChangeView does nothing in that case.
  if (!transition || !current) {
    open();
    return;
  }
  transition->CloseStart(current, transitionType, open);
}

IView* ViewManager::CreateView(const NodeTemplate& viewTemplate) {
  ViewManager* self = Instance();
  return self ? self->Place(viewTemplate) : nullptr;
}

Vec2 ViewManager::CanvasSize() {
  ViewManager* self = StoredInstance();
  if (self && self->GetNode()) return self->GetNode()->Size();
  if (Engine* e = Engine::Current()) return e->CanvasSize();
  return {0, 0};
}

// Screens squarer than 3:2 get side strips: 1536 x 2048 has a ratio of 1.33 and gets 100, 1080 x
// 1920 gets 0. An unknown width counts as ratio 0 and also gets 100.
float ViewManager::SideMargin() { return ScreenRatio() < 1.5f ? 100.0f : 0.0f; }

float ViewManager::TopMargin() {
  return (AppManager::IsIPhoneX() ? 80.0f : 0.0f) + (TopBannerIsOn ? 180.0f : 0.0f);
}

float ViewManager::BottomMargin() { return BottomBannerIsOn ? 100.0f : 0.0f; }

// Reads the banner flags once, so changing a flag moves the views only after another call. With
// the top banner on and IsIPhoneX true, the top inset is 80 + 180 = 260.
void ViewManager::SetMargin() {
  ViewManager* self = StoredInstance();
  if (!self || !self->mainWrapper) return;
  float side = SideMargin();
  // The upper corner's offsets are negative because they pull it inwards.
  self->mainWrapper->SetOffsetMax({-side, -TopMargin()});
  self->mainWrapper->SetOffsetMin({side, BottomMargin()});
}

void ViewManager::ResetForTests() {
  SingletonComponent<ViewManager>::ResetForTests();
  OnChangeView = nullptr;
  TopBannerIsOn = false;
  BottomBannerIsOn = false;
  g_currentComponent = Ref<Component>();
  g_currentView = nullptr;
  g_transition = Ref<ViewTransition>();
}
