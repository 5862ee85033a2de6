/*
 * Puts injected events after the platform's in one poll, then empties the queue so none is
 * delivered twice.
 */
#include "app/script/DrivenBackend.h"

void DrivenBackend::PollEvents(std::vector<InputEvent>& events) {
  inner_.PollEvents(events);
  events.insert(events.end(), queue_.begin(), queue_.end());
  queue_.clear();
}
