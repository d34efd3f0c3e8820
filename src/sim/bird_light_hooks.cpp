// Stand-ins for birds and light objects until they are built. Neither keeps a state block: a bird
// keeps its wanted heading in the state word and a light keeps nothing, so both answer with a
// non-null marker that is never freed.
#include "sim/kinds.h"

namespace {
uint8_t gNoStateMarker;
}

void* CreateBird(UnitRecord*, Model**) { return &gNoStateMarker; }
void BirdThink(UnitRecord*) {}
void* CreateLiteObject(UnitRecord*, Model**) { return &gNoStateMarker; }
void* CreateLitdObject(UnitRecord*, Model**) { return &gNoStateMarker; }
void* CreateSequencedLight(UnitRecord*, Model**) { return &gNoStateMarker; }
void* CreateStrobeLight(UnitRecord*, Model**) { return &gNoStateMarker; }
void DestroyLightObject(UnitRecord*) {}
