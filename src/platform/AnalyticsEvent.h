#pragma once
// One analytics event: a name and parameters by name. Values are integers,
// reals or strings; an empty value (none, or an empty string) is not sent.

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

struct AnalyticsParameter {
  std::string name;
  // Typed as the service takes them: 64-bit integer, 64-bit real, string.
  std::variant<std::int64_t, double, std::string> value;
};

class AnalyticsEvent {
 public:
  using Value = std::variant<std::monostate, int, std::int64_t, float, double, std::string>;

  AnalyticsEvent() = default;
  explicit AnalyticsEvent(std::string name) : eventName(std::move(name)) {}

  std::string eventName;
  std::map<std::string, Value> customParameters;

  // The parameters as the service takes them, empty values dropped.
  std::vector<AnalyticsParameter> CustomParameters() const;
};
