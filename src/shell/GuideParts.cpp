/*
 * Builds and drives two guide parts: an overlay with a text panel, an opening panel and an arrow,
 * and a row of tabs. Each Make lays out its whole tree once, with these pieces hidden, and binds
 * them to fields; the other methods then change text, colour, position and visibility. The arrow
 * is moved by a single looping tween, which ArrowToward and ArrowBob take over from each other.
 */
#include "shell/GuideParts.h"

#include <algorithm>

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "shell/ScreenBuilder.h"
#include "shell/Strings.h"
#include "shell/Theme.h"

namespace {
const Theme& T() { return Theme::Current(); }
const Theme::Tutorial& G() { return Theme::Current().tutorial; }
const Theme::Review& RV() { return Theme::Current().review; }
}  // namespace

std::unique_ptr<Node> GuideOverlay::Make() {
  GuideOverlay* g = nullptr;
  auto root = Ui::Screen("Guide", g);
  Ui::Fill(root.get(), Ui::Stack("Guide", {
      Ui::Stack("Panel", {
          Ui::Label("Text", "").Font(T().font.body).TextColor(T().color.white).Bind(g->panelText),
      }).Size(G().panel).Place(Ui::Anchor::Top, {0, -G().panelTop}).Background(T().color.banner).PassTouches()
        .Active(false).Bind(g->panel),
      Ui::Label("Arrow", "▼").Font(G().arrowFont).TextColor(G().arrowColor).Size(G().arrow)
          .Place(Ui::Anchor::Center).Active(false).Bind(g->arrow),
      Ui::Label("Tap", Str::TutorialTap).Font(T().font.small).TextColor(G().arrowColor).Size(G().arrow)
          .Place(Ui::Anchor::Center).Active(false).Bind(g->tapLabel),
      Ui::Stack("OpeningPanel", {
          Ui::Label("Text", "").Font(T().font.display).TextColor(T().color.bannerText).Bind(g->openingText),
      }).Background(T().color.banner).Active(false).Bind(g->openingPanel),
  }).PassTouches());
  return root;
}

// Empty text leaves the earlier text in place, so the panel can be hidden and shown again without
// repeating it. In ShowPanel empty text hides the panel instead.
void GuideOverlay::ShowOpening(bool on, const std::string& text) {
  if (openingText && !text.empty()) openingText->SetText(text);
  if (openingPanel) openingPanel->SetActive(on);
}

void GuideOverlay::ShowPanel(const std::string& text) {
  if (panelText) panelText->SetText(text);
  if (panel) panel->SetActive(!text.empty());
}

void GuideOverlay::ArrowToward(Vec2 from, Vec2 to, float seconds) {
  if (!arrow) return;
  // Without this the earlier endless loop would go on writing the arrow's position against the new
  // one.
  arrowTween_.Kill();
  arrow->SetActive(true);
  if (tapLabel) tapLabel->SetActive(false);
  arrow->SetAnchoredPosition(from);
  Node* a = arrow;
  arrowTween_ = Tweens::To([a] { return a->AnchoredPosition(); }, [a](Vec2 v) { a->SetAnchoredPosition(v); }, to, seconds)
                    .SetLoops(-1, LoopType::Restart)
                    .SetLink(a);
}

void GuideOverlay::ArrowBob(Vec2 at, float by, float seconds, Vec2 labelOffset) {
  if (!arrow) return;
  arrowTween_.Kill();
  arrow->SetActive(true);
  arrow->SetAnchoredPosition(at);
  if (tapLabel) {
    tapLabel->SetActive(true);
    tapLabel->SetAnchoredPosition(at + labelOffset);
  }
  Node* a = arrow;
  // Yoyo goes there and back: with `at` (0, 100) and `by` 20 the y runs 100, 80, 100. The label is
  // placed from `at` and does not move along.
  arrowTween_ = Tweens::To([a] { return a->AnchoredPosition(); }, [a](Vec2 v) { a->SetAnchoredPosition(v); },
                           at - Vec2{0, by}, seconds)
                    .SetLoops(-1, LoopType::Yoyo)
                    .SetLink(a);
}

void GuideOverlay::ShowArrow(bool on) {
  if (arrow) arrow->SetActive(on);
  // Turning on leaves the label as the last arrow call set it: hidden after ArrowToward, shown
  // after ArrowBob. Turning off hides it, and a later ShowArrow(true) does not bring it back.
  if (tapLabel) tapLabel->SetActive(on && tapLabel->ActiveSelf());
  if (!on && tapLabel) tapLabel->SetActive(false);
}

bool GuideOverlay::ArrowShown() const { return arrow && arrow->ActiveSelf(); }

std::unique_ptr<Node> TabRow::Make() {
  // Not stretched: the slot's own size (a row's height) is the part's size.
  auto root = std::make_unique<Node>("TabRow");
  auto* t = root->AddComponent<TabRow>();
  std::vector<Ui::Element> tabs{Ui::Spacer()};
  // The three lists get their full size before the loop, since Bind refers to their slots and a
  // growing vector would move them.
  t->buttons.assign(MaxTabs, nullptr);
  t->marks.assign(MaxTabs, nullptr);
  t->tabs.assign(MaxTabs, nullptr);
  for (int i = 0; i < MaxTabs; ++i) {
    // The tap handler reads onSelect through this pointer when tapped, so it may be set or changed
    // after Make. Tab1 reports index 0.
    TabRow* row = t;
    // The mark beside its tab, so that a tab takes one row of a header.
    tabs.push_back(Ui::Row("Tab" + std::to_string(i + 1), {
        Ui::Button("Button", "").Size({RV().tab.x * 0.7f, RV().tab.y}).Font(T().font.small)
            .Bind(t->buttons[static_cast<std::size_t>(i)]).OnTap([row, i] {
              if (row->onSelect) row->onSelect(i);
            }),
        Ui::Label("Mark", "").Font(T().font.small).TextColor(T().color.ink).Size({RV().tab.x * 0.3f, RV().tab.y})
            .Bind(t->marks[static_cast<std::size_t>(i)]),
    }).Size({RV().tab.x, RV().tab.y}).PassTouches().Active(false).Bind(t->tabs[static_cast<std::size_t>(i)]));
  }
  tabs.push_back(Ui::Spacer());
  Ui::Fill(root.get(), Ui::Stack("TabRow", {
      Ui::Row("Tabs", std::move(tabs)).Spacing(T().space.row * 2).PassTouches().Bind(t->row),
  }).PassTouches());
  return root;
}

void TabRow::SetTabs(const std::vector<Tab>& list, int pushed) {
  shown_ = std::min(static_cast<int>(list.size()), MaxTabs);
  for (int i = 0; i < MaxTabs; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (tabs[k]) tabs[k]->SetActive(i < shown_);
    // Slots past the end of the list stop here, before list[k] is read; entries beyond MaxTabs are
    // not shown.
    if (i >= shown_) continue;
    if (Text* caption = buttons[k] ? buttons[k]->GetNode()->GetComponentInChildren<Text>() : nullptr)
      caption->SetText(list[k].caption);
    if (marks[k]) marks[k]->SetText(list[k].mark);
  }
  SetPushed(pushed);
}

// Changes colours only; onSelect is not called. An index that matches no button, such as -1,
// leaves all of them unpushed.
void TabRow::SetPushed(int pushed) {
  pushed_ = pushed;
  const auto& color = T().color;
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (auto* image = buttons[i] ? buttons[i]->GetNode()->GetComponent<Image>() : nullptr)
      image->color = static_cast<int>(i) == pushed ? color.ink : color.accent;
}
