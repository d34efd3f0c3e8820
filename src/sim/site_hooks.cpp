// Stand-ins for the SAM and missile sites until they are built: units exist with an empty state
// and never fire.
#include "sim/kinds.h"

void* CreateSamSite(UnitRecord* unit, Model**) { return NewEmptyKindState(unit); }
void SamSiteThink(UnitRecord*) {}
int32_t SamSiteHit(UnitRecord*, int32_t, int32_t) { return 0; }
void* CreateGralSite(UnitRecord* unit, Model**) { return NewEmptyKindState(unit); }
void GralSiteThink(UnitRecord*) {}
void* CreateSs1cSite(UnitRecord* unit, Model**) { return NewEmptyKindState(unit); }
void Ss1cSiteThink(UnitRecord*) {}
