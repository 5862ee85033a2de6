#include "services/ServiceDialogs.h"

#include "engine/Debug.h"
#include "services/ApiManager.h"

namespace {
ServicePresenter g_presenter;
bool g_fallbackLoading = false;
}  // namespace

void ServiceDialogs::SetPresenter(ServicePresenter presenter) { g_presenter = std::move(presenter); }

void ServiceDialogs::ShowMessage(const std::string& header, const std::string& body, std::function<void()> onClose) {
  if (g_presenter.showMessage) return g_presenter.showMessage(header, body, std::move(onClose));
  Debug::LogWarning(header + ": " + body);
  ApiManager::RunAfterRealtime(UnpresentedRetrySeconds, std::move(onClose));
}

void ServiceDialogs::OpenLoading() {
  if (g_presenter.openLoading) return g_presenter.openLoading();
  g_fallbackLoading = true;
}

void ServiceDialogs::CloseLoading() {
  if (g_presenter.closeLoading) return g_presenter.closeLoading();
  g_fallbackLoading = false;
}

bool ServiceDialogs::IsLoadingOpen() {
  if (g_presenter.isLoadingOpen) return g_presenter.isLoadingOpen();
  return g_fallbackLoading;
}

void ServiceDialogs::CloseTopModal() {
  if (g_presenter.closeTopModal) return g_presenter.closeTopModal();
  g_fallbackLoading = false;
}

void ServiceDialogs::CloseAllModals() {
  if (g_presenter.closeAllModals) return g_presenter.closeAllModals();
  g_fallbackLoading = false;
}

void ServiceDialogs::OpenURL(const std::string& url) {
  if (g_presenter.openURL) return g_presenter.openURL(url);
  Debug::Log("open " + url);
}

void ServiceDialogs::ResetForTests() {
  g_presenter = ServicePresenter{};
  g_fallbackLoading = false;
}
