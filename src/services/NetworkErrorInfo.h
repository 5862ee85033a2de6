#pragma once

#include <string>

// Why a request failed: the HTTP status with the answer's text, or the
// transport's value (0) and error text when no answer arrived.
struct NetworkErrorInfo {
  int statusCode = 0;
  std::string errorMessage;
};
