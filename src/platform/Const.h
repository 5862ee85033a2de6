#pragma once
// Platform constants: the deployment environment, fixed when the app is
// built (CMake option BF_ENVIRONMENT).

#include <string>

namespace Const {

enum class Environment { Develop = 0, Staging = 1, Production = 2 };

inline std::string EnvironmentName(Environment e) {
  switch (e) {
    case Environment::Develop: return "Develop";
    case Environment::Staging: return "Staging";
    case Environment::Production: return "Production";
  }
  return "Develop";
}

}  // namespace Const
