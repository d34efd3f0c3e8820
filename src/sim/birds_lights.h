// Birds and light objects (the kind handlers are declared with the registry in kinds.h).
#pragma once

#include <cstdint>

struct UnitRecord;

// The heading a bird turns toward (0 for a unit that is not a bird in flight).
uint16_t BirdWantedHeading(const UnitRecord* unit);
