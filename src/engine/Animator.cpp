/*
 * Looks up and runs actions by name; an action receives the animator itself, so it can hand its
 * tween to Play.
 */
#include "engine/Animator.h"

void Animator::AddTrigger(const std::string& name, Action action) { actions_[name] = std::move(action); }

void Animator::SetTrigger(const std::string& name) {
  auto it = actions_.find(name);
  if (it == actions_.end()) return;
  // Set before the call, so the action sees its own name.
  last_ = name;
  Action action = it->second;  // the action may replace the map entry
  action(*this);
}

void Animator::Play(Tween tween) {
  current_.Kill();
  current_ = std::move(tween);
}

void Animator::StopPlaying() {
  current_.Kill();
  current_ = Tween();
}
