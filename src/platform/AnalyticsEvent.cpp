/*
 * Visits each variant in the map and widens its number to 64 bits, giving a list in name order.
 */
#include "platform/AnalyticsEvent.h"

#include <type_traits>

std::vector<AnalyticsParameter> AnalyticsEvent::CustomParameters() const {
  std::vector<AnalyticsParameter> out;
  for (const auto& parameter : customParameters) {
    const std::string& name = parameter.first;
    std::visit(
        [&](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, int> || std::is_same_v<V, std::int64_t>) {
            out.push_back({name, static_cast<std::int64_t>(v)});
          } else if constexpr (std::is_same_v<V, float> || std::is_same_v<V, double>) {
            // Widening keeps the float's rounding: 0.1f becomes about 0.100000001, not 0.1.
            out.push_back({name, static_cast<double>(v)});
          } else if constexpr (std::is_same_v<V, std::string>) {
            // Monostate matches no branch, so it adds nothing; a numeric 0 is kept.
            if (!v.empty()) out.push_back({name, v});
          }
        },
        parameter.second);
  }
  return out;
}
