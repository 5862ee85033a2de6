#pragma once
// A service address for development (also used by Staging) and production.

#include <string>

class URL {
 public:
  std::string url_develop;
  std::string url_production;

  URL() = default;
  URL(std::string develop, std::string production)
      : url_develop(std::move(develop)), url_production(std::move(production)) {}
  // The production address in the Production environment, else development.
  std::string GetURL() const;

  // `value` percent-encoded for a query string (unreserved characters kept).
  static std::string EncodeQueryValue(const std::string& value);
};
