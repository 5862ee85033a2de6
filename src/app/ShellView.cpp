#include "app/ShellView.h"

#include "ui/ViewCatalog.h"
#include "ui/ViewManager.h"
#include "ui/Widgets.h"

namespace {
constexpr float kButtonWidth = 440;
constexpr float kButtonHeight = 96;
}  // namespace

std::unique_ptr<Node> ShellView::Build() {
  auto root = std::make_unique<Node>("ShellView");
  root->Stretch();
  root->AddComponent<ShellView>();
  Widgets::Panel(root.get(), "Background", Widgets::Paper);
  Widgets::Label(root.get(), "Title", "BRICK FIELD", 96, {1000, 140}, {0, 820}, Widgets::Ink);
  Widgets::Label(root.get(), "Subtitle", "shell", 44, {1000, 60}, {0, 730}, Widgets::Muted);
  Node* entries = root->CreateChild("Screens");
  entries->SetSizeDelta({1000, 400});
  entries->SetAnchoredPosition({0, -700});
  return root;
}

void ShellView::Initialize() {
  Node* entries = GetNode()->Find("Screens");
  const auto& list = ViewCatalog::Entries();
  for (std::size_t i = 0; i < list.size(); ++i) {
    float x = (i % 2 == 0) ? -240.0f : 240.0f;
    float y = 100.0f - static_cast<float>(i / 2) * (kButtonHeight + 20);
    Button* b = Widgets::MakeButton(entries, list[i].label, list[i].label, {kButtonWidth, kButtonHeight}, {x, y});
    b->onClick += list[i].onTap;
  }
}

std::unique_ptr<Node> ShellSecondView::Build() {
  auto root = std::make_unique<Node>("ShellSecondView");
  root->Stretch();
  root->AddComponent<ShellSecondView>();
  Widgets::Panel(root.get(), "Background", Color::FromRgb(0xE8F0FA));
  Widgets::Label(root.get(), "Title", "Second view", 80, {1000, 140}, {0, 600});
  Widgets::MakeButton(root.get(), "Back", "Back", {kButtonWidth, kButtonHeight}, {0, -600});
  return root;
}

void ShellSecondView::Initialize() {
  if (auto* back = GetNode()->Find("Back")->GetComponent<Button>())
    back->onClick += [] { ViewManager::ChangeView<ShellView>(&ViewTransition::SlideToRight); };
}
