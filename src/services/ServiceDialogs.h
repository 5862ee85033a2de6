#pragma once
// How the services show themselves to the player: the message dialog with
// its close continuation, the loading dialog, opening an address and
// quitting. The presentation shell installs its dialogs here (MessageModal,
// LoadingModal); without them a message is logged and counts as closed
// after a short real-time pause, so retries go on at a gentle pace.
//
// The loading dialog is shared, and each request that opens it holds a
// ticket: it closes when the last request holding one lets go, so one
// request finishing never takes the spinner from another that still waits.
//
//   auto ticket = ServiceDialogs::OpenLoading();
//   ... when the answer (or the failure) arrives:
//   ServiceDialogs::CloseLoading(ticket);

#include <cstdint>
#include <functional>
#include <string>

// A request's hold on the loading dialog; empty once let go.
struct LoadingTicket {
  std::uint64_t dialog = 0;  // which showing of the dialog it holds
  std::uint64_t id = 0;
  bool Held() const { return id != 0; }
};

struct ServicePresenter {
  std::function<void(const std::string& header, const std::string& body, std::function<void()> onClose)> showMessage;
  std::function<void()> openLoading;
  // Closes the loading dialog when it is open.
  std::function<void()> closeLoading;
  std::function<bool()> isLoadingOpen;
  std::function<void()> closeAllModals;
  std::function<void(const std::string& url)> openURL;
};

class ServiceDialogs {
 public:
  static void SetPresenter(ServicePresenter presenter);
  static void ShowMessage(const std::string& header, const std::string& body, std::function<void()> onClose);
  // Shows the loading dialog (or joins the one on screen) and holds it.
  static LoadingTicket OpenLoading();
  // Lets go of `ticket` and empties it; the dialog closes when no ticket of
  // it is held any more. A ticket of a dialog that something else already
  // closed (a close-all) does nothing.
  static void CloseLoading(LoadingTicket& ticket);
  static bool IsLoadingOpen();
  // Requests still holding the dialog on screen.
  static int LoadingHolders();
  static void CloseAllModals();
  static void OpenURL(const std::string& url);

  // Pause before an unshown message counts as closed.
  static constexpr double UnpresentedRetrySeconds = 2.0;
  static void ResetForTests();
};
