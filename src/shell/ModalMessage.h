#pragma once
// A title and a text for MessageModal and ConfirmModal.

#include <string>

struct ModalMessage {
  std::string Header;
  std::string Body;
  ModalMessage() = default;
  ModalMessage(std::string header, std::string body) : Header(std::move(header)), Body(std::move(body)) {}
};
