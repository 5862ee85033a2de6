#pragma once
// How the services show themselves to the player: the message dialog with
// its close continuation, the loading dialog, opening an address and
// quitting. The presentation shell installs its dialogs here (MessageModal,
// LoadingModal); without them a message is logged and counts as closed
// after a short real-time pause, so retries go on at a gentle pace.

#include <functional>
#include <string>

struct ServicePresenter {
  std::function<void(const std::string& header, const std::string& body, std::function<void()> onClose)> showMessage;
  std::function<void()> openLoading;
  // Closes the loading dialog when it is open.
  std::function<void()> closeLoading;
  std::function<bool()> isLoadingOpen;
  std::function<void()> closeTopModal;
  std::function<void()> closeAllModals;
  std::function<void(const std::string& url)> openURL;
};

class ServiceDialogs {
 public:
  static void SetPresenter(ServicePresenter presenter);
  static void ShowMessage(const std::string& header, const std::string& body, std::function<void()> onClose);
  static void OpenLoading();
  static void CloseLoading();
  static bool IsLoadingOpen();
  static void CloseTopModal();
  static void CloseAllModals();
  static void OpenURL(const std::string& url);

  // Pause before an unshown message counts as closed.
  static constexpr double UnpresentedRetrySeconds = 2.0;
  static void ResetForTests();
};
