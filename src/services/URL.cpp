#include "services/URL.h"

#include "services/AppEnvironment.h"

std::string URL::GetURL() const {
  return AppEnvironment::Current() == Const::Environment::Production ? url_production : url_develop;
}
