/*
 * Holds the one environment value for the whole process, Develop until Set is called, and gives
 * environments their names; a value outside the enum is also named "Develop".
 */
#include "services/AppEnvironment.h"

namespace {
Const::Environment g_environment = Const::Environment::Develop;
}

std::string Const::EnvironmentName(Environment environment) {
  switch (environment) {
    case Environment::Develop: return "Develop";
    case Environment::Staging: return "Staging";
    case Environment::Production: return "Production";
  }
  return "Develop";
}

Const::Environment AppEnvironment::Current() { return g_environment; }
void AppEnvironment::Set(Const::Environment environment) { g_environment = environment; }
void AppEnvironment::ResetForTests() { g_environment = Const::Environment::Develop; }
