#include "services/AppEnvironment.h"

namespace {
Const::Environment g_environment = Const::Environment::Develop;
}

Const::Environment AppEnvironment::Current() { return g_environment; }
void AppEnvironment::Set(Const::Environment environment) { g_environment = environment; }
void AppEnvironment::ResetForTests() { g_environment = Const::Environment::Develop; }
