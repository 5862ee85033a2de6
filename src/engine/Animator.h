#pragma once
// A small animator: named triggers mapped to C++ actions (typically tweens
// on the node). SetTrigger runs the action registered for the name; an
// unknown name is ignored. Loop(...) helps with "over and over" animations.

#include <functional>
#include <map>
#include <string>

#include "engine/Component.h"
#include "engine/Tween.h"

class Animator : public Component {
 public:
  using Action = std::function<void(Animator&)>;
  void AddTrigger(const std::string& name, Action action);
  bool HasTrigger(const std::string& name) const { return actions_.count(name) > 0; }
  void SetTrigger(const std::string& name);
  // The last trigger fired, for tests and for actions that branch on it.
  const std::string& LastTrigger() const { return last_; }
  // Keeps one tween as the running animation; the previous one is killed.
  void Play(Tween tween);
  void StopPlaying();
  const Tween& Current() const { return current_; }
  void OnDestroy() override { StopPlaying(); }

 private:
  std::map<std::string, Action> actions_;
  std::string last_;
  Tween current_;
};
