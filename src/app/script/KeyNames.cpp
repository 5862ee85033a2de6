/*
 * Turns a key name from a script into a Key, or nullopt when nothing matches. Parse lowers the
 * case first, then tries single letters and digits, the table of named keys, and last the function
 * keys.
 */
#include "app/script/KeyNames.h"

#include <array>
#include <cctype>
#include <utility>

namespace KeyNames {
namespace {
// Several names may share a key: "enter" and "return" both give Key::Return. Names here must be
// lower case, since Parse compares them with the lowered input.
const std::array<std::pair<const char*, Key>, 13> kNamed{{{"return", Key::Return},
                                                          {"enter", Key::Return},
                                                          {"escape", Key::Escape},
                                                          {"backspace", Key::Backspace},
                                                          {"delete", Key::Delete},
                                                          {"tab", Key::Tab},
                                                          {"space", Key::Space},
                                                          {"left", Key::Left},
                                                          {"right", Key::Right},
                                                          {"up", Key::Up},
                                                          {"down", Key::Down},
                                                          {"home", Key::Home},
                                                          {"end", Key::End}}};
}  // namespace

std::optional<Key> Parse(const std::string& name) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Counts on Key::A to Key::Z being consecutive: "c" gives Key::A + 2. A lone "f" ends here as
  // the letter and does not reach the function keys.
  if (lower.size() == 1 && lower[0] >= 'a' && lower[0] <= 'z')
    return static_cast<Key>(static_cast<int>(Key::A) + (lower[0] - 'a'));
  if (lower.size() == 1 && lower[0] >= '0' && lower[0] <= '9')
    return static_cast<Key>(static_cast<int>(Key::Num0) + (lower[0] - '0'));
  for (const auto& [n, k] : kNamed)
    if (lower == n) return k;
  if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f') {
    int n = 0;
    for (std::size_t i = 1; i < lower.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(lower[i]))) return std::nullopt;
      n = n * 10 + (lower[i] - '0');
    }
    // "f12" reads as 1, then 1 * 10 + 2 = 12, and gives Key::F1 + 11. "f0" and "f13" fall through
    // to nullopt.
    if (n >= 1 && n <= 12) return static_cast<Key>(static_cast<int>(Key::F1) + n - 1);
  }
  return std::nullopt;
}

std::string Summary() { return "a-z, 0-9, return, escape, backspace, delete, tab, space, arrows, home, end, f1-f12"; }

}  // namespace KeyNames
