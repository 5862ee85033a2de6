/*
 * Routes dialog and link requests to the presenter's callbacks, with a plain fallback for each one
 * left unset. The loading dialog is shared: OpenLoading hands out tickets, and CloseLoading hides
 * the dialog once the last ticket of the current showing is returned.
 */
#include "services/ServiceDialogs.h"

#include "engine/Debug.h"
#include "services/ApiManager.h"

#include <set>

namespace {
ServicePresenter g_presenter;
// Tracks the loading state without a presenter; a presenter's three loading callbacks belong
// together, since this flag does not follow them.
bool g_fallbackLoading = false;
// The showing of the loading dialog the holders hold, and who holds it.
std::uint64_t g_dialog = 0;
std::uint64_t g_lastTicket = 0;
std::set<std::uint64_t> g_holders;

void ShowLoading() {
  if (g_presenter.openLoading) return g_presenter.openLoading();
  g_fallbackLoading = true;
}
void HideLoading() {
  if (g_presenter.closeLoading) return g_presenter.closeLoading();
  g_fallbackLoading = false;
}
}  // namespace

void ServiceDialogs::SetPresenter(ServicePresenter presenter) { g_presenter = std::move(presenter); }

void ServiceDialogs::ShowMessage(const std::string& header, const std::string& body, std::function<void()> onClose) {
  if (g_presenter.showMessage) return g_presenter.showMessage(header, body, std::move(onClose));
  Debug::LogWarning(header + ": " + body);
  ApiManager::RunAfterRealtime(UnpresentedRetrySeconds, std::move(onClose));
}

LoadingTicket ServiceDialogs::OpenLoading() {
  if (!IsLoadingOpen()) {
    // A new showing: tickets of an earlier one (closed by someone else)
    // no longer count.
    ++g_dialog;
    g_holders.clear();
    ShowLoading();
  }
  LoadingTicket ticket{g_dialog, ++g_lastTicket};
  g_holders.insert(ticket.id);
  return ticket;
}

void ServiceDialogs::CloseLoading(LoadingTicket& ticket) {
  LoadingTicket held = ticket;
  ticket = LoadingTicket{};
  // With tickets {1, 1} and {1, 2} out, closing the first only erases it and closing the second
  // hides the dialog. A ticket from an earlier showing stops at the dialog check.
  if (!held.Held() || held.dialog != g_dialog || !g_holders.erase(held.id) || !g_holders.empty()) return;
  if (IsLoadingOpen()) HideLoading();
}

int ServiceDialogs::LoadingHolders() { return IsLoadingOpen() ? static_cast<int>(g_holders.size()) : 0; }

bool ServiceDialogs::IsLoadingOpen() {
  if (g_presenter.isLoadingOpen) return g_presenter.isLoadingOpen();
  return g_fallbackLoading;
}

// Holders stay registered here; the next OpenLoading that finds the dialog closed drops them.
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
  g_dialog = g_lastTicket = 0;
  g_holders.clear();
}
