/*
 * Defines the single shared event that all field events pass through.
 */
#include "playfield/FieldEvents.h"

Event<FieldEvent> FieldEvents::Raised;
