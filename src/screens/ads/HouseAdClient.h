#pragma once
// The desktop stand-in for an advert network: no third party is asked for
// anything. A banner area at the bottom of the view that asked, showing the
// game's own modes (the next one every 30 s), and a full-screen interstitial
// that promotes a mode and may be closed after a short delay. Both networks
// of AdManager are one of these on the desktop (HouseAdClient::Install).

#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "platform/AdManager.h"

class Button;
class Node;
class Text;
class IView;

class HouseAdClient : public AdNetworkClient {
 public:
  // Which network this stands in for (only its name differs).
  std::string networkName = "house";

  void ShowBottomBanner() override;
  void RemoveBottomBanner() override;
  void ShowInterstitial() override;
  void RemoveAll() override;
  void Update() override;
  void OnDestroy() override;

  Node* Banner() const { return banner_.Get(); }
  Node* Interstitial() const { return interstitial_.Get(); }
  Button* InterstitialCloseButton() const { return closeButton_; }
  // Closes the interstitial as its close button does (once it may close).
  void CloseInterstitial();
  // The promotion shown now (0: random match, 1: challenge, 2: friend match).
  int Promotion() const { return promotion_; }

  // An AdManager with two house networks on a node of `parent`.
  static AdManager* Install(Node* parent);
  // The interstitial's layout, for a picture of it.
  static std::unique_ptr<Node> BuildInterstitial(int promotion, Button** close, Text** closeLabel);

 private:
  void PlaceBanner();
  Ref<Node> banner_;
  Ref<Node> interstitial_;
  Text* bannerTitle_ = nullptr;
  Text* bannerBody_ = nullptr;
  Button* closeButton_ = nullptr;
  Text* closeLabel_ = nullptr;
  IView* askedBy_ = nullptr;
  bool bannerWanted_ = false;
  float bannerAge_ = 0;
  float interstitialAge_ = 0;
  int promotion_ = 0;
};
