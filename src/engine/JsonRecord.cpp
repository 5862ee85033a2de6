// JsonRecord is header-only (templates); this unit checks that it compiles
// on its own.
#include "engine/JsonRecord.h"
