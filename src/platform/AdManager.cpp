/*
 * Decides which network client owns the AdEvents slots. AdManager enables one client and disables
 * the other; enabling leads to Register, which fills the slots, and disabling to Unregister, which
 * empties them. An advert error raised through AdEvents moves the game to the fallback.
 */
#include "platform/AdManager.h"

#include "engine/Debug.h"

namespace {
AdManager* g_instance = nullptr;
// The client whose handlers sit in the slots now.
AdNetworkClient* g_registered = nullptr;
}  // namespace

void AdNetworkClient::Register() {
  if (!ServesHere()) return;
  // One client speaks for the hub at a time.
  if (g_registered && g_registered != this) g_registered->SetEnabled(false);
  g_registered = this;
  registered_ = true;
  AdEvents::ShowBottomBanner = [this] { ShowBottomBanner(); };
  AdEvents::RemoveBottomBanner = [this] { RemoveBottomBanner(); };
  AdEvents::ShowInterstitial = [this] { ShowInterstitial(); };
  AdEvents::ShowTopBanner = [this] { ShowTopBanner(); };
  AdEvents::RemoveTopBanner = [this] { RemoveTopBanner(); };
  AdEvents::ShowRectangle = [this] { ShowRectangle(); };
  AdEvents::RemoveRectangle = [this] { RemoveRectangle(); };
  AdEvents::RemoveAll = [this] { RemoveAll(); };
}

void AdNetworkClient::Unregister() {
  if (!registered_) return;
  registered_ = false;
  // Only the client whose handlers sit in the slots may empty them; otherwise it would wipe
  // another client's.
  if (g_registered != this) return;
  g_registered = nullptr;
  AdEvents::ShowBottomBanner = AdEvents::RemoveBottomBanner = AdEvents::ShowInterstitial = nullptr;
  AdEvents::ShowTopBanner = AdEvents::RemoveTopBanner = AdEvents::ShowRectangle = nullptr;
  AdEvents::RemoveRectangle = AdEvents::RemoveAll = nullptr;
}

AdManager* AdManager::Instance() { return g_instance; }

void AdManager::Awake() {
  g_instance = this;
  Switch(Platform::PrimaryNetwork);
  AdEvents::OnError = [this](const AdErrorInfo& error) {
    Debug::LogWarning("advert error " + std::to_string(error.code) + ": " + error.errorMessage +
                      "; the fallback network serves from now on");
    // Nothing here goes back to the primary: a further error selects the fallback again, which
    // just re-registers it.
    Switch(Platform::FallbackNetwork);
  };
}

void AdManager::OnDestroy() {
  if (g_instance == this) g_instance = nullptr;
  // The handler captures this manager, so it must not outlive it.
  AdEvents::OnError = nullptr;
}

void AdManager::Switch(Platform platform) {
  current_ = platform;
  AdNetworkClient* on = platform == Platform::PrimaryNetwork ? primary : fallback;
  AdNetworkClient* off = platform == Platform::PrimaryNetwork ? fallback : primary;
  // When both fields name one client, it is not treated as the one to shut down.
  if (off && off != on) {
    // Whatever the other network showed goes with it.
    if (off->IsRegistered()) off->RemoveAll();
    off->SetEnabled(false);
  }
  if (on) {
    // Switched off first so that enabling is a real change and Register runs even for a client
    // that was already on.
    on->SetEnabled(false);
    on->SetEnabled(true);
  }
}
