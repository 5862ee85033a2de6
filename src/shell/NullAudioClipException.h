#pragma once
// Raised when a clip name is not in the audio manager's lists. Nothing
// catches it: the call that wanted the sound ends there.

#include <stdexcept>
#include <string>

class NullAudioClipException : public std::exception {
 public:
  NullAudioClipException() : NullAudioClipException(std::string()) {}
  explicit NullAudioClipException(std::string clipName);
  // The clip name (empty when an empty clip was given).
  const std::string& Message() const { return message_; }
  // "AudioClipがNullです。" + U+3000 + the standard exception text.
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string message_;
  std::string text_;
};
