#pragma once
// Which of the two ad networks serves AdEvents. A network's client is a
// platform interface (AdNetworkClient): enabled, it registers its handlers
// in the show and remove slots; disabled, it takes them back. On the desktop
// both networks are house adverts drawn by the game itself
// (screens/ads/HouseAdClient).

#include "engine/Component.h"
#include "platform/AdEvents.h"

class AdNetworkClient : public Component {
 public:
  void OnEnable() override { Register(); }
  void OnDisable() override { Unregister(); }

  virtual void ShowBottomBanner() = 0;
  virtual void RemoveBottomBanner() = 0;
  virtual void ShowInterstitial() = 0;
  // The slots the game does not request; a network may serve them.
  virtual void ShowTopBanner() {}
  virtual void RemoveTopBanner() {}
  virtual void ShowRectangle() {}
  virtual void RemoveRectangle() {}
  virtual void RemoveAll() { RemoveBottomBanner(); }

  bool IsRegistered() const { return registered_; }

 protected:
  // Whether a client runs at all; an authoring tool would say no.
  virtual bool ServesHere() const { return true; }

 private:
  void Register();
  void Unregister();
  bool registered_ = false;
};

class AdManager : public Component {
 public:
  enum class Platform { PrimaryNetwork = 0, FallbackNetwork = 1 };

  // Set by whoever builds the object (both on the same node).
  AdNetworkClient* primary = nullptr;
  AdNetworkClient* fallback = nullptr;

  static AdManager* Instance();
  Platform Current() const { return current_; }

  void Awake() override;
  void OnDestroy() override;
  void Switch(Platform platform);

 private:
  Platform current_ = Platform::PrimaryNetwork;
};
