#include "shell/NullAudioClipException.h"

NullAudioClipException::NullAudioClipException(std::string clipName) : message_(std::move(clipName)) {
  // The standard text of an exception: its type, then its message.
  std::string standard = "NullAudioClipException";
  if (!message_.empty()) standard += ": " + message_;
  text_ = "AudioClipがNullです。\u3000" + standard;
}
