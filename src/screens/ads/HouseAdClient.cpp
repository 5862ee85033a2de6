/*
 * Draws the game's own promotions as a bottom banner and a full-screen interstitial. A banner
 * request only sets a flag, and Update places the banner, then changes its text at intervals. An
 * interstitial is built at once with its close button locked; Update counts the delay down and
 * unlocks it. However the interstitial ends, or if it cannot be shown,
 * AdEvents::FinishInterstitial is called so that the step waiting on it continues. Both formats
 * advance the same promotion index.
 */
#include "screens/ads/HouseAdClient.h"

#include "engine/Button.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/Time.h"
#include "platform/AppManager.h"
#include "shell/ModalManager.h"
#include "shell/ScreenBuilder.h"
#include "shell/Strings.h"
#include "shell/Theme.h"
#include "shell/ViewManager.h"

namespace {

constexpr int kPromotions = 3;

const Phrase& PromoTitle(int i) {
  static const Phrase* titles[kPromotions] = {&Str::AdPromoRandomTitle, &Str::AdPromoChallengeTitle,
                                              &Str::AdPromoFriendTitle};
  // Wraps an index past the end, so 4 gives entry 1; i must not be negative.
  return *titles[i % kPromotions];
}
const Phrase& PromoBody(int i) {
  static const Phrase* bodies[kPromotions] = {&Str::AdPromoRandomBody, &Str::AdPromoChallengeBody,
                                              &Str::AdPromoFriendBody};
  return *bodies[i % kPromotions];
}

// At zero or below the caption is the plain close text. Otherwise the three characters "{0}" are
// replaced by the seconds, and a text without that mark is returned unchanged.
std::string CloseCaption(int seconds) {
  if (seconds <= 0) return Str::Close.Get();
  std::string text = Str::AdCloseIn.Get();
  auto at = text.find("{0}");
  if (at != std::string::npos) text.replace(at, 3, std::to_string(seconds));
  return text;
}

}  // namespace

// Returns a detached tree that the caller must attach. The button and its label are handed back
// through close and closeLabel, either of which may be null.
std::unique_ptr<Node> HouseAdClient::BuildInterstitial(int promotion, Button** close, Text** closeLabel) {
  const Theme& t = Theme::Current();
  auto root = Ui::Root("HouseInterstitial");
  Ui::Fill(root.get(), Ui::Stack("HouseInterstitial", {
      // Takes every touch: the screen below waits.
      Ui::Image("Backdrop", t.color.dim),
      Ui::Column("Panel", {
          Ui::Label("Sponsor", Str::AdLabel).Font(t.font.small).TextColor(t.ads.bannerText)
              .Height(t.size.captionHeight),
          Ui::Label("Game", Str::GameTitle).Font(t.font.display).TextColor(t.color.white)
              .Height(t.size.titleHeight),
          Ui::Spacer().Flex(),
          Ui::Label("Mode", PromoTitle(promotion)).Font(t.font.banner * 0.6f).TextColor(t.ads.bannerText)
              .Height(t.size.titleHeight),
          Ui::Label("Body", PromoBody(promotion)).Font(t.font.body).TextColor(t.color.white).Height(240),
          Ui::Spacer().Flex(),
          Ui::Row("Buttons", {
              Ui::Spacer().Flex(),
              Ui::Button("Close", CloseCaption(static_cast<int>(t.ads.closeDelay))).Size(t.ads.closeButton)
                  .With([close, closeLabel](Node* n) {
                    if (close) *close = n->GetComponent<Button>();
                    if (closeLabel) *closeLabel = n->GetComponentInChildren<Text>();
                  }),
              Ui::Spacer().Flex(),
          }).Height(t.ads.closeButton.y),
      }).Size(t.ads.panel).Place(Ui::Anchor::Center).Background(t.ads.panelColor)
        .Padding(t.space.dialogEdge).Spacing(t.space.buttons),
  }));
  return root;
}

// Asking again while the banner is already on the current view keeps that banner but restarts its
// text interval.
void HouseAdClient::ShowBottomBanner() {
  bannerWanted_ = true;
  askedBy_ = ViewManager::CurrentView();
  // Placed on the next frame, as a network's banner arrives after loading:
  // only if the view that asked is still the current one.
  bannerAge_ = 0;
}

void HouseAdClient::PlaceBanner() {
  // Cleared before the checks, so a request whose view has gone is dropped, not tried again on
  // later frames.
  bannerWanted_ = false;
  IView* view = ViewManager::CurrentView();
  if (!view || view != askedBy_ || !view->Origin()) return;
  if (banner_.Get()) {
    if (banner_.Get()->Parent() == view->Origin()) return;  // at most one bottom banner
    // A banner left on another view is destroyed and built anew under the current one.
    banner_.Get()->Destroy();
  }
  const Theme& t = Theme::Current();
  Vec2 canvas = ViewManager::CanvasSize();
  float width = AppManager::IsTablet() ? canvas.x * t.ads.tabletBannerShare : canvas.x;
  float height = width * t.ads.bannerAspect;
  Node* node = Ui::Add(view->Origin(), Ui::Column("HouseBanner", {
      Ui::Label("Title", PromoTitle(promotion_)).Font(t.font.small).TextColor(t.ads.bannerText).Flex()
          .Bind(bannerTitle_),
      Ui::Label("Body", PromoBody(promotion_)).Font(t.font.tiny).TextColor(t.color.white).Flex().Bind(bannerBody_),
  }).Overlay().Size({width, height}).Place(Ui::Anchor::Bottom).Background(t.ads.banner));
  banner_ = Ref<Node>(node);
}

void HouseAdClient::RemoveBottomBanner() {
  bannerWanted_ = false;
  if (banner_.Get()) banner_.Get()->Destroy();
  banner_ = {};
}

void HouseAdClient::ShowInterstitial() {
  if (interstitial_.Get()) return;  // one at a time; the waiting step stays set
  Node* parent = nullptr;
  if (ModalManager* m = ModalManager::StoredInstance()) parent = m->GetNode();
  if (!parent && Engine::Current()) parent = Engine::Current()->Root();
  if (!parent) {
    // Nothing to draw on: the waiting step goes on.
    AdEvents::FinishInterstitial(AdErrorInfo{1, "no place to show the interstitial"});
    return;
  }
  // Advances before building, so 2 wraps to 0. A banner on show keeps its old text until its next
  // change.
  promotion_ = (promotion_ + 1) % kPromotions;
  Node* node = parent->AddChild(BuildInterstitial(promotion_, &closeButton_, &closeLabel_));
  node->SetAsLastSibling();
  interstitial_ = Ref<Node>(node);
  interstitialAge_ = 0;
  if (closeButton_) {
    // Locked until Update sees the delay run out.
    closeButton_->interactable = false;
    closeButton_->onClick += [this] { CloseInterstitial(); };
  }
}

void HouseAdClient::CloseInterstitial() {
  // Checks the exact age again, because the rounding in Update can unlock the button up to a
  // thousandth of a second early.
  if (!interstitial_.Get() || interstitialAge_ < Theme::Current().ads.closeDelay) return;
  interstitial_.Get()->Destroy();
  // All references are cleared before FinishInterstitial, so code it runs finds no interstitial
  // open and ShowInterstitial would not turn a new one away.
  interstitial_ = {};
  closeButton_ = nullptr;
  closeLabel_ = nullptr;
  AdEvents::FinishInterstitial();
}

// Takes down the banner only; an open interstitial stays until it is closed or this component is
// destroyed, which also ends the waiting step.
void HouseAdClient::RemoveAll() { RemoveBottomBanner(); }

void HouseAdClient::Update() {
  const Theme& t = Theme::Current();
  if (bannerWanted_) PlaceBanner();
  if (banner_.Get()) {
    bannerAge_ += Time::unscaledDeltaTime;
    if (bannerAge_ >= t.ads.bannerSeconds) {
      bannerAge_ = 0;
      promotion_ = (promotion_ + 1) % kPromotions;
      if (bannerTitle_) bannerTitle_->SetText(PromoTitle(promotion_).Get());
      if (bannerBody_) bannerBody_->SetText(PromoBody(promotion_).Get());
    }
  }
  if (interstitial_.Get()) {
    interstitialAge_ += Time::unscaledDeltaTime;
    // Adding 0.999 before the cut to int rounds up: with a delay of 5, age 4.5 gives 1.499 and
    // shows 1, while age 5 gives 0.999, so 0, which unlocks the button.
    int left = static_cast<int>(t.ads.closeDelay - interstitialAge_ + 0.999f);
    if (closeButton_) closeButton_->interactable = left <= 0;
    if (closeLabel_) closeLabel_->SetText(CloseCaption(left));
  }
}

void HouseAdClient::OnDestroy() {
  // An interstitial cut off still lets the waiting step go on.
  if (interstitial_.Get()) {
    interstitial_.Get()->Destroy();
    interstitial_ = {};
    AdEvents::FinishInterstitial(AdErrorInfo{2, "the advert layer was removed"});
  }
  AdNetworkClient::OnDestroy();
}

// Puts two clients of this class and their manager on one node. The node is handed to parent, so
// the returned pointer does not own the manager.
AdManager* HouseAdClient::Install(Node* parent) {
  auto node = std::make_unique<Node>("AdManager");
  auto* primary = node->AddComponent<HouseAdClient>();
  primary->networkName = "house-primary";
  auto* fallback = node->AddComponent<HouseAdClient>();
  fallback->networkName = "house-fallback";
  // The manager wakes after its clients are set.
  auto* manager = node->AddComponent<AdManager>();
  manager->primary = primary;
  manager->fallback = fallback;
  parent->AddChild(std::move(node));
  return manager;
}
