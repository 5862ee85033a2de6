#pragma once
// A list of handlers any part may add to: `event += handler;` and
// `event.Invoke(args...)`. Invoking works on a copy of the list, so handlers
// may add or remove handlers (or destroy the owner of the event) safely.

#include <functional>
#include <utility>
#include <vector>

template <typename... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;
  // Identifies one added handler for removal with `-=`.
  using Token = unsigned long;

  Token operator+=(Handler handler) {
    if (!handler) return 0;
    Token token = ++lastToken_;
    handlers_.emplace_back(token, std::move(handler));
    return token;
  }
  void operator-=(Token token) {
    for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
      if (it->first == token) {
        handlers_.erase(it);
        return;
      }
    }
  }
  void Invoke(Args... args) const {
    auto copy = handlers_;
    for (auto& entry : copy) entry.second(args...);
  }
  void operator()(Args... args) const { Invoke(args...); }
  void Clear() { handlers_.clear(); }
  std::size_t Count() const { return handlers_.size(); }
  bool Empty() const { return handlers_.empty(); }

 private:
  std::vector<std::pair<Token, Handler>> handlers_;
  Token lastToken_ = 0;
};
